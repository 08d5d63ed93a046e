// What the inspectors draw, counted on the driver: the binary defines
// glDrawArrays itself (tessview's libraries, linked statically, call it) and
// forwards to libGL's. A picture alone draws no capture, and a check of a
// 16x16 grid costs one draw beyond the picture once its capture programs
// are built; a second only when some patch was discarded; and where a stage
// discarded patches whose proxy is in view, a draw of each run of them.
#include "gl_fixture.h"
#include "real_function.h"

#include "tessview/modes/check.h"
#include "tessview/gl/framebuffer.h"
#include "tessview/core/options.h"
#include "tessview/core/patch_view.h"
#include "tessview/gl/program_build.h"
#include "tessview/gl/scene_drawing.h"
#include "tessview/modes/scene_loading.h"

#include <tesskit/util/gl_caps.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace tessview;

namespace {
int draws = 0;
// The patch draws made with rasterization off (the captures'), in order.
struct Draw {
  GLint first;
  GLsizei count;
};
std::vector<Draw> captureDraws;
// A driver that loses vertices: draws of patches after the first part are
// left out, in captures (rasterization off) or in every draw.
enum class Lose { Nothing, InCaptures, Everywhere };
Lose lose = Lose::Nothing;
} // namespace

extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  using DrawArrays = void (*)(GLenum, GLint, GLsizei);
  static const DrawArrays real = realFunction<DrawArrays>("glDrawArrays");
  ++draws;
  const bool capture = glIsEnabled(GL_RASTERIZER_DISCARD) == GL_TRUE;
  if (capture && mode == GL_PATCHES)
    captureDraws.push_back({first, count});
  if (mode == GL_PATCHES && first > 0 &&
      (lose == Lose::Everywhere || (lose == Lose::InCaptures && capture)))
    return;
  real(mode, first, count);
}

namespace {

std::vector<std::string> findingLines(const CheckResult& result) {
  std::vector<std::string> lines;
  for (const Finding& finding : result.findings)
    lines.push_back(findingLine(finding));
  return lines;
}

// A scene as batch mode opens it, drawn into a framebuffer of its size.
struct Opened {
  Options options;
  Scene scene;
  Heightmap heightmap;
  std::vector<StageSource> stages;
  std::unique_ptr<tesskit::ShaderProgram> program;
  Framebuffer target;
  SceneDrawing drawing;
  int maxLevel = 0;

  bool open(const std::vector<std::string>& args, std::string& error) {
    std::vector<const char*> argv = {"tessview", "--check"};
    for (const std::string& arg : args)
      argv.push_back(arg.c_str());
    if (!parseOptions(static_cast<int>(argv.size()), argv.data(), options, error) ||
        !loadScene(options, scene, heightmap, error))
      return false;
    maxLevel = tesskit::maxTessGenLevel();
    const SceneStageChoice choice = stageChoice(options, options.settings);
    stages = builtinStages(choice);
    program = buildProgram(stages, error);
    if (!program || !target.create(options.width, options.height) ||
        !drawing.create(scene, heightmap.width, heightmap.height, heightmap.values, error))
      return false;
    drawing.setProgram(program.get(), stages, takesSetLevels(choice));
    drawing.setView(options.dots, options.color, {}, maxLevel);
    return true;
  }

  // The state of the camera at a zoom: each zoom its own state, so that
  // nothing is kept from an earlier frame.
  FrameState state(float distance) const {
    View view;
    view.zoom = distance;
    return frameState(options, scene, options.settings, view, options.width, options.height, 0.0f);
  }
};

class TessviewCheckDraws : public GlTest {};

} // namespace

TEST_F(TessviewCheckDraws, ACheckCostsOneDrawBeyondThePicture) {
  struct Row {
    std::vector<std::string> args;
    int extra; // draws of a check beyond the picture
  } rows[] = {
      {{"--scene", "grid", "--grid", "16", "--outer", "4", "--inner", "4"}, 1},
      {{"--scene", "grid", "--grid", "16", "--lod", "distance", "--outer", "6"}, 1},
      {{"--scene", "grid", "--grid", "16", "--lod", "screen", "--domain", "quads"}, 1},
      // Patches culled: their levels come from the level capture.
      {{"--scene", "grid", "--grid", "16", "--lod", "distance", "--cull"}, 2},
  };
  for (const Row& row : rows) {
    std::string name;
    for (const std::string& arg : row.args)
      name += arg + " ";
    SCOPED_TRACE(name);
    Opened opened;
    std::string error;
    ASSERT_TRUE(opened.open(row.args, error)) << error;
    // The first check builds the capture programs.
    CheckResult first;
    FrameState state = opened.state(row.extra == 2 ? 2.5f : 1.0f);
    DrawCounts counts = opened.drawing.draw(state, false, false, true);
    ASSERT_TRUE(
        runCheck(opened.drawing, state, opened.options, counts, opened.maxLevel, first, error))
        << error;
    // The culled patches are off screen, and so are the holes beside them:
    // no finding.
    EXPECT_EQ(findingLines(first), std::vector<std::string>());
    EXPECT_EQ(first.summary.discarded > 0, row.extra == 2);
    EXPECT_EQ(first.summary.offScreen, first.summary.discarded);

    state = opened.state(row.extra == 2 ? 2.0f : 1.25f);
    draws = 0;
    counts = opened.drawing.draw(state, false, false, true);
    const int picture = draws;
    EXPECT_GT(picture, 0);
    CheckResult result;
    ASSERT_TRUE(
        runCheck(opened.drawing, state, opened.options, counts, opened.maxLevel, result, error))
        << error;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const bool levelsForParts = std::strstr(version, "Mesa") != nullptr;
    EXPECT_EQ(draws - picture, row.extra == 2 && levelsForParts ? 1 : row.extra);
    EXPECT_EQ(findingLines(result), std::vector<std::string>());
    EXPECT_EQ(result.predicted, counts.counted);
    // The prediction the check made is kept: predicting again draws nothing.
    draws = 0;
    EXPECT_EQ(opened.drawing.predict(state, opened.maxLevel).primitives, counts.counted);
    EXPECT_EQ(draws, 0);
  }
}

// A stage that culls patches whose proxy is in view (their surface is
// moved out of it) costs, beyond the vertex capture, a draw of those
// patches alone: each run of them once, no patch the stage kept.
TEST_F(TessviewCheckDraws, CullsInViewCostADrawOfThosePatchesAlone) {
  Opened opened;
  std::string error;
  ASSERT_TRUE(opened.open(
      {"--scene", "grid", "--grid", "16", "--domain", "quads", "--outer", "3", "--inner", "3"},
      error))
      << error;
  // Patches right of x = 0.25 are culled, and every surface moves 3 along
  // +x, out of view.
  opened.stages = {
      {tesskit::kCompositeVertex, "s.vert", 1,
       "#version 410 core\n"
       "in vec3 position;\n"
       "void main() { gl_Position = vec4(position, 1.0); }\n"},
      {tesskit::kCompositeTessControl, "s.tesc", 1,
       "#version 410 core\n"
       "layout(vertices = 4) out;\n"
       "uniform vec2 tessInner;\n"
       "uniform vec4 tessOuter;\n"
       "void main() {\n"
       "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
       "  bool cull = gl_in[0].gl_Position.x >= 0.25;\n"
       "  for (int i = 0; i < 4; ++i)\n"
       "    gl_TessLevelOuter[i] = cull ? 0.0 : tessOuter[i];\n"
       "  gl_TessLevelInner[0] = tessInner.x;\n"
       "  gl_TessLevelInner[1] = tessInner.y;\n"
       "}\n"},
      {tesskit::kCompositeTessEval, "s.tese", 1,
       "#version 410 core\n"
       "layout(quads, equal_spacing, ccw) in;\n"
       "uniform mat4 mvp;\n"
       "void main() {\n"
       "  vec4 p = mix(mix(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_TessCoord.x),\n"
       "               mix(gl_in[3].gl_Position, gl_in[2].gl_Position, gl_TessCoord.x),\n"
       "               gl_TessCoord.y);\n"
       "  gl_Position = mvp * (p + vec4(3.0, 0.0, 0.0, 0.0));\n"
       "}\n"},
      {tesskit::kCompositeFragment, "s.frag", 1,
       "#version 410 core\n"
       "out vec4 color;\n"
       "void main() { color = vec4(1.0); }\n"}};
  opened.program = buildProgram(opened.stages, error);
  ASSERT_TRUE(opened.program) << error;
  opened.drawing.setProgram(opened.program.get(), opened.stages, false);
  const FrameState state = opened.state(1.0f);
  const DrawCounts counts = opened.drawing.draw(state, false, false, true);
  // The levels, captured now where the picture did not need them.
  opened.drawing.predict(state, opened.maxLevel);
  CheckResult result;
  captureDraws.clear();
  ASSERT_TRUE(
      runCheck(opened.drawing, state, opened.options, counts, opened.maxLevel, result, error))
      << error;
  EXPECT_EQ(findingLines(result), std::vector<std::string>());
  EXPECT_GT(result.summary.discarded, 0);
  EXPECT_EQ(result.summary.offScreen, result.summary.discarded);
  // The vertex capture's draw of the whole scene first, then the surface
  // capture's.
  ASSERT_GE(captureDraws.size(), 2u);
  EXPECT_EQ(captureDraws.front().first, 0);
  EXPECT_EQ(captureDraws.front().count, opened.drawing.patchCount() * 4);
  std::vector<int> drawn(static_cast<size_t>(opened.drawing.patchCount()), 0);
  for (size_t i = 1; i < captureDraws.size(); ++i) {
    EXPECT_EQ(captureDraws[i].first % 4, 0);
    for (int p = captureDraws[i].first / 4; p < (captureDraws[i].first + captureDraws[i].count) / 4;
         ++p)
      ++drawn[static_cast<size_t>(p)];
  }
  int runs = 0;
  for (const LevelTrace& t : result.traces) {
    const size_t p = static_cast<size_t>(t.patch);
    const bool culled = t.discardedBy >= 0;
    EXPECT_EQ(drawn[p], culled ? 1 : 0) << "patch " << p;
    runs += culled && (p == 0 || result.traces[p - 1].discardedBy < 0);
  }
  EXPECT_EQ(static_cast<int>(captureDraws.size()) - 1, runs);
}

// Inspectors off: a picture with the fixed rule draws no capture, however
// often it is drawn.
TEST_F(TessviewCheckDraws, APictureAloneDrawsNoCapture) {
  Opened opened;
  std::string error;
  ASSERT_TRUE(opened.open({"--scene", "grid", "--grid", "16", "--outer", "3"}, error)) << error;
  const FrameState state = opened.state(1.0f);
  draws = 0;
  opened.drawing.draw(state, false, false, false);
  const int picture = draws;
  opened.drawing.predict(state, opened.maxLevel);
  EXPECT_EQ(draws, picture);
  opened.drawing.draw(opened.state(1.5f), false, false, false);
  opened.drawing.predict(opened.state(1.5f), opened.maxLevel);
  EXPECT_EQ(draws, 2 * picture);
}

// A capture that lost vertices while the picture has every primitive the
// rules count cannot pass as findings: the check cannot run. Where the
// picture lost them too, the driver's draw did, and the check says so.
TEST_F(TessviewCheckDraws, ACaptureThatLostVerticesIsNoFinding) {
  Opened opened;
  std::string error;
  // 256 patches of 289 vertices in one of Mesa's batches: drawn in parts.
  ASSERT_TRUE(opened.open(
      {"--scene", "grid", "--grid", "16", "--domain", "quads", "--outer", "16", "--inner", "16"},
      error))
      << error;
  struct Row {
    Lose lose;
    bool runs;
  } rows[] = {{Lose::InCaptures, false}, {Lose::Everywhere, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.runs ? "lost everywhere" : "lost in the capture");
    const FrameState state = opened.state(row.runs ? 1.0f : 1.5f);
    lose = row.lose;
    const DrawCounts counts = opened.drawing.draw(state, false, false, true);
    if (counts.parts < 2) {
      lose = Lose::Nothing;
      GTEST_SKIP() << "this driver draws the grid in one draw";
    }
    CheckResult result;
    error.clear();
    const bool ran =
        runCheck(opened.drawing, state, opened.options, counts, opened.maxLevel, result, error);
    lose = Lose::Nothing;
    EXPECT_EQ(ran, row.runs) << error;
    if (row.runs) {
      ASSERT_FALSE(result.findings.empty());
      EXPECT_EQ(result.findings.front().kind, FindingKind::Count)
          << findingLine(result.findings.front());
    } else {
      EXPECT_EQ(error.rfind("the vertex capture kept ", 0), 0u) << error;
    }
  }
}

// What a drawing keeps from check to check (the scene's shared edges) gives
// each check the result a new drawing gives: the levels change between
// checks of one drawing, from none cracked to cracks on every inner edge
// and back.
TEST_F(TessviewCheckDraws, ChecksOfOneDrawingFollowItsLevels) {
  const std::vector<std::string> scene = {"--scene", "grid", "--grid", "4", "--domain", "quads"};
  const std::vector<std::string> levels[] = {
      {"--outer", "3", "--inner", "3"},
      {"--outer", "2,3,4,5", "--inner", "3"},
      {"--outer", "3", "--inner", "3"},
      {"--outer", "5,3,4,2", "--inner", "2"},
  };
  Opened kept;
  std::string error;
  ASSERT_TRUE(kept.open(scene, error)) << error;
  for (const std::vector<std::string>& row : levels) {
    std::vector<std::string> args = scene;
    args.insert(args.end(), row.begin(), row.end());
    SCOPED_TRACE(row[1]);
    Opened fresh;
    ASSERT_TRUE(fresh.open(args, error)) << error;
    const FrameState expectedState = fresh.state(1.0f);
    DrawCounts counts = fresh.drawing.draw(expectedState, false, false, true);
    CheckResult expected;
    ASSERT_TRUE(runCheck(fresh.drawing, expectedState, fresh.options, counts, fresh.maxLevel,
                         expected, error))
        << error;

    View view;
    view.zoom = 1.0f;
    const FrameState state = frameState(kept.options, kept.scene, fresh.options.settings, view,
                                        kept.options.width, kept.options.height, 0.0f);
    counts = kept.drawing.draw(state, false, false, true);
    CheckResult result;
    ASSERT_TRUE(runCheck(kept.drawing, state, kept.options, counts, kept.maxLevel, result, error))
        << error;
    EXPECT_EQ(checkText(result, ""), checkText(expected, ""));
    EXPECT_EQ(result.cracks().size(), expected.cracks().size());
    EXPECT_EQ(expected.cracks().empty(), row[1] == "3");
  }
}

namespace {
// The uploads of a buffer of one size, counted through GLEW's pointer.
GLsizeiptr countedSize = -1;
int uploads = 0;
PFNGLBUFFERDATAPROC realBufferData = nullptr;
void GLAPIENTRY countingBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
  if (target == GL_ARRAY_BUFFER && size == countedSize && data)
    ++uploads;
  realBufferData(target, size, data, usage);
}
} // namespace

// The picture and tessview's passes draw from one copy of the scene's
// vertices: opening a scene uploads them once.
TEST_F(TessviewCheckDraws, TheScenesVerticesAreUploadedOnce) {
  const std::vector<std::vector<std::string>> rows = {
      {"--scene", "patch", "--domain", "quads"},
      {"--scene", "grid", "--grid", "3"},
      {"--scene", "terrain", "--grid", "2"},
  };
  realBufferData = __glewBufferData;
  __glewBufferData = countingBufferData;
  for (const std::vector<std::string>& row : rows) {
    SCOPED_TRACE(row[1]);
    std::vector<const char*> argv = {"tessview", "--check"};
    for (const std::string& arg : row)
      argv.push_back(arg.c_str());
    Options options;
    Scene scene;
    Heightmap heightmap;
    std::string error;
    ASSERT_TRUE(parseOptions(static_cast<int>(argv.size()), argv.data(), options, error) &&
                loadScene(options, scene, heightmap, error))
        << error;
    countedSize = static_cast<GLsizeiptr>(scene.vertices.size() * sizeof(SceneVertex));
    uploads = 0;
    Opened opened;
    ASSERT_TRUE(opened.open(row, error)) << error;
    opened.drawing.draw(opened.state(1.0f), false, false, false);
    EXPECT_EQ(uploads, 1);
  }
  __glewBufferData = realBufferData;
}
