// tessview's scenes in batch mode end to end: every scene under every level
// rule counts what the rules predict, the user's own level computation, the
// lit pictures and the camera, --stats, refused scene inputs, and the
// exported stages run as the user's.
#include "gl_fixture.h"
#include "settings_cases.h"
#include "tessview_run.h"

#include "tessview/core/builtin_shaders.h"
#include "tessview/core/color_scale.h"
#include "tessview/core/rules.h"
#include "tessview/gl/scene_renderer.h"
#include "tessview/core/scene_shaders.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

using namespace tessview;

namespace {

// An octahedron around the origin, as OBJ (no normals: the loader gives the
// corners smooth ones) and as text PLY.
const char* const kOctahedronObj = "v 1 0 0\nv -1 0 0\nv 0 1 0\nv 0 -1 0\nv 0 0 1\nv 0 0 -1\n"
                                   "f 1 3 5\nf 3 2 5\nf 2 4 5\nf 4 1 5\n"
                                   "f 3 1 6\nf 2 3 6\nf 4 2 6\nf 1 4 6\n";
// The same eight triangles as the OBJ text above, with indices one lower, since PLY counts
// vertices from 0 and OBJ from 1: "f 1 3 5" is "3 0 2 4" here, the leading 3 being the corner
// count. The cut-file test looks up the first two face lines in this text, so their wording
// matters there too.
const char* const kOctahedronPly = "ply\nformat ascii 1.0\nelement vertex 6\n"
                                   "property float x\nproperty float y\nproperty float z\n"
                                   "element face 8\nproperty list uchar int vertex_indices\n"
                                   "end_header\n"
                                   "1 0 0\n-1 0 0\n0 1 0\n0 -1 0\n0 0 1\n0 0 -1\n"
                                   "3 0 2 4\n3 2 1 4\n3 1 3 4\n3 3 0 4\n"
                                   "3 2 0 5\n3 1 2 5\n3 3 1 5\n3 0 3 5\n";
// The expected counts below take this file to hold nine patches; a change in its number of patches
// changes those rows as well.
const std::string kBezier = TESSVIEW_EXAMPLES "/surface.bezier";

// Both counts start at -1, which no batch line can give, so a run that printed no counts is told
// apart from one that drew nothing.
struct Counts {
  long long primitives = -1, predicted = -1;
};

// The batch line "primitives: N, predicted: M" at the start of out.
bool readCounts(const std::string& out, Counts& counts) {
  std::smatch m;
  // Static, so the pattern is compiled once for all the runs of a test. The newline belongs to the
  // pattern: a line cut off after the second number does not count as read.
  static const std::regex line("^primitives: (\\d+), predicted: (\\d+)\n");
  // Without a match the caller's counts stay untouched, which is why render() resets them first.
  if (!std::regex_search(out, m, line))
    return false;
  counts.primitives = std::stoll(m[1]);
  counts.predicted = std::stoll(m[2]);
  return true;
}

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args)
    text += (text.empty() ? "" : " ") + a;
  return text;
}

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Fills every level slot, also those the domain has no use for: triangles take one inner and three
// outer levels, isolines two outer ones. The settings can therefore serve any domain.
TessSettings uniformLevels(Domain domain, Spacing spacing, bool points, float level) {
  TessSettings s;
  s.domain = domain;
  s.spacing = spacing;
  s.pointMode = points;
  std::fill(s.inner, s.inner + 2, level);
  std::fill(s.outer, s.outer + 4, level);
  return s;
}

// A fill as tessview draws it: the stages' colour times each triangle's
// shade (0.55 to 0.95), the white wireframe over it.
const float kShadeAtLeast = 0.5f;
// The darkest argument is the smallest share of the colour that the stages' own light leaves: 1
// for an unlit colour, the ambient share for a lit one. It is multiplied by 0.5, a little under
// the lowest triangle shade of 0.55, so that rounding in dark triangles does not push a pixel out.
bool filledIn(const uint8_t* p, const float* color, float darkest) {
  return litAs(p, color, darkest * kShadeAtLeast, 4);
}
// The wireframe's colour comes from the renderer's own constant, so this check follows a change of
// it.
bool wire(const uint8_t* p) {
  const float white[3] = {kWireOverFill.r, kWireOverFill.g, kWireOverFill.b};
  return nearColor(p, white, 1);
}

// Replaces the one occurrence of from in the file by to.
bool editFile(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = readText(path);
  const size_t at = text.find(from);
  // The second search starts one character after the first hit, so a text that occurs twice is
  // refused as well as one that is missing. Otherwise a test could edit the wrong place in a
  // shader and go on.
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos)
    return false;
  text.replace(at, from.size(), to);
  // Written in binary mode so that line ends stay as they are. The temporary stream closes at the
  // end of the statement, so the next tessview run reads the whole file.
  std::ofstream(path, std::ios::binary) << text;
  return true;
}

// Each test gets a folder of its own with both octahedra under "in", and tessview runs with that
// folder as its working directory, which is why the tests pass relative paths. The fixture's own
// GL context is used to ask the driver for limits and extensions, while the pictures come from the
// separate tessview process.
class TessviewScenes : public GlTest {
protected:
  void SetUp() override {
    // The base set-up has to come first: the level limit below is read from GL, which needs a
    // current context.
    GlTest::SetUp();
    // Predictions are given the driver's real limit, because tessellation clamps levels to it and
    // the counts depend on that.
    maxLevel = glInteger(GL_MAX_TESS_GEN_LEVEL);
    std::filesystem::create_directories(dir.path / "in");
    std::ofstream(dir / "in/octahedron.obj") << kOctahedronObj;
    std::ofstream(dir / "in/octahedron.ply") << kOctahedronPly;
  }

  // Renders to out.png (removed first) and reads the counts and the picture.
  RunResult render(const std::vector<std::string>& args, Counts& counts, Image& image) {
    // Were an old picture left in place, a run that wrote none would seem to have drawn it.
    std::filesystem::remove(dir / "out.png");
    const RunResult run = runTessview(plus({"--render", "out.png"}, args), dir.path.string());
    // The result of readCounts is dropped here, so after a run without a counts line both values
    // are -1 and not those of the run before. Tests that need the line assert it themselves.
    counts = Counts();
    readCounts(run.out, counts);
    image = readPng(dir / "out.png");
    return run;
  }

  TestFolder dir;
  int maxLevel = 0;
};

// A level rule with its camera: one a test, so that CTest runs them side by
// side.
struct RuleRow {
  // Used as the test's name suffix, so it has to be unique and made of letters, digits and
  // underscores only.
  const char* name;
  // The fixed-rule check reads the second entry, so a row needs at least two arguments.
  std::vector<std::string> args;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in place of its
// raw bytes.
void PrintTo(const RuleRow& row, std::ostream* out) { *out << row.name; }

class TessviewScenesUnderRule : public TessviewScenes,
                                public testing::WithParamInterface<RuleRow> {};

} // namespace

// Each scene with each level rule: the driver's count is what the rules
// predict from the levels the patches get (captured on the driver for the
// computed rules), and with the set levels it is every patch's share.
TEST_P(TessviewScenesUnderRule, EverySceneCountsWhatTheRulesPredict) {
  struct SceneRow {
    std::vector<std::string> args;
    // A grid of N has N x N cells: one patch each for quads, isolines and terrain, two for
    // triangles. So grid 2 in triangles gives 8 patches and grid 3 in quads gives 9; the
    // octahedron gives one patch a face.
    int patches;
    TessSettings settings; // the levels and layout of the fixed rule
  };
  const Domain T = Domain::Triangles, Q = Domain::Quads, I = Domain::Isolines;
  // Each settings entry repeats by hand what its arguments ask for, so the two have to be changed
  // together. The rows cover the three domains, the three spacings, point mode, both mesh formats
  // and the curved surfaces.
  const SceneRow scenes[] = {
      {{"--scene", "patch", "--inner", "3", "--outer", "3"},
       1,
       uniformLevels(T, Spacing::Equal, false, 3)},
      {{"--scene", "patch", "--domain", "quads", "--inner", "3", "--outer", "3", "--points"},
       1,
       uniformLevels(Q, Spacing::Equal, true, 3)},
      {{"--scene", "grid", "--grid", "2", "--spacing", "fractional_odd", "--inner", "2.5",
        "--outer", "2.5"},
       8,
       uniformLevels(T, Spacing::FractionalOdd, false, 2.5f)},
      {{"--scene", "grid", "--grid", "3", "--domain", "quads", "--inner", "3", "--outer", "3"},
       9,
       uniformLevels(Q, Spacing::Equal, false, 3)},
      {{"--scene", "grid", "--grid", "3", "--domain", "isolines", "--spacing", "fractional_even",
        "--inner", "3", "--outer", "3"},
       9,
       uniformLevels(I, Spacing::FractionalEven, false, 3)},
      {{"--scene", "terrain", "--grid", "3", "--inner", "3", "--outer", "3"},
       9,
       uniformLevels(Q, Spacing::Equal, false, 3)},
      {{"--scene", "mesh", "--mesh", "in/octahedron.obj", "--inner", "3", "--outer", "3"},
       8,
       uniformLevels(T, Spacing::Equal, false, 3)},
      {{"--scene", "mesh", "--mesh", "in/octahedron.ply", "--surface", "pn", "--inner", "3",
        "--outer", "3"},
       8,
       uniformLevels(T, Spacing::Equal, false, 3)},
      {{"--scene", "mesh", "--mesh", "in/octahedron.obj", "--surface", "phong", "--phong-alpha",
        "0.5", "--inner", "3", "--outer", "3"},
       8,
       uniformLevels(T, Spacing::Equal, false, 3)},
      {{"--scene", "mesh", "--mesh", "in/octahedron.ply", "--surface", "phong", "--inner", "3",
        "--outer", "3", "--fill"},
       8,
       uniformLevels(T, Spacing::Equal, false, 3)},
      {{"--scene", "bezier", "--patches", kBezier, "--inner", "3", "--outer", "3", "--fill"},
       9,
       uniformLevels(Q, Spacing::Equal, false, 3)},
      {{"--scene", "bezier", "--patches", kBezier, "--inner", "3", "--outer", "3", "--cage"},
       9,
       uniformLevels(Q, Spacing::Equal, false, 3)},
  };
  const std::vector<std::string>& rule = GetParam().args;
  for (const SceneRow& scene : scenes) {
    const std::vector<std::string> args = plus(plus(scene.args, rule), {"--size", "200x160"});
    const std::string name = joined(args);
    Counts counts;
    Image image;
    const RunResult run = render(args, counts, image);
    // An assertion ends the whole test, so the first scene that fails to run also ends the rows
    // after it for this rule.
    ASSERT_EQ(run.status, 0) << name << "\n" << run.err;
    EXPECT_EQ(run.err, "") << name;
    // render() has already parsed the line but ignored a failure; this second read proves that the
    // line was there.
    ASSERT_TRUE(readCounts(run.out, counts)) << name << ": " << run.out;
    // The first newline has to be the last character. Output without any newline fails too, since
    // npos + 1 wraps to 0.
    EXPECT_EQ(run.out.size(), run.out.find('\n') + 1) << name << ": one line: " << run.out;
    EXPECT_EQ(counts.primitives, counts.predicted) << name;
    EXPECT_GT(counts.primitives, 0) << name;
    // Only here are the levels known in advance: the computed rules choose their own and culling
    // drops patches. For the 3 x 3 quad grid at level 3, a patch is 3 x 3 x 2 = 18 triangles and
    // the scene 9 x 18 = 162. The cull row's second argument is "--camera", so it passes this
    // check by.
    if (rule[1] == "fixed") {
      EXPECT_EQ(counts.predicted, scene.patches * predictPrimitives(scene.settings, maxLevel))
          << name;
    }
    EXPECT_EQ(image.width, 200) << name;
    EXPECT_EQ(image.height, 160) << name;
    EXPECT_GT(litPixels(image), 20) << name;
  }
}

// With the empty prefix the tests are named after the suite and the row alone, ending in "/fixed",
// "/distance" and so on.
INSTANTIATE_TEST_SUITE_P(
    , TessviewScenesUnderRule,
    testing::Values(RuleRow{"fixed", {"--lod", "fixed"}},
                    RuleRow{"distance", {"--lod", "distance", "--camera", "30,40,1"}},
                    RuleRow{"screen", {"--lod", "screen", "--edge-pixels", "24"}},
                    RuleRow{"centre", {"--lod", "centre", "--camera", "-20,30,0.8"}},
                    RuleRow{"cull", {"--cull", "--camera", "20,10,0.4"}}),
    [](const testing::TestParamInfo<RuleRow>& info) { return info.param.name; });

// Culling: patches wholly outside the view are discarded, which the rules
// count, and the picture covers the same pixels as without culling (culling
// renumbers the primitives, and so a fill's per-triangle shades).
TEST_F(TessviewScenes, CullingDiscardsOnlyPatchesOutOfView) {
  // The camera stands at distance 0.4, near enough that part of the 4 x 4 grid lies outside the
  // view; the checks on the counts below rely on that.
  for (const char* domain : {"triangles", "quads", "isolines"}) {
    const std::vector<std::string> args = {"--scene",  "grid",      "--grid", "4",       "--domain",
                                           domain,     "--inner",   "3",      "--outer", "3",
                                           "--camera", "20,10,0.4", "--size", "200x200", "--fill"};
    Counts all, culled;
    Image whole, kept;
    ASSERT_EQ(render(args, all, whole).status, 0) << domain;
    ASSERT_EQ(render(plus(args, {"--cull"}), culled, kept).status, 0) << domain;
    EXPECT_EQ(all.primitives, all.predicted) << domain;
    EXPECT_EQ(culled.primitives, culled.predicted) << domain;
    // Together with the next check this wants some patches culled but not all, since either
    // extreme would let the comparison of the pictures pass without showing anything.
    EXPECT_LT(culled.primitives, all.primitives) << domain << ": nothing was culled";
    EXPECT_GT(culled.primitives, 0) << domain;
    const float background[3] = {kBackground[0], kBackground[1], kBackground[2]};
    // Counts the pixels that are background in one picture and covered in the other. Two covered
    // pixels of different shade do not count. The second picture is read at the first one's size,
    // which holds because both runs share --size.
    int changed = 0;
    for (int y = 0; y < whole.height; ++y)
      for (int x = 0; x < whole.width; ++x)
        changed +=
            nearColor(kept.at(x, y), background, 1) != nearColor(whole.at(x, y), background, 1);
    EXPECT_EQ(changed, 0) << domain << ": culling changed what the picture covers";
  }
}

// The user's control stage computes each patch's levels from its
// gl_PrimitiveID (discarding the first patch) after a barrier(): the
// prediction follows the levels it wrote, not the set ones.
TEST_F(TessviewScenes, TheUsersOwnLevelsArePredictedPerPatch) {
  // Four vertices a patch match the quads of the grid. Invocation 0 alone writes the levels, which
  // are outputs of the whole patch.
  UserStages own;
  own.control = "#version 410 core\n"
                "layout(vertices = 4) out;\n"
                "uniform vec2 tessInner;\n"
                "uniform vec4 tessOuter;\n"
                "void main() {\n"
                "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
                "  barrier();\n"
                "  if (gl_InvocationID == 0) {\n"
                "    float n = float(gl_PrimitiveID);\n"
                "    gl_TessLevelOuter[0] = gl_PrimitiveID == 0 ? 0.0 : n + 1.0;\n"
                "    gl_TessLevelOuter[1] = n + 2.0;\n"
                "    gl_TessLevelOuter[2] = tessOuter.z;\n"
                "    gl_TessLevelOuter[3] = 2.0 * n + 0.5;\n"
                "    gl_TessLevelInner[0] = n + 1.5;\n"
                "    gl_TessLevelInner[1] = tessInner.y * n;\n"
                "  }\n"
                "}\n";
  // The evaluation stage's layout, not the control stage, fixes the spacing, so it has to agree
  // with the settings used for the prediction below.
  own.evaluation = quadsEvaluation("fractional_odd");
  const std::string stages = writeStages(dir, "own", own);

  // The same numbers as --inner 2 and --outer 3 in the run below, which reach the control stage as
  // its uniforms; change them together.
  const float inner = 2, outer = 3;
  std::vector<PatchLevels> patches(4);
  // Repeats the control stage's arithmetic in C++, so an edit to one needs the same edit to the
  // other. Patch 0 has an outer level of 0 and is discarded whatever its other levels are. Patch 1
  // gets outer levels 2, 3, 3, 2.5 and inner levels 2.5, 2; patch 3 gets outer levels 4, 5, 3, 6.5
  // and inner levels 4.5, 6.
  for (int id = 0; id < 4; ++id) {
    PatchLevels& p = patches[static_cast<size_t>(id)];
    const float n = float(id);
    p.patch = id;
    p.outer[0] = id == 0 ? 0.0f : n + 1.0f;
    p.outer[1] = n + 2.0f;
    p.outer[2] = outer;
    p.outer[3] = 2.0f * n + 0.5f;
    p.inner[0] = n + 1.5f;
    p.inner[1] = inner * n;
  }
  const TessSettings layout = uniformLevels(Domain::Quads, Spacing::FractionalOdd, false, 1);
  const long long expected = predictPatches(layout, patches, maxLevel);
  TessSettings set = layout;
  std::fill(set.inner, set.inner + 2, inner);
  std::fill(set.outer, set.outer + 4, outer);
  // If both ways gave the same total, a tessview that ignored the written levels would pass as
  // well.
  ASSERT_NE(expected, 4 * predictPrimitives(set, maxLevel)) << "the set levels predict the same";
  ASSERT_GT(expected, 0);

  for (const char* domain : {"quads", "isolines"}) { // the program's layout counts, not --domain
    Counts counts;
    Image image;
    const RunResult run = render({"--scene", "grid", "--grid", "2", "--domain", domain, "--inner",
                                  "2", "--outer", "3", "--shaders", stages},
                                 counts, image);
    ASSERT_EQ(run.status, 0) << domain << "\n" << run.err;
    // Compares the whole output, so an extra line fails as surely as a wrong number.
    EXPECT_EQ(run.out, "primitives: " + std::to_string(expected) +
                           ", predicted: " + std::to_string(expected) + "\n")
        << domain;
    EXPECT_GT(litPixels(image), 100) << domain;
  }
}

// The lit scenes drawn filled: where the scene is, each pixel is the
// surface colour under the scenes' light and the fill's shade (not the
// background, not the patch scenes' flat colour) or the wireframe over it,
// and the corners are background.
TEST_F(TessviewScenes, LitScenesAreShadedAndTheCameraMovesThem) {
  const float background[3] = {kBackground[0], kBackground[1], kBackground[2]};
  // The patch scenes' one flat colour, as a filled patch shows it.
  Counts counts;
  Image patch;
  ASSERT_EQ(render({"--fill", "--size", "64x64"}, counts, patch).status, 0);
  // The colour is read out of the built-in fragment source, so the test holds no copy that could
  // fall behind it.
  const std::vector<float> flat = writtenColor(builtinSources(TessSettings()).fragment);
  int flatInPatch = 0;
  for (int y = 0; y < patch.height; ++y)
    for (int x = 0; x < patch.width; ++x)
      flatInPatch += filledIn(patch.at(x, y), flat.data(), 1.0f);
  // Shows that the search for the flat colour does find it where it belongs. Without this, finding
  // none of it in the lit scenes below would prove little.
  ASSERT_GT(flatInPatch, 500) << "the filled patch is not in the flat colour";

  const std::vector<std::string> scenes[] = {
      {"--scene", "terrain", "--grid", "4"},
      {"--scene", "mesh", "--mesh", "in/octahedron.obj", "--surface", "pn"},
      {"--scene", "bezier", "--patches", kBezier},
  };
  for (const std::vector<std::string>& scene : scenes) {
    // The middle square, the corner coordinates and the centre point below are all worked out for
    // 240 x 240 pixels.
    const std::vector<std::string> args =
        plus(scene, {"--inner", "6", "--outer", "6", "--fill", "--size", "240x240"});
    const std::string name = joined(scene);
    Image front;
    ASSERT_EQ(render(args, counts, front).status, 0) << name;
    ASSERT_EQ(front.width, 240) << name;
    int other = 0, yellow = 0;
    std::set<int> shades; // the light varies over the surface
    for (int y = 0; y < front.height; ++y)
      for (int x = 0; x < front.width; ++x) {
        const uint8_t* p = front.at(x, y);
        // The sum of the three channels stands for a pixel's brightness, and the set keeps each
        // sum once, so its size is the number of different brightnesses. A pixel that is not lit
        // has to be background or wireframe, or it counts as a stray.
        if (filledIn(p, kSceneLighting.surface, kSceneLighting.ambient))
          shades.insert(p[0] + p[1] + p[2]);
        else
          other += !nearColor(p, background, 1) && !wire(p);
        // Asked of every pixel, including those just taken as lit, so a pixel that fits both
        // colours is still noticed.
        yellow += filledIn(p, flat.data(), 1.0f);
      }
    EXPECT_EQ(other, 0) << name << ": pixels neither lit, wireframe nor background";
    EXPECT_EQ(yellow, 0) << name;
    EXPECT_GT(shades.size(), 30u) << name << ": unshaded";
    int surface = 0;
    // Columns and rows 100 to 139, a 40 x 40 square around the centre of the picture.
    for (int y = 100; y < 140; ++y)
      for (int x = 100; x < 140; ++x) {
        const uint8_t* p = front.at(x, y);
        const bool lit = filledIn(p, kSceneLighting.surface, kSceneLighting.ambient);
        surface += lit;
        // Background here would be a hole in the surface, so the first such pixel ends the test
        // and names its place.
        ASSERT_TRUE(lit || wire(p)) << name << ": the middle at " << x << "," << y;
      }
    // More than 400 of the 1600 pixels have to show surface; the check above would also accept a
    // square of nothing but wireframe.
    EXPECT_GT(surface, 40 * 40 / 4) << name << ": the middle is mostly wireframe";
    // The remainder picks the column and the quotient the row: 0 to 3 give (0,0), (239,0), (0,239)
    // and (239,239).
    for (int corner = 0; corner < 4; ++corner)
      EXPECT_TRUE(nearColor(front.at(corner % 2 * 239, corner / 2 * 239), background, 1))
          << name << ": corner " << corner;

    // Turned, the picture changes; twice as far away, it covers about a
    // quarter of the pixels.
    Image turned, far;
    ASSERT_EQ(render(plus(args, {"--camera", "40,30,1"}), counts, turned).status, 0) << name;
    const Box a = litBox(front), b = litBox(turned);
    EXPECT_NE(turned.rgb, front.rgb) << name;
    // At least one side of the box has to move. A difference in the pixels alone could come from a
    // change of light on a mesh that stayed put.
    EXPECT_TRUE(a.minX != b.minX || a.maxX != b.maxX || a.minY != b.minY || a.maxY != b.maxY)
        << name << ": the same lit box";
    ASSERT_EQ(render(plus(args, {"--camera", "0,0,2"}), counts, far).status, 0) << name;
    const int lit = litPixels(front), farLit = litPixels(far);
    // Covered area falls with the square of the distance, so about a quarter is expected. The
    // bounds of a half and an eighth leave room for perspective and for wire lines that do not
    // shrink: of 8000 lit pixels, between 1000 and 4000 may remain.
    EXPECT_LT(farLit, lit / 2) << name;
    EXPECT_GT(farLit, lit / 8) << name;
    EXPECT_TRUE(litBox(far).contains(120, 120)) << name << ": still in the middle";
  }
}

TEST_F(TessviewScenes, TheCageAddsItsColorToTheBezierPicture) {
  const std::vector<float> cage = writtenColor(cageSources().fragment);
  // The colour is taken from the cage's shader source. A black result would give the pixel
  // searches below nothing distinct to look for.
  ASSERT_GT(cage[0] + cage[1] + cage[2], 0.0f) << cageSources().fragment;
  const std::vector<std::string> args = {"--scene", "bezier", "--patches", kBezier,  "--inner", "4",
                                         "--outer", "4",      "--fill",    "--size", "240x240"};
  Counts counts;
  Image without, with;
  ASSERT_EQ(render(args, counts, without).status, 0);
  ASSERT_EQ(render(plus(args, {"--cage"}), counts, with).status, 0);
  // The surface alone must show none of the cage's colour, or the pixels found in the second
  // picture could not be put down to the cage.
  EXPECT_EQ(pixelsNear(without, cage.data(), 3), 0);
  EXPECT_GT(pixelsNear(with, cage.data(), 3), 200);
  // The cage is drawn over the surface; the count is the surface's alone.
  EXPECT_EQ(counts.primitives, 9 * 4 * 4 * 2);
}

// --stats: five lines after the primitives line, with the patches and
// invocations the driver counted (n/a without pipeline statistics).
TEST_F(TessviewScenes, StatsPrintTheDriversCounts) {
  // Asked of this process's context, on the understanding that tessview runs on the same driver
  // and finds the same extension.
  const bool pipeline = GLEW_ARB_pipeline_statistics_query != 0;
  // A pass-through geometry stage of the user's: its invocations are what
  // is counted, where the driver can count them.
  UserStages passing;
  passing.evaluation =
      "#version 410 core\nlayout(triangles, equal_spacing, ccw) in;\nuniform mat4 mvp;\n"
      "void main() {\n"
      "  gl_Position = mvp * (gl_TessCoord.x * gl_in[0].gl_Position +\n"
      "                       gl_TessCoord.y * gl_in[1].gl_Position +\n"
      "                       gl_TessCoord.z * gl_in[2].gl_Position);\n"
      "}\n";
  // Hands the set levels on unchanged. The second inner and fourth outer level are left out
  // because triangles do not use them.
  passing.control = "#version 410 core\nlayout(vertices = 3) out;\nuniform vec2 tessInner;\n"
                    "uniform vec4 tessOuter;\n"
                    "void main() {\n"
                    "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
                    "  gl_TessLevelInner[0] = tessInner.x;\n"
                    "  gl_TessLevelOuter[0] = tessOuter.x;\n"
                    "  gl_TessLevelOuter[1] = tessOuter.y;\n"
                    "  gl_TessLevelOuter[2] = tessOuter.z;\n"
                    "}\n";
  // One triangle in and one out, so the number of invocations equals the number of primitives and
  // the same prediction holds whichever of the two is counted.
  passing.geometry =
      "#version 410 core\nlayout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n"
      "void main() {\n"
      "  for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); }\n"
      "  EndPrimitive();\n"
      "}\n";
  const std::string geometry = writeStages(dir, "geometry", passing);

  const Domain T = Domain::Triangles, Q = Domain::Quads;
  struct Row {
    std::vector<std::string> args;
    int patches;
    TessSettings settings; // for the least number of evaluation invocations
    // The query named on the last line. It differs only for the row with a geometry stage, and
    // there only if the driver has pipeline statistics.
    const char* countedBy;
  };
  const char* generated = "GL_PRIMITIVES_GENERATED";
  // The first row has a different level on each edge, so a mix-up of the outer levels would show
  // in its count. The two trailing 1s in its settings fill slots that triangles ignore. The grid
  // of 3 in triangles has 2 x 3 x 3 = 18 patches.
  const Row rows[] = {
      {{"--inner", "4", "--outer", "2,3,5"},
       1,
       makeSettings(T, Spacing::Equal, false, 4, 1, 2, 3, 5, 1),
       generated},
      {{"--scene", "grid", "--grid", "3", "--inner", "3", "--outer", "3", "--points"},
       18,
       uniformLevels(T, Spacing::Equal, true, 3),
       generated},
      {{"--scene", "terrain", "--grid", "3", "--inner", "4", "--outer", "4"},
       9,
       uniformLevels(Q, Spacing::Equal, false, 4),
       generated},
      {{"--scene", "mesh", "--mesh", "in/octahedron.ply", "--surface", "pn", "--inner", "2",
        "--outer", "2"},
       8,
       uniformLevels(T, Spacing::Equal, false, 2),
       generated},
      {{"--scene", "bezier", "--patches", kBezier, "--inner", "3", "--outer", "3"},
       9,
       uniformLevels(Q, Spacing::Equal, false, 3),
       generated},
      {{"--scene", "grid", "--grid", "2", "--inner", "2", "--outer", "2", "--shaders", geometry},
       8,
       uniformLevels(T, Spacing::Equal, false, 2),
       pipeline ? "GL_GEOMETRY_SHADER_INVOCATIONS" : generated},
  };
  const std::regex number("\\d+");
  // Milliseconds with exactly three decimals, such as "0.125".
  const std::regex time("\\d+\\.\\d{3}");
  for (const Row& row : rows) {
    const std::string name = joined(row.args);
    Counts counts;
    Image image;
    const RunResult run = render(plus(row.args, {"--stats", "--size", "160x160"}), counts, image);
    ASSERT_EQ(run.status, 0) << name << "\n" << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u) << name << ":\n" << run.out;
    ASSERT_TRUE(readCounts(run.out, counts)) << name << ": " << run.out;
    EXPECT_EQ(counts.primitives, counts.predicted) << name;
    EXPECT_EQ(counts.predicted, row.patches * predictPrimitives(row.settings, maxLevel)) << name;

    const std::string prefixes[] = {
        "patches: ", "evaluation invocations: ", "gpu time: ", "cpu frame time: ", "counted by: "};
    std::string values[5];
    for (size_t i = 0; i < 5; ++i) {
      // A search from the back that may start only at position 0 tests the beginning of the line
      // and nothing else.
      ASSERT_EQ(lines[i + 1].rfind(prefixes[i], 0), 0u) << name << ": " << lines[i + 1];
      values[i] = lines[i + 1].substr(prefixes[i].size());
    }
    if (pipeline) {
      EXPECT_EQ(values[0], std::to_string(row.patches)) << name;
      ASSERT_TRUE(std::regex_match(values[1], number)) << name << ": " << values[1];
      // Every distinct vertex is evaluated at least once.
      TessSettings points = row.settings;
      // In point mode each distinct vertex is one primitive, so this prediction is the smallest
      // possible number of evaluations. Drivers may evaluate a shared vertex more than once, hence
      // "at least". A terrain patch at level 4 has 5 x 5 = 25 vertices, so nine patches need 225
      // or more.
      points.pointMode = true;
      EXPECT_GE(std::stoll(values[1]), row.patches * predictPrimitives(points, maxLevel)) << name;
    } else {
      EXPECT_EQ(values[0], "n/a") << name;
      EXPECT_EQ(values[1], "n/a") << name;
    }
    for (int i : {2, 3}) {
      // Splits off the last three characters as the unit. A time given as "n/a" would leave an
      // empty number and fail on the unit.
      const size_t unit = values[i].size() - 3;
      ASSERT_EQ(values[i].substr(unit), " ms") << name << ": " << lines[static_cast<size_t>(i + 1)];
      EXPECT_TRUE(std::regex_match(values[i].substr(0, unit), time))
          << name << ": " << lines[static_cast<size_t>(i + 1)];
    }
    // Only the frame time on the CPU has to be above zero; a small GPU time may well print as
    // 0.000.
    EXPECT_GT(std::stod(values[3]), 0.0) << name << ": the frame took no time";
    EXPECT_EQ(values[4], row.countedBy) << name;
  }
}

TEST_F(TessviewScenes, BadSceneInputIsOneLineAndWritesNothing) {
  const std::filesystem::path in = dir.path / "in";
  std::ofstream(in / "notes.txt") << "shopping: bread, milk\n";
  std::string ply = kOctahedronPly;
  // The first face line with its newline is 8 characters long, so the file ends after one face
  // while its header promises eight.
  std::ofstream(in / "cut.ply") << ply.substr(0, ply.find("3 0 2 4\n3 2 1 4\n") + 8);
  // Valid OBJ with vertices and line elements but no face, so it is the lack of triangles that
  // gets refused, not the syntax.
  std::ofstream(in / "lines.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nl 2 3\n";
  std::ofstream(in / "map.png") << "not a picture\n";
  std::string fifteen, word;
  for (int i = 0; i < 16; ++i) {
    if (i < 15)
      fifteen += std::to_string(i % 4) + " " + std::to_string(i / 4) + " 0\n";
    // Both texts lay 16 points on a 4 x 4 lattice, point 6 being "2 1 0". The one text stops
    // before the last point; the other has a word in place of point 6's third coordinate. That is
    // the seventh line of its file, which the expected message names.
    word += i == 6 ? "2 1 high\n" : std::to_string(i % 4) + " " + std::to_string(i / 4) + " 0\n";
  }
  // The comment line in front also checks that comments are not counted as control points.
  std::ofstream(in / "fifteen.bezier") << "# one point short\n" << fifteen;
  std::ofstream(in / "word.bezier") << word;

  struct Row {
    std::vector<std::string> args;
    // The part of the message that says what is wrong; the next field is what it has to offer as
    // accepted.
    std::string named;
    std::string accepted;
  };
  const Row rows[] = {
      {{"--scene", "mesh", "--mesh", "in/missing.obj"}, "'in/missing.obj'", "a readable mesh file"},
      {{"--scene", "mesh", "--mesh", "in/notes.txt"},
       "'in/notes.txt' is not a mesh",
       "a mesh file in a format assimp reads"},
      {{"--scene", "mesh", "--mesh", "in/cut.ply"},
       "'in/cut.ply' is cut short",
       "a complete PLY file"},
      {{"--scene", "mesh", "--mesh", "in/lines.obj"},
       "'in/lines.obj' has no triangles",
       "at least one triangle"},
      {{"--scene", "terrain", "--heightmap", "in/missing.png"}, "'in/missing.png'", "a PNG image"},
      {{"--scene", "terrain", "--heightmap", "in/map.png"},
       "'in/map.png' is not a PNG file",
       "a PNG image"},
      {{"--scene", "bezier", "--patches", "in/fifteen.bezier"},
       "'in/fifteen.bezier' has 15 control points",
       "a multiple of 16"},
      {{"--scene", "bezier", "--patches", "in/word.bezier"},
       "'in/word.bezier' line 7: 'high' is not a number",
       "decimal numbers"},
      {{"--scene", "grid", "--grid", "0"}, "--grid '0'", "from 1 to 64"},
      {{"--scene", "grid", "--grid", "65"}, "--grid '65'", "from 1 to 64"},
      {{"--camera", "30,20"}, "--camera '30,20'", "YAW,PITCH,DISTANCE"},
      {{"--camera", "0,90,1"}, "--camera '0,90,1'", "pitch from -89 to 89"},
      {{"--camera", "0,0,0"}, "--camera '0,0,0'", "distance above 0"},
      {{"--scene", "terrain", "--cage"}, "--cage", "with --scene bezier"},
      {{"--scene", "terrain", "--domain", "triangles"}, "not triangles", "--domain quads"},
  };
  for (const Row& row : rows) {
    const std::string name = joined(row.args);
    // Runs tessview directly and not through render(), as there must be no picture to read.
    const RunResult run = runTessview(plus({"--render", "out.png"}, row.args), dir.path.string());
    EXPECT_EQ(run.status, 2) << name;
    EXPECT_EQ(run.out, "") << name;
    EXPECT_EQ(run.err.rfind("tessview: ", 0), 0u) << name << ": " << run.err;
    // The first newline is also the last character, so the message is one complete line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << name << ": one line: " << run.err;
    EXPECT_NE(run.err.find(row.named), std::string::npos) << name << ": " << run.err;
    EXPECT_NE(run.err.find("(accepted: "), std::string::npos) << name << ": " << run.err;
    EXPECT_NE(run.err.find(row.accepted), std::string::npos) << name << ": " << run.err;
    // The folder holds what the set-up put there and nothing more: no picture, not even a partial
    // one.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in"}) << name << ": a file was written";
  }
}

// The terrain's stages exported, run as the user's, and edited.
TEST_F(TessviewScenes, ExportedStagesRunAsTheUsersAndTheirEditsShow) {
  RunResult run = runTessview({"--export-stages", "mine", "--scene", "terrain"}, dir.path.string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The order matters: the expected output lists the files this way, and the second export is
  // expected to stop at the first of them.
  const char* const files[] = {"terrain.vert", "terrain.tesc", "terrain.tese", "terrain.frag"};
  std::string lines;
  for (const char* file : files)
    lines += "exported mine/" + std::string(file) + "\n";
  EXPECT_EQ(run.out, lines);
  std::vector<std::string> entries = dir.entries();
  // Directory listings come in no fixed order, so this list and the one below are sorted before
  // they are compared.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"in", "mine"})) << "something was rendered";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path / "mine"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"terrain.frag", "terrain.tesc", "terrain.tese",
                                             "terrain.vert"}));

  // Again into the same folder: refused, and the files (one of them edited
  // meanwhile) stay as they are.
  const std::string tesc = dir / "mine/terrain.tesc";
  // Makes this file differ from what an export writes, so that overwriting it would show.
  std::ofstream(tesc, std::ios::app) << "// mine now\n";
  // Read after the edit above, so the comparison covers the added line too.
  std::vector<std::string> before;
  for (const char* file : files)
    before.push_back(readText(dir.path / "mine" / file));
  run = runTessview({"--export-stages", "mine", "--scene", "terrain"}, dir.path.string());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  EXPECT_NE(run.err.find("'mine/terrain.vert' exists"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("(accepted: "), std::string::npos) << run.err;
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(readText(dir.path / "mine" / files[i]), before[i]) << files[i];

  // Run as the user's stages they draw what the built-in ones draw.
  const std::vector<std::string> terrain = {"--scene", "terrain", "--grid",  "3",
                                            "--inner", "5",       "--outer", "5",
                                            "--fill",  "--size",  "200x200"};
  // The folder is named, not its contents, so each later run with these same arguments picks up
  // the edits made in between.
  const std::vector<std::string> theirs = plus(terrain, {"--shaders", "mine"});
  Counts builtin, exported;
  Image builtinImage, exportedImage;
  run = render(terrain, builtin, builtinImage);
  ASSERT_EQ(run.status, 0) << run.err;
  // Kept aside because the next run overwrites the result.
  const std::string builtinOut = run.out;
  run = render(theirs, exported, exportedImage);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, builtinOut);
  // Nine patches at level 5: 5 x 5 cells of two triangles make 50 each.
  EXPECT_EQ(exported.primitives, 9 * 50);
  ASSERT_EQ(exportedImage.width, 200);
  EXPECT_EQ(exportedImage.rgb, builtinImage.rgb);

  // The height doubled in the evaluation stage: the built-in terrain at
  // twice the height.
  ASSERT_TRUE(editFile(dir / "mine/terrain.tese", ".r * heightScale;", ".r * heightScale * 2.0;"));
  Counts doubled, higher;
  Image doubledImage, higherImage;
  ASSERT_EQ(render(theirs, doubled, doubledImage).status, 0);
  ASSERT_EQ(render(plus(terrain, {"--height", "0.4"}), higher, higherImage).status, 0);
  // The edit moves vertices but leaves the levels alone, so neither number may change.
  EXPECT_EQ(doubled.primitives, exported.primitives);
  EXPECT_EQ(doubled.predicted, exported.predicted);
  EXPECT_NE(doubledImage.rgb, exportedImage.rgb) << "the edit changed nothing";
  // Equal to the last pixel, normals and light included, not just in outline.
  EXPECT_EQ(doubledImage.rgb, higherImage.rgb);

  // A new surface colour: the same terrain, lit in it.
  const float red[3] = {1.0f, 0.2f, 0.1f};
  const std::string frag = readText(dir / "mine/terrain.frag");
  const size_t at = frag.find("const vec3 surfaceColor = ");
  ASSERT_NE(at, std::string::npos) << frag;
  // Takes the rest of the line from the declaration on, so the edit works whatever colour the
  // built-in shader has.
  const std::string declared = frag.substr(at, frag.find('\n', at) - at);
  ASSERT_TRUE(editFile(dir / "mine/terrain.frag", declared,
                       "const vec3 surfaceColor = vec3(1.0, 0.2, 0.1);"))
      << declared;
  Counts recolored;
  Image redImage;
  ASSERT_EQ(render(theirs, recolored, redImage).status, 0);
  EXPECT_EQ(recolored.primitives, exported.primitives);
  const float background[3] = {kBackground[0], kBackground[1], kBackground[2]};
  int reds = 0, wrong = 0;
  for (int y = 0; y < redImage.height; ++y)
    for (int x = 0; x < redImage.width; ++x) {
      // The doubled terrain's picture serves as the mask, since the evaluation stage still holds
      // that edit and only the colour is new.
      const bool empty = nearColor(doubledImage.at(x, y), background, 1);
      const uint8_t* p = redImage.at(x, y);
      const bool shaded = filledIn(p, red, kSceneLighting.ambient);
      reds += shaded;
      // Where the mask is empty the pixel has to be background; elsewhere it has to be lit red or
      // wireframe. A pixel still in the old surface colour therefore counts as wrong, and so does
      // a red one outside the terrain.
      wrong += empty ? !nearColor(p, background, 1) : !shaded && !wire(p);
    }
  // A quarter of the picture's 40000 pixels.
  EXPECT_GT(reds, 10000);
  EXPECT_EQ(wrong, 0) << "pixels other than the doubled terrain's, lit red";
}

// "patches" is every patch drawn, also for the user's stages without a
// control stage (whose patches take the default levels).
TEST_F(TessviewScenes, StatsCountThePatchesOfAProgramWithoutAControlStage) {
  if (!GLEW_ARB_pipeline_statistics_query)
    GTEST_SKIP() << "the driver has no GL_ARB_pipeline_statistics_query";
  // The empty first entry leaves out the control stage, so the levels come from the defaults that
  // tessview sets in GL.
  const std::string stages = writeStages(dir, "uncontrolled", {"", quadsEvaluation("equal")});
  Counts counts;
  Image image;
  const RunResult run = render({"--scene", "grid", "--grid", "3", "--domain", "quads", "--inner",
                                "2", "--outer", "2", "--shaders", stages, "--stats"},
                               counts, image);
  ASSERT_EQ(run.status, 0) << run.err;
  // Level 2 cuts a quad into 2 x 2 cells of two triangles, 8 a patch.
  EXPECT_EQ(counts.primitives, 9 * 8);
  EXPECT_EQ(counts.predicted, 9 * 8);
  // The newlines on both sides match the whole line, so a count such as 90 does not pass for 9.
  EXPECT_NE(run.out.find("\npatches: 9\n"), std::string::npos) << run.out;
}
