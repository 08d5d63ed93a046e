// tessview's command line: every option, the defaults, and one error line
// naming the bad value and the accepted ones for every kind of bad input.
#include "tessview/core/options.h"
#include "tessview/core/scenes.h"
#include "tessview/core/title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace tessview;

namespace {

// What one run of the parser gave. The tests compare error when ok is false and read options when
// it is true; a few one-line checks read options straight from parse() without looking at ok.
struct Parsed {
  bool ok;
  Options options;
  std::string error;
};

// args is taken by value because the program name has to go in front, where main's argv has it.
// The pointers in argv point into these strings, so args must not be changed once the loop has
// run. No null pointer closes the array, unlike main's, so the parser has to go by the count it is
// given.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tessview");
  std::vector<const char*> argv;
  for (const std::string& arg : args)
    argv.push_back(arg.c_str());
  Parsed p;
  p.ok = parseOptions(static_cast<int>(argv.size()), argv.data(), p.options, p.error);
  return p;
}

// The refusal of a level that is not written as a decimal number.
std::string notDecimal(const std::string& option, const std::string& text) {
  // text is the single level at fault, not the whole list: "--outer 2,x" quotes 'x', and "--outer
  // 2," quotes '' for the empty level after the comma.
  return "tessview: " + option + " level '" + text +
         "' is not a decimal number (accepted: numbers 0 or above written as digits with an "
         "optional sign, point and exponent, e.g. 2, 2.5, .5 or 1e3)";
}

std::string belowOne(const std::string& option, const std::string& text) {
  // Here text is the whole value of the option, so "--inner 2,0" quotes '2,0' and not just the 0.
  // The wording says "without --render" because batch mode does take levels below 1.
  return "tessview: " + option + " '" + text +
         "' has a level below 1 (accepted without --render: levels of 1 or above)";
}

std::string notASize(const std::string& text) {
  // One message serves every malformed size in the tables: a missing height, a zero side, a sign,
  // hexadecimal digits and a side past the largest.
  return "tessview: --size '" + text +
         "' is not a size (accepted: WIDTHxHEIGHT, each at least 1, e.g. 512x512)";
}

// Used for failure messages alone, so the space left after the last argument does no harm.
std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args)
    text += arg + " ";
  return text;
}

// Every value of an enumeration that an option names reads back from its
// name: parse(name(v)) == v, after the arguments the option needs.
template <typename Enum, typename Read>
void expectEachValueReadsBack(const std::vector<std::string>& context, const std::string& option,
                              std::initializer_list<Enum> values, const char* (*name)(Enum),
                              Read read) {
  // The context goes in front of the option, since some options are refused without their scene or
  // mode. name supplies the spelling that is parsed and read picks the field that should hold it,
  // so a name that the parser and the name function spell differently fails here.
  for (Enum value : values) {
    std::vector<std::string> args = context;
    args.insert(args.end(), {option, name(value)});
    const Parsed p = parse(args);
    // A failed ASSERT leaves this helper, not the test that called it: the other values of this
    // option are skipped, and the caller goes on to its next option.
    ASSERT_TRUE(p.ok) << joined(args) << ": " << p.error;
    EXPECT_TRUE(read(p.options) == value) << joined(args);
  }
}

} // namespace

// An empty command line is valid and opens the window. Batch mode has its own default size,
// checked in RenderDefaultsTo512Square, so the 800 by 800 here holds for the window alone.
TEST(TessviewOptions, DefaultsAreAnExplorerOfOneTriangle) {
  const Parsed p = parse({});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.mode, RunMode::Interactive);
  EXPECT_EQ(p.options.settings.domain, Domain::Triangles);
  EXPECT_EQ(p.options.settings.spacing, Spacing::Equal);
  EXPECT_FALSE(p.options.settings.pointMode);
  EXPECT_FALSE(p.options.fill);
  // Exact comparison is sound here because 1 has an exact float value; the same goes for the 3.5
  // and 2.5 used in later tests.
  for (float level : p.options.settings.inner)
    EXPECT_EQ(level, 1.0f);
  for (float level : p.options.settings.outer)
    EXPECT_EQ(level, 1.0f);
  EXPECT_EQ(p.options.width, 800);
  EXPECT_EQ(p.options.height, 800);
  EXPECT_TRUE(p.options.shaderDir.empty());
  EXPECT_TRUE(p.options.composite.empty());
}

// The arguments mix both ways of giving a value, "--domain quads" and "--spacing=fractional_odd",
// so one command line covers the two forms as well as the settings.
TEST(TessviewOptions, RenderTakesEverySetting) {
  const Parsed p =
      parse({"--render", "out.png", "--domain", "quads", "--spacing=fractional_odd", "--inner",
             "3.5,2", "--outer=1,2,3,4", "--points", "--fill", "--size", "640x480"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.mode, RunMode::Render);
  EXPECT_EQ(p.options.output, "out.png");
  EXPECT_EQ(p.options.settings.domain, Domain::Quads);
  EXPECT_EQ(p.options.settings.spacing, Spacing::FractionalOdd);
  EXPECT_TRUE(p.options.settings.pointMode);
  EXPECT_TRUE(p.options.fill);
  EXPECT_EQ(p.options.settings.inner[0], 3.5f);
  EXPECT_EQ(p.options.settings.inner[1], 2.0f);
  // The outer levels were given as 1,2,3,4, so level i must be i + 1. Four different values also
  // show a swapped order, which equal ones would hide.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(p.options.settings.outer[i], float(i + 1));
  EXPECT_EQ(p.options.width, 640);
  EXPECT_EQ(p.options.height, 480);
}

// The size default depends on the mode: naming a picture to render changes it from the window's
// 800 to 512 on each side.
TEST(TessviewOptions, RenderDefaultsTo512Square) {
  const Parsed p = parse({"--render", "x.png"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.width, 512);
  EXPECT_EQ(p.options.height, 512);
}

TEST(TessviewOptions, LevelListsFillTheirLevels) {
  // inner and outer hold the complete expected state, not just the levels the arguments name, so a
  // row also shows that the other option's levels stay at 1.
  struct Row {
    std::vector<std::string> args;
    float inner[2];
    float outer[4];
  };
  // A single value spreads over the whole list, while two or more fill from the front. So "--outer
  // 5 --outer 1,2" ends as 1, 2, 1, 1: had the first option left a trace, the last two would be 5.
  // The rows with 0.5 and 0 matter for the mode: below 1 is taken with --render, or when a later
  // option has replaced the value before the check on the final levels.
  const Row rows[] = {
      {{"--inner", "2.5"}, {2.5f, 2.5f}, {1, 1, 1, 1}}, // one value sets both
      {{"--outer", "7"}, {1, 1}, {7, 7, 7, 7}},         // and all four
      {{"--outer", "2,3"}, {1, 1}, {2, 3, 1, 1}},       // the rest keep their default
      {{"--outer", "2,3,4"}, {1, 1}, {2, 3, 4, 1}},
      // The last option counts whole: the levels it leaves out take their
      // defaults, not an earlier option's levels.
      {{"--inner", "4,5", "--inner", "6"}, {6, 6}, {1, 1, 1, 1}},
      {{"--outer", "5", "--outer", "1,2"}, {1, 1}, {1, 2, 1, 1}},
      {{"--outer", "2,3,4,5", "--outer", "6,7,8"}, {1, 1}, {6, 7, 8, 1}},
      {{"--inner", "3", "--inner", "4,5"}, {4, 5}, {1, 1, 1, 1}},
      {{"--outer", "0.5", "--outer", "2,3"}, {1, 1}, {2, 3, 1, 1}}, // 0.5 is gone, not refused
      {{"--outer", "1,1,1,0.5", "--outer", "2,2"}, {1, 1}, {2, 2, 1, 1}},
      // Decimal numbers: a sign, a point and an exponent are optional.
      {{"--outer", "1e1"}, {1, 1}, {10, 10, 10, 10}},
      {{"--inner", "+2"}, {2, 2}, {1, 1, 1, 1}},
      {{"--inner", "5.,1.5"}, {5, 1.5f}, {1, 1, 1, 1}},
      {{"--outer", "1E+2,25e-1,007,3.0E0"}, {1, 1}, {100, 2.5f, 7, 3}},
      {{"--render", "o.png", "--inner", ".5"}, {0.5f, 0.5f}, {1, 1, 1, 1}},
      {{"--render", "o.png", "--outer", "0"}, {1, 1}, {0, 0, 0, 0}}, // 0 with --render
  };
  for (const Row& row : rows) {
    const Parsed p = parse(row.args);
    ASSERT_TRUE(p.ok) << joined(row.args) << ": " << p.error;
    // Both inner levels are compared whatever the domain, because the parser fills them without
    // regard to how many the domain uses.
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(p.options.settings.inner[i], row.inner[i]) << joined(row.args) << " inner " << i;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(p.options.settings.outer[i], row.outer[i]) << joined(row.args) << " outer " << i;
  }
}

// A level of -0 comes out as +0: the title writes a level as it is set,
// and -0 would read "-0" there.
TEST(TessviewOptions, MinusZeroBecomesPlusZero) {
  // The last text is a nonzero number too small for a float, so the sign must be dropped after the
  // conversion and not by looking for zeros in the text.
  for (const char* text : {"-0", "-0.0", "-.0e9", "-1e-60" /* rounds to -0 */}) {
    const Parsed p = parse({"--render", "o.png", "--inner", text, "--outer", text});
    ASSERT_TRUE(p.ok) << text << ": " << p.error;
    for (float level : p.options.settings.inner) {
      // signbit is needed because -0 equals +0 in a comparison: an EXPECT_EQ against 0 would pass
      // for either sign.
      EXPECT_FALSE(std::signbit(level)) << text;
      EXPECT_EQ(levelText(level), "0") << text;
    }
    for (float level : p.options.settings.outer)
      EXPECT_FALSE(std::signbit(level)) << text;
  }
}

// The largest size is accepted, one more is not.
TEST(TessviewOptions, SizesStopAtTheLargest) {
  // The limit of 1048576, which is 2 to the power 20, holds for each side by itself. It is tried
  // once as a width in the window and once as a height with --render, with the other side at its
  // smallest value, 1.
  const Parsed wide = parse({"--size", "1048576x1"});
  ASSERT_TRUE(wide.ok) << wide.error;
  EXPECT_EQ(wide.options.width, 1048576);
  EXPECT_EQ(wide.options.height, 1);
  const Parsed tall = parse({"--render", "o.png", "--size", "1x1048576"});
  ASSERT_TRUE(tall.ok) << tall.error;
  EXPECT_EQ(tall.options.width, 1);
  EXPECT_EQ(tall.options.height, 1048576);
  // One past the limit on either side is refused with the same message as a malformed size; the
  // value is not clamped to the largest.
  for (const char* size : {"1048577x1", "1x1048577"}) {
    const Parsed p = parse({"--size", size});
    EXPECT_FALSE(p.ok) << size;
    EXPECT_EQ(p.error, notASize(size));
  }
}

// Each way of giving user stages is accepted alone, one in the window and one with --render. The
// refusal of both together is a row of BadInputNamesTheValueAndWhatIsAccepted.
TEST(TessviewOptions, UserStagesAndTheirConflict) {
  Parsed p = parse({"--shaders", "my/dir"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.shaderDir, "my/dir");
  p = parse({"--composite=all.glsl", "--render", "o.png"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.composite, "all.glsl");
}

TEST(TessviewOptions, HelpWinsAndListsEveryOptionAndKey) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"--bogus", "--help"}, {"-h"}}) {
    // "--bogus --help" must succeed although an unknown option comes first, so a request for help
    // has to be noticed before an earlier error is reported.
    const Parsed p = parse(args);
    ASSERT_TRUE(p.ok) << joined(args);
    EXPECT_EQ(p.options.mode, RunMode::Help) << joined(args);
  }
  // A value that reads like it is a value, not a request for help.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--shaders", "-h"}, {"--shaders=-h"}}) {
    // "-h" follows an option that takes a value, so it is consumed as the folder's name. A search
    // for help that ignored which arguments are values would turn both rows into RunMode::Help.
    const Parsed p = parse(args);
    ASSERT_TRUE(p.ok) << joined(args) << ": " << p.error;
    EXPECT_EQ(p.options.mode, RunMode::Interactive) << joined(args);
    EXPECT_EQ(p.options.shaderDir, "-h") << joined(args);
  }
  const std::string help = helpText();
  // Besides option names, the list holds texts a reader of the help relies on: accepted values
  // with their default, the scenes and modes an option belongs to, and names such as tessInner and
  // mvp. Changing the wording of one of them in the help means changing it here.
  for (const char* word : {"--render",
                           "--domain",
                           "--spacing",
                           "--inner",
                           "--outer",
                           "--points",
                           "--fill",
                           "--size",
                           "--shaders",
                           "--composite",
                           "--help",
                           "triangles (default), quads or isolines",
                           "equal (default), fractional_even or fractional_odd",
                           "--scene NAME",
                           "--grid N",
                           "--camera Y,P,D",
                           "[terrain, mesh; window and batch]",
                           "tessInner",
                           "tessOuter",
                           "mvp",
                           "position",
                           "GL_MAX_TESS_GEN_LEVEL + 1"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  // Single-letter keys are searched with a newline and two spaces before them and a space after,
  // so they match a key at the start of its line and not a letter inside some word.
  for (const char* key : {"\n  d ", "\n  s ", "\n  p ", "\n  f ", "+ -", "* /", "] [", ". ,",
                          "1 2 3 4", "i I", "\n  r ", "drag", "wheel", "\n  S ", "\n  h ", "Esc q"})
    EXPECT_NE(help.find(key), std::string::npos) << "key " << key;
}

TEST(TessviewOptions, EveryNamedValueReadsBackFromItsName) {
  // --surface and --normals are tried in the mesh scene, which is refused without a mesh file. The
  // name m.obj is enough here, since the parser accepts it without such a file being supplied by
  // the test.
  const std::vector<std::string> mesh = {"--scene", "mesh", "--mesh", "m.obj"};
  const std::vector<std::string> grid = {"--scene", "grid"};
  // --check is the context for --api because the value both compares the two APIs and is refused
  // with a plain --render. --domain-origin goes further and is tried with --check and --api both.
  const std::vector<std::string> check = {"--check"};
  expectEachValueReadsBack({}, "--domain", {Domain::Triangles, Domain::Quads, Domain::Isolines},
                           domainName, [](const Options& o) { return o.settings.domain; });
  expectEachValueReadsBack({}, "--spacing",
                           {Spacing::Equal, Spacing::FractionalEven, Spacing::FractionalOdd},
                           spacingName, [](const Options& o) { return o.settings.spacing; });
  expectEachValueReadsBack(
      grid, "--lod", {LevelRule::Fixed, LevelRule::Distance, LevelRule::Screen, LevelRule::Centre},
      levelRuleName, [](const Options& o) { return o.lod; });
  expectEachValueReadsBack(mesh, "--surface", {Surface::Flat, Surface::Pn, Surface::Phong},
                           surfaceName, [](const Options& o) { return o.surface; });
  expectEachValueReadsBack(mesh, "--normals",
                           {MeshNormals::File, MeshNormals::Smooth, MeshNormals::Flat},
                           meshNormalsName, [](const Options& o) { return o.normals; });
  expectEachValueReadsBack({}, "--color", {ColorMode::Shade, ColorMode::Levels, ColorMode::Patches},
                           colorModeName, [](const Options& o) { return o.color; });
  expectEachValueReadsBack(check, "--api", {Api::Gl, Api::Vulkan, Api::Both}, apiName,
                           [](const Options& o) { return o.api; });
  expectEachValueReadsBack({"--check", "--api", "both"}, "--domain-origin",
                           {DomainOrigin::LowerLeft, DomainOrigin::UpperLeft}, domainOriginName,
                           [](const Options& o) { return o.origin; });
}

// Errors are compared as whole lines, so the wording, the quoted value and the list of accepted
// values are all fixed here. A change to a message has to be made in this table too.
TEST(TessviewOptions, BadInputNamesTheValueAndWhatIsAccepted) {
  // args leaves out the program name, which parse() puts in front.
  struct Row {
    std::vector<std::string> args;
    std::string error; // the whole line
  };
  // The list is compared text for text, so the order counts as well as the names. An option added
  // to the parser has to be added here at the same place.
  const std::string names =
      "--render, --scene, --domain, --spacing, --inner, --outer, --points, --fill, --size, "
      "--grid, --heightmap, --height, --mesh, --subdiv-level, --surface, --normals, --phong-alpha, "
      "--patches, --cage, --lod, --edge-pixels, --cull, --camera, --stats, --time, --animate, "
      "--shaders, "
      "--composite, --export-stages, --dots, --plain, --color, --check, --report, --tolerance, "
      "--inspect, --sweep, --render-dir, --contact-sheet, --api, --domain-origin, --no-panel, "
      "--save-window, --panel-layout, "
      "--help";
  // Where several rules could apply, the rows fix which one answers. "-1e999" is both negative and
  // too large and is reported as negative, while "1e999" is too large. "--outer 3 --outer 2,0.5"
  // quotes the second value, the one whose level is in force. An empty value has its own message
  // for --render and --shaders, apart from the one for a value that is missing altogether.
  const Row rows[] = {
      {{"--bogus"}, "tessview: unknown option '--bogus' (accepted: " + names + ")"},
      {{"--render", "o.png", "--plain", "--dots"},
       "tessview: --dots is one of tessview's passes, which --plain leaves out (accepted: --plain "
       "or --dots, not both)"},
      {{"--render", "o.png", "--color", "levels", "--plain"},
       "tessview: --color is one of tessview's passes, which --plain leaves out (accepted: --plain "
       "or --color, not both)"},
      {{"--plain"},
       "tessview: --plain does not belong to the window (accepted: with --render or --check)"},
      {{"--render", "o.png", "--api", "both"},
       "tessview: --api both compares the two APIs in a check (accepted: --api both with --check "
       "or --export-stages; --api vulkan to draw on Vulkan)"},
      {{"--sweep", "outer=1,2", "--render-dir", "d", "--api", "both"},
       "tessview: --api both compares the two APIs in a check (accepted: --api both with --check "
       "or --export-stages; --api vulkan to draw on Vulkan)"},
      // Vulkan's picture is the stages' own: tessview's passes are GL's.
      {{"--render", "o.png", "--api", "vulkan", "--dots"},
       "tessview: --dots is one of tessview's passes, which are drawn on GL alone (accepted: "
       "--dots with --api gl or both)"},
      {{"--check", "--color", "patches", "--api", "vulkan"},
       "tessview: --color is one of tessview's passes, which are drawn on GL alone (accepted: "
       "--color with --api gl or both)"},
      {{"--render", "o.png", "--scene", "bezier", "--patches", "p.bezier", "--cage", "--api",
        "vulkan"},
       "tessview: --cage is one of tessview's passes, which are drawn on GL alone (accepted: "
       "--cage with --api gl or both)"},
      {{"-x"}, "tessview: unknown option '-x' (accepted: " + names + ")"},
      {{"stray"}, "tessview: unexpected argument 'stray' (accepted: the options " + names + ")"},
      {{"--render", "o.png", "--domain", "cubes"},
       "tessview: unknown domain 'cubes' (accepted: triangles, quads, isolines)"},
      {{"--domain", "a\nb\tc\x01"}, // control characters shown, so the error stays one line
       "tessview: unknown domain 'a\\nb\\tc\\x01' (accepted: triangles, quads, isolines)"},
      {{"--domain", "Quads"},
       "tessview: unknown domain 'Quads' (accepted: triangles, quads, isolines)"},
      {{"--spacing", "odd"},
       "tessview: unknown spacing 'odd' (accepted: equal, fractional_even, fractional_odd)"},
      {{"--render", "o.png", "--inner", "nan"}, notDecimal("--inner", "nan")},
      {{"--render", "o.png", "--outer", "inf"}, notDecimal("--outer", "inf")},
      {{"--render", "o.png", "--outer", "Infinity"}, notDecimal("--outer", "Infinity")},
      {{"--inner", "0x10"}, notDecimal("--inner", "0x10")}, // not 16
      {{"--render", "o.png", "--inner", "0X1A"}, notDecimal("--inner", "0X1A")},
      {{"--render", "o.png", "--inner", "0x1p3"}, notDecimal("--inner", "0x1p3")},
      {{"--render", "o.png", "--outer", "2,x"}, notDecimal("--outer", "x")},
      {{"--render", "o.png", "--outer", "2,"}, notDecimal("--outer", "")},
      {{"--render", "o.png", "--inner", " 2"}, notDecimal("--inner", " 2")},
      {{"--render", "o.png", "--inner", "2 "}, notDecimal("--inner", "2 ")},
      {{"--render", "o.png", "--inner", "2.5x"}, notDecimal("--inner", "2.5x")},
      {{"--render", "o.png", "--inner", "."}, notDecimal("--inner", ".")},
      {{"--render", "o.png", "--inner", "+"}, notDecimal("--inner", "+")},
      {{"--render", "o.png", "--inner", "+-1"}, notDecimal("--inner", "+-1")},
      {{"--render", "o.png", "--inner", "1.2.3"}, notDecimal("--inner", "1.2.3")},
      {{"--render", "o.png", "--inner", "e5"}, notDecimal("--inner", "e5")},
      {{"--render", "o.png", "--inner", "1e"}, notDecimal("--inner", "1e")},
      {{"--render", "o.png", "--inner", "1e+"}, notDecimal("--inner", "1e+")},
      {{"--render", "o.png", "--inner", "1e2.5"}, notDecimal("--inner", "1e2.5")},
      {{"--render", "o.png", "--outer", "1e999"},
       "tessview: --outer level '1e999' is too large (accepted: numbers 0 or above, up to about "
       "3.4e38)"},
      {{"--render", "o.png", "--outer", "-1e999"},
       "tessview: --outer level '-1e999' is negative (accepted: numbers 0 or above)"},
      {{"--render", "o.png", "--inner", "-1"},
       "tessview: --inner level '-1' is negative (accepted: numbers 0 or above)"},
      {{"--render", "o.png", "--outer", "1,-0.5"},
       "tessview: --outer level '-0.5' is negative (accepted: numbers 0 or above)"},
      {{"--render", "o.png", "--inner", "1,2,3"},
       "tessview: --inner '1,2,3' has 3 levels (accepted: 1 or 2 comma-separated levels)"},
      {{"--render", "o.png", "--outer", "1,2,3,4,5"},
       "tessview: --outer '1,2,3,4,5' has 5 levels (accepted: 1 to 4 comma-separated levels)"},
      {{"--outer", "0.5"}, belowOne("--outer", "0.5")},
      {{"--inner", "2,0"}, belowOne("--inner", "2,0")},
      {{"--outer", "1,1,1,0.5"}, // the fourth outer level too
       belowOne("--outer", "1,1,1,0.5")},
      {{"--outer", "3", "--outer", "2,0.5"}, // the option that holds the level is named
       belowOne("--outer", "2,0.5")},
      {{"--render", "o.png", "--size", "0x10"}, notASize("0x10")},
      {{"--render", "o.png", "--size", "10x0"}, notASize("10x0")},
      {{"--render", "o.png", "--size", "512"}, notASize("512")},
      {{"--render", "o.png", "--size", "-5x5"}, notASize("-5x5")},
      {{"--render", "o.png", "--size", "99999999999x5"}, notASize("99999999999x5")},
      {{"--render"}, "tessview: --render needs a value (see tessview --help)"},
      {{"--render", "o.png", "--domain"}, "tessview: --domain needs a value (see tessview --help)"},
      {{"--render="}, "tessview: --render needs a file name (accepted: a path such as out.png)"},
      {{"--points=yes"}, "tessview: --points takes no value, got 'yes' (accepted: --points alone)"},
      {{"--shaders", ""}, "tessview: --shaders needs a path (accepted: a folder)"},
      {{"--shaders", "a", "--composite", "b"},
       "tessview: --shaders 'a' and --composite 'b' cannot be combined (accepted: one of them)"},
  };
  for (const Row& row : rows) {
    const Parsed p = parse(row.args);
    // Failing is checked apart from the text, because an error line alone would not show that
    // parseOptions returned false.
    EXPECT_FALSE(p.ok) << joined(row.args);
    EXPECT_EQ(p.error, row.error) << joined(row.args);
  }
  // The stages' own colours on Vulkan, and the passes under --api both.
  const std::vector<std::vector<std::string>> accepted = {
      {"--render", "o.png", "--api", "vulkan", "--color", "shade"},
      {"--check", "--api", "both", "--dots", "--color", "levels"}};
  // These sit next to refused rows. "--color shade" passes on Vulkan where patches does not, and
  // dots and level colours pass with both, because GL is then one of the two APIs. The message
  // parses once more just to show the error if this fails.
  for (const std::vector<std::string>& args : accepted)
    EXPECT_TRUE(parse(args).ok) << joined(args) << ": " << parse(args).error;
}

TEST(TessviewOptions, ScenesTakeTheirOwnOptionsAndDefaults) {
  // Without --domain the scene decides: quads for terrain, although the general default is
  // triangles. The grid default also depends on the scene, 8 here and 4 for the grid scene further
  // down.
  Parsed p = parse({"--render", "o.png", "--scene", "terrain"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.scene, SceneKind::Terrain);
  EXPECT_EQ(p.options.settings.domain, Domain::Quads); // the terrain's domain
  EXPECT_EQ(p.options.grid, 8);
  EXPECT_EQ(p.options.terrainHeight, 0.2f);

  // No --render is given, so this is the window; 64 is the largest grid accepted. --edge-pixels is
  // allowed because --lod screen stands beside it, and would be refused with another level rule.
  p = parse({"--scene=grid", "--domain", "isolines", "--grid", "64", "--lod", "screen",
             "--edge-pixels", "4.5", "--cull"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.mode, RunMode::Interactive);
  EXPECT_EQ(p.options.grid, 64);
  EXPECT_EQ(p.options.settings.domain, Domain::Isolines);
  EXPECT_EQ(p.options.lod, LevelRule::Screen);
  EXPECT_EQ(p.options.edgePixels, 4.5f);
  EXPECT_TRUE(p.options.cull);
  // A separate parse, because the command line above sets the grid itself and so cannot show the
  // default.
  EXPECT_EQ(parse({"--scene", "grid"}).options.grid, 4);

  // Several values lie on the edge of their range: --phong-alpha at 1 and the pitch at 89 are the
  // largest accepted. The camera's value starts with a minus sign and must still be taken as a
  // value, not as an option.
  p = parse({"--render", "o.png", "--scene", "mesh", "--mesh", "m.obj", "--surface", "phong",
             "--phong-alpha", "1", "--camera", "-30,89,0.5", "--stats", "--time", "2.5"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.settings.domain, Domain::Triangles);
  EXPECT_EQ(p.options.mesh, "m.obj");
  EXPECT_EQ(p.options.surface, Surface::Phong);
  EXPECT_EQ(p.options.phongAlpha, 1.0f);
  EXPECT_EQ(p.options.camera.yaw, -30.0f);
  EXPECT_EQ(p.options.camera.pitch, 89.0f);
  EXPECT_EQ(p.options.camera.distance, 0.5f);
  EXPECT_TRUE(p.options.stats);
  EXPECT_EQ(p.options.time, 2.5f);

  // --patches is required by the bezier scene, --cage belongs to that scene alone among those
  // named in its refusal, and --animate needs the window, which is the mode here.
  p = parse({"--scene", "bezier", "--patches", "s.bezier", "--cage", "--animate"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.options.cage);
  EXPECT_TRUE(p.options.animate);

  // Exporting alone renders nothing and needs no input file.
  p = parse({"--export-stages", "out", "--scene", "mesh", "--surface", "pn"});
  ASSERT_TRUE(p.ok) << p.error;
  // The mesh scene is named without --mesh, which is refused when the scene is to be drawn.
  // Exporting alone lifts that need.
  EXPECT_EQ(p.options.mode, RunMode::Export);
  EXPECT_EQ(p.options.exportDir, "out");
  p = parse({"--export-stages", "out", "--render", "o.png"});
  ASSERT_TRUE(p.ok) << p.error;
  // When both are asked for, the mode is Render and not Export, so code that looks at the mode
  // alone would not see that stages are to be written too.
  EXPECT_EQ(p.options.mode, RunMode::Render);
}

TEST(TessviewOptions, AnOptionOutsideItsScenesOrModesIsBadUsage) {
  // Each error names where the option belongs and then what the command line has instead, so a row
  // needs both the misplaced option and the scene, mode or choice it clashes with.
  struct Row {
    std::vector<std::string> args;
    std::string error;
  };
  // The rows go through different kinds of clash: an option outside its scenes, outside the window
  // or batch mode, or without the choice it depends on; a domain the scene does not have; a scene
  // file left out; and an unknown name. A scene not given counts as patch and a surface not given
  // as flat, which the first row and the --phong-alpha row quote.
  const Row rows[] = {
      {{"--render", "o.png", "--heightmap", "h.png"},
       "tessview: --heightmap belongs to the terrain and mesh scenes, not patch (accepted: with "
       "--scene terrain or mesh)"},
      {{"--scene", "mesh", "--mesh", "m.obj", "--grid", "3"},
       "tessview: --grid belongs to the grid and terrain scenes, not mesh (accepted: with --scene "
       "grid or terrain)"},
      {{"--scene", "terrain", "--cage"},
       "tessview: --cage belongs to the bezier scene, not terrain (accepted: with --scene bezier)"},
      {{"--camera", "0,0,1"},
       "tessview: --camera does not belong to the window (accepted: with --render or --check)"},
      {{"--stats"},
       "tessview: --stats does not belong to the window (accepted: with --render or --check)"},
      {{"--render", "o.png", "--animate"},
       "tessview: --animate does not belong to batch mode (--render, --check) (accepted: in the "
       "window)"},
      {{"--scene", "mesh", "--mesh", "m.obj", "--phong-alpha", "0.5"},
       "tessview: --phong-alpha belongs to --surface phong, not flat (accepted: with --surface "
       "phong)"},
      {{"--lod", "distance", "--edge-pixels", "8"},
       "tessview: --edge-pixels belongs to --lod screen, not distance (accepted: with --lod "
       "screen)"},
      {{"--render", "o.png", "--scene", "terrain", "--domain", "triangles"},
       "tessview: the terrain scene is made of patches of the quads domain, not triangles "
       "(accepted: --domain "
       "quads, or none)"},
      {{"--scene", "mesh", "--domain", "quads", "--mesh", "m.obj"},
       "tessview: the mesh scene is made of patches of the triangles domain, not quads "
       "(accepted: --domain "
       "triangles, or none)"},
      {{"--scene", "mesh"},
       "tessview: the mesh scene needs --mesh FILE (accepted: a mesh file such as OBJ, PLY, STL "
       "or OFF)"},
      {{"--render", "o.png", "--scene", "bezier"},
       "tessview: the bezier scene needs --patches FILE (accepted: a Bezier patch file, see "
       "tessview's README)"},
      {{"--scene", "cube"},
       "tessview: unknown scene 'cube' (accepted: patch, grid, terrain, mesh, bezier, subdiv)"},
      {{"--lod", "near"},
       "tessview: unknown lod 'near' (accepted: fixed, distance, screen, centre)"},
      {{"--export-stages", "d", "--shaders", "s"},
       "tessview: --export-stages writes the built-in stages and cannot be combined with "
       "--shaders (accepted: one of them)"},
  };
  // Each row is meant to break one rule, so the other options in it are there to satisfy the rest.
  // A mesh row without --mesh, for example, could be answered by the refusal for the missing file.
  for (const Row& row : rows) {
    const Parsed p = parse(row.args);
    EXPECT_FALSE(p.ok) << joined(row.args);
    EXPECT_EQ(p.error, row.error) << joined(row.args);
  }
}

TEST(TessviewOptions, SceneValuesAreCheckedWithTheirRanges) {
  // The ends of the messages shared by several rows; each row puts the option and its quoted value
  // in front.
  const std::string camera =
      " is not a camera (accepted: YAW,PITCH,DISTANCE: three decimal numbers, pitch from -89 "
      "to 89, distance above 0, e.g. 30,20,1.5)";
  const std::string grid = " is not a grid size (accepted: a whole number from 1 to 64)";
  // The values lie just outside their ranges where there is one: grid 0 and 65 around 1 to 64,
  // pitch 90 and -89.5 around -89 to 89, distance 0 where it must be above 0. The grid takes
  // digits alone, so "+4" and "4.0" are refused although levels may be written that way. A yaw of
  // 1e39 is a proper decimal number but does not fit in a float.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } rows[] = {
      {{"--scene", "grid", "--grid", "0"}, "tessview: --grid '0'" + grid},
      {{"--scene", "grid", "--grid", "65"}, "tessview: --grid '65'" + grid},
      {{"--scene", "grid", "--grid", "+4"}, "tessview: --grid '+4'" + grid},
      {{"--scene", "grid", "--grid", "4.0"}, "tessview: --grid '4.0'" + grid},
      {{"--render", "o", "--camera", "0,0"}, "tessview: --camera '0,0'" + camera},
      {{"--render", "o", "--camera", "0,90,1"}, "tessview: --camera '0,90,1'" + camera},
      {{"--render", "o", "--camera", "0,-89.5,1"}, "tessview: --camera '0,-89.5,1'" + camera},
      {{"--render", "o", "--camera", "0,0,0"}, "tessview: --camera '0,0,0'" + camera},
      {{"--render", "o", "--camera", "nan,0,1"}, "tessview: --camera 'nan,0,1'" + camera},
      {{"--render", "o", "--camera", "1e39,0,1"}, "tessview: --camera '1e39,0,1'" + camera},
      {{"--render", "o", "--camera", "0,0,1,2"}, "tessview: --camera '0,0,1,2'" + camera},
      {{"--scene", "terrain", "--height", "-0.1"},
       "tessview: --height '-0.1' is not accepted (accepted: a decimal number from 0 to 1000, "
       "e.g. 0.2)"},
      {{"--lod", "screen", "--edge-pixels", "0"},
       "tessview: --edge-pixels '0' is not accepted (accepted: a decimal number above 0 and up "
       "to 1e6, e.g. 16)"},
      {{"--scene", "mesh", "--mesh", "m", "--surface", "phong", "--phong-alpha", "1.5"},
       "tessview: --phong-alpha '1.5' is not accepted (accepted: a decimal number from 0 to 1, "
       "e.g. 0.75)"},
      {{"--render", "o", "--time", "inf"},
       "tessview: --time 'inf' is not accepted (accepted: a decimal number of seconds, e.g. 1.5)"},
  };
  for (const auto& row : rows) {
    const Parsed p = parse(row.args);
    EXPECT_FALSE(p.ok) << joined(row.args);
    EXPECT_EQ(p.error, row.error) << joined(row.args);
  }
  // The last of a repeated option wins.
  const Parsed p = parse({"--render", "o", "--camera", "10,10,2", "--camera", "-5,0,1"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.camera.yaw, -5.0f);
  EXPECT_EQ(p.options.camera.distance, 1.0f);
}

TEST(TessviewOptions, CheckIsBatchModeWithItsOwnOptions) {
  // A check needs no --render: the mode is Render all the same, and the empty output is what tells
  // the two apart. Code that writes a picture has to look at output and not at the mode alone.
  Parsed p = parse({"--check", "--scene", "grid", "--report", "r.json", "--tolerance", "0.5",
                    "--color", "levels", "--dots"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.mode, RunMode::Render);
  EXPECT_TRUE(p.options.check);
  EXPECT_TRUE(p.options.output.empty()); // no picture unless --render
  // reports is a list, so the single --report given here must appear as its one element.
  EXPECT_EQ(p.options.reports, std::vector<std::string>{"r.json"});
  EXPECT_EQ(p.options.tolerance, 0.5f);
  EXPECT_EQ(p.options.color, ColorMode::Levels);
  EXPECT_TRUE(p.options.dots);
  // An outer level of 0 is refused in the window. Accepting it here shows that --check follows the
  // rules of batch mode without --render being named.
  EXPECT_EQ(parse({"--check", "--outer", "0"}).options.settings.outer[0], 0.0f)
      << "levels as batch mode takes them";
  EXPECT_EQ(parse({"--check"}).options.tolerance, 0.0f) << "bitwise by default";
  EXPECT_EQ(parse({"--check"}).options.inspectors, unsigned(kAllInspectors)) << "all by default";
  // The chosen inspectors are combined as bits. Naming one twice changes nothing, the order does
  // not matter, and naming all four gives the same value as the default.
  const struct {
    const char* value;
    unsigned inspectors;
  } chosen[] = {{"counts", kInspectorCounts},
                {"cracks,levels", kInspectorCracks | kInspectorLevels},
                {"coordinates,coordinates", kInspectorCoordinates},
                {"levels,counts,cracks,coordinates", kAllInspectors}};
  for (const auto& row : chosen) {
    const Parsed inspect = parse({"--check", "--inspect", row.value});
    ASSERT_TRUE(inspect.ok) << row.value << ": " << inspect.error;
    EXPECT_EQ(inspect.options.inspectors, row.inspectors) << row.value;
  }

  // Options that belong to --check are refused with a plain --render, and the window's --animate
  // is refused with --check. An inspector's error quotes both the bad name and the whole list, so
  // 'bogus' can be found in 'counts,bogus'; an empty list counts as one empty name.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } rows[] = {
      {{"--render", "o.png", "--report", "r.json"},
       "tessview: --report belongs to --check (accepted: with --check)"},
      {{"--render", "o.png", "--tolerance", "1"},
       "tessview: --tolerance belongs to --check (accepted: with --check)"},
      {{"--check", "--tolerance", "-1"},
       "tessview: --tolerance '-1' is not accepted (accepted: a decimal number of pixels from 0 "
       "to 1e6, e.g. 0.5)"},
      {{"--color", "rainbow"},
       "tessview: unknown color 'rainbow' (accepted: shade, levels, patches)"},
      {{"--render", "o.png", "--inspect", "counts"},
       "tessview: --inspect belongs to --check (accepted: with --check)"},
      {{"--check", "--inspect", "counts,bogus"},
       "tessview: unknown inspector 'bogus' in --inspect 'counts,bogus' (accepted: a "
       "comma-separated list of counts, coordinates, cracks, levels)"},
      {{"--check", "--inspect", ""},
       "tessview: unknown inspector '' in --inspect '' (accepted: a comma-separated list of "
       "counts, coordinates, cracks, levels)"},
      {{"--check", "--animate"},
       "tessview: --animate does not belong to batch mode (--render, --check) (accepted: in the "
       "window)"},
  };
  for (const auto& row : rows) {
    const Parsed bad = parse(row.args);
    EXPECT_FALSE(bad.ok) << joined(row.args);
    EXPECT_EQ(bad.error, row.error) << joined(row.args);
  }
}

// The documents made from the option table name exactly the options the
// parser takes: every name the refusal of an unknown option lists has its
// row in the guide's table (docs/tessview.md) and its entry in the manual
// page, and every row of that table is an option the parser knows.
TEST(TessviewOptions, TheManualAndTheReferenceNameEveryOptionTheParserTakes) {
  // The parser's own refusal serves as the source of the names, so this test needs no list of its
  // own and takes in a new option as soon as the parser lists it.
  const Parsed unknown = parse({"--bogus"});
  ASSERT_FALSE(unknown.ok);
  const std::string prefix = "tessview: unknown option '--bogus' (accepted: ";
  ASSERT_EQ(unknown.error.rfind(prefix, 0), 0u) << unknown.error;
  std::vector<std::string> names;
  // The last character is dropped because it is the bracket that closes the accepted list.
  const std::string list =
      unknown.error.substr(prefix.size(), unknown.error.size() - prefix.size() - 1);
  // After the last name find gives npos, and min turns that into the end of the list, so the name
  // is still cut out whole. start then becomes the size plus 2 and the loop ends.
  for (size_t start = 0, comma; start < list.size(); start = comma + 2) {
    comma = std::min(list.find(", ", start), list.size());
    names.push_back(list.substr(start, comma - start));
  }
  // A guard on the splitting: if the message changed its separator, the list would shrink to a few
  // long pieces, and this stops the test before the searches below give misleading failures.
  ASSERT_GE(names.size(), 40u) << list;

  const std::string reference = optionReference();
  const std::string manual = manualPage();
  for (const std::string& name : names) {
    // A row opens with the option in backquotes. An option that takes a value has a space and the
    // value's name after it, and one that takes none has the closing backquote and the next
    // column. Searching for the whole form keeps --render from being found in the row of
    // --render-dir.
    EXPECT_TRUE(reference.find("\n| `" + name + " ") != std::string::npos ||
                reference.find("\n| `" + name + "` |") != std::string::npos)
        << name;
    // The manual page writes each hyphen as a backslash and a hyphen, so --no-panel has to be
    // searched as \-\-no\-panel.
    std::string roffName;
    for (char c : name)
      roffName += c == '-' ? std::string("\\-") : std::string(1, c);
    // The entry is a .B line for an option alone and a .BI line when a value follows, where the
    // name stands in quotes with a space after it.
    EXPECT_TRUE(manual.find("\n.B " + roffName + "\n") != std::string::npos ||
                manual.find("\n.BI \"" + roffName + " \" ") != std::string::npos)
        << name;
  }
  size_t rows = 0;
  // The other direction: each row of the reference is found by the newline, bar, space and
  // backquote that open it. These are 4 characters, so the name starts at at + 4, and it ends at
  // the next space or backquote.
  for (size_t at = reference.find("\n| `"); at != std::string::npos;
       at = reference.find("\n| `", at + 1)) {
    const size_t end = reference.find_first_of(" `", at + 4);
    const std::string name = reference.substr(at + 4, end - at - 4);
    // The option is parsed alone, so it may well fail for want of a value or of its scene. Just
    // the "unknown option" refusal counts, as that is the one that says the parser lacks the name.
    const Parsed p = parse({name});
    EXPECT_EQ(p.error.find("unknown option"), std::string::npos) << name << ": " << p.error;
    ++rows;
  }
  // Since each name has a row and each row a known name, equal numbers also rule out an option
  // listed twice in the table.
  EXPECT_EQ(rows, names.size());
}

// Only the guide's marked region is made anew; a guide without both markers
// is left alone.
TEST(TessviewOptions, TheGuideKeepsEverythingOutsideItsOptionTable) {
  // Both markers are part of what must match, down to the newline at their ends. They are kept in
  // the result, so the same guide can be updated again.
  const std::string begin = "<!-- The option table is made from tessview/core/options.cpp by "
                            "`cmake --build build --target update-docs`. -->\n";
  const std::string end = "<!-- End of the option table. -->\n";
  const std::string table = optionReference();
  struct Row {
    const char* name;
    std::string readme;
    bool ok;
    std::string expected;
  };
  // The "current table" row must come back unchanged, so running the update twice gives the same
  // guide. Having both markers is not enough: in the last row they stand in the wrong order, which
  // is refused like a missing one.
  const Row rows[] = {
      {"stale table", "# Intro\n" + begin + "| old |\n" + end + "more\n", true,
       "# Intro\n" + begin + table + end + "more\n"},
      {"empty region", begin + end, true, begin + table + end},
      {"current table", "a\n" + begin + table + end + "b\n", true,
       "a\n" + begin + table + end + "b\n"},
      {"no end marker", "a\n" + begin + "| old |\n", false, "untouched"},
      {"no begin marker", "a\n| old |\n" + end, false, "untouched"},
      {"end before begin", end + begin, false, "untouched"},
  };
  for (const Row& row : rows) {
    // out is filled beforehand so that a refusal can be seen to leave it alone. With an empty
    // string, a call that cleared out and then refused would look the same as one that never wrote
    // to it.
    std::string out = "untouched";
    EXPECT_EQ(withOptionReference(row.readme, out), row.ok) << row.name;
    EXPECT_EQ(out, row.expected) << row.name;
  }
}

// Each scene's own options and needs come from its descriptor: every scene
// of the table, the ones added later too, takes --grid, --surface, --cage
// and --height (a heightmap's scene, or one it displaces) exactly where its
// row says, needs its file where it has no
// default for it, and keeps its own domain.
TEST(TessviewOptions, EveryScenesOptionsFollowItsDescriptor) {
  for (const SceneDescriptor& d : sceneTable()) {
    SCOPED_TRACE(d.name);
    // These three inputs have no default, so --render is refused without a file for them. A
    // heightmap is not among them: the terrain scene parses without --heightmap.
    const bool needsFile = d.input == SceneInput::Mesh || d.input == SceneInput::BezierPatches ||
                           d.input == SceneInput::SubdivCage;
    std::vector<std::string> scene = {"--render", "out.png", "--scene", d.name};
    if (needsFile)
      scene.insert(scene.end(), {d.inputOption, "in.file"});
    // Puts the scene's valid command line in front of the arguments to try, so a refusal comes
    // from what was added. The check of with({}) below makes sure that this base is accepted by
    // itself.
    const auto with = [&](std::vector<std::string> more) {
      more.insert(more.begin(), scene.begin(), scene.end());
      return parse(more);
    };
    ASSERT_TRUE(with({}).ok) << with({}).error;
    EXPECT_EQ(with({}).options.grid, d.defaultGrid);
    // Accepted or refused has to agree with the descriptor, so both outcomes are tested: a scene
    // whose grid flag is false must refuse --grid 2.
    EXPECT_EQ(with({"--grid", "2"}).ok, d.grid);
    EXPECT_EQ(with({"--surface", "pn"}).ok, d.surfaces);
    EXPECT_EQ(with({"--cage"}).ok, d.cage);
    EXPECT_EQ(with({"--height", "0.5"}).ok, d.input == SceneInput::Heightmap || d.displaced);
    for (Domain domain : {Domain::Triangles, Domain::Quads, Domain::Isolines}) {
      const Parsed p = with({"--domain", domainName(domain)});
      // A null fixedDomain leaves the domain open and each one must pass. Otherwise just the
      // scene's own passes: for terrain that is quads, so triangles and isolines are refused.
      EXPECT_EQ(p.ok, !d.fixedDomain || *d.fixedDomain == domain) << domainName(domain);
      if (p.ok) {
        EXPECT_EQ(p.options.settings.domain, d.fixedDomain ? *d.fixedDomain : domain);
      }
    }
    // The same scene without its file, built anew because the base above already holds one where
    // it is needed.
    const Parsed bare = parse({"--render", "out.png", "--scene", d.name});
    EXPECT_EQ(bare.ok, !needsFile);
    if (needsFile) {
      EXPECT_EQ(bare.error, "tessview: the " + std::string(d.name) + " scene needs " +
                                d.inputOption + " FILE (accepted: " + d.inputAccepted + ")");
    }
    // The stages alone need no scene file.
    EXPECT_TRUE(parse({"--export-stages", "dir", "--scene", d.name}).ok);
    // --help's --scene entry (up to the next option) names it.
    const std::string help = helpText();
    const size_t entry = help.find("  --scene NAME");
    // substr with a position of npos would throw, so a missing entry ends the test here.
    ASSERT_NE(entry, std::string::npos);
    // The entry is cut out because a scene's name also occurs elsewhere in the help: mesh, for
    // one, is in --mesh and would be found even if the --scene entry left it out.
    const std::string sceneEntry = help.substr(entry, help.find("\n  --", entry + 1) - entry);
    EXPECT_NE(sceneEntry.find(d.name), std::string::npos) << sceneEntry;
  }
}
