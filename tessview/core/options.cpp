#include "tessview/core/options.h"

#include "tessview/core/explorer.h"
#include "tessview/core/panel_model.h"
#include "tessview/core/decimal.h"
#include "tessview/core/named_values.h"
#include "tessview/core/quoted.h"
#include "tessview/core/scenes.h"
#include "tessview/core/sweep.h"
#include "tessview/subdiv/subdiv_patches.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

namespace tessview {

const char* apiName(Api api) {
  return api == Api::Gl ? "gl" : api == Api::Vulkan ? "vulkan" : "both";
}

const char* domainOriginName(DomainOrigin origin) {
  return origin == DomainOrigin::LowerLeft ? "lower-left" : "upper-left";
}

namespace {

// Sizes beyond this are refused before any driver is asked (no driver comes
// near it, and it keeps width * height * 4 far inside the range of size_t).
constexpr long kLargestSize = 1 << 20;

bool fail(std::string& error, const std::string& message) {
  error = "tessview: " + message;
  return false;
}

// A level: a decimal number, 0 or above, that a float holds.
bool parseLevel(const std::string& option, const std::string& text, float& level,
                std::string& error) {
  const std::string named = option + " level " + quoted(text);
  if (!isDecimal(text))
    return fail(error, named + " is not a decimal number (accepted: numbers 0 or above written "
                               "as digits with an optional sign, point and exponent, e.g. 2, "
                               "2.5, .5 or 1e3)");
  float value = 0.0f;
  const bool inRange = readDecimal(text, value);
  if (text[0] == '-' && (!inRange || value < 0.0f))
    return fail(error, named + " is negative (accepted: numbers 0 or above)");
  if (!inRange)
    return fail(error, named + " is too large (accepted: numbers 0 or above, up to about 3.4e38)");
  level = value == 0.0f ? 0.0f : value; // -0 becomes 0
  return true;
}

// "A[,B...]" with 1 to maxCount levels, which replace all of levels: a single
// value sets every level, and with several the rest take their defaults.
bool parseLevels(const std::string& option, const std::string& text, float* levels,
                 const float* defaults, int maxCount, std::string& error) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  const std::string accepted =
      maxCount == 2 ? "1 or 2 comma-separated levels" : "1 to 4 comma-separated levels";
  const int count = static_cast<int>(parts.size());
  if (count > maxCount)
    return fail(error, option + " " + quoted(text) + " has " + std::to_string(count) +
                           " levels (accepted: " + accepted + ")");
  float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < count; ++i)
    if (!parseLevel(option, parts[static_cast<size_t>(i)], values[i], error))
      return false;
  for (int i = 0; i < maxCount; ++i)
    levels[i] = count == 1 ? values[0] : i < count ? values[i] : defaults[i];
  return true;
}

// One decimal number of digits only, 1 to kLargestSize.
bool parseDimension(const std::string& text, int& value) {
  if (text.empty() || text.size() > 8)
    return false;
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > kLargestSize)
    return false;
  value = static_cast<int>(n);
  return true;
}

bool parseSize(const std::string& text, int& width, int& height, std::string& error) {
  const size_t x = text.find('x');
  if (x == std::string::npos || !parseDimension(text.substr(0, x), width) ||
      !parseDimension(text.substr(x + 1), height))
    return fail(error,
                "--size " + quoted(text) +
                    " is not a size (accepted: WIDTHxHEIGHT, each at least 1, e.g. 512x512)");
  return true;
}

template <typename Enum, int Count>
bool parseName(const std::string& option, const std::string& text, const Enum (&values)[Count],
               const char* (*name)(Enum), Enum& out, std::string& error) {
  std::string accepted;
  if (findByName(text, values, name, out, accepted))
    return true;
  return fail(error,
              "unknown " + option.substr(2) + " " + quoted(text) + " (accepted: " + accepted + ")");
}

const Domain kDomains[] = {Domain::Triangles, Domain::Quads, Domain::Isolines};
const Spacing kSpacings[] = {Spacing::Equal, Spacing::FractionalEven, Spacing::FractionalOdd};
const LevelRule kLevelRules[] = {LevelRule::Fixed, LevelRule::Distance, LevelRule::Screen,
                                 LevelRule::Centre};
const Surface kSurfaces[] = {Surface::Flat, Surface::Pn, Surface::Phong};
const MeshNormals kMeshNormals[] = {MeshNormals::File, MeshNormals::Smooth, MeshNormals::Flat};
const ColorMode kColorModes[] = {ColorMode::Shade, ColorMode::Levels, ColorMode::Patches};
const Api kApis[] = {Api::Gl, Api::Vulkan, Api::Both};
const DomainOrigin kOrigins[] = {DomainOrigin::LowerLeft, DomainOrigin::UpperLeft};

struct InspectorName {
  const char* name;
  Inspector bit;
};
const InspectorName kInspectorNames[] = {{"counts", kInspectorCounts},
                                         {"coordinates", kInspectorCoordinates},
                                         {"cracks", kInspectorCracks},
                                         {"levels", kInspectorLevels}};

// "NAME[,NAME...]": the inspectors to run; a name given twice counts once.
bool parseInspectors(const std::string& text, unsigned& inspectors, std::string& error) {
  std::string accepted;
  for (const InspectorName& n : kInspectorNames)
    accepted += (accepted.empty() ? "" : ", ") + std::string(n.name);
  unsigned chosen = 0;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string name = text.substr(start, comma == std::string::npos ? comma : comma - start);
    unsigned bit = 0;
    for (const InspectorName& n : kInspectorNames)
      if (name == n.name)
        bit = n.bit;
    if (bit == 0)
      return fail(error, "unknown inspector " + quoted(name) + " in --inspect " + quoted(text) +
                             " (accepted: a comma-separated list of " + accepted + ")");
    chosen |= bit;
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  inspectors = chosen;
  return true;
}

bool belowOne(const float* levels, int count) {
  for (int i = 0; i < count; ++i)
    if (levels[i] < 1.0f)
      return true;
  return false;
}

// A decimal number within [low, high] (above low when lowOpen).
bool parseNumber(const std::string& option, const std::string& text, float low, float high,
                 bool lowOpen, const std::string& accepted, float& out, std::string& error) {
  float value = NAN;
  if (!readDecimal(text, value))
    value = NAN;
  if (!(value >= low && value <= high) || (lowOpen && value == low))
    return fail(error,
                option + " " + quoted(text) + " is not accepted (accepted: " + accepted + ")");
  out = value == 0.0f ? 0.0f : value;
  return true;
}

bool parseGrid(const std::string& text, int& grid, std::string& error) {
  int n = 0;
  bool digits = !text.empty() && text.size() <= 2;
  for (char c : text)
    digits = digits && c >= '0' && c <= '9';
  if (digits)
    n = std::atoi(text.c_str());
  if (!digits || n < 1 || n > kMaxGrid)
    return fail(error, "--grid " + quoted(text) +
                           " is not a grid size (accepted: a whole number "
                           "from 1 to " +
                           std::to_string(kMaxGrid) + ")");
  grid = n;
  return true;
}

// A whole number from low to high.
bool parseCount(const std::string& option, const std::string& text, int low, int high, int& out,
                std::string& error) {
  bool digits = !text.empty() && text.size() <= 6;
  for (char c : text)
    digits = digits && c >= '0' && c <= '9';
  const int n = digits ? std::atoi(text.c_str()) : 0;
  if (!digits || n < low || n > high)
    return fail(error, option + " " + quoted(text) + " is not accepted (accepted: a whole number " +
                           "from " + std::to_string(low) + " to " + std::to_string(high) + ")");
  out = n;
  return true;
}

bool parseCamera(const std::string& text, Camera& camera, std::string& error) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
    parts.push_back(text.substr(start, comma - start));
  parts.push_back(text.substr(start));
  float values[3] = {0, 0, 0};
  bool ok = parts.size() == 3;
  for (size_t i = 0; ok && i < 3; ++i) {
    ok = readDecimal(parts[i], values[i]);
  }
  ok = ok && values[1] >= -kMaxPitch && values[1] <= kMaxPitch && values[2] > 0.0f;
  if (!ok)
    return fail(error, "--camera " + quoted(text) +
                           " is not a camera (accepted: YAW,PITCH,DISTANCE: three decimal "
                           "numbers, pitch from -89 to 89, distance above 0, e.g. 30,20,1.5)");
  camera.yaw = values[0] == 0.0f ? 0.0f : values[0];
  camera.pitch = values[1] == 0.0f ? 0.0f : values[1];
  camera.distance = values[2];
  return true;
}

// The modes an option belongs to.
enum Modes : unsigned { kWindow = 1, kBatch = 2, kExport = 4, kAnyMode = 7 };

const char* modeName(RunMode mode) {
  return mode == RunMode::Render   ? "batch mode (--render, --check)"
         : mode == RunMode::Sweep  ? "--sweep"
         : mode == RunMode::Export ? "--export-stages without --render"
                                   : "the window";
}

// What --sweep cannot go with, and its axes against the scene.
bool checkSweepOptions(const Options& options, std::string& error) {
  if (!options.output.empty())
    return fail(error, "--render writes one picture and cannot be combined with --sweep "
                       "(accepted: --sweep with --render-dir DIR)");
  for (const std::string& report : options.reports)
    if (report.size() >= 5 && report.compare(report.size() - 5, 5, ".json") == 0)
      return fail(error, "--report describes one picture and cannot be combined with --sweep "
                         "(accepted: --check alone with --sweep, or --report with .html or .xml)");
  if (!options.exportDir.empty())
    return fail(error, "--export-stages writes one scene's stages and cannot be combined with "
                       "--sweep (accepted: one of them)");
  if (options.renderDir.empty())
    return fail(error, "--sweep needs --render-dir DIR (accepted: a folder for the pictures)");
  std::string message;
  if (!checkSweeps(options.sweeps, message))
    return fail(error, message);
  const bool userStages = !options.shaderDir.empty() || !options.composite.empty();
  const int made = sceneDomain(options.scene);
  for (const SweepAxis& axis : options.sweeps) {
    if (axis.key != SweepKey::Spacing && axis.key != SweepKey::Domain)
      continue;
    const std::string key = sweepKeyName(axis.key);
    if (userStages)
      return fail(error, "--sweep " + key + " sets the built-in stages' " + key + ", and " +
                             (options.composite.empty() ? "--shaders" : "--composite") +
                             " stages declare their own (accepted: level sweeps with your "
                             "stages)");
    if (axis.key == SweepKey::Domain && made >= 0)
      for (const SweepValue& value : axis.values)
        if (value.domain != static_cast<Domain>(made))
          return fail(error, "the " + std::string(sceneName(options.scene)) +
                                 " scene is made of patches of the " +
                                 domainName(static_cast<Domain>(made)) + " domain, not " +
                                 value.text + " (accepted: --sweep domain=" +
                                 domainName(static_cast<Domain>(made)) + " or none)");
  }
  return true;
}

// One option as given: its name, its value (the last one given, for a rule)
// and where a refusal goes.
struct Given {
  const std::string& option;
  const std::string& text;
  std::string& error;
};

// How an option's value becomes its field of Options; false with the error
// set when the value is refused.
using Reader = bool (*)(const Given& given, Options& o);

// What an option needs of the others, checked once every option is read.
// The steps run in this order; each checks its options in the order given,
// except Alone, which checks in the table's order so that a pair that cannot
// be combined names the same option first however it is given.
enum class Step {
  None,
  Alone,    // options that cannot be combined
  Sweep,    // options of --sweep, before the mode is known
            // (then every option's scenes and modes)
  Settings, // options that need another option's value
  Axes,     // the sweep's axes against the scene and the stages
  Scene,    // options against the scene
            // (then the scene's domain and input, and the defaults)
  Resolved, // ranges that depend on the mode or the resolved defaults
};

struct Rule {
  Step step;
  bool (*check)(const Given& given, const Options& o); // false with the error set
};

template <bool Options::*field, bool value = true>
bool setFlag(const Given&, Options& o) {
  o.*field = value;
  return true;
}

template <std::string Options::*field>
bool readFile(const Given& g, Options& o) {
  if (g.text.empty())
    return fail(g.error, g.option + " needs a path (accepted: a file)");
  o.*field = g.text;
  return true;
}

template <std::string Options::*field>
bool readFolder(const Given& g, Options& o) {
  if (g.text.empty())
    return fail(g.error, g.option + " needs a path (accepted: a folder)");
  o.*field = g.text;
  return true;
}

// Rules shared by several rows.
bool needsCheck(const Given& g, const Options& o) {
  return o.check || fail(g.error, g.option + " belongs to --check (accepted: with --check)");
}

bool needsSweep(const Given& g, const Options& o) {
  return !o.sweeps.empty() ||
         fail(g.error, g.option + " belongs to --sweep (accepted: with --sweep)");
}

bool notPlain(const Given& g, const Options& o) {
  return !o.plain || fail(g.error, g.option +
                                       " is one of tessview's passes, which --plain "
                                       "leaves out (accepted: --plain or " +
                                       g.option + ", not both)");
}

// tessview's passes are drawn on GL alone; Vulkan's picture is the stages'
// own.
bool passOnGl(const Given& g, const Options& o) {
  return o.api != Api::Vulkan ||
         fail(g.error, g.option +
                           " is one of tessview's passes, which are drawn on GL alone (accepted: " +
                           g.option + " with --api gl or both)");
}

bool levelsOfOne(const Given& g, const Options& o) {
  const bool inner = g.option == "--inner";
  if (o.mode != RunMode::Interactive ||
      !belowOne(inner ? o.settings.inner : o.settings.outer, inner ? 2 : 4))
    return true;
  return fail(g.error, g.option + " " + quoted(g.text) +
                           " has a level below 1 (accepted without --render: levels of 1 or "
                           "above)");
}

// --contact-sheet: the sheet within the largest picture.
bool sheetFits(const Given& g, const Options& o) {
  const SheetLayout sheet = sheetLayout(o.sweeps, o.width, o.height);
  if (sheet.width <= kMaxSheetSide && sheet.height <= kMaxSheetSide)
    return true;
  return fail(g.error, "--contact-sheet " + quoted(o.contactSheet) + " would be " +
                           std::to_string(sheet.width) + "x" + std::to_string(sheet.height) +
                           " pixels (accepted: at most " + std::to_string(kMaxSheetSide) +
                           " on a side: fewer pictures or a smaller --size)");
}

// The scenes made of one domain take no other.
bool sceneDomainOnly(const Given& g, const Options& o) {
  const int made = sceneDomain(o.scene);
  if (made < 0 || o.settings.domain == static_cast<Domain>(made))
    return true;
  const char* name = domainName(static_cast<Domain>(made));
  return fail(g.error, "the " + std::string(sceneName(o.scene)) +
                           " scene is made of patches of the " + name + " domain, not " +
                           domainName(o.settings.domain) + " (accepted: --domain " + name +
                           ", or none)");
}

// The scenes an option belongs to, read from their descriptors.
using SceneFilter = bool (*)(const SceneDescriptor&);
bool everyScene(const SceneDescriptor&) { return true; }
bool griddedScenes(const SceneDescriptor& d) { return d.grid; }
bool heightmapScenes(const SceneDescriptor& d) {
  return d.input == SceneInput::Heightmap || d.displaced;
}
bool meshScenes(const SceneDescriptor& d) {
  return d.input == SceneInput::Mesh || d.input == SceneInput::SubdivCage;
}
bool subdivScenes(const SceneDescriptor& d) { return d.input == SceneInput::SubdivCage; }
bool surfaceScenes(const SceneDescriptor& d) { return d.surfaces; }
bool patchFileScenes(const SceneDescriptor& d) { return d.input == SceneInput::BezierPatches; }
bool cageScenes(const SceneDescriptor& d) { return d.cage; }

// --scene's value: a scene of the table.
bool parseScene(const Given& g, Options& o) {
  if (sceneByName(g.text, o.scene))
    return true;
  std::string accepted;
  for (const std::string& name : sceneNames())
    accepted += (accepted.empty() ? "" : ", ") + name;
  return fail(g.error, "unknown " + g.option.substr(2) + " " + quoted(g.text) +
                           " (accepted: " + accepted + ")");
}

// text in lines of at most 56 columns, broken at spaces.
std::string wrapped(const std::string& text) {
  std::string out;
  size_t lineStart = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string word = text.substr(start, end - start);
    if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > 56) {
      out += '\n';
      lineStart = out.size();
    } else if (out.size() > lineStart) {
      out += ' ';
    }
    out += word;
    start = end + 1;
  }
  return out;
}

// "a, b or c" (last: " or ", " and "...).
std::string listed(const std::vector<std::string>& names, const char* last) {
  std::string list;
  for (size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
  return list;
}

// --scene's help: every scene, the default marked.
std::string sceneHelp() {
  std::vector<std::string> names;
  for (const SceneDescriptor& d : sceneTable())
    names.push_back(std::string(d.name) + (d.kind == Options().scene ? " (default)" : ""));
  return wrapped(listed(names, " or "));
}

// --domain's help: the domains, and the scenes made of one.
std::string domainHelp() {
  std::vector<Domain> fixed;
  for (const SceneDescriptor& d : sceneTable())
    if (d.fixedDomain && std::find(fixed.begin(), fixed.end(), *d.fixedDomain) == fixed.end())
      fixed.push_back(*d.fixedDomain);
  std::string text = "triangles (default), quads or isolines";
  for (size_t i = 0; i < fixed.size(); ++i) {
    std::vector<std::string> names;
    for (const SceneDescriptor& d : sceneTable())
      if (d.fixedDomain == fixed[i])
        names.push_back(d.name);
    text += std::string(i == 0 ? "; " : ", ") + listed(names, " and ") +
            (names.size() == 1 ? " is " : " are ") + domainName(fixed[i]);
  }
  return wrapped(text);
}

// --grid's help: its range, and each gridded scene's default.
std::string gridHelp() {
  std::string defaults;
  for (const SceneDescriptor& d : sceneTable())
    if (d.grid)
      defaults +=
          (defaults.empty() ? "" : ", ") + std::to_string(d.defaultGrid) + " (" + d.name + ")";
  return wrapped("N x N patches, 1 to " + std::to_string(kMaxGrid) + "; default " + defaults);
}

// Every option, one row each: its name, its value's placeholder (null for a
// flag), the scenes and modes it belongs to, how its value is read, its
// --help text (lines of at most 56 columns) and what it needs of the others.
// --help, the manual page (docs/tessview.1) and the option table of
// docs/tessview.md are made from these rows.
//
// To add an option: add its field to Options and one row here, in the place
// --help should list it. Read the value with a helper above (setFlag,
// readFile, readFolder, parseName, parseNumber...) or a lambda whose refusal
// names the value and what is accepted; give a Rule when it needs another
// option. Then regenerate the documents:
//   cmake --build build --target update-docs
const struct OptionRow {
  const char* name;
  const char* value;
  SceneFilter scenes;
  unsigned modes;
  Reader read;
  const char* help;
  Rule rules[2];
  // Where help is null: the help made from the scenes' table.
  std::string (*makeHelp)() = nullptr;
} kOptions[] = {
    {"--render",
     "OUT.png",
     everyScene,
     kAnyMode,
     [](const Given& g, Options& o) {
       if (g.text.empty())
         return fail(g.error, "--render needs a file name (accepted: a path such as out.png)");
       o.output = g.text;
       return true;
     },
     "renders once offscreen and writes OUT.png",
     {}},
    {"--scene", "NAME", everyScene, kAnyMode, parseScene, nullptr, {}, sceneHelp},
    {"--domain",
     "NAME",
     everyScene,
     kAnyMode,
     [](const Given& g, Options& o) {
       return parseName(g.option, g.text, kDomains, domainName, o.settings.domain, g.error);
     },
     nullptr,
     {{Step::Scene, sceneDomainOnly}},
     domainHelp},
    {"--spacing",
     "NAME",
     everyScene,
     kAnyMode,
     [](const Given& g, Options& o) {
       return parseName(g.option, g.text, kSpacings, spacingName, o.settings.spacing, g.error);
     },
     "equal (default), fractional_even or fractional_odd",
     {}},
    {"--inner",
     "A[,B]",
     everyScene,
     kAnyMode,
     [](const Given& g, Options& o) {
       return parseLevels(g.option, g.text, o.settings.inner, TessSettings().inner, 2, g.error);
     },
     "inner levels; one value sets both; default 1",
     {{Step::Resolved, levelsOfOne}}},
    {"--outer",
     "A[,B[,C[,D]]]",
     everyScene,
     kAnyMode,
     [](const Given& g, Options& o) {
       return parseLevels(g.option, g.text, o.settings.outer, TessSettings().outer, 4, g.error);
     },
     "outer levels; one value sets all four; default 1.\n"
     "Levels are decimal numbers 0 or above (2, 2.5, .5,\n"
     "1e3); 0 only in batch mode (--render, --check, --sweep).\n"
     "Given again, an option sets all its levels anew. In the\n"
     "window, levels above GL_MAX_TESS_GEN_LEVEL + 1 start at\n"
     "that level, where the level keys stop. Under a computed\n"
     "--lod rule these are the levels the rule scales.",
     {{Step::Resolved, levelsOfOne}}},
    {"--points",
     nullptr,
     everyScene,
     kAnyMode,
     [](const Given&, Options& o) {
       o.settings.pointMode = true;
       return true;
     },
     "point mode",
     {}},
    {"--fill",
     nullptr,
     everyScene,
     kWindow | kBatch,
     setFlag<&Options::fill>,
     "filled triangles instead of a wireframe",
     {}},
    {"--size",
     "WxH",
     everyScene,
     kWindow | kBatch,
     [](const Given& g, Options& o) { return parseSize(g.text, o.width, o.height, g.error); },
     "picture or window size, each 1 to 1048576 and within\n"
     "the driver's limits; default 512x512 (--render),\n"
     "800x800 (window)",
     {}},
    {"--grid",
     "N",
     griddedScenes,
     kAnyMode,
     [](const Given& g, Options& o) { return parseGrid(g.text, o.grid, g.error); },
     nullptr,
     {},
     gridHelp},
    {"--heightmap",
     "FILE",
     heightmapScenes,
     kAnyMode,
     readFile<&Options::heightmap>,
     "an 8- or 16-bit PNG (colour by its luminance);\n"
     "default: a built-in one (terrain). A mesh is\n"
     "displaced along its normals by it at its uvs",
     {}},
    {"--height",
     "H",
     heightmapScenes,
     kWindow | kBatch,
     [](const Given& g, Options& o) {
       return parseNumber(g.option, g.text, 0.0f, 1e3f, false,
                          "a decimal number from 0 to 1000, e.g. 0.2", o.terrainHeight, g.error);
     },
     "the relief, a fraction of the terrain's or mesh's\n"
     "width; default 0.2",
     {}},
    {"--mesh",
     "FILE",
     meshScenes,
     kWindow | kBatch,
     readFile<&Options::mesh>,
     "the mesh's triangles (OBJ, PLY, STL, OFF, ...); the\n"
     "subdiv scene's cage (its polygons)",
     {}},
    {"--subdiv-level",
     "N",
     subdivScenes,
     kAnyMode,
     [](const Given& g, Options& o) {
       return parseCount(g.option, g.text, kMinSubdivLevel, kMaxSubdivLevel, o.subdivLevel,
                         g.error);
     },
     "how deep the cage is refined around extraordinary\n"
     "vertices, 1 to 6; default 3",
     {}},
    {"--surface",
     "NAME",
     surfaceScenes,
     kAnyMode,
     [](const Given& g, Options& o) {
       return parseName(g.option, g.text, kSurfaces, surfaceName, o.surface, g.error);
     },
     "flat (default), pn (PN triangles) or phong (Phong\n"
     "tessellation)",
     {}},
    {"--normals",
     "NAME",
     surfaceScenes,
     kWindow | kBatch,
     [](const Given& g, Options& o) {
       return parseName(g.option, g.text, kMeshNormals, meshNormalsName, o.normals, g.error);
     },
     "file (default: the file's), smooth (angle-weighted\n"
     "across positions) or flat (the faces' own)",
     {}},
    {"--phong-alpha",
     "A",
     surfaceScenes,
     kAnyMode,
     [](const Given& g, Options& o) {
       return parseNumber(g.option, g.text, 0.0f, 1.0f, false,
                          "a decimal number from 0 to 1, e.g. 0.75", o.phongAlpha, g.error);
     },
     "Phong tessellation's blend, 0 to 1; default 0.75 (with\n"
     "--surface phong)",
     {{Step::Settings,
       [](const Given& g, const Options& o) {
         return o.surface == Surface::Phong ||
                fail(g.error, "--phong-alpha belongs to --surface phong, not " +
                                  std::string(surfaceName(o.surface)) +
                                  " (accepted: with --surface phong)");
       }}}},
    {"--patches",
     "FILE",
     patchFileScenes,
     kWindow | kBatch,
     readFile<&Options::patches>,
     "bicubic Bezier patches, 16 control points each",
     {}},
    {"--cage",
     nullptr,
     cageScenes,
     kWindow | kBatch,
     setFlag<&Options::cage>,
     "draws the control cage (key g)",
     {{Step::Settings, passOnGl}}},
    {"--lod",
     "RULE",
     everyScene,
     kAnyMode,
     [](const Given& g, Options& o) {
       return parseName(g.option, g.text, kLevelRules, levelRuleName, o.lod, g.error);
     },
     "fixed (default), distance, screen or centre: how each\n"
     "patch gets its levels",
     {}},
    {"--edge-pixels",
     "N",
     everyScene,
     kAnyMode,
     [](const Given& g, Options& o) {
       return parseNumber(g.option, g.text, 0.0f, 1e6f, true,
                          "a decimal number above 0 and up to 1e6, e.g. 16", o.edgePixels, g.error);
     },
     "--lod screen: pixels an edge segment; default 16",
     {{Step::Settings,
       [](const Given& g, const Options& o) {
         return o.lod == LevelRule::Screen ||
                fail(g.error, "--edge-pixels belongs to --lod screen, not " +
                                  std::string(levelRuleName(o.lod)) +
                                  " (accepted: with --lod screen)");
       }}}},
    {"--cull",
     nullptr,
     everyScene,
     kAnyMode,
     setFlag<&Options::cull>,
     "a patch wholly outside the view gets outer level 0",
     {}},
    {"--camera",
     "Y,P,D",
     everyScene,
     kBatch,
     [](const Given& g, Options& o) { return parseCamera(g.text, o.camera, g.error); },
     "yaw and pitch in degrees (pitch -89 to 89) and the\n"
     "distance as a multiple of the fitted one; default 0,0,1",
     {}},
    {"--stats",
     nullptr,
     everyScene,
     kBatch,
     setFlag<&Options::stats>,
     "prints patches, evaluation invocations, gpu and cpu time",
     {}},
    {"--time",
     "T",
     everyScene,
     kBatch,
     [](const Given& g, Options& o) {
       return parseNumber(g.option, g.text, -1e9f, 1e9f, false,
                          "a decimal number of seconds, e.g. 1.5", o.time, g.error);
     },
     "the stages' time uniform, seconds; default 0",
     {}},
    {"--animate",
     nullptr,
     everyScene,
     kWindow,
     setFlag<&Options::animate>,
     "runs the time uniform in the window",
     {}},
    {"--shaders",
     "DIR",
     everyScene,
     kWindow | kBatch,
     readFolder<&Options::shaderDir>,
     "*.vert, *.tesc, *.tese, *.geom, *.frag, or the demo's\n"
     "3.vsh, 3.tcs, 3.tes, 3.gsh, 3.fsh; with --api vulkan\n"
     "also SPIR-V: *.vert.spv, *.tesc.spv and so on",
     {}},
    {"--composite",
     "FILE",
     everyScene,
     kWindow | kBatch,
     readFile<&Options::composite>,
     "one file with --vertex, --tesscontrol, --tesseval,\n"
     "--geometry, --fragment sections",
     {{Step::Alone,
       [](const Given& g, const Options& o) {
         return o.shaderDir.empty() ||
                fail(g.error, "--shaders " + quoted(o.shaderDir) + " and --composite " +
                                  quoted(o.composite) +
                                  " cannot be combined (accepted: one of them)");
       }}}},
    {"--export-stages",
     "DIR",
     everyScene,
     kAnyMode,
     readFolder<&Options::exportDir>,
     "writes the built-in stages of the scene and level rule\n"
     "into DIR (SCENE.vert, .tesc, .tese, .frag), never over\n"
     "a file",
     {{Step::Alone,
       [](const Given& g, const Options& o) {
         return (o.shaderDir.empty() && o.composite.empty()) ||
                fail(g.error,
                     "--export-stages writes the built-in stages and cannot be combined with " +
                         std::string(o.shaderDir.empty() ? "--composite" : "--shaders") +
                         " (accepted: one of them)");
       }}}},
    {"--dots",
     nullptr,
     everyScene,
     kWindow | kBatch,
     setFlag<&Options::dots>,
     "vertex dots over the picture (key v)",
     {{Step::Settings, notPlain}, {Step::Settings, passOnGl}}},
    {"--plain",
     nullptr,
     everyScene,
     kBatch,
     setFlag<&Options::plain>,
     "the stages' own picture alone, without tessview's passes\n"
     "(edge colours, labels, shading, dots, colours, cracks)",
     {}},
    {"--color",
     "NAME",
     everyScene,
     kWindow | kBatch,
     [](const Given& g, Options& o) {
       return parseName(g.option, g.text, kColorModes, colorModeName, o.color, g.error);
     },
     "shade (default): the stages' own colours; levels: every\n"
     "patch by its largest level GL used; patches: a colour a\n"
     "patch, in the subdiv scene a colour a kind (regular, end\n"
     "cap, transition) with a legend (key l cycles)",
     {{Step::Settings, notPlain},
      {Step::Settings,
       [](const Given& g, const Options& o) {
         return o.color == ColorMode::Shade || passOnGl(g, o);
       }}}},
    {"--check",
     nullptr,
     everyScene,
     kBatch,
     setFlag<&Options::check>,
     "batch mode with every inspector: counts, coordinates,\n"
     "cracks, levels (or those --inspect names); one line a\n"
     "finding; status 3 with any",
     {}},
    {"--report",
     "FILE",
     everyScene,
     kBatch,
     [](const Given& g, Options& o) {
       // Given again, another report of the same check.
       if (g.text.empty())
         return fail(g.error, g.option + " needs a path (accepted: a file)");
       const size_t dot = g.text.rfind('.');
       const std::string extension = dot == std::string::npos ? "" : g.text.substr(dot);
       if (extension != ".json" && extension != ".html" && extension != ".xml")
         return fail(g.error, "--report " + quoted(g.text) +
                                  " names no report format (accepted: a file ending in .json, "
                                  ".html or .xml)");
       o.reports.push_back(g.text);
       return true;
     },
     "--check: a report by FILE's extension: .json every count,\n"
     "patch, finding and limit; .html a page of the picture\n"
     "and its findings; .xml JUnit XML; may be given again",
     {{Step::Settings, needsCheck}}},
    {"--tolerance",
     "P",
     everyScene,
     kBatch,
     [](const Given& g, Options& o) {
       return parseNumber(g.option, g.text, 0.0f, 1e6f, false,
                          "a decimal number of pixels from 0 to 1e6, e.g. 0.5", o.tolerance,
                          g.error);
     },
     "--check: how many pixels apart the two sides of a\n"
     "shared edge may be; default 0: bitwise equal",
     {{Step::Settings, needsCheck}}},
    {"--inspect",
     "NAMES",
     everyScene,
     kBatch,
     [](const Given& g, Options& o) { return parseInspectors(g.text, o.inspectors, g.error); },
     "--check: the inspectors to run, comma-separated, from\n"
     "counts, coordinates, cracks, levels; default all",
     {{Step::Settings, needsCheck}}},
    {"--sweep",
     "AXIS",
     everyScene,
     kBatch,
     [](const Given& g, Options& o) {
       SweepAxis axis;
       std::string message;
       if (!parseSweep(g.text, axis, message))
         return fail(g.error, message);
       o.sweeps.push_back(axis);
       return true;
     },
     "many pictures in one run, each level or choice of the\n"
     "AXIS in turn: KEY=START:END:STEP or KEY=A,B,... with\n"
     "KEY inner, inner1, inner2, outer, outer1 to outer4,\n"
     "spacing or domain; given again, the product, the first\n"
     "varying slowest",
     {{Step::Axes,
       [](const Given& g, const Options& o) { return checkSweepOptions(o, g.error); }}}},
    {"--render-dir",
     "DIR",
     everyScene,
     kBatch,
     readFolder<&Options::renderDir>,
     "--sweep: the pictures' folder, made if missing",
     {{Step::Sweep, needsSweep}}},
    {"--contact-sheet",
     "FILE.png",
     everyScene,
     kBatch,
     readFile<&Options::contactSheet>,
     "--sweep: every picture in a grid, its settings under it",
     {{Step::Sweep, needsSweep}, {Step::Resolved, sheetFits}}},
    {"--api",
     "NAME",
     everyScene,
     kAnyMode,
     [](const Given& g, Options& o) {
       return parseName(g.option, g.text, kApis, apiName, o.api, g.error);
     },
     "batch mode's API: gl (default), vulkan (GLSL for Vulkan\n"
     "or SPIR-V stages, headless), or both with --check: the\n"
     "same #version 450 stages on each, compared patch by\n"
     "patch; with --export-stages, vulkan and both write the\n"
     "Vulkan form (which runs on GL too)",
     {{Step::Settings,
       [](const Given& g, const Options& o) {
         return o.mode != RunMode::Interactive || o.api == Api::Gl ||
                fail(g.error, "--api " + std::string(apiName(o.api)) +
                                  " is batch mode's: the window draws with OpenGL (accepted in "
                                  "the window: --api gl; vulkan with --render, --check or "
                                  "--sweep; both with --check)");
       }},
      // Without a check nothing is compared: the run would be GL's alone.
      {Step::Settings,
       [](const Given& g, const Options& o) {
         return o.api != Api::Both || o.check || !o.exportDir.empty() ||
                fail(g.error, "--api both compares the two APIs in a check (accepted: --api both "
                              "with --check or --export-stages; --api vulkan to draw on Vulkan)");
       }}}},
    {"--domain-origin",
     "NAME",
     everyScene,
     kBatch,
     [](const Given& g, Options& o) {
       return parseName(g.option, g.text, kOrigins, domainOriginName, o.origin, g.error);
     },
     "Vulkan's tessellation domain origin: lower-left\n"
     "(default, as GL's) or upper-left (Vulkan's own, which\n"
     "reverses the winding in (u, v))",
     {{Step::Settings,
       [](const Given& g, const Options& o) {
         return o.api != Api::Gl ||
                fail(g.error, "--domain-origin belongs to --api vulkan or both (accepted: with "
                              "--api vulkan or --api both)");
       }}}},
    {"--no-panel",
     nullptr,
     everyScene,
     kWindow,
     setFlag<&Options::panel, false>,
     "starts without the control panel (Tab shows it)",
     {}},
    {"--save-window",
     "OUT.png",
     everyScene,
     kWindow,
     [](const Given& g, Options& o) {
       if (g.text.empty())
         return fail(g.error,
                     "--save-window needs a file name (accepted: a path such as window.png)");
       o.windowPicture = g.text;
       return true;
     },
     "draws the window for a moment, writes it as shown (the\n"
     "panel too) to OUT.png and quits",
     {}},
    {"--panel-layout",
     nullptr,
     everyScene,
     kWindow,
     setFlag<&Options::panelLayout>,
     "prints the panel's widget rectangles after each frame\n"
     "that moves them (for tools that click on it)",
     {}},
    {"--help",
     nullptr,
     everyScene,
     kAnyMode,
     [](const Given&, Options&) { return true; },
     "this text",
     {}},
};

const OptionRow* findOption(const std::string& name) {
  for (const OptionRow& row : kOptions)
    if (name == row.name)
      return &row;
  return nullptr;
}

std::string optionNames() {
  std::string names;
  for (const OptionRow& row : kOptions)
    names += (names.empty() ? "" : ", ") + std::string(row.name);
  return names;
}

// "terrain", "grid and terrain" (or "grid or terrain").
std::string sceneNames(SceneFilter scenes, const char* last) {
  std::vector<std::string> names;
  for (const SceneDescriptor& d : sceneTable())
    if (scenes(d))
      names.push_back(d.name);
  return listed(names, last);
}

// "the terrain scene", "the grid and terrain scenes".
std::string sceneList(SceneFilter scenes) {
  int count = 0;
  for (const SceneDescriptor& d : sceneTable())
    count += scenes(d) ? 1 : 0;
  return "the " + sceneNames(scenes, " and ") + (count == 1 ? " scene" : " scenes");
}

// A row's --help text, lines of at most 56 columns.
std::string helpOf(const OptionRow& row) { return row.makeHelp ? row.makeHelp() : row.help; }

// The scenes and modes a row belongs to, where not all: "grid, terrain",
// "batch", "terrain; window and batch"; empty for every one.
std::string belongsTo(const OptionRow& row) {
  std::string where;
  if (row.scenes != everyScene)
    where = sceneNames(row.scenes, ", ");
  if (row.modes != kAnyMode)
    where += std::string(where.empty() ? "" : "; ") + (row.modes == kBatch    ? "batch"
                                                       : row.modes == kWindow ? "window"
                                                                              : "window and batch");
  return where;
}

// Whether a scene read from such a file has no default for it.
bool needsInputFile(SceneInput input) {
  return input == SceneInput::Mesh || input == SceneInput::BezierPatches ||
         input == SceneInput::SubdivCage;
}

// The file the options name for a scene's input; empty when none is given.
const std::string& inputFile(const Options& o, SceneInput input) {
  static const std::string none;
  switch (input) {
  case SceneInput::Heightmap:
    return o.heightmap;
  case SceneInput::Mesh:
  case SceneInput::SubdivCage:
    return o.mesh;
  case SceneInput::BezierPatches:
    return o.patches;
  case SceneInput::None:
    break;
  }
  return none;
}

// An option as given on the command line: its row and its last value.
struct GivenRow {
  const OptionRow* row;
  std::string value;
};

// The rules of one step, over the options given (in the order given, or for
// Step::Alone in the table's order).
bool checkStep(Step step, const std::vector<GivenRow>& given, const Options& options,
               std::string& error) {
  std::vector<const GivenRow*> order;
  if (step == Step::Alone) {
    for (const OptionRow& row : kOptions)
      for (const GivenRow& g : given)
        if (g.row == &row)
          order.push_back(&g);
  } else {
    for (const GivenRow& g : given)
      order.push_back(&g);
  }
  for (const GivenRow* g : order) {
    const std::string name = g->row->name;
    for (const Rule& rule : g->row->rules)
      if (rule.step == step && !rule.check(Given{name, g->value, error}, options))
        return false;
  }
  return true;
}

} // namespace

int defaultSize(RunMode mode) {
  return mode == RunMode::Render || mode == RunMode::Sweep ? 512 : 800;
}

int defaultGrid(SceneKind scene) { return sceneDescriptor(scene).defaultGrid; }

std::string spacingRefusal(SceneKind scene, Spacing spacing) {
  if (sceneDescriptor(scene).input != SceneInput::SubdivCage || spacing == Spacing::Equal)
    return "";
  return std::string("the subdiv scene takes equal spacing only, not ") + spacingName(spacing) +
         ": a transition edge's two halves are rounded to their own segment counts, which "
         "fractional spacing does not keep";
}

int sceneDomain(SceneKind scene) {
  const SceneDescriptor& d = sceneDescriptor(scene);
  return d.fixedDomain ? static_cast<int>(*d.fixedDomain) : -1;
}

bool parseOptions(int argc, const char* const* argv, Options& out, std::string& error) {
  Options options;
  // --help anywhere an option stands wins over everything else; a value
  // that reads "-h" (--shaders -h) is no request for help.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      options.mode = RunMode::Help;
      out = options;
      return true;
    }
    const OptionRow* row = findOption(argv[i]);
    if (row && row->value)
      ++i;
  }

  std::vector<GivenRow> given; // in the order first given, each with its last value
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    std::string value;
    bool hasValue = false;
    const size_t equals = option.find('=');
    if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
      hasValue = true;
    }
    if (option.rfind("-", 0) != 0)
      return fail(error, "unexpected argument " + quoted(option) + " (accepted: the options " +
                             optionNames() + ")");
    const OptionRow* row = findOption(option);
    if (!row)
      return fail(error, "unknown option " + quoted(option) + " (accepted: " + optionNames() + ")");
    if (!row->value) {
      if (hasValue)
        return fail(error, option + " takes no value, got " + quoted(value) +
                               " (accepted: " + option + " alone)");
    } else if (!hasValue) {
      if (i + 1 >= argc)
        return fail(error, option + " needs a value (see tessview --help)");
      value = argv[++i];
    }
    if (!row->read(Given{option, value, error}, options))
      return false;
    auto seen =
        std::find_if(given.begin(), given.end(), [row](const GivenRow& g) { return g.row == row; });
    if (seen == given.end())
      given.push_back({row, value});
    else
      seen->value = value;
  }

  if (!checkStep(Step::Alone, given, options, error) ||
      !checkStep(Step::Sweep, given, options, error))
    return false;
  const bool sweep = !options.sweeps.empty();
  options.mode = sweep                                      ? RunMode::Sweep
                 : !options.output.empty() || options.check ? RunMode::Render
                 : !options.exportDir.empty()               ? RunMode::Export
                                                            : RunMode::Interactive;
  const unsigned mode = options.mode == RunMode::Render || sweep ? kBatch
                        : options.mode == RunMode::Export        ? kExport
                                                                 : kWindow;
  for (const GivenRow& g : given) {
    const OptionRow& row = *g.row;
    if (!row.scenes(sceneDescriptor(options.scene)))
      return fail(error, std::string(row.name) + " belongs to " + sceneList(row.scenes) + ", not " +
                             sceneName(options.scene) + " (accepted: with --scene " +
                             sceneNames(row.scenes, " or ") + ")");
    if (!(row.modes & mode))
      return fail(error, std::string(row.name) + " does not belong to " + modeName(options.mode) +
                             " (accepted: " +
                             (row.modes == kBatch ? "with --render or --check" : "in the window") +
                             ")");
  }
  if (!checkStep(Step::Settings, given, options, error) ||
      !checkStep(Step::Axes, given, options, error))
    return false;

  if (!checkStep(Step::Scene, given, options, error))
    return false;
  if (sceneDomain(options.scene) >= 0)
    options.settings.domain = static_cast<Domain>(sceneDomain(options.scene));
  const SceneDescriptor& scene = sceneDescriptor(options.scene);
  if (options.mode != RunMode::Export && needsInputFile(scene.input) &&
      inputFile(options, scene.input).empty())
    return fail(error, "the " + std::string(scene.name) + " scene needs " + scene.inputOption +
                           " FILE (accepted: " + scene.inputAccepted + ")");
  // A transition edge's halves need their own segment counts, and the
  // scene has no culling hull of its own.
  const std::string refusal = spacingRefusal(options.scene, options.settings.spacing);
  if (!refusal.empty())
    return fail(error, refusal + " (accepted: --spacing equal)");
  if (scene.input == SceneInput::SubdivCage && options.cull)
    return fail(error, "the subdiv scene does not cull (accepted: without --cull)");
  if (options.width == 0)
    options.width = options.height = defaultSize(options.mode);
  if (options.grid == 0)
    options.grid = defaultGrid(options.scene);
  if (!checkStep(Step::Resolved, given, options, error))
    return false;
  out = options;
  return true;
}

namespace {

// The ways to run tessview: the command and what it does (lines of --help,
// without their indent).
struct Usage {
  const char* form;
  const char* what; // null: nothing to add
};
const Usage kUsages[] = {
    {"tessview [OPTIONS]", "opens the explorer: the scene in a window, driven by the keys below"},
    {"tessview --render OUT.png [OPTIONS]",
     "renders the scene once offscreen (no display needed), writes OUT.png and\n"
     "prints \"primitives: N, predicted: M\""},
    {"tessview --check [--render OUT.png] [OPTIONS]",
     "batch mode with every inspector; status 0 with no finding, 3 with any,\n"
     "1 when the check cannot run"},
    {"tessview --sweep AXIS [--sweep AXIS...] --render-dir DIR [--contact-sheet\n"
     "         FILE.png] [--check] [OPTIONS]",
     "renders a picture for each setting of the axes' product into DIR, named\n"
     "after its settings, in one process, and prints\n"
     "\"FILE: primitives: N, predicted: M\" for each"},
    {"tessview --export-stages DIR [OPTIONS]",
     "writes the built-in stages of the scene into DIR, to edit and run with\n"
     "--shaders DIR"},
    {"tessview --help", nullptr},
};

const char kStagesNote[] =
    "The user's stages (--shaders, --composite) replace the built-in ones in every\n"
    "scene. They receive, per patch vertex: in vec3 position, in vec3 normal, in vec2\n"
    "uv; uniforms: mvp, modelView, normalMatrix, eye, viewport, tessInner, tessOuter,\n"
    "heightmap, heightScale, time, fittedDistance, edgePixels (docs/tessview.md:\n"
    "\"Your own stages, in every scene\"; their Vulkan form: \"Stages for Vulkan\").";
const char kExitStatus[] = "0 success, 1 failure (no GL 4.1, a check that cannot run, a file\n"
                           "not written), 2 bad usage, 3 findings of --check.";

// Every line of text with prefix before it.
std::string indented(const std::string& text, const std::string& prefix) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    out += prefix + text.substr(start, end - start) + "\n";
    if (end == std::string::npos)
      return out;
    start = end + 1;
  }
}

// Wrapped text as one paragraph: each line feed and the indent after it
// become one space.
std::string joined(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      out += text[i];
      continue;
    }
    out += ' ';
    while (i + 1 < text.size() && text[i + 1] == ' ')
      ++i;
  }
  return out;
}

std::string optionHead(const OptionRow& row) {
  return std::string(row.name) + (row.value ? " " + std::string(row.value) : "");
}

// Text for roff: backslashes and hyphens escaped, and a line that would
// start with a control character made plain text.
std::string roff(const std::string& text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\''))
      out += "\\&";
    out += c == '\\' ? std::string("\\e") : c == '-' ? std::string("\\-") : std::string(1, c);
    lineStart = c == '\n';
  }
  return out;
}

// Text for a Markdown table cell: the characters Markdown would read as
// markup escaped.
std::string markdown(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::strchr("\\`*|<", c))
      out += '\\';
    out += c;
  }
  return out;
}

const char kReferenceBegin[] = "<!-- The option table is made from tessview/core/options.cpp by "
                               "`cmake --build build --target update-docs`. -->";
const char kReferenceEnd[] = "<!-- End of the option table. -->";

} // namespace

std::string helpText() {
  std::string text = "Usage:\n";
  for (const Usage& usage : kUsages) {
    text += indented(usage.form, "  ");
    if (usage.what)
      text += indented(usage.what, "      ");
  }
  text += "\n"
          "Options (the scenes and modes they belong to in brackets, where not all):\n";
  for (const OptionRow& row : kOptions) {
    std::string head = "  " + optionHead(row);
    head.resize(std::max<size_t>(head.size() + 1, 24), ' ');
    const std::string where = belongsTo(row);
    std::string help = helpOf(row);
    if (!where.empty()) {
      // On the last line when it fits within 80 columns, else on its own.
      const size_t lastLine = help.size() - (help.rfind('\n') + 1);
      help += (24 + lastLine + where.size() + 3 <= 80 ? " [" : "\n[") + where + "]";
    }
    const std::string lines = indented(help, std::string(24, ' '));
    text += head + lines.substr(24);
  }
  text += "\n" + std::string(kStagesNote) + "\n\nExit status: " + kExitStatus + "\n\n";
  return text + keyListText();
}

std::string manualPage() {
  std::string page = ".TH TESSVIEW 1 \"\" \"tessview\" \"User Commands\"\n"
                     ".nh\n"
                     ".SH NAME\n"
                     "tessview \\- predicts, draws and checks what the GL tessellator makes\n"
                     ".SH SYNOPSIS\n"
                     ".nf\n";
  for (const Usage& usage : kUsages)
    page += roff(usage.form) + "\n";
  page += ".fi\n"
          ".SH DESCRIPTION\n";
  for (const Usage& usage : kUsages) {
    if (!usage.what)
      continue;
    page += ".TP\n.B " + roff(joined(usage.form)) + "\n" + roff(joined(usage.what)) + "\n";
  }
  page += ".SH OPTIONS\n"
          "Every option also takes its value as \\fB\\-\\-name=value\\fR. The scenes and modes "
          "an option belongs to are in brackets, where not all; any other use is bad usage.\n";
  for (const OptionRow& row : kOptions) {
    page += ".TP\n";
    if (row.value)
      page += ".BI \"" + roff(row.name) + " \" " + roff(row.value) + "\n";
    else
      page += ".B " + roff(row.name) + "\n";
    const std::string where = belongsTo(row);
    page += roff(joined(helpOf(row))) + (where.empty() ? "" : " [" + roff(where) + "]") + "\n";
  }
  page += ".SH \"USER'S STAGES\"\n" + roff(joined(kStagesNote)) + "\n" + ".SH \"EXIT STATUS\"\n" +
          roff(joined(kExitStatus)) + "\n" + ".SH KEYS\n.nf\n";
  const std::string keys = keyListText();
  page += roff(keys.substr(keys.find('\n') + 1)) + ".fi\n";
  return page;
}

std::string optionReference() {
  std::string table = "| Option | Scenes, modes | Meaning |\n"
                      "|---|---|---|\n";
  for (const OptionRow& row : kOptions) {
    const std::string where = belongsTo(row);
    table += "| `" + optionHead(row) + "` | " + (where.empty() ? "all" : markdown(where)) + " | " +
             markdown(joined(helpOf(row))) + " |\n";
  }
  return table;
}

bool withOptionReference(const std::string& guide, std::string& out) {
  const size_t begin = guide.find(std::string(kReferenceBegin) + "\n");
  if (begin == std::string::npos)
    return false;
  const size_t body = begin + std::strlen(kReferenceBegin) + 1;
  const size_t end = guide.find(std::string(kReferenceEnd) + "\n", body);
  if (end == std::string::npos)
    return false;
  out = guide.substr(0, body) + optionReference() + guide.substr(end);
  return true;
}

} // namespace tessview
