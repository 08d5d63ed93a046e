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

// --api both over args: nothing differs with the lower-left origin, and the
// upper-left one gives the winding alone where the domain makes triangles
// (none for isolines and points), with no validation message.
void expectOnlyTheOriginsWinding(const TestFolder& dir, const std::vector<std::string>& args) {
  const std::string winding = "api: triangles wound clockwise on vulkan (upper-left domain "
                              "origin), counter-clockwise on gl\n";
  std::string name;
  for (const std::string& a : args)
    name += a + " ";
  const RunResult same = runTessview(plus({"--check", "--api", "both"}, args), dir.path.string());
  EXPECT_EQ(same.status, 0) << name << same.err << same.out;
  EXPECT_EQ(same.out.find("api:"), std::string::npos) << name << same.out;
  EXPECT_EQ(same.err.find("vulkan validation"), std::string::npos) << name << same.err;
  const RunResult flipped = runTessview(
      plus({"--check", "--api", "both", "--domain-origin", "upper-left"}, args), dir.path.string());
  const bool triangles =
      name.find("isolines") == std::string::npos && name.find("--points") == std::string::npos;
  EXPECT_EQ(flipped.status, triangles ? 3 : 0) << name << flipped.err << flipped.out;
  EXPECT_EQ(flipped.out.find(winding) != std::string::npos, triangles) << name << flipped.out;
  EXPECT_EQ(std::count(flipped.out.begin(), flipped.out.end(), '\n') -
                std::count(same.out.begin(), same.out.end(), '\n'),
            triangles ? 1 : 0)
      << name << "the winding alone differs: " << flipped.out;
  EXPECT_EQ(flipped.err.find("vulkan validation"), std::string::npos) << name << flipped.err;
}

// --api both on the built-in stages: GL and Vulkan agree on every domain,
// spacing and scene, until Vulkan's own domain origin reverses the winding.
TEST_F(ApiCheck, BothApisAgreeOnTheBuiltInStagesUntilTheOriginIsUpperLeft) {
  std::vector<std::vector<std::string>> rows;
  for (const char* domain : {"triangles", "quads", "isolines"})
    for (const char* spacing : {"equal", "fractional_odd", "fractional_even"})
      rows.push_back({"--domain", domain, "--spacing", spacing, "--outer", "5.5,3,4.25,2",
                      "--inner", "3.5,2.5"});
  rows.push_back({"--domain", "quads", "--points", "--outer", "5", "--inner", "2"});
  rows.push_back({"--scene", "grid", "--grid", "3", "--lod", "distance", "--camera", "30,40,0.8"});
  rows.push_back({"--scene", "terrain", "--grid", "4", "--lod", "distance", "--camera", "10,45,1"});
  rows.push_back({"--scene", "bezier", "--patches", TESSVIEW_EXAMPLES "/surface.bezier"});
  for (const std::vector<std::string>& args : rows)
    expectOnlyTheOriginsWinding(dir, args);
}

std::string fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The same on closed meshes, seen from outside, from afar, from inside and
// close up. (A closed surface culled the wrong way shows its inside, so
// culled pictures could not tell this.)
TEST_F(ApiCheck, BothApisTellTheWindingOnAClosedMesh) {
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
      expectOnlyTheOriginsWinding(
          dir,
          plus({"--scene", "mesh", "--mesh", std::string(TESSVIEW_EXAMPLES "/") + mesh}, view));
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

// The built-in grid stages in their Vulkan form, with declarations added to
// the control and fragment stages and a read of each added to the first
// outer level and to the colour; folder is written under dir.
struct ExtraResources {
  std::string name;
  std::string control, controlRead;   // before `layout(vertices`; a float
  std::string fragment, fragmentRead; // before the colour's declaration; a float
  bool gl = true; // GL compiles them too (no push constants, no separate images)
};
void writeStagesWith(const TestFolder& dir, const std::string& folder, const ExtraResources& row) {
  ASSERT_EQ(runTessview({"--export-stages", folder, "--api", "vulkan", "--scene", "grid"},
                        dir.path.string())
                .status,
            0);
  const auto edit = [&](const std::string& file, const std::string& before,
                        const std::string& declarations, const std::string& at,
                        const std::string& read) {
    std::string text = readText(dir / (folder + "/" + file));
    ASSERT_NE(text.find(before), std::string::npos) << text;
    text.insert(text.find(before), declarations);
    ASSERT_NE(text.find(at), std::string::npos) << text;
    text.insert(text.find(at) + at.size(), " + (" + read + ")");
    replaceFile(dir / (folder + "/" + file), text);
  };
  edit("grid.tesc", "layout(vertices", row.control, "tessOuter.x",
       row.controlRead.empty() ? "0.0" : row.controlRead);
  edit("grid.frag", "layout(location = 0) out vec4 color;", row.fragment,
       "vec4(1.0, 0.85, 0.2, 1.0)",
       row.fragmentRead.empty() ? "vec4(0.0)" : "vec4(" + row.fragmentRead + ")");
}

// The folder's stages as SPIR-V, by glslc, in folder + "-spv".
std::string spirvOf(const TestFolder& dir, const std::string& folder) {
  const std::string spirv = dir / (folder + "-spv");
  std::filesystem::create_directory(spirv);
  for (const auto& entry : std::filesystem::directory_iterator(dir / folder)) {
    const std::string command = "glslc --target-env=vulkan1.2 -o " + spirv + "/" +
                                entry.path().filename().string() + ".spv " + entry.path().string();
    if (std::system(command.c_str()) != 0)
      return "";
  }
  return spirv;
}

// Vertex inputs beyond the contract's three read (0, 0, 0, 1), as GL gives
// an attribute no buffer feeds: the check and the picture are those of the
// same stage using the constant, the validation layer says nothing, and GL
// agrees under --api both; an input of 64-bit components is refused.
TEST_F(ApiCheck, VulkanVertexInputsBeyondTheContractReadGlsDefault) {
  struct Row {
    const char* name;
    std::string declaration, position; // the input; gl_Position from it
    bool gl; // GL agrees: its default is given as floats, so integer inputs read it undefined
  };
  const std::string constant = "vec4(position + vec3(0.0, 0.0, 0.0), 1.0)";
  const Row rows[] = {
      {"a vec4", "layout(location = 5) in vec4 extra;\n", "vec4(position + extra.xyz, extra.w)",
       true},
      {"an ivec4", "layout(location = 3) in ivec4 extra;\n",
       "vec4(position + vec3(extra.xyz), float(extra.w))", false},
      {"a uvec2", "layout(location = 4) in uvec2 extra;\n", "vec4(position + vec3(extra, 0u), 1.0)",
       false},
      {"a mat4 over four locations", "layout(location = 6) in mat4 extra;\n",
       "vec4(position + extra[3].xyz, extra[3].w)", true},
      {"an array of two floats", "layout(location = 3) in float extra[2];\n",
       "vec4(position + vec3(extra[0], extra[1], 0.0), 1.0)", true},
  };
  const auto write = [&](const std::string& folder, const std::string& declaration,
                         const std::string& position) {
    ASSERT_EQ(runTessview({"--export-stages", folder, "--api", "vulkan", "--scene", "grid"},
                          dir.path.string())
                  .status,
              0);
    std::string text = readText(dir / (folder + "/grid.vert"));
    text.replace(text.find("void main() {"), 13, declaration + "void main() {");
    text.replace(text.find("vec4(position, 1.0)"), 19, position);
    replaceFile(dir / (folder + "/grid.vert"), text);
  };
  const std::vector<std::string> scene = {"--api", "vulkan", "--scene", "grid", "--grid", "2"};
  write("constant", "", constant);
  const RunResult reference =
      runTessview(plus(scene, {"--check", "--shaders", "constant"}), dir.path.string());
  ASSERT_EQ(reference.status, 0) << reference.err;
  ASSERT_EQ(runTessview(plus(scene, {"--render", "constant.png", "--shaders", "constant"}),
                        dir.path.string())
                .status,
            0);
  int n = 0;
  for (const Row& row : rows) {
    const std::string folder = "inputs" + std::to_string(n++);
    write(folder, row.declaration, row.position);
    const RunResult check =
        runTessview(plus(scene, {"--check", "--shaders", folder}), dir.path.string());
    EXPECT_EQ(check.status, 0) << row.name << check.err;
    EXPECT_EQ(check.out, reference.out) << row.name;
    EXPECT_EQ(check.err, "") << row.name;
    EXPECT_EQ(
        runTessview(plus(scene, {"--render", "inputs.png", "--shaders", folder}), dir.path.string())
            .status,
        0)
        << row.name;
    EXPECT_TRUE(fileBytes(dir / "inputs.png") == fileBytes(dir / "constant.png"))
        << row.name << ": the pictures differ";
    if (row.gl) {
      const RunResult both = runTessview(
          {"--api", "both", "--check", "--scene", "grid", "--grid", "2", "--shaders", folder},
          dir.path.string());
      EXPECT_EQ(both.status, 0) << row.name << both.err << both.out;
      EXPECT_EQ(both.out.find("api:"), std::string::npos) << row.name << both.out;
    }
  }
  write("doubles", "layout(location = 3) in dvec2 extra;\n",
        "vec4(position + vec3(vec2(extra), 0.0), 1.0)");
  const RunResult doubles =
      runTessview(plus(scene, {"--check", "--shaders", "doubles"}), dir.path.string());
  EXPECT_EQ(doubles.status, 1) << doubles.err;
  EXPECT_NE(doubles.err.find("grid.vert: vertex input extra (location 3) is not of 32-bit "
                             "components, which tessview cannot give"),
            std::string::npos)
      << doubles.err;
}

// Stages that declare descriptors and push constants beyond the contract's
// get them, zero-filled, as GL's unset uniforms read 0: the check runs as
// for the same stages reading 0 instead, names what tessview does not fill,
// draws the same picture, and the validation layer says nothing; from
// GLSL and from glslc's SPIR-V alike.
TEST_F(ApiCheck, VulkanStagesGetZerosForEveryResourceBeyondTheContract) {
  const std::vector<std::pair<ExtraResources, std::vector<std::string>>> rows = {
      {{"uniform buffer",
        "layout(std140, set = 0, binding = 3) uniform Params { float extra; vec4 more; } params;\n",
        "params.extra + params.more.y",
        "layout(std140, set = 0, binding = 3) uniform Params { float extra; vec4 more; } params;\n",
        "params.more.x"},
       {"Params.extra", "Params.more"}},
      {{"uniform buffer array in set 1",
        "layout(std140, set = 1, binding = 0) uniform Lights { vec4 l; } lights[2];\n",
        "lights[1].l.w", "", ""},
       {"Lights.l"}},
      {{"storage buffer with a runtime array",
        "layout(std430, set = 0, binding = 4) readonly buffer Data { float values[]; } data;\n",
        "data.values[3]",
        "layout(std430, set = 0, binding = 4) readonly buffer Data { float values[]; } data;\n",
        "data.values[7]"},
       {}},
      {{"combined image sampler in set 1", "", "",
        "layout(set = 1, binding = 0) uniform sampler2D other;\n",
        "dot(texture(other, vec2(0.5)), vec4(1.0))"},
       {"other"}},
      {{"integer sampler array in set 2",
        "layout(set = 2, binding = 1) uniform isampler3D volumes[3];\n",
        "float(texelFetch(volumes[2], ivec3(0), 0).x)", "", ""},
       {"volumes"}},
      {{"unsigned cube sampler and a 1D array in set 3",
        "layout(set = 1, binding = 2) uniform usamplerCube cube;\n"
        "layout(set = 3, binding = 0) uniform sampler1DArray strips;\n",
        "float(texture(cube, vec3(1.0, 0.0, 0.0)).y) + texture(strips, vec2(0.5, 0.0)).w", "", "",
        false}, // on GL both read texture unit 0, whose texture is no cube map
       {"cube", "strips"}},
      {{"sampled image and sampler", "", "",
        "layout(set = 0, binding = 5) uniform texture2D tex;\n"
        "layout(set = 0, binding = 6) uniform sampler smp;\n",
        "texture(sampler2D(tex, smp), vec2(0.5)).z", false},
       {"tex"}},
      {{"push constants", "layout(push_constant) uniform Push { float p; vec4 q; } push;\n",
        "push.p + push.q.z", "layout(push_constant) uniform Push { float p; vec4 q; } push;\n",
        "push.q.y", false},
       {"Push.p", "Push.q"}},
  };
  const std::vector<std::string> scene = {"--api", "vulkan", "--scene", "grid", "--grid", "2"};
  writeStagesWith(dir, "reads-0", {"reading 0", "", "", "", ""});
  const std::string zeroSpirv = spirvOf(dir, "reads-0");
  ASSERT_FALSE(zeroSpirv.empty());
  int n = 0;
  for (const auto& [row, unset] : rows) {
    const std::string folder = "extra" + std::to_string(n++);
    writeStagesWith(dir, folder, row);
    if (HasFatalFailure())
      return;
    const std::string spirv = spirvOf(dir, folder);
    ASSERT_FALSE(spirv.empty()) << row.name;
    std::string lines;
    for (const std::string& name : unset)
      lines += "uniform " + name + " is not set by tessview; it reads 0\n";
    for (const auto& [stages, reference] :
         {std::make_pair(dir / folder, dir / "reads-0"), std::make_pair(spirv, zeroSpirv)}) {
      const std::string name = row.name + " from " + stages;
      const RunResult zero =
          runTessview(plus(scene, {"--check", "--shaders", reference}), dir.path.string());
      const RunResult check =
          runTessview(plus(scene, {"--check", "--shaders", stages}), dir.path.string());
      EXPECT_EQ(check.status, zero.status) << name << check.err << check.out;
      EXPECT_EQ(check.out, zero.out) << name;
      EXPECT_EQ(check.err, lines) << name;
      const RunResult picture = runTessview(
          plus(scene, {"--render", "extra.png", "--shaders", stages}), dir.path.string());
      ASSERT_EQ(runTessview(plus(scene, {"--render", "zero.png", "--shaders", reference}),
                            dir.path.string())
                    .status,
                0)
          << name;
      EXPECT_EQ(picture.status, 0) << name << picture.err;
      EXPECT_EQ(picture.err, lines) << name;
      const std::string expected = fileBytes(dir / "zero.png");
      EXPECT_GT(expected.size(), 100u) << name;
      EXPECT_TRUE(fileBytes(dir / "extra.png") == expected) << name << ": the pictures differ";
    }
    // GL gets the same stages without their sets; both find nothing.
    if (row.gl) {
      const RunResult both = runTessview(
          {"--api", "both", "--check", "--scene", "grid", "--grid", "2", "--shaders", dir / folder},
          dir.path.string());
      EXPECT_EQ(both.status, 0) << row.name << both.err << both.out;
      EXPECT_EQ(both.out.find("api:"), std::string::npos) << row.name << both.out;
      EXPECT_EQ(both.err.find("vulkan validation"), std::string::npos) << row.name << both.err;
    }
  }
}

// What tessview cannot give, and declarations on its own bindings, are
// refused before any pipeline is made: status 1 and one line naming the
// file, the resource and its set and binding, never a crash; from GLSL and
// from glslc's SPIR-V alike.
TEST_F(ApiCheck, VulkanStagesDeclaringWhatTessviewCannotGiveAreRefused) {
  struct Row {
    ExtraResources stages;
    std::string file, line; // the stage named, and the line after "tessview: FILE: "
  };
  const std::vector<Row> rows = {
      {{"storage image", "layout(set = 0, binding = 3, r32f) uniform readonly image2D img;\n",
        "imageLoad(img, ivec2(0)).x", "", ""},
       "grid.tesc",
       "storage image img (set 0, binding 3): tessview cannot give a storage image"},
      {{"input attachment", "", "",
        "layout(input_attachment_index = 0, set = 0, binding = 3) uniform subpassInput inp;\n",
        "subpassLoad(inp).x", false},
       "grid.frag",
       "input attachment inp (set 0, binding 3): tessview cannot give an input attachment"},
      {{"texel buffer", "layout(set = 1, binding = 0) uniform samplerBuffer texels;\n",
        "texelFetch(texels, 0).x", "", ""},
       "grid.tesc",
       "texel buffer texels (set 1, binding 0): tessview cannot give a texel buffer"},
      {{"shadow sampler", "", "", "layout(set = 1, binding = 0) uniform sampler2DShadow sh;\n",
        "texture(sh, vec3(0.5))"},
       "grid.frag",
       "combined image sampler sh (set 1, binding 0): tessview cannot give a shadow (depth) "
       "image"},
      {{"the user's block on the captures' binding",
        "layout(std140, set = 0, binding = 2) uniform Mine { float m; } mine;\n", "mine.m", "", ""},
       "grid.tesc",
       "uniform buffer Mine (set 0, binding 2): set 0, binding 2 is tessview's own (its capture "
       "buffer)"},
      {{"a block on the heightmap's binding",
        "layout(std140, set = 0, binding = 1) uniform Height { float h; } height;\n", "height.h",
        "", ""},
       "grid.tesc",
       "uniform buffer Height (set 0, binding 1): set 0, binding 1 is tessview's heightmap (one "
       "sampler2D)"},
      {{"a sampler on the uniform block's binding", "", "",
        "layout(set = 0, binding = 0) uniform sampler2D mine;\n", "texture(mine, vec2(0)).x"},
       "grid.frag",
       "combined image sampler mine (set 0, binding 0): set 0, binding 0 is tessview's uniform "
       "block (one uniform buffer)"},
      {{"two stages disagreeing", "layout(set = 1, binding = 0) uniform sampler2D other;\n",
        "texture(other, vec2(0)).x",
        "layout(std140, set = 1, binding = 0) uniform Other { float o; } other;\n", "other.o",
        false},
       "grid.frag",
       "uniform buffer Other (set 1, binding 0): @grid.tesc declares combined image sampler other "
       "there"},
  };
  const std::vector<std::string> scene = {"--api", "vulkan", "--scene", "grid", "--grid", "2"};
  int n = 0;
  for (const Row& row : rows) {
    const std::string folder = "refused" + std::to_string(n++);
    writeStagesWith(dir, folder, row.stages);
    if (HasFatalFailure())
      return;
    const std::string spirv = spirvOf(dir, folder);
    ASSERT_FALSE(spirv.empty()) << row.stages.name;
    for (const auto& [stages, suffix] :
         {std::make_pair(dir / folder, std::string()), std::make_pair(spirv, std::string(".spv"))})
      for (const std::vector<std::string>& mode :
           {std::vector<std::string>{"--check"}, std::vector<std::string>{"--render", "a.png"}}) {
        const std::string name = row.stages.name + " from " + stages + " " + mode[0];
        const RunResult run =
            runTessview(plus(plus(scene, mode), {"--shaders", stages}), dir.path.string());
        EXPECT_EQ(run.status, 1) << name << run.err;
        std::string line = row.line; // @FILE: the other stage's
        if (line.find('@') != std::string::npos)
          line.replace(line.find('@'), 1, stages + "/");
        if (line.find("grid.tesc declares") != std::string::npos)
          line.insert(line.find("grid.tesc declares") + 9, suffix);
        EXPECT_EQ(run.err, "tessview: " + stages + "/" + row.file + suffix + ": " + line + "\n")
            << name;
        EXPECT_EQ(run.out, "") << name;
      }
    // --api both: GL draws them, Vulkan refuses them with the same line.
    if (row.stages.gl) {
      const RunResult both = runTessview(
          {"--api", "both", "--check", "--scene", "grid", "--grid", "2", "--shaders", dir / folder},
          dir.path.string());
      EXPECT_EQ(both.status, 1) << row.stages.name << both.err;
      const std::string line = "tessview: the check cannot run: on vulkan: " + dir / folder + "/" +
                               row.file + ": " + row.line + "\n";
      // The line once; beside it only GL's lines for its unset uniforms.
      EXPECT_EQ(linesStarting(both.err, "tessview: "), line) << row.stages.name << both.err;
      EXPECT_EQ(linesStarting(both.err, "tessview: ").size() +
                    linesStarting(both.err, "uniform ").size(),
                both.err.size())
          << row.stages.name << both.err;
    }
  }
}

// --export-stages with --api both writes the stages that run on both: the
// Vulkan form, which --api both checks with no finding.
TEST_F(ApiCheck, StagesExportedForBothApisRunOnBoth) {
  const std::vector<std::string> scene = {"--scene", "grid", "--lod", "distance"};
  ASSERT_EQ(
      runTessview(plus({"--export-stages", "vulkan", "--api", "vulkan"}, scene), dir.path.string())
          .status,
      0);
  const RunResult exported =
      runTessview(plus({"--export-stages", "both", "--api", "both"}, scene), dir.path.string());
  ASSERT_EQ(exported.status, 0) << exported.err;
  for (const char* stage : {"grid.vert", "grid.tesc", "grid.tese", "grid.frag"})
    EXPECT_EQ(readText(dir.path / "both" / stage), readText(dir.path / "vulkan" / stage)) << stage;
  const RunResult checked = runTessview(
      plus({"--check", "--api", "both", "--shaders", "both", "--camera", "30,40,0.8"}, scene),
      dir.path.string());
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.err, "");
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
  // --api both: GL's check says once that Vulkan's side cannot run (where
  // GL itself runs without the Vulkan driver: not on zink).
  ::setenv("VK_ICD_FILENAMES", (dir / "none.json").c_str(), 1);
  ::setenv("VK_DRIVER_FILES", (dir / "none.json").c_str(), 1);
  const RunResult gl = runTessview({"--check", "--api", "gl"}, dir.path.string());
  const RunResult both = runTessview({"--check", "--api", "both"}, dir.path.string());
  ::unsetenv("VK_ICD_FILENAMES");
  ::unsetenv("VK_DRIVER_FILES");
  if (gl.status != 0)
    return;
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.err.rfind("tessview: the check cannot run: on vulkan: no Vulkan device: ", 0), 0u)
      << both.err;
  EXPECT_EQ(std::count(both.err.begin(), both.err.end(), '\n'), 1) << both.err;
}

// A folder of GLSL stages with SPIR-V beside them (compiled there, say):
// Vulkan would draw the SPIR-V alone, perhaps older than the text, so
// --api vulkan and both refuse it, naming one of each; GL reads the text.
TEST_F(ApiCheck, AFolderOfSpirvAndGlslStagesIsRefusedOnVulkan) {
  ASSERT_EQ(runTessview({"--export-stages", "stages", "--api", "vulkan"}, dir.path.string()).status,
            0);
  const std::string command = "glslc --target-env=vulkan1.2 -o " + dir / "stages/patch.vert.spv" +
                              " " + dir / "stages/patch.vert";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string refusal = "tessview: --shaders: 'stages' holds SPIR-V stages (patch.vert.spv) "
                              "and GLSL ones (patch.frag) (accepted: a folder of one kind for "
                              "--api vulkan or both)\n";
  for (const char* api : {"vulkan", "both"}) {
    const RunResult run =
        runTessview({"--check", "--api", api, "--shaders", "stages"}, dir.path.string());
    EXPECT_EQ(run.status, 2) << api << run.out << run.err;
    EXPECT_EQ(run.out, "") << api;
    EXPECT_EQ(run.err, refusal) << api;
  }
  const RunResult gl = runTessview({"--check", "--shaders", "stages"}, dir.path.string());
  EXPECT_EQ(gl.status, 0) << gl.out << gl.err;
}

// Stages without a control stage run on GL but not on Vulkan: its check
// cannot run, said once on standard error and once in the JUnit XML, and
// under --api both once, after GL's own check.
TEST_F(ApiCheck, AVulkanCheckThatCannotRunSaysSoOnce) {
  std::filesystem::create_directories(dir.path / "stages");
  const std::string block = "layout(std140, set = 0, binding = 0) uniform TessviewUniforms {\n"
                            "  mat4 mvp;\n"
                            "};\n";
  std::ofstream(dir.path / "stages/s.vert")
      << "#version 450\nlayout(location = 0) in vec3 position;\n"
         "layout(location = 0) out vec3 p;\nvoid main() { p = position; }\n";
  std::ofstream(dir.path / "stages/s.tese")
      << "#version 450\nlayout(triangles, equal_spacing, ccw) in;\n" + block +
             "layout(location = 0) in vec3 p[];\nvoid main() {\n"
             "  gl_Position = mvp * vec4(gl_TessCoord.x * p[0] + gl_TessCoord.y * p[1] +\n"
             "                           gl_TessCoord.z * p[2], 1.0);\n}\n";
  std::ofstream(dir.path / "stages/s.frag")
      << "#version 450\nlayout(location = 0) out vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  const std::string reason = "a Vulkan program needs a tess control stage";
  const RunResult vk =
      runTessview({"--check", "--api", "vulkan", "--shaders", "stages", "--report", "check.xml"},
                  dir.path.string());
  EXPECT_EQ(vk.status, 1) << vk.out << vk.err;
  EXPECT_EQ(vk.err, "tessview: the check cannot run: " + reason + "\n");
  const std::string xml = readText(dir.path / "check.xml");
  EXPECT_NE(xml.find("message=\"the check cannot run: " + reason + "\""), std::string::npos) << xml;
  const RunResult both =
      runTessview({"--check", "--api", "both", "--shaders", "stages"}, dir.path.string());
  EXPECT_EQ(both.status, 1) << both.out << both.err;
  EXPECT_EQ(both.err, "tessview: the check cannot run: on vulkan: " + reason + "\n");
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
