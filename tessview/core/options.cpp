#include "options.h"

#include "explorer.h"
#include "panel_model.h"
#include "decimal.h"
#include "named_values.h"
#include "quoted.h"
#include "sweep.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

namespace tessview {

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
  const std::string accepted = maxCount == 2 ? "1 or 2 comma-separated levels"
                                             : "1 to 4 comma-separated levels";
  const int count = static_cast<int>(parts.size());
  if (count > maxCount)
    return fail(error, option + " " + quoted(text) + " has " + std::to_string(count) +
                           " levels (accepted: " + accepted + ")");
  float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < count; ++i)
    if (!parseLevel(option, parts[i], values[i], error))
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
    return fail(error, "--size " + quoted(text) +
                           " is not a size (accepted: WIDTHxHEIGHT, each at least 1, e.g. 512x512)");
  return true;
}

template <typename Enum, int Count>
bool parseName(const std::string& option, const std::string& text, const Enum (&values)[Count],
               const char* (*name)(Enum), Enum& out, std::string& error) {
  std::string accepted;
  if (findByName(text, values, name, out, accepted))
    return true;
  return fail(error, "unknown " + option.substr(2) + " " + quoted(text) + " (accepted: " +
                         accepted + ")");
}


const Domain kDomains[] = {Domain::Triangles, Domain::Quads, Domain::Isolines};
const Spacing kSpacings[] = {Spacing::Equal, Spacing::FractionalEven, Spacing::FractionalOdd};
const SceneKind kScenes[] = {SceneKind::Patch, SceneKind::Grid, SceneKind::Terrain,
                             SceneKind::Mesh, SceneKind::Bezier};
const LevelRule kLevelRules[] = {LevelRule::Fixed, LevelRule::Distance, LevelRule::Screen,
                                 LevelRule::Centre};
const Surface kSurfaces[] = {Surface::Flat, Surface::Pn, Surface::Phong};
const ColorMode kColorModes[] = {ColorMode::Shade, ColorMode::Levels, ColorMode::Patches};

struct InspectorName {
  const char* name;
  Inspector bit;
};
const InspectorName kInspectorNames[] = {{"counts", kInspectCounts},
                                         {"coordinates", kInspectCoordinates},
                                         {"cracks", kInspectCracks},
                                         {"levels", kInspectLevels}};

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

// The modes an option belongs to.
enum : unsigned { kWindow = 1, kBatch = 2, kExport = 4, kAnyMode = 7 };
constexpr unsigned sceneBit(SceneKind scene) { return 1u << static_cast<unsigned>(scene); }
constexpr unsigned kAllScenes = 31;

// Every option: its name, whether it takes a value, the scenes and modes it
// belongs to, and its --help lines.
struct OptionRow {
  const char* name;
  const char* value; // the value's placeholder in --help; null for a flag
  unsigned scenes;
  unsigned modes;
  const char* help;
};

const OptionRow kOptions[] = {
    {"--render", "OUT.png", kAllScenes, kAnyMode, "renders once offscreen and writes OUT.png"},
    {"--scene", "NAME", kAllScenes, kAnyMode,
     "patch (default), grid, terrain, mesh or bezier"},
    {"--domain", "NAME", kAllScenes, kAnyMode,
     "triangles (default), quads or isolines; terrain and\n"
     "bezier are quads, mesh is triangles"},
    {"--spacing", "NAME", kAllScenes, kAnyMode,
     "equal (default), fractional_even or fractional_odd"},
    {"--inner", "A[,B]", kAllScenes, kAnyMode, "inner levels; one value sets both; default 1"},
    {"--outer", "A[,B[,C[,D]]]", kAllScenes, kAnyMode,
     "outer levels; one value sets all four; default 1.\n"
     "Levels are decimal numbers 0 or above (2, 2.5, .5,\n"
     "1e3); 0 only in batch mode (--render, --check, --sweep).\n"
     "Given again, an option sets all its levels anew. In the\n"
     "window, levels above\n"
     "GL_MAX_TESS_GEN_LEVEL + 1 start at that level, where the\n"
     "level keys stop. Under a computed --lod rule these are\n"
     "the levels the rule scales."},
    {"--points", nullptr, kAllScenes, kAnyMode, "point mode"},
    {"--fill", nullptr, kAllScenes, kWindow | kBatch,
     "filled triangles instead of a wireframe"},
    {"--size", "WxH", kAllScenes, kWindow | kBatch,
     "picture or window size, each 1 to 1048576 and within\n"
     "the driver's limits; default 512x512 (--render),\n"
     "800x800 (window)"},
    {"--grid", "N", sceneBit(SceneKind::Grid) | sceneBit(SceneKind::Terrain), kAnyMode,
     "N x N patches, 1 to 64; default 4 (grid), 8 (terrain)"},
    {"--heightmap", "FILE", sceneBit(SceneKind::Terrain), kWindow | kBatch,
     "an 8- or 16-bit PNG (colour by its luminance);\n"
     "default: a built-in one"},
    {"--height", "H", sceneBit(SceneKind::Terrain), kWindow | kBatch,
     "the relief, a fraction of the terrain's width;\n"
     "default 0.2"},
    {"--mesh", "FILE", sceneBit(SceneKind::Mesh), kWindow | kBatch,
     "the mesh's triangles (OBJ, PLY, STL, OFF, ...)"},
    {"--surface", "NAME", sceneBit(SceneKind::Mesh), kAnyMode,
     "flat (default), pn (PN triangles) or phong (Phong\n"
     "tessellation)"},
    {"--phong-alpha", "A", sceneBit(SceneKind::Mesh), kAnyMode,
     "Phong tessellation's blend, 0 to 1; default 0.75 (with\n"
     "--surface phong)"},
    {"--patches", "FILE", sceneBit(SceneKind::Bezier), kWindow | kBatch,
     "bicubic Bezier patches, 16 control points each"},
    {"--cage", nullptr, sceneBit(SceneKind::Bezier), kWindow | kBatch,
     "draws the control cage (key g)"},
    {"--lod", "RULE", kAllScenes, kAnyMode,
     "fixed (default), distance, screen or centre: how each\n"
     "patch gets its levels"},
    {"--edge-pixels", "N", kAllScenes, kAnyMode,
     "--lod screen: pixels an edge segment; default 16"},
    {"--cull", nullptr, kAllScenes, kAnyMode,
     "a patch wholly outside the view gets outer level 0"},
    {"--camera", "Y,P,D", kAllScenes, kBatch,
     "yaw and pitch in degrees (pitch -89 to 89) and the\n"
     "distance as a multiple of the fitted one; default 0,0,1"},
    {"--stats", nullptr, kAllScenes, kBatch,
     "prints patches, evaluation invocations, gpu and cpu time"},
    {"--time", "T", kAllScenes, kBatch, "the stages' time uniform, seconds; default 0"},
    {"--animate", nullptr, kAllScenes, kWindow, "runs the time uniform in the window"},
    {"--shaders", "DIR", kAllScenes, kWindow | kBatch,
     "*.vert, *.tesc, *.tese, *.geom, *.frag, or the demo's\n"
     "3.vsh, 3.tcs, 3.tes, 3.gsh, 3.fsh"},
    {"--composite", "FILE", kAllScenes, kWindow | kBatch,
     "one file with --vertex, --tesscontrol, --tesseval,\n"
     "--geometry, --fragment sections"},
    {"--export-stages", "DIR", kAllScenes, kAnyMode,
     "writes the built-in stages of the scene and level rule\n"
     "into DIR (SCENE.vert, .tesc, .tese, .frag), never over\n"
     "a file"},
    {"--dots", nullptr, kAllScenes, kWindow | kBatch, "vertex dots over the picture (key v)"},
    {"--plain", nullptr, kAllScenes, kBatch,
     "the stages' own picture alone, without tessview's passes\n"
     "(edge colours, labels, shading, dots, colours, cracks)"},
    {"--color", "NAME", kAllScenes, kWindow | kBatch,
     "shade (default): the stages' own colours; levels: every\n"
     "patch by its largest level GL used; patches: a colour a\n"
     "patch (key l cycles)"},
    {"--check", nullptr, kAllScenes, kBatch,
     "batch mode with every inspector: counts, coordinates,\n"
     "cracks, levels (or those --inspect names); one line a\n"
     "finding; status 3 with any"},
    {"--report", "FILE", kAllScenes, kBatch,
     "--check: a report by FILE's extension: .json every count,\n"
     "patch, finding and limit; .html a page of the picture\n"
     "and its findings; .xml JUnit XML; may be given again"},
    {"--tolerance", "P", kAllScenes, kBatch,
     "--check: how many pixels apart the two sides of a\n"
     "shared edge may be; default 0: bitwise equal"},
    {"--inspect", "NAMES", kAllScenes, kBatch,
     "--check: the inspectors to run, comma-separated, from\n"
     "counts, coordinates, cracks, levels; default all"},
    {"--sweep", "AXIS", kAllScenes, kBatch,
     "many pictures in one run, each level or choice of the\n"
     "AXIS in turn: KEY=START:END:STEP or KEY=A,B,... with\n"
     "KEY inner, inner1, inner2, outer, outer1 to outer4,\n"
     "spacing or domain; given again, the product, the first\n"
     "varying slowest"},
    {"--render-dir", "DIR", kAllScenes, kBatch,
     "--sweep: the pictures' folder, made if missing"},
    {"--contact-sheet", "FILE.png", kAllScenes, kBatch,
     "--sweep: every picture in a grid, its settings under it"},
    {"--no-panel", nullptr, kAllScenes, kWindow,
     "starts without the control panel (Tab shows it)"},
    {"--save-window", "OUT.png", kAllScenes, kWindow,
     "draws the window for a moment, writes it as shown (the\n"
     "panel too) to OUT.png and quits"},
    {"--panel-layout", nullptr, kAllScenes, kWindow,
     "prints the panel's widget rectangles after each frame\n"
     "that moves them (for tools that click on it)"},
    {"--help", nullptr, kAllScenes, kAnyMode, "this text"},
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
std::string sceneNames(unsigned scenes, const char* last) {
  std::vector<std::string> names;
  for (SceneKind scene : kScenes)
    if (scenes & sceneBit(scene))
      names.push_back(sceneName(scene));
  std::string list;
  for (size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
  return list;
}

// "the terrain scene", "the grid and terrain scenes".
std::string sceneList(unsigned scenes) {
  const bool one = (scenes & (scenes - 1)) == 0;
  return "the " + sceneNames(scenes, " and ") + (one ? " scene" : " scenes");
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
    return fail(error, option + " " + quoted(text) + " is not accepted (accepted: " + accepted +
                           ")");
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
    return fail(error, "--grid " + quoted(text) + " is not a grid size (accepted: a whole number "
                                                  "from 1 to " +
                           std::to_string(kMaxGrid) + ")");
  grid = n;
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

// The value of one option into options.
bool applyOption(const OptionRow& row, const std::string& value, Options& o,
                 std::string& error) {
  const std::string option = row.name;
  const TessSettings defaults;
  if (option == "--render") {
    if (value.empty())
      return fail(error, "--render needs a file name (accepted: a path such as out.png)");
    o.output = value;
  } else if (option == "--scene") {
    return parseName(option, value, kScenes, sceneName, o.scene, error);
  } else if (option == "--domain") {
    return parseName(option, value, kDomains, domainName, o.settings.domain, error);
  } else if (option == "--spacing") {
    return parseName(option, value, kSpacings, spacingName, o.settings.spacing, error);
  } else if (option == "--inner") {
    return parseLevels(option, value, o.settings.inner, defaults.inner, 2, error);
  } else if (option == "--outer") {
    return parseLevels(option, value, o.settings.outer, defaults.outer, 4, error);
  } else if (option == "--points") {
    o.settings.pointMode = true;
  } else if (option == "--fill") {
    o.fill = true;
  } else if (option == "--size") {
    return parseSize(value, o.width, o.height, error);
  } else if (option == "--grid") {
    return parseGrid(value, o.grid, error);
  } else if (option == "--height") {
    return parseNumber(option, value, 0.0f, 1e3f, false, "a decimal number from 0 to 1000, e.g. 0.2",
                       o.terrainHeight, error);
  } else if (option == "--surface") {
    return parseName(option, value, kSurfaces, surfaceName, o.surface, error);
  } else if (option == "--phong-alpha") {
    return parseNumber(option, value, 0.0f, 1.0f, false, "a decimal number from 0 to 1, e.g. 0.75",
                       o.phongAlpha, error);
  } else if (option == "--cage") {
    o.cage = true;
  } else if (option == "--lod") {
    return parseName(option, value, kLevelRules, levelRuleName, o.lod, error);
  } else if (option == "--edge-pixels") {
    return parseNumber(option, value, 0.0f, 1e6f, true,
                       "a decimal number above 0 and up to 1e6, e.g. 16", o.edgePixels, error);
  } else if (option == "--cull") {
    o.cull = true;
  } else if (option == "--camera") {
    return parseCamera(value, o.camera, error);
  } else if (option == "--stats") {
    o.stats = true;
  } else if (option == "--time") {
    return parseNumber(option, value, -1e9f, 1e9f, false,
                       "a decimal number of seconds, e.g. 1.5", o.time, error);
  } else if (option == "--animate") {
    o.animate = true;
  } else if (option == "--dots") {
    o.dots = true;
  } else if (option == "--plain") {
    o.plain = true;
  } else if (option == "--color") {
    return parseName(option, value, kColorModes, colorModeName, o.color, error);
  } else if (option == "--no-panel") {
    o.panel = false;
  } else if (option == "--panel-layout") {
    o.panelLayout = true;
  } else if (option == "--save-window") {
    if (value.empty())
      return fail(error, "--save-window needs a file name (accepted: a path such as window.png)");
    o.windowPicture = value;
  } else if (option == "--check") {
    o.check = true;
  } else if (option == "--tolerance") {
    return parseNumber(option, value, 0.0f, 1e6f, false,
                       "a decimal number of pixels from 0 to 1e6, e.g. 0.5", o.tolerance, error);
  } else if (option == "--inspect") {
    return parseInspectors(value, o.inspectors, error);
  } else if (option == "--report") {
    // Given again, another report of the same check.
    const size_t dot = value.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : value.substr(dot);
    if (extension != ".json" && extension != ".html" && extension != ".xml")
      return fail(error, "--report " + quoted(value) + " names no report format (accepted: a "
                         "file ending in .json, .html or .xml)");
    o.reports.push_back(value);
  } else if (option == "--sweep") {
    SweepAxis axis;
    std::string message;
    if (!parseSweep(value, axis, message))
      return fail(error, message);
    o.sweeps.push_back(axis);
  } else {
    // The paths: --heightmap, --mesh, --patches, --shaders, --composite,
    // --export-stages, --render-dir, --contact-sheet.
    const bool folder =
        option == "--shaders" || option == "--export-stages" || option == "--render-dir";
    if (value.empty())
      return fail(error, option + " needs a path (accepted: " + (folder ? "a folder" : "a file") +
                             ")");
    std::string& path = option == "--heightmap" ? o.heightmap
                        : option == "--mesh"    ? o.mesh
                        : option == "--patches" ? o.patches
                        : option == "--shaders" ? o.shaderDir
                        : option == "--composite" ? o.composite
                        : option == "--render-dir" ? o.renderDir
                        : option == "--contact-sheet" ? o.contactSheet
                                                  : o.exportDir;
    path = value;
  }
  return true;
}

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

} // namespace

int defaultSize(RunMode mode) {
  return mode == RunMode::Render || mode == RunMode::Sweep ? 512 : 800;
}

int defaultGrid(SceneKind scene) { return scene == SceneKind::Terrain ? 8 : 4; }

int sceneDomain(SceneKind scene) {
  switch (scene) {
  case SceneKind::Terrain:
  case SceneKind::Bezier:
    return static_cast<int>(Domain::Quads);
  case SceneKind::Mesh:
    return static_cast<int>(Domain::Triangles);
  default:
    return -1;
  }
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

  std::vector<const OptionRow*> given; // in the order given
  std::string innerText, outerText;    // the last --inner and --outer, which set the levels
  bool domainGiven = false;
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
        return fail(error, option + " takes no value, got " + quoted(value) + " (accepted: " +
                               option + " alone)");
    } else if (!hasValue) {
      if (i + 1 >= argc)
        return fail(error, option + " needs a value (see tessview --help)");
      value = argv[++i];
    }
    if (!applyOption(*row, value, options, error))
      return false;
    given.push_back(row);
    if (option == "--inner")
      innerText = value;
    else if (option == "--outer")
      outerText = value;
    else if (option == "--domain")
      domainGiven = true;
  }

  if (!options.shaderDir.empty() && !options.composite.empty())
    return fail(error, "--shaders " + quoted(options.shaderDir) + " and --composite " +
                           quoted(options.composite) +
                           " cannot be combined (accepted: one of them)");
  if (!options.exportDir.empty() && (!options.shaderDir.empty() || !options.composite.empty()))
    return fail(error, "--export-stages writes the built-in stages and cannot be combined with " +
                           std::string(options.shaderDir.empty() ? "--composite" : "--shaders") +
                           " (accepted: one of them)");
  const bool sweep = !options.sweeps.empty();
  for (const OptionRow* row : given) {
    const std::string name = row->name;
    if ((name == "--render-dir" || name == "--contact-sheet") && !sweep)
      return fail(error, name + " belongs to --sweep (accepted: with --sweep)");
  }
  options.mode = sweep                                     ? RunMode::Sweep
                 : !options.output.empty() || options.check ? RunMode::Render
                 : !options.exportDir.empty()               ? RunMode::Export
                                                            : RunMode::Interactive;
  const unsigned mode = options.mode == RunMode::Render || sweep ? kBatch
                        : options.mode == RunMode::Export ? kExport
                                                          : kWindow;
  for (const OptionRow* row : given) {
    if (!(row->scenes & sceneBit(options.scene)))
      return fail(error, std::string(row->name) + " belongs to " + sceneList(row->scenes) +
                             ", not " + sceneName(options.scene) + " (accepted: with --scene " +
                             sceneNames(row->scenes, " or ") + ")");
    if (!(row->modes & mode))
      return fail(error, std::string(row->name) + " does not belong to " +
                             modeName(options.mode) + " (accepted: " +
                             (row->modes == kBatch ? "with --render or --check" : "in the window") + ")");
  }
  for (const OptionRow* row : given) {
    const std::string name = row->name;
    if (name == "--phong-alpha" && options.surface != Surface::Phong)
      return fail(error, "--phong-alpha belongs to --surface phong, not " +
                             std::string(surfaceName(options.surface)) +
                             " (accepted: with --surface phong)");
    if ((name == "--dots" || name == "--color") && options.plain)
      return fail(error, name + " is one of tessview's passes, which --plain leaves out "
                                "(accepted: --plain or " + name + ", not both)");
    if ((name == "--report" || name == "--tolerance" || name == "--inspect") && !options.check)
      return fail(error, name + " belongs to --check (accepted: with --check)");
    if (name == "--edge-pixels" && options.lod != LevelRule::Screen)
      return fail(error, "--edge-pixels belongs to --lod screen, not " +
                             std::string(levelRuleName(options.lod)) +
                             " (accepted: with --lod screen)");
  }
  if (sweep && !checkSweepOptions(options, error))
    return false;

  const int domain = sceneDomain(options.scene);
  if (domain >= 0) {
    const Domain made = static_cast<Domain>(domain);
    if (domainGiven && options.settings.domain != made)
      return fail(error, "the " + std::string(sceneName(options.scene)) +
                             " scene is made of patches of the " + domainName(made) +
                             " domain, not " +
                             domainName(options.settings.domain) + " (accepted: --domain " +
                             domainName(made) + ", or none)");
    options.settings.domain = made;
  }
  const bool drawsScene = options.mode != RunMode::Export;
  if (drawsScene && options.scene == SceneKind::Mesh && options.mesh.empty())
    return fail(error, "the mesh scene needs --mesh FILE (accepted: a mesh file such as OBJ, PLY, "
                       "STL or OFF)");
  if (drawsScene && options.scene == SceneKind::Bezier && options.patches.empty())
    return fail(error, "the bezier scene needs --patches FILE (accepted: a Bezier patch file, "
                       "see tessview's README)");
  if (options.mode == RunMode::Interactive) {
    if (belowOne(options.settings.inner, 2))
      return fail(error, "--inner " + quoted(innerText) +
                             " has a level below 1 (accepted without --render: levels of 1 or "
                             "above)");
    if (belowOne(options.settings.outer, 4))
      return fail(error, "--outer " + quoted(outerText) +
                             " has a level below 1 (accepted without --render: levels of 1 or "
                             "above)");
  }
  if (options.width == 0)
    options.width = options.height = defaultSize(options.mode);
  if (options.grid == 0)
    options.grid = defaultGrid(options.scene);
  if (!options.contactSheet.empty()) {
    const SheetLayout sheet = sheetLayout(options.sweeps, options.width, options.height);
    if (sheet.width > kMaxSheetSide || sheet.height > kMaxSheetSide)
      return fail(error, "--contact-sheet " + quoted(options.contactSheet) + " would be " +
                             std::to_string(sheet.width) + "x" + std::to_string(sheet.height) +
                             " pixels (accepted: at most " + std::to_string(kMaxSheetSide) +
                             " on a side: fewer pictures or a smaller --size)");
  }
  out = options;
  return true;
}

std::string helpText() {
  std::string text =
      "Usage:\n"
      "  tessview [OPTIONS]\n"
      "      opens the explorer: the scene in a window, driven by the keys below\n"
      "  tessview --render OUT.png [OPTIONS]\n"
      "      renders the scene once offscreen (no display needed), writes OUT.png and\n"
      "      prints \"primitives: N, predicted: M\"\n"
      "  tessview --check [--render OUT.png] [OPTIONS]\n"
      "      batch mode with every inspector; status 0 with no finding, 3 with any,\n"
      "      1 when the check cannot run\n"
      "  tessview --sweep AXIS [--sweep AXIS...] --render-dir DIR [--contact-sheet\n"
      "           FILE.png] [--check] [OPTIONS]\n"
      "      renders a picture for each setting of the axes' product into DIR, named\n"
      "      after its settings, in one process, and prints\n"
      "      \"FILE: primitives: N, predicted: M\" for each\n"
      "  tessview --export-stages DIR [OPTIONS]\n"
      "      writes the built-in stages of the scene into DIR, to edit and run with\n"
      "      --shaders DIR\n"
      "  tessview --help\n"
      "\n"
      "Options (the scenes and modes they belong to in brackets, where not all):\n";
  for (const OptionRow& row : kOptions) {
    std::string head = "  " + std::string(row.name) + (row.value ? " " + std::string(row.value) : "");
    head.resize(std::max<size_t>(head.size() + 1, 24), ' ');
    std::string where;
    if (row.scenes != kAllScenes)
      where = sceneNames(row.scenes, ", ");
    if (row.modes != kAnyMode)
      where += std::string(where.empty() ? "" : "; ") +
               (row.modes == kBatch    ? "batch"
                : row.modes == kWindow ? "window"
                                       : "window and batch");
    std::string help = row.help;
    if (!where.empty()) {
      // On the last line when it fits within 80 columns, else on its own.
      const size_t lastLine = help.size() - (help.rfind('\n') + 1);
      help += (24 + lastLine + where.size() + 3 <= 80 ? " [" : "\n[") + where + "]";
    }
    size_t start = 0;
    bool first = true;
    for (;;) {
      const size_t end = help.find('\n', start);
      text += (first ? head : std::string(24, ' ')) + help.substr(start, end - start) + "\n";
      first = false;
      if (end == std::string::npos)
        break;
      start = end + 1;
    }
  }
  text += "\n"
          "The user's stages (--shaders, --composite) replace the built-in ones in every\n"
          "scene. They receive, per patch vertex: in vec3 position, in vec3 normal, in vec2\n"
          "uv; uniforms: mvp, modelView, normalMatrix, eye, viewport, tessInner, tessOuter,\n"
          "heightmap, heightScale, time, fittedDistance, edgePixels (see the README).\n"
          "\n"
          "Exit status: 0 success, 1 failure (no GL 4.1, file not written), 2 bad usage,\n"
          "3 findings of --check.\n"
          "\n";
  return text + keyListText();
}

} // namespace tessview
