// The Vulkan back end on the real device (lavapipe), with the validation
// layer on: every test ends with zero validation messages, except the one
// that shows a misuse is caught.

#include "tessview/core/coordinate_check.h"
#include "tessview/core/rules.h"
#include "tessview/core/scene.h"
#include "tessview/vk/vk_context.h"
#include "tessview/vk/vk_scene_renderer.h"
#include "tessview/vk/vk_stages.h"
#include "tessview/core/vulkan_uniforms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace tessview {
namespace {

// The built-in patch stages in GLSL for Vulkan: positions through, levels
// from the uniform block, the domain interpolated and mvp applied; the
// fragment colour says whether the triangle faces front (green) or back (red).
std::vector<StageSource> vulkanStages(const TessSettings& s, const std::string& controlExtra = "") {
  // The control stage writes this many output points. The first test reads the number back from
  // the SPIR-V as outputVertices, so it has to follow the domain.
  const int n = patchVertexCount(s.domain);
  // The same block text goes into the vertex, control and evaluation stages, each time right after
  // the #version line, which GLSL requires to come first. It declares tessInner, tessOuter and
  // mvp, which the code below uses without declaring them.
  const std::string block = kVulkanUniformBlock;
  const std::string vertex = "#version 450\n" + block +
                             "layout(location = 0) in vec3 position;\n"
                             "layout(location = 1) in vec3 normal;\n"
                             "layout(location = 2) in vec2 uv;\n"
                             "layout(location = 0) out vec3 vPosition;\n"
                             "void main() { vPosition = position; }\n";
  // controlExtra lands after the level assignments, so a test can overwrite a level for chosen
  // patches. Each invocation writes the levels, which is allowed because all of them write the
  // same values.
  const std::string control = "#version 450\n" + block + "layout(vertices = " + std::to_string(n) +
                              ") out;\n" +
                              "layout(location = 0) in vec3 vPosition[];\n"
                              "layout(location = 0) out vec3 tcPosition[];\n"
                              "void main() {\n"
                              "  tcPosition[gl_InvocationID] = vPosition[gl_InvocationID];\n"
                              "  gl_TessLevelInner[0] = tessInner.x;\n"
                              "  gl_TessLevelInner[1] = tessInner.y;\n"
                              "  for (int i = 0; i < 4; ++i)\n"
                              "    gl_TessLevelOuter[i] = tessOuter[i];\n" +
                              controlExtra + "}\n";
  // Triangles weight three corners by the barycentric coordinate. Quads and isolines blend four
  // corners numbered around the patch, hence 3 before 2 in the second mix: the coordinate (1, 1)
  // gives corner 2 and (0, 1) gives corner 3.
  const std::string interpolate =
      s.domain == Domain::Triangles
          ? "gl_TessCoord.x * tcPosition[0] + gl_TessCoord.y * tcPosition[1] + gl_TessCoord.z * "
            "tcPosition[2]"
          : "mix(mix(tcPosition[0], tcPosition[1], gl_TessCoord.x), "
            "mix(tcPosition[3], tcPosition[2], gl_TessCoord.x), gl_TessCoord.y)";
  // Domain, spacing, winding and point mode are fixed in the stage's text, not in a uniform, so a
  // change to any of them needs newly compiled stages. Levels and mvp can change without that.
  const std::string evaluation = "#version 450\n" + block + "layout(" + domainLayout(s.domain) +
                                 ", " + spacingLayout(s.spacing) + ", ccw" +
                                 (s.pointMode ? ", point_mode" : "") + ") in;\n" +
                                 "layout(location = 0) in vec3 tcPosition[];\n"
                                 "void main() { gl_Position = mvp * vec4(" +
                                 interpolate + ", 1.0); }\n";
  // The channels are exactly 0 or 1, so they read back as 0 or 255 and frontAndBack can compare
  // them without a tolerance.
  const std::string fragment =
      "#version 450\n"
      "layout(location = 0) out vec4 color;\n"
      "void main() { color = gl_FrontFacing ? vec4(0, 1, 0, 1) : vec4(1, 0, 0, 1); }\n";
  // The 1 is the number given to the first line of the text in error reports.
  // ACompileErrorNamesTheFileAndLine shows it at work with 10.
  return {{tesskit::kCompositeVertex, "test.vert", 1, vertex},
          {tesskit::kCompositeTessControl, "test.tesc", 1, control},
          {tesskit::kCompositeTessEval, "test.tese", 1, evaluation},
          {tesskit::kCompositeFragment, "test.frag", 1, fragment}};
}

// Each test gets a new context and a 64 by 64 renderer drawing through it. Validation messages
// gather in the context during the test, and TearDown turns each one into a failure unless the
// test has cleared expectClean.
class VulkanTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    // A fatal failure here keeps the test body from running, so the bodies can use renderer
    // without checking it. TearDown still runs, and resetting an empty pointer does nothing.
    ASSERT_TRUE(context.create(true, error)) << error;
    renderer = std::make_unique<VulkanSceneRenderer>(context);
    ASSERT_TRUE(renderer->create(64, 64, error)) << error;
  }
  void TearDown() override {
    // The renderer goes before the messages are read, so that complaints about its own destruction
    // are counted too.
    renderer.reset();
    if (expectClean)
      for (const std::string& message : context.messages())
        ADD_FAILURE() << "validation: " << message;
  }
  // Uses EXPECT because the ASSERT macros return without a value and do not compile in a function
  // that returns one. After a failed compile the test is marked failed but goes on with whatever
  // compiled holds.
  std::vector<SpirvStage> compile(const std::vector<StageSource>& sources) {
    std::vector<SpirvStage> compiled;
    std::string report;
    EXPECT_TRUE(compileStages(sources, compiled, report)) << report;
    return compiled;
  }
  int maxLevel() const { return int(context.limits().maxTessellationGenerationLevel); }

  // Declared before renderer, which holds on to it: members are destroyed in reverse order, so the
  // context outlives the renderer.
  VulkanContext context;
  std::unique_ptr<VulkanSceneRenderer> renderer;
  bool expectClean = true;
};

// Runs 72 combinations: three domains, three spacings, point mode off and on, and four levels.
// Each one compares the rules' predictions with the reflected layout, the counters of a real draw,
// the captured levels and the captured coordinates.
TEST_F(VulkanTest, CountsAndCoordinatesFollowTheRulesForEveryDomainSpacingAndPointMode) {
  for (Domain domain : {Domain::Triangles, Domain::Quads, Domain::Isolines})
    for (Spacing spacing : {Spacing::Equal, Spacing::FractionalEven, Spacing::FractionalOdd})
      for (bool points : {false, true})
        for (float level : {1.0f, 2.5f, 7.0f, 64.0f}) {
          TessSettings s;
          s.domain = domain;
          s.spacing = spacing;
          s.pointMode = points;
          s.inner[0] = level;
          // Gives the second inner level a value of its own, so that swapped levels would show:
          // level 7 gives 4.5, and level 64 gives 33.
          s.inner[1] = level * 0.5f + 1.0f;
          // The outer levels differ by one from edge to edge. Level 64 gives 64, 65, 66 and 67, so
          // on a device whose limit is 64 the last three are above it, and the predictions need
          // maxLevel() to match.
          for (int i = 0; i < 4; ++i)
            s.outer[i] = level + float(i);
          const std::string row = std::string(domainName(domain)) + " " + spacingName(spacing) +
                                  (points ? " points" : "") + " level " + std::to_string(level);
          std::string error;
          const Scene scene = gridScene(domain, 2);
          ASSERT_TRUE(renderer->upload(scene, error)) << error;
          const std::vector<StageSource> sources = vulkanStages(s);
          const std::vector<SpirvStage> stages = compile(sources);
          VulkanProgramLayout layout;
          // The layout is read from the compiled SPIR-V, so the checks below show that the
          // settings survived the way through GLSL text and compilation.
          ASSERT_TRUE(readProgramLayout(stages, layout, error)) << error;
          EXPECT_EQ(layout.layout.settings.domain, domain) << row;
          EXPECT_EQ(layout.layout.settings.spacing, spacing) << row;
          EXPECT_EQ(layout.layout.settings.pointMode, points) << row;
          EXPECT_FALSE(layout.layout.clockwise) << row;
          EXPECT_EQ(layout.outputVertices, patchVertexCount(domain)) << row;
          FrameState state;
          state.settings = s;
          VulkanCounts counts;
          ASSERT_TRUE(renderer->draw(stages, state, VulkanDrawOptions(), counts, error)) << error;
          std::vector<PatchLevels> levels;
          for (int p = 0; p < scene.patchCount(); ++p)
            levels.push_back(levelsOf(s, p));
          EXPECT_EQ(counts.primitives, predictPatches(s, levels, maxLevel())) << row;
          EXPECT_EQ(counts.patches, scene.patchCount()) << row;
          // In point mode each generated vertex is one primitive. Predicting the same settings
          // with point mode forced on therefore gives the number of vertices, which is the
          // expected number of evaluations.
          TessSettings pointLayout = s;
          pointLayout.pointMode = true;
          EXPECT_EQ(counts.evaluations, predictPatches(pointLayout, levels, maxLevel())) << row;
          std::vector<PatchLevels> captured;
          ASSERT_TRUE(renderer->captureLevels(sources, state, captured, error)) << row << error;
          // Fatal, because the loop below indexes captured by the positions in levels.
          ASSERT_EQ(captured.size(), levels.size()) << row;
          // The comparison is exact: a level of 2.5 must come back as 2.5 even under equal
          // spacing, so these are the levels the control stage wrote, before any rounding.
          for (size_t p = 0; p < levels.size(); ++p)
            EXPECT_EQ(captured[p].outer[0], s.outer[0]) << row << " patch " << p;
          std::vector<CapturedVertex> vertices;
          ASSERT_TRUE(
              renderer->captureCoordinates(sources, state, VulkanDrawOptions(), vertices, error))
              << row << error;
          // Checked against the captured levels, not the predicted ones. Each mismatch becomes its
          // own failure, and an empty result passes.
          for (const CoordinateMismatch& finding :
               checkCoordinates(s, captured, vertices, maxLevel()))
            ADD_FAILURE() << row << ": " << coordinateLine(finding);
        }
}

TEST_F(VulkanTest, ADiscardedPatchsLevelsAreCaptured) {
  TessSettings s;
  s.domain = Domain::Quads;
  s.inner[0] = s.inner[1] = 3.0f;
  for (float& outer : s.outer)
    outer = 3.0f;
  // An outer level of zero or less that the domain uses makes the tessellator drop the whole
  // patch. Only patch 1 gets one, and the other patches keep 3.
  const std::vector<StageSource> sources =
      vulkanStages(s, "  if (gl_PrimitiveID == 1) gl_TessLevelOuter[2] = -1.0;\n");
  std::string error;
  const Scene scene = gridScene(Domain::Quads, 2);
  ASSERT_TRUE(renderer->upload(scene, error)) << error;
  FrameState state;
  state.settings = s;
  std::vector<PatchLevels> levels;
  ASSERT_TRUE(renderer->captureLevels(sources, state, levels, error)) << error;
  ASSERT_EQ(levels.size(), 4u);
  EXPECT_EQ(levels[1].outer[2], -1.0f);
  EXPECT_EQ(levels[0].outer[2], 3.0f);
  VulkanCounts counts;
  ASSERT_TRUE(renderer->draw(compile(sources), state, VulkanDrawOptions(), counts, error)) << error;
  // The draw is checked twice: against the captured levels, with the -1 among them, and against
  // three whole patches, which is the grid's four less the dropped one.
  EXPECT_EQ(counts.primitives, predictPatches(s, levels, maxLevel()));
  EXPECT_EQ(counts.primitives, 3 * predictPrimitives(s, maxLevel()));
}

// Green where the patch faces front, red where it faces back.
void frontAndBack(const std::vector<unsigned char>& rgba, int& front, int& back) {
  // Four bytes make a pixel. A pixel that is neither pure green nor pure red, such as the
  // background, counts for neither side.
  front = back = 0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    front += rgba[i] == 0 && rgba[i + 1] == 255;
    back += rgba[i] == 255 && rgba[i + 1] == 0;
  }
}

// The same compiled stages are drawn twice, and only the domain origin differs. The stage's ccw
// refers to the domain's coordinates, so flipping the domain mirrors the triangles and swaps front
// for back.
TEST_F(VulkanTest, AnUpperLeftDomainOriginReversesTheWinding) {
  TessSettings s;
  s.inner[0] = 4.0f;
  for (float& outer : s.outer)
    outer = 4.0f;
  std::string error;
  ASSERT_TRUE(renderer->upload(patchScene(Domain::Triangles), error)) << error;
  const std::vector<SpirvStage> stages = compile(vulkanStages(s));
  FrameState state;
  state.settings = s;
  for (bool upperLeft : {false, true}) {
    VulkanDrawOptions options;
    options.upperLeftOrigin = upperLeft;
    VulkanCounts counts;
    ASSERT_TRUE(renderer->draw(stages, state, options, counts, error)) << error;
    std::vector<unsigned char> rgba;
    ASSERT_TRUE(renderer->readPixels(rgba, error)) << error;
    int front = 0, back = 0;
    frontAndBack(rgba, front, back);
    // Over 100 of the 4096 pixels must show the expected side and none the other. Without the
    // lower bound, an empty picture would pass the zero check.
    EXPECT_GT(upperLeft ? back : front, 100) << (upperLeft ? "upper-left" : "lower-left");
    EXPECT_EQ(upperLeft ? front : back, 0) << (upperLeft ? "upper-left" : "lower-left");
  }
}

// Needs glslc on the PATH, since the command's exit status is asserted.
TEST_F(VulkanTest, AGlslcCompiledStageGivesTheSameResultAsItsGlsl) {
  TessSettings s;
  s.domain = Domain::Quads;
  s.spacing = Spacing::FractionalOdd;
  s.inner[0] = 5.3f;
  s.inner[1] = 2.2f;
  for (float& outer : s.outer)
    outer = 3.7f;
  const std::vector<StageSource> sources = vulkanStages(s);
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char dir[] = "/tmp/tessview-spv-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::vector<SpirvStage> fromFiles;
  for (const StageSource& source : sources) {
    const std::string glsl = std::string(dir) + "/" + source.file;
    // The temporary stream closes at the end of the statement, so the text is on disk before glslc
    // reads it. The file keeps its .vert, .tesc, .tese or .frag ending, from which glslc takes the
    // stage.
    std::ofstream(glsl) << source.text;
    const std::string command = "glslc --target-env=vulkan1.2 -o " + glsl + ".spv " + glsl;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    SpirvStage stage;
    std::string error;
    ASSERT_TRUE(readSpirvFile(glsl + ".spv", stage, error)) << error;
    EXPECT_EQ(stage.stage, source.stage) << source.file;
    fromFiles.push_back(stage);
  }
  // The SPIR-V is already in fromFiles, so the folder is no longer needed for the draws below.
  std::system((std::string("rm -r ") + dir).c_str());
  std::string error;
  VulkanProgramLayout glslcLayout, ownLayout;
  ASSERT_TRUE(readProgramLayout(fromFiles, glslcLayout, error)) << error;
  ASSERT_TRUE(readProgramLayout(compile(sources), ownLayout, error)) << error;
  EXPECT_EQ(glslcLayout.layout.settings.domain, Domain::Quads);
  EXPECT_EQ(glslcLayout.layout.settings.spacing, Spacing::FractionalOdd);
  EXPECT_EQ(glslcLayout.outputVertices, ownLayout.outputVertices);
  ASSERT_TRUE(renderer->upload(gridScene(Domain::Quads, 2), error)) << error;
  FrameState state;
  state.settings = s;
  VulkanCounts fromGlslc, fromGlsl;
  std::vector<unsigned char> glslcPicture, glslPicture;
  ASSERT_TRUE(renderer->draw(fromFiles, state, VulkanDrawOptions(), fromGlslc, error)) << error;
  // Each picture is read before the next draw, as both draws use the same renderer.
  ASSERT_TRUE(renderer->readPixels(glslcPicture, error));
  ASSERT_TRUE(renderer->draw(compile(sources), state, VulkanDrawOptions(), fromGlsl, error))
      << error;
  ASSERT_TRUE(renderer->readPixels(glslPicture, error));
  EXPECT_EQ(fromGlslc.primitives, fromGlsl.primitives);
  EXPECT_EQ(fromGlslc.evaluations, fromGlsl.evaluations);
  EXPECT_TRUE(glslcPicture == glslPicture);
}

TEST_F(VulkanTest, ACompileErrorNamesTheFileAndLine) {
  StageSource bad{tesskit::kCompositeVertex, "bad.vert", 10,
                  "#version 450\nvoid main() {\n  undeclared = 1;\n}\n"};
  SpirvStage compiled;
  std::string report;
  EXPECT_FALSE(compileStage(bad, compiled, report));
  // rfind with position 0 can only match at the start, so this tests for a prefix and leaves the
  // rest of the compiler's wording open.
  EXPECT_EQ(report.rfind("bad.vert:12: error: 'undeclared'", 0), 0u) << report;
}

// A text on which glslang throws (found by fuzzing) is refused with the
// file's name, not the end of the process.
TEST_F(VulkanTest, ATextGlslangThrowsOnIsRefused) {
  StageSource bad{tesskit::kCompositeTessControl, "bad.tesc", 1,
                  "GL_EXT_shader_subgroup_extended_types_int8\\\n 3\n"
                  "layout(vertit(vertioid) { }\n"};
  SpirvStage compiled;
  std::string report;
  EXPECT_FALSE(compileStage(bad, compiled, report));
  EXPECT_EQ(report.rfind("bad.tesc: glslang failed: ", 0), 0u) << report;
}

// Only the scene's patch size breaks the limit: the control stage still writes the usual number of
// points for its domain.
TEST_F(VulkanTest, TheValidationLayerCatchesAPatchAboveTheDevicesLimit) {
  const int size = int(context.limits().maxTessellationPatchSize) + 1;
  Scene scene;
  scene.verticesPerPatch = size;
  scene.vertices.assign(size_t(size), SceneVertex{{0, 0, 0}, {0, 0, 1}, {0, 0}});
  std::string error;
  ASSERT_TRUE(renderer->upload(scene, error)) << error;
  TessSettings s;
  FrameState state;
  VulkanCounts counts;
  // The result is not checked, because the test is about the layer's message, whether or not the
  // draw succeeds.
  renderer->draw(compile(vulkanStages(s)), state, VulkanDrawOptions(), counts, error);
  bool named = false;
  for (const std::string& message : context.messages())
    named |= message.find("patchControlPoints") != std::string::npos;
  EXPECT_TRUE(named) << context.messages().size() << " messages";
  // The message is expected here, so TearDown must not count it as a failure. The next test has a
  // new fixture, with the flag true again.
  expectClean = false;
}

// Whether stages read gl_PrimitiveID decides whether they may be drawn in
// parts: read from the SPIR-V, so it holds for .spv files as for GLSL.
TEST(VulkanStages, ReadingPrimitiveIdIsFoundInTheSpirv) {
  struct Row {
    const char* name;
    tesskit::CompositeStage stage;
    std::string text;
    bool reads;
  };
  const std::string tese = "#version 450\nlayout(quads) in;\nvoid main() {\n";
  // gl_PrimitiveIDIn and gl_PrimitiveID are different names in GLSL but the same PrimitiveId
  // built-in in SPIR-V, so the geometry row must be found too.
  const Row rows[] = {
      {"no id", tesskit::kCompositeTessEval, tese + "  gl_Position = vec4(gl_TessCoord, 1);\n}\n",
       false},
      {"evaluation", tesskit::kCompositeTessEval,
       tese + "  gl_Position = vec4(float(gl_PrimitiveID));\n}\n", true},
      {"geometry's gl_PrimitiveIDIn", tesskit::kCompositeGeometry,
       "#version 450\nlayout(triangles) in;\nlayout(points, max_vertices = 1) out;\n"
       "void main() { gl_Position = vec4(float(gl_PrimitiveIDIn)); EmitVertex(); }\n",
       true},
      {"fragment", tesskit::kCompositeFragment,
       "#version 450\nlayout(location = 0) out vec4 c;\n"
       "void main() { c = vec4(float(gl_PrimitiveID)); }\n",
       true},
  };
  for (const Row& row : rows) {
    std::vector<SpirvStage> compiled;
    std::string report;
    ASSERT_TRUE(compileStages({{row.stage, "test", 1, row.text}}, compiled, report))
        << row.name << report;
    EXPECT_EQ(readsPrimitiveId(compiled), row.reads) << row.name;
  }
  EXPECT_FALSE(readsPrimitiveId({}));
}

// The uniforms a stage declares, read from its SPIR-V, and those tessview
// does not fill, named as GL names them: every member of a block other than
// the contract's and of a push-constant block, the contract block's members
// it does not know (a new name, or a known name at another offset), and
// every sampler but the heightmap. Nothing of the built-in form.
TEST(VulkanUniformReflection, NamesWhatTessviewDoesNotFill) {
  struct Row {
    std::string declarations, reads;
    std::vector<std::string> unfilled;
  };
  const std::string contract = kVulkanUniformBlock;
  // Works on its own copy of the text. If from is not in it, replace throws std::out_of_range, so
  // a changed uniform block stops the test instead of leaving the row unaltered.
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string extended =
      replaced(contract, "  float edgePixels;\n", "  float edgePixels;\n  vec4 uExtra;\n");
  const std::string moved = replaced(contract, "  mat4 mvp;\n", "  mat4 mvp;\n  vec4 uFirst;\n");
  // The expected names are compared in order. A block with an instance name gives Params.uA, and
  // one without gives plain uA. The last row shows that binding 1 is the heightmap's only in set
  // 0.
  const std::vector<Row> rows = {
      {contract + "layout(set = 0, binding = 1) uniform sampler2D heightmap;\n",
       "mvp[0] + texture(heightmap, vec2(0.5)).r + edgePixels",
       {}},
      {extended, "mvp[0] + uExtra", {"uExtra"}},
      // Every member after uFirst sits where the contract has another.
      {moved,
       "mvp[0] + uFirst + tessOuter",
       {"uFirst", "modelView", "normalMatrix", "eye", "heightScale", "viewport", "tessInner",
        "tessOuter", "time", "fittedDistance", "edgePixels"}},
      {"layout(std140, set = 0, binding = 3) uniform Params { vec4 uA; float uB; } params;\n",
       "params.uA + params.uB",
       {"Params.uA", "Params.uB"}},
      {"layout(std140, set = 0, binding = 3) uniform Params { vec4 uA; };\n", "uA", {"uA"}},
      {"layout(push_constant) uniform Push { vec4 uPushed; } push;\n",
       "push.uPushed",
       {"Push.uPushed"}},
      {"layout(set = 0, binding = 4) uniform sampler2D uDetail;\n",
       "texture(uDetail, vec2(0.5))",
       {"uDetail"}},
      {"layout(set = 1, binding = 1) uniform sampler2D uOther;\n",
       "texture(uOther, vec2(0.5))",
       {"uOther"}},
  };
  for (const Row& row : rows) {
    const StageSource vertex{tesskit::kCompositeVertex, "uniforms.vert", 1,
                             "#version 450\n" + row.declarations +
                                 "void main() { gl_Position = vec4(" + row.reads + "); }\n"};
    SpirvStage stage;
    std::string error;
    ASSERT_TRUE(compileStage(vertex, stage, error)) << row.declarations << error;
    std::vector<DeclaredVulkanUniform> declared;
    // The stage is passed twice, yet each expected name appears once: a uniform declared by
    // several stages must be reported a single time.
    ASSERT_TRUE(declaredUniforms({stage, stage}, declared, error)) << error;
    EXPECT_EQ(unfilledVulkanUniforms(declared), row.unfilled) << row.declarations;
  }
  // Without names (OpName and OpMemberName dropped, as spirv-opt
  // --strip-debug does), the contract's members are known by their offsets.
  for (const Row& row : {rows[0], rows[1]}) {
    SpirvStage stage;
    std::string error;
    ASSERT_TRUE(compileStage({tesskit::kCompositeVertex, "uniforms.vert", 1,
                              "#version 450\n" + row.declarations +
                                  "void main() { gl_Position = vec4(" + row.reads + "); }\n"},
                             stage, error))
        << error;
    // A SPIR-V module starts with a header of five words, and the instructions follow it.
    std::vector<uint32_t> stripped(stage.code.begin(), stage.code.begin() + 5);
    // An instruction's first word holds its length in words in the upper half and its opcode in
    // the lower half. For example, 0x00040005 is an OpName of four words, so the loop skips it and
    // moves on by four.
    for (size_t at = 5; at < stage.code.size(); at += stage.code[at] >> 16) {
      const uint32_t opcode = stage.code[at] & 0xffff;
      if (opcode != 5 && opcode != 6) // OpName, OpMemberName
        stripped.insert(stripped.end(), stage.code.begin() + long(at),
                        stage.code.begin() + long(at + (stage.code[at] >> 16)));
    }
    // Shows that names really were dropped. Otherwise the check below would only repeat the one
    // with names.
    ASSERT_LT(stripped.size(), stage.code.size());
    stage.code = stripped;
    std::vector<DeclaredVulkanUniform> declared;
    ASSERT_TRUE(declaredUniforms({stage}, declared, error)) << error;
    // With no name left, an unknown member is called by its index. The contract has eleven
    // members, 0 to 10, so uExtra, added after edgePixels, is _m11.
    EXPECT_EQ(unfilledVulkanUniforms(declared),
              row.unfilled.empty() ? std::vector<std::string>{} : std::vector<std::string>{"_m11"})
        << "stripped " << row.declarations;
  }
}

} // namespace
} // namespace tessview
