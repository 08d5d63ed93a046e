// --check on both APIs (--api gl and --api vulkan), one table: every row runs
// on each, and each must give the row's status and the same lines. GL's
// results are themselves checked against the rules in check_test.cpp; here
// Vulkan must agree with them. Vulkan runs with its validation layer on
// (TESSVIEW_VULKAN_VALIDATION=1), so a validation message fails the run.

#include "tessview_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <map>
#include <iterator>
#include <fstream>
#include <filesystem>
#include <chrono>

namespace {

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The primitives line, the levels line and "check: N findings".
std::string countLines(const std::string& out) {
  std::string kept;
  size_t start = 0;
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = out.substr(start, end - start + 1);
    if (line.rfind("primitives:", 0) == 0 || line.rfind("levels:", 0) == 0 ||
        line.rfind("check:", 0) == 0 || line.rfind("nothing drawn", 0) == 0)
      kept += line;
  }
  return kept;
}

class ApiCheck : public ::testing::Test {
protected:
  void SetUp() override { ::setenv("TESSVIEW_VULKAN_VALIDATION", "1", 1); }
  TestFolder dir;
};

TEST_F(ApiCheck, VulkanFindsWhatGlFindsForEveryDomainSpacingAndRule) {
  struct Row {
    std::vector<std::string> args;
    int status;
  };
  const std::vector<std::string> grid = {"--scene", "grid", "--grid", "3"};
  const std::vector<Row> rows = {
      {{"--domain", "triangles", "--outer", "3,4,5", "--inner", "6"}, 0},
      {{"--domain", "quads", "--spacing", "fractional_odd", "--outer", "2.5", "--inner", "3.5"}, 0},
      {{"--domain", "isolines", "--spacing", "fractional_even", "--outer", "4,7"}, 0},
      {{"--domain", "quads", "--points", "--outer", "5", "--inner", "2"}, 0},
      {plus(grid, {"--domain", "quads", "--outer", "6", "--inner", "6"}), 0},
      {plus(grid, {"--domain", "triangles", "--lod", "distance", "--camera", "30,40,0.8"}), 0},
      {plus(grid, {"--domain", "quads", "--lod", "screen", "--camera", "20,30,1"}), 0},
      // Levels from each patch's centre: neighbours disagree and crack.
      {plus(grid, {"--domain", "quads", "--lod", "centre", "--outer", "8", "--camera", "0,50,0.6"}),
       3},
      // Patches outside the view discarded by culling, none of them visible.
      {plus(grid, {"--domain", "quads", "--cull", "--outer", "4", "--camera", "0,0,0.3"}), 0},
      // Every patch discarded.
      {plus(grid, {"--domain", "quads", "--outer", "0"}), 3},
      {{"--scene", "terrain", "--grid", "4", "--lod", "distance", "--camera", "10,45,1"}, 0},
      {{"--scene", "terrain", "--grid", "4", "--outer", "64", "--inner", "64"}, 0},
  };
  for (const Row& row : rows) {
    std::string name;
    for (const std::string& a : row.args)
      name += a + " ";
    const RunResult gl = runTessview(plus({"--check", "--api", "gl"}, row.args), dir.path.string());
    const RunResult vk =
        runTessview(plus({"--check", "--api", "vulkan"}, row.args), dir.path.string());
    EXPECT_EQ(gl.status, row.status) << name << gl.err << gl.out;
    EXPECT_EQ(vk.status, row.status) << name << vk.err << vk.out;
    // Levels the stages compute may differ in their last bit between the two
    // compilers (the centre rule's are not precise), so the lines compared
    // are the counts, the levels and the findings' number.
    EXPECT_EQ(countLines(vk.out), countLines(gl.out)) << name << vk.out << gl.out;
    EXPECT_EQ(vk.err.find("vulkan validation"), std::string::npos) << name << vk.err;
  }
}

// --api both on the built-in stages: GL and Vulkan agree on every domain,
// spacing and scene, until Vulkan's own domain origin reverses the winding.
TEST_F(ApiCheck, BothApisAgreeOnTheBuiltInStagesUntilTheOriginIsUpperLeft) {
  const std::string winding = "api: triangles wound clockwise on vulkan (upper-left domain "
                              "origin), counter-clockwise on gl\n";
  std::vector<std::vector<std::string>> rows;
  for (const char* domain : {"triangles", "quads", "isolines"})
    for (const char* spacing : {"equal", "fractional_odd", "fractional_even"})
      rows.push_back({"--domain", domain, "--spacing", spacing, "--outer", "5.5,3,4.25,2",
                      "--inner", "3.5,2.5"});
  rows.push_back({"--domain", "quads", "--points", "--outer", "5", "--inner", "2"});
  rows.push_back({"--scene", "grid", "--grid", "3", "--lod", "distance", "--camera", "30,40,0.8"});
  rows.push_back({"--scene", "terrain", "--grid", "4", "--lod", "distance", "--camera", "10,45,1"});
  rows.push_back({"--scene", "bezier", "--patches", TESSVIEW_EXAMPLES "/surface.bezier"});
  for (const std::vector<std::string>& args : rows) {
    std::string name;
    for (const std::string& a : args)
      name += a + " ";
    const RunResult same = runTessview(plus({"--check", "--api", "both"}, args), dir.path.string());
    EXPECT_EQ(same.status, 0) << name << same.err << same.out;
    EXPECT_EQ(same.out.find("api:"), std::string::npos) << name << same.out;
    EXPECT_EQ(same.err.find("vulkan validation"), std::string::npos) << name << same.err;
    const RunResult flipped =
        runTessview(plus({"--check", "--api", "both", "--domain-origin", "upper-left"}, args),
                    dir.path.string());
    const bool triangles =
        name.find("isolines") == std::string::npos && name.find("--points") == std::string::npos;
    EXPECT_EQ(flipped.status, triangles ? 3 : 0) << name << flipped.err << flipped.out;
    EXPECT_EQ(flipped.out.find(winding) != std::string::npos, triangles) << name << flipped.out;
    EXPECT_EQ(std::count(flipped.out.begin(), flipped.out.end(), '\n') -
                  std::count(same.out.begin(), same.out.end(), '\n'),
              triangles ? 1 : 0)
        << name << "the winding alone differs: " << flipped.out;
  }
}

std::string fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// --api both on closed meshes, seen from outside, from afar, from inside and
// close up:
// nothing differs with the lower-left origin, and the upper-left one gives
// the winding alone. (A closed surface culled the wrong way shows its
// inside, so culled pictures could not tell this.)
TEST_F(ApiCheck, BothApisTellTheWindingOnAClosedMesh) {
  const std::string winding = "api: triangles wound clockwise on vulkan (upper-left domain "
                              "origin), counter-clockwise on gl\n";
  std::vector<std::vector<std::string>> rows;
  for (const char* mesh : {"icosahedron.obj", "house.obj"})
    for (const std::vector<std::string>& view :
         {std::vector<std::string>{},
          {"--camera", "120,-40,2"},
          {"--camera", "0,0,0.05"},
          {"--outer", "4", "--inner", "3", "--spacing", "fractional_odd"},
          // An inner level of 1 raised under fractional_odd folds triangles
          // over each other at one depth: the two APIs' depth tests must
          // keep the same one.
          {"--outer", "16.01", "--inner", "1", "--spacing", "fractional_odd", "--camera",
           "45,-80,0.3"}})
      rows.push_back(
          plus({"--scene", "mesh", "--mesh", std::string(TESSVIEW_EXAMPLES "/") + mesh}, view));
  for (const std::vector<std::string>& args : rows) {
    std::string name;
    for (const std::string& a : args)
      name += a + " ";
    const RunResult same = runTessview(plus({"--check", "--api", "both"}, args), dir.path.string());
    EXPECT_EQ(same.status, 0) << name << same.err << same.out;
    EXPECT_EQ(same.out.find("api:"), std::string::npos) << name << same.out;
    const RunResult flipped =
        runTessview(plus({"--check", "--api", "both", "--domain-origin", "upper-left"}, args),
                    dir.path.string());
    EXPECT_EQ(flipped.status, 3) << name << flipped.err << flipped.out;
    EXPECT_NE(flipped.out.find(winding), std::string::npos) << name << flipped.out;
    EXPECT_EQ(std::count(flipped.out.begin(), flipped.out.end(), '\n') -
                  std::count(same.out.begin(), same.out.end(), '\n'),
              1)
        << name << "the winding alone differs: " << flipped.out;
    EXPECT_EQ(flipped.err.find("vulkan validation"), std::string::npos) << name << flipped.err;
  }
}

// Stages compiled by glslc from GLSL for Vulkan check as their GLSL does (the
// captures wrap SPIRV-Cross's GLSL of the SPIR-V): the same lines and status
// on watertight scenes and on one the centre rule cracks, and the same plain
// picture, byte for byte.
TEST_F(ApiCheck, SpirvStagesCheckAndDrawAsTheirGlsl) {
  struct Row {
    std::vector<std::string> stages; // what chooses the built-in stages exported
    std::vector<std::string> view;
    int status;
  };
  const std::vector<Row> rows = {
      {{"--scene", "grid", "--domain", "quads", "--lod", "distance"},
       {"--grid", "3", "--camera", "30,40,0.8"},
       0},
      {{"--scene", "grid", "--domain", "triangles", "--spacing", "fractional_odd"},
       {"--grid", "3", "--outer", "5.5", "--inner", "3.5"},
       0},
      {{"--scene", "terrain", "--lod", "screen"}, {"--grid", "4", "--camera", "10,45,1"}, 0},
      // Levels from each patch's centre: neighbours disagree and crack.
      {{"--scene", "grid", "--domain", "quads", "--lod", "centre"},
       {"--grid", "3", "--outer", "5", "--camera", "35,-50,0.7"},
       3},
  };
  int n = 0;
  for (const Row& row : rows) {
    const std::vector<std::string> scene = plus(row.stages, row.view);
    std::string name;
    for (const std::string& a : scene)
      name += a + " ";
    const std::string glsl = dir / ("glsl" + std::to_string(n));
    const std::string spirv = dir / ("spirv" + std::to_string(n++));
    const RunResult exported = runTessview(
        plus({"--export-stages", glsl, "--api", "vulkan"}, row.stages), dir.path.string());
    ASSERT_EQ(exported.status, 0) << name << exported.err;
    std::filesystem::create_directory(spirv);
    for (const auto& entry : std::filesystem::directory_iterator(glsl)) {
      const std::string command = "glslc --target-env=vulkan1.2 -o " + spirv + "/" +
                                  entry.path().filename().string() + ".spv " +
                                  entry.path().string();
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const RunResult fromGlsl = runTessview(
        plus({"--check", "--api", "vulkan", "--shaders", glsl}, scene), dir.path.string());
    const RunResult fromSpirv = runTessview(
        plus({"--check", "--api", "vulkan", "--shaders", spirv}, scene), dir.path.string());
    EXPECT_EQ(fromGlsl.status, row.status) << name << fromGlsl.err << fromGlsl.out;
    EXPECT_EQ(fromSpirv.status, row.status) << name << fromSpirv.err;
    EXPECT_EQ(fromSpirv.out, fromGlsl.out) << name;
    EXPECT_EQ(fromSpirv.err, "") << name;
    EXPECT_NE(fromSpirv.out.find("levels: "), std::string::npos) << name << fromSpirv.out;
    const std::string glslPng = dir / "glsl.png", spirvPng = dir / "spirv.png";
    const std::vector<std::string> plain = {"--api", "vulkan", "--plain", "--render"};
    EXPECT_EQ(runTessview(plus(plus(plain, {glslPng, "--shaders", glsl}), scene), dir.path.string())
                  .status,
              0)
        << name;
    EXPECT_EQ(
        runTessview(plus(plus(plain, {spirvPng, "--shaders", spirv}), scene), dir.path.string())
            .status,
        0)
        << name;
    const std::string picture = fileBytes(glslPng);
    EXPECT_GT(picture.size(), 1000u) << name;
    EXPECT_TRUE(fileBytes(spirvPng) == picture) << name << ": the pictures differ";
  }
}

// --stats' lines by name ("patches" -> "9").
std::map<std::string, std::string> statsOf(const std::string& out) {
  std::map<std::string, std::string> stats;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.find(": ") != std::string::npos)
      stats[line.substr(0, line.find(": "))] = line.substr(line.find(": ") + 2);
  return stats;
}

// --stats on Vulkan gives GL's lines: the same patches and evaluation
// invocations as GL counts, and times that were measured: the cpu frame
// time above 0, the gpu time (the device's timestamps around the draws) at
// least 0, both within the whole process's time.
TEST_F(ApiCheck, VulkanStatsAreGlsAndTheFrameTimeIsMeasured) {
  const std::vector<std::string> scene = {"--scene", "grid",    "--grid", "3",      "--domain",
                                          "quads",   "--outer", "5",      "--stats"};
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{"--render", "a.png"}, std::vector<std::string>{"--check"}}) {
    const std::vector<std::string> args = plus(scene, mode);
    const std::string name = mode[0];
    const RunResult gl = runTessview(plus({"--api", "gl"}, args), dir.path.string());
    const auto start = std::chrono::steady_clock::now();
    const RunResult vk = runTessview(plus({"--api", "vulkan"}, args), dir.path.string());
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(gl.status, 0) << name << gl.err;
    ASSERT_EQ(vk.status, 0) << name << vk.err;
    const auto glStats = statsOf(gl.out), vkStats = statsOf(vk.out);
    for (const char* line :
         {"patches", "evaluation invocations", "gpu time", "cpu frame time", "counted by"})
      ASSERT_EQ(vkStats.count(line), 1u) << name << ": " << line << "\n" << vk.out;
    EXPECT_EQ(vkStats.at("patches"), "9") << name;
    EXPECT_EQ(vkStats.at("patches"), glStats.at("patches")) << name;
    EXPECT_EQ(vkStats.at("evaluation invocations"), glStats.at("evaluation invocations")) << name;
    for (const char* line : {"cpu frame time", "gpu time"}) {
      const std::string time = vkStats.at(line);
      ASSERT_EQ(time.substr(time.size() - 3), " ms") << line << ": " << time;
      const double ms = std::stod(time);
      if (std::string(line) == "cpu frame time")
        EXPECT_GT(ms, 0.0) << name << ": " << line << ": " << time;
      else
        EXPECT_GE(ms, 0.0) << name << ": " << line << ": " << time;
      EXPECT_LT(ms, wallMs) << name << ": " << line << ": " << time << " of a process of " << wallMs
                            << " ms";
    }
  }
}

// A member the user adds to the contract's block, which tessview does not
// fill, is named as GL names an unset uniform: on standard error in batch
// mode and with --check, and in the report; it reads 0, so levels from it
// discard every patch. The SPIR-V of a block with an instance name gives
// GL's name for it, Block.member.
TEST_F(ApiCheck, VulkanNamesTheUniformsTessviewDoesNotFill) {
  const std::string stages = dir / "unset";
  ASSERT_EQ(runTessview({"--export-stages", stages, "--api", "vulkan", "--scene", "grid",
                         "--domain", "quads"},
                        dir.path.string())
                .status,
            0);
  const std::string control = stages + "/grid.tesc";
  std::string text = fileBytes(control);
  const std::string end = "  float edgePixels;\n};\n";
  ASSERT_NE(text.find(end), std::string::npos) << text;
  text.replace(text.find(end), end.size(), "  float edgePixels;\n  float uLevel;\n};\n");
  const std::string outer = "gl_TessLevelOuter[0] = tessOuter.x;";
  ASSERT_NE(text.find(outer), std::string::npos) << text;
  text.replace(text.find(outer), outer.size(), "gl_TessLevelOuter[0] = uLevel;");
  std::ofstream(control) << text;
  std::vector<std::string> scene = {"--api", "vulkan",   "--scene", "grid",      "--grid",
                                    "3",     "--domain", "quads",   "--shaders", stages};
  const std::string line = "uniform uLevel is not set by tessview; it reads 0\n";
  const RunResult check =
      runTessview(plus(scene, {"--check", "--report", "r.json"}), dir.path.string());
  EXPECT_EQ(check.status, 3) << check.out << check.err;
  EXPECT_EQ(check.err, line);
  EXPECT_EQ(
      check.out.rfind("primitives: 0, predicted: 0\nnothing drawn: all 9 patches discarded\n", 0),
      0u)
      << check.out;
  const std::string report = fileBytes(dir / "r.json");
  ASSERT_NE(report.find("\"unsetUniforms\""), std::string::npos) << report;
  EXPECT_NE(report.find("\"uLevel\"", report.find("\"unsetUniforms\"")), std::string::npos)
      << report;
  const RunResult batch = runTessview(plus(scene, {"--render", "a.png"}), dir.path.string());
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(batch.err, line);

  // The same stage with the block named u, as SPIR-V.
  std::string named = fileBytes(control);
  const std::string unnamed = "  float uLevel;\n};\n";
  named.replace(named.find(unnamed), unnamed.size(), "  float uLevel;\n} u;\n");
  for (const char* member : {"tessInner", "tessOuter", "uLevel"})
    for (size_t at; (at = named.find(std::string("= ") + member)) != std::string::npos;)
      named.replace(at, 2, "= u.");
  std::ofstream(control) << named;
  const std::string spirv = dir / "unset-spirv";
  std::filesystem::create_directory(spirv);
  for (const auto& entry : std::filesystem::directory_iterator(stages)) {
    const std::string command = "glslc --target-env=vulkan1.2 -o " + spirv + "/" +
                                entry.path().filename().string() + ".spv " + entry.path().string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command << "\n" << named;
  }
  scene.back() = spirv;
  const RunResult fromSpirv = runTessview(plus(scene, {"--check"}), dir.path.string());
  EXPECT_EQ(fromSpirv.status, 3) << fromSpirv.out << fromSpirv.err;
  EXPECT_EQ(fromSpirv.err, "uniform TessviewUniforms.uLevel is not set by tessview; it reads 0\n");
}

// The user's own stages written once for both APIs (#version 450, the
// contract's block; here the built-in stages as --export-stages --api vulkan
// writes them): GL fills the block, so its picture is the one its own
// uniforms give, --api both finds nothing, and Vulkan's upper-left origin
// is found as the one difference.
TEST_F(ApiCheck, StagesWrittenForBothApisRunOnBothAndDifferOnlyInTheWinding) {
  const std::string winding = "api: triangles wound clockwise on vulkan (upper-left domain "
                              "origin), counter-clockwise on gl\n";
  struct Row {
    std::vector<std::string> stages, view; // what chooses the stages; the rest
  };
  const std::vector<Row> rows = {
      {{"--scene", "grid", "--lod", "distance"}, {"--grid", "3", "--camera", "30,40,0.8"}},
      {{"--scene", "grid", "--domain", "quads", "--lod", "screen"},
       {"--grid", "2", "--camera", "-20,30,1"}},
      {{"--scene", "terrain", "--lod", "distance"},
       {"--grid", "4", "--outer", "6", "--camera", "10,45,1"}},
      {{"--scene", "patch", "--domain", "isolines", "--spacing", "fractional_odd"},
       {"--outer", "3.5,6.5"}},
  };
  int n = 0;
  for (const Row& row : rows) {
    const std::vector<std::string> scene = plus(row.stages, row.view);
    std::string name;
    for (const std::string& a : scene)
      name += a + " ";
    const std::string folder = "both" + std::to_string(n++);
    const RunResult exported = runTessview(
        plus({"--export-stages", folder, "--api", "vulkan"}, row.stages), dir.path.string());
    ASSERT_EQ(exported.status, 0) << name << exported.err;
    const std::vector<std::string> own = plus(scene, {"--shaders", folder});
    // GL: the block's values are the uniforms' (the same picture, --plain
    // so that tessview's passes, which are GL's own, leave it alone).
    const RunResult builtIn =
        runTessview(plus({"--render", "uniforms.png", "--plain"}, scene), dir.path.string());
    const RunResult block =
        runTessview(plus({"--render", "block.png", "--plain"}, own), dir.path.string());
    ASSERT_EQ(block.status, 0) << name << block.err;
    EXPECT_EQ(block.out, builtIn.out) << name;
    const Image uniforms = readPng(dir / "uniforms.png"), filled = readPng(dir / "block.png");
    ASSERT_GT(filled.width, 0) << name;
    EXPECT_TRUE(filled.rgb == uniforms.rgb) << name << ": the block's picture differs";

    const RunResult same = runTessview(plus({"--check", "--api", "both"}, own), dir.path.string());
    EXPECT_EQ(same.status, 0) << name << same.err << same.out;
    EXPECT_EQ(same.err, "") << name;
    EXPECT_EQ(same.out.find("api:"), std::string::npos) << name << same.out;
    EXPECT_EQ(same.out, runTessview(plus({"--check"}, scene), dir.path.string()).out) << name;

    const RunResult flipped =
        runTessview(plus({"--check", "--api", "both", "--domain-origin", "upper-left"}, own),
                    dir.path.string());
    const bool triangles = name.find("isolines") == std::string::npos;
    EXPECT_EQ(flipped.status, triangles ? 3 : 0) << name << flipped.err << flipped.out;
    EXPECT_EQ(flipped.err, "") << name;
    EXPECT_EQ(flipped.out.find(winding) != std::string::npos, triangles) << name << flipped.out;
    EXPECT_EQ(std::count(flipped.out.begin(), flipped.out.end(), '\n') -
                  std::count(same.out.begin(), same.out.end(), '\n'),
              triangles ? 1 : 0)
        << name << "the winding alone differs: " << flipped.out;
  }
}

TEST_F(ApiCheck, VulkanInTheWindowAndWithoutADeviceAreRefused) {
  const RunResult window = runTessview({"--api", "vulkan"}, dir.path.string());
  EXPECT_EQ(window.status, 2);
  EXPECT_NE(window.err.find("--api vulkan is batch mode's"), std::string::npos) << window.err;
  const RunResult origin =
      runTessview({"--render", "a.png", "--domain-origin", "upper-left"}, dir.path.string());
  EXPECT_EQ(origin.status, 2) << origin.err;
  // No Vulkan driver the loader can find: status 1 and one line.
  ::setenv("VK_ICD_FILENAMES", (dir / "none.json").c_str(), 1);
  ::setenv("VK_DRIVER_FILES", (dir / "none.json").c_str(), 1);
  const RunResult none = runTessview({"--check", "--api", "vulkan"}, dir.path.string());
  ::unsetenv("VK_ICD_FILENAMES");
  ::unsetenv("VK_DRIVER_FILES");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err.rfind("tessview: no Vulkan device: ", 0), 0u) << none.err;
  EXPECT_EQ(std::count(none.err.begin(), none.err.end(), '\n'), 1) << none.err;
}

// The lines of the given start.
std::string linesStarting(const std::string& out, const std::string& start) {
  std::string kept;
  size_t at = 0;
  for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = out.substr(at, end - at + 1);
    if (line.rfind(start, 0) == 0)
      kept += line;
  }
  return kept;
}
// The parts line and the driver's findings.
std::string driverLines(const std::string& out) { return linesStarting(out, "driver: "); }

// Scenes past the 65536 tessellated vertices one of Mesa's batches keeps
// right: lavapipe batches as llvmpipe does, so Vulkan is drawn in GL's parts
// and finds nothing; stages that read gl_PrimitiveID are drawn in one draw on
// both, which both report the same way.
TEST_F(ApiCheck, ALargeSceneIsDrawnInTheSamePartsOnBothApis) {
  const std::vector<std::vector<std::string>> rows = {
      {"--scene", "grid", "--inner", "64", "--outer", "64"},
      {"--scene", "grid", "--inner", "64", "--outer", "64", "--domain", "quads"},
  };
  for (const std::vector<std::string>& args : rows) {
    std::string name;
    for (const std::string& a : args)
      name += a + " ";
    const RunResult gl = runTessview(plus({"--check", "--api", "gl"}, args), dir.path.string());
    const RunResult vk = runTessview(plus({"--check", "--api", "vulkan"}, args), dir.path.string());
    EXPECT_EQ(gl.status, 0) << name << gl.err << gl.out;
    EXPECT_EQ(vk.status, 0) << name << vk.err << vk.out;
    EXPECT_EQ(countLines(vk.out), countLines(gl.out)) << name << vk.out << gl.out;
    EXPECT_NE(driverLines(gl.out).find("driver: drawn in "), std::string::npos) << gl.out;
    EXPECT_EQ(driverLines(vk.out), driverLines(gl.out)) << name << vk.out;
  }

  // Each API's own built-in stages, exported, with an evaluation stage that
  // reads gl_PrimitiveID.
  const std::vector<std::string> quads = {"--scene", "grid", "--domain", "quads",
                                          "--inner", "64",   "--outer",  "64"};
  std::string out[2];
  int status[2] = {-1, -1};
  const char* apis[2] = {"gl", "vulkan"};
  for (int a = 0; a < 2; ++a) {
    const std::string folder = std::string("by-id-") + apis[a];
    ASSERT_EQ(runTessview({"--export-stages", folder, "--api", apis[a], "--domain", "quads"},
                          dir.path.string())
                  .status,
              0);
    const std::string tese = (dir.path / folder / "patch.tese").string();
    std::string text = readText(tese);
    const size_t main = text.find("void main() {");
    ASSERT_NE(main, std::string::npos) << text;
    text.insert(main + 13, "\n  float unused = float(gl_PrimitiveID);");
    replaceFile(tese, text);
    const RunResult run = runTessview(
        plus({"--check", "--api", apis[a], "--shaders", folder}, quads), dir.path.string());
    out[a] = run.out;
    status[a] = run.status;
    EXPECT_EQ(run.out.find("\ndriver: drawn in "), std::string::npos) << apis[a] << ": one draw\n"
                                                                      << run.out;
  }
  // GL's capture by transform feedback loses the same patches as its
  // picture, and so finds them again; Vulkan's storage writes keep them.
  EXPECT_EQ(status[1], status[0]) << out[1] << out[0];
  EXPECT_EQ(driverLines(out[1]), driverLines(out[0])) << out[1] << out[0];
}

} // namespace
