// --check on both APIs (--api gl and --api vulkan), one table: every row runs
// on each, and each must give the row's status and the same lines. GL's
// results are themselves checked against the rules in check_test.cpp; here
// Vulkan must agree with them. Vulkan runs with its validation layer on
// (TESSVIEW_VULKAN_VALIDATION=1), so a validation message fails the run.

#include "tessview_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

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

// Stages for Vulkan that move each patch's surface 0.8 along +x, with a
// control stage that culls a patch where its moved corners all lie beyond
// one clip plane, and also where the condition also holds.
void writeShiftedStages(const std::string& folder, const std::string& also) {
  const std::string block = "layout(std140, set = 0, binding = 0) uniform TessviewUniforms {\n"
                            "  mat4 mvp;\n"
                            "  mat4 modelView;\n"
                            "  mat3 normalMatrix;\n"
                            "  vec3 eye;\n"
                            "  float heightScale;\n"
                            "  vec2 viewport;\n"
                            "  vec2 tessInner;\n"
                            "  vec4 tessOuter;\n"
                            "};\n";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/s.vert") << "#version 450\n"
                                       "layout(location = 0) in vec3 position;\n"
                                       "layout(location = 0) out vec3 vPosition;\n"
                                       "void main() { vPosition = position; }\n";
  std::ofstream(folder + "/s.tesc")
      << "#version 450\n" + block +
             "layout(vertices = 4) out;\n"
             "layout(location = 0) in vec3 vPosition[];\n"
             "layout(location = 0) out vec3 tcPosition[];\n"
             "bool outOfView() {\n"
             "  vec3 below = vec3(1.0), above = vec3(1.0);\n"
             "  for (int i = 0; i < 4; ++i) {\n"
             "    vec4 c = mvp * vec4(vPosition[i] + vec3(0.8, 0.0, 0.0), 1.0);\n"
             "    below = min(below, vec3(lessThan(c.xyz, vec3(-c.w))));\n"
             "    above = min(above, vec3(greaterThan(c.xyz, vec3(c.w))));\n"
             "  }\n"
             "  return any(equal(below, vec3(1.0))) || any(equal(above, vec3(1.0)));\n"
             "}\n"
             "void main() {\n"
             "  tcPosition[gl_InvocationID] = vPosition[gl_InvocationID];\n"
             "  bool cull = outOfView() || " +
             also +
             ";\n"
             "  for (int i = 0; i < 4; ++i)\n"
             "    gl_TessLevelOuter[i] = cull ? 0.0 : tessOuter[i];\n"
             "  gl_TessLevelInner[0] = tessInner.x;\n"
             "  gl_TessLevelInner[1] = tessInner.y;\n"
             "}\n";
  std::ofstream(folder + "/s.tese")
      << "#version 450\n" + block +
             "layout(quads, equal_spacing, ccw) in;\n"
             "layout(location = 0) in vec3 tcPosition[];\n"
             "void main() {\n"
             "  vec3 p = mix(mix(tcPosition[0], tcPosition[1], gl_TessCoord.x),\n"
             "               mix(tcPosition[3], tcPosition[2], gl_TessCoord.x), gl_TessCoord.y);\n"
             "  gl_Position = mvp * vec4(p + vec3(0.8, 0.0, 0.0), 1.0);\n"
             "}\n";
  std::ofstream(folder + "/s.frag") << "#version 450\n"
                                       "layout(location = 0) out vec4 color;\n"
                                       "void main() { color = vec4(1.0); }\n";
}

// On Vulkan too the cull inspector judges a patch by the surface its stages
// evaluate: a stage that culls patches whose corners are in view and whose
// surface is not is no finding; one that also culls the middle patch, whose
// surface is in view, is found.
TEST_F(ApiCheck, VulkanJudgesACulledPatchByItsEvaluatedSurface) {
  writeShiftedStages(dir / "right", "false");
  writeShiftedStages(dir / "middle", "gl_PrimitiveID == 4");
  static const std::regex levels("(\\d+) discarded \\((\\d+) off screen\\)");
  int culled = 0;
  for (const char* camera : {"0,0,1", "20,-30,0.8", "60,-50,1.2"}) {
    const std::vector<std::string> args = {"--check",  "--api",   "vulkan",   "--scene", "grid",
                                           "--grid",   "3",       "--domain", "quads",   "--outer",
                                           "3",        "--inner", "3",        "--size",  "400x300",
                                           "--camera", camera,    "--shaders"};
    const RunResult right = runTessview(plus(args, {"right"}), dir.path.string());
    EXPECT_EQ(right.status, 0) << camera << right.err << right.out;
    EXPECT_EQ(right.out.find("cull:"), std::string::npos) << camera << right.out;
    std::smatch m;
    if (std::regex_search(right.out, m, levels)) {
      EXPECT_EQ(m[1], m[2]) << camera << right.out;
      culled += std::stoi(m[1]);
    }
    const RunResult middle = runTessview(plus(args, {"middle"}), dir.path.string());
    EXPECT_EQ(middle.status, 3) << camera << middle.err << middle.out;
    EXPECT_NE(middle.out.find("cull: patch 4 discarded by outer[0] = 0, but in view\n"),
              std::string::npos)
        << camera << middle.out;
    EXPECT_EQ(middle.out.find("cull:"), middle.out.rfind("cull:")) << camera << middle.out;
    EXPECT_EQ(middle.err.find("vulkan validation"), std::string::npos) << camera << middle.err;
    EXPECT_EQ(right.err.find("vulkan validation"), std::string::npos) << camera << right.err;
  }
  EXPECT_GT(culled, 0) << "no camera culls";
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

} // namespace
