// The coordinate capture on the driver: its gl_TessCoord values agree with
// GL's reference set for every domain, spacing and point mode, a wrong
// reference is found out, the wrapped evaluation stage draws what the
// stage as written draws, and a stage with names of its own like ours
// still builds.
#include "gl_fixture.h"
#include "settings_cases.h"

#include "tessview/gl/coordinate_capture.h"
#include "tessview/core/coordinate_check.h"
#include "tessview/core/coordinate_stages.h"
#include "tessview/gl/program_build.h"
#include "tessview/core/rules.h"
#include "tessview/core/scene.h"
#include "tessview/gl/scene_renderer.h"

#include <tesskit/math/matrix4.h>
#include <tesskit/shaders/shader_program.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tessview;

namespace {

const Domain kDomains[] = {Domain::Triangles, Domain::Quads, Domain::Isolines};
const Spacing kSpacings[] = {Spacing::Equal, Spacing::FractionalEven, Spacing::FractionalOdd};

const char* const kVertex = "#version 410 core\n"
                            "in vec3 position;\n"
                            "void main() { gl_Position = vec4(position, 1.0); }\n";

// An evaluation stage of the domain: the patch's corners interpolated (a
// triangle's by gl_TessCoord, a quad's bilinearly), then bent a little so
// that positions depend on the coordinates in a way of their own.
std::string evaluation(const TessSettings& s) {
  std::string text = std::string("#version 410 core\nlayout(") + domainLayout(s.domain) + ", " +
                     spacingLayout(s.spacing) + (s.pointMode ? ", point_mode" : "") +
                     ") in;\n"
                     "uniform mat4 mvp;\n"
                     "void main() {\n";
  if (s.domain == Domain::Triangles)
    text += "  vec4 p = gl_TessCoord.x * gl_in[0].gl_Position +\n"
            "           gl_TessCoord.y * gl_in[1].gl_Position +\n"
            "           gl_TessCoord.z * gl_in[2].gl_Position;\n";
  else
    text += "  vec4 bottom = mix(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_TessCoord.x);\n"
            "  vec4 top = mix(gl_in[3].gl_Position, gl_in[2].gl_Position, gl_TessCoord.x);\n"
            "  vec4 p = mix(bottom, top, gl_TessCoord.y);\n";
  text += "  p.z += 0.25 * sin(3.0 * p.x) * cos(2.0 * p.y);\n"
          "  gl_Position = mvp * p;\n"
          "}\n";
  return text;
}

std::vector<StageSource> stagesOf(const std::string& evaluationText) {
  return {{tesskit::kCompositeVertex, "test.vert", 1, kVertex},
          {tesskit::kCompositeTessEval, "test.tese", 1, evaluationText}};
}

// The findings, the first few of them in full.
std::string joined(const std::vector<CoordinateMismatch>& findings) {
  std::vector<std::string> lines;
  for (const CoordinateMismatch& m : findings)
    lines.push_back(coordinateLine(m));
  std::string text;
  for (size_t i = 0; i < lines.size() && i < 5; ++i)
    text += lines[i] + "\n";
  if (lines.size() > 5)
    text += "(" + std::to_string(lines.size()) + " findings)\n";
  return text;
}

class TessviewCoordinateCapture : public GlTest {
protected:
  static int maxLevel() { return glInteger(GL_MAX_TESS_GEN_LEVEL); }

  // One capture for each domain, spacing and point mode, built once.
  static CoordinateCapture& capture(const TessSettings& s) {
    static std::map<std::array<int, 3>, CoordinateCapture> captures;
    const std::array<int, 3> key = {static_cast<int>(s.domain), static_cast<int>(s.spacing),
                                    s.pointMode ? 1 : 0};
    CoordinateCapture& c = captures[key];
    if (!c.built()) {
      std::string report;
      EXPECT_TRUE(c.build(stagesOf(evaluation(s)), report)) << describe(s) << "\n" << report;
    }
    return c;
  }

  // The driver's vertices of one patch of the domain at the levels (the
  // patch default levels: the program has no control stage).
  static std::vector<CapturedVertex> captureOne(const TessSettings& s) {
    SceneRenderer renderer;
    renderer.create();
    renderer.upload(patchScene(s.domain));
    FrameState state;
    state.settings = s;
    std::vector<CapturedVertex> vertices;
    std::vector<PatchLevels> levels;
    std::string error;
    // Room for one record: the capture grows to what the driver makes.
    EXPECT_TRUE(capture(s).capture(renderer, state, 1, vertices, levels, error))
        << describe(s) << ": " << error;
    // The patch default levels as set, unclamped and unrounded; none for a
    // discarded patch.
    EXPECT_EQ(levels.size(), 1u);
    const bool discarded = vertices.empty();
    EXPECT_EQ(levels[0].patch, discarded ? -1 : 0);
    if (!discarded) {
      EXPECT_EQ(describe(withLevels(s, levels[0])), describe(s));
    }
    return vertices;
  }
};

} // namespace

TEST_F(TessviewCoordinateCapture, TheDriversCoordinatesAreGlsReferenceSet) {
  const int m = maxLevel();
  ASSERT_GE(m, 64);
  const float top = static_cast<float>(m);
  const float rows[][6] = {
      // inner 0, 1, outer 0..3
      {1, 1, 1, 1, 1, 1},
      {2, 2, 2, 2, 2, 2},
      {3, 3, 3, 3, 3, 3},
      {2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f},
      {3.3f, 2, 1, 2.5f, 7, 4.9f},
      {5.5f, 2.5f, 3.3f, 4, 6.2f, 7},
      {4.9f, 3, 1, 1, 1, 1},
      // Inner levels of 1 that GL raises, once or twice.
      {1, 1, 2, 1, 1, 1},
      {1, 3.5f, 1, 1, 1, 1},
      {7, 1, 3, 1, 1.5f, 1},
      // Discarded.
      {3, 3, 0, 3, 3, 3},
      // Near the driver's maximum, and beyond it.
      {top - 0.5f, top - 1.5f, top - 1, top, top + 1, 2.5f},
  };
  for (Domain domain : kDomains)
    for (Spacing spacing : kSpacings)
      for (bool points : {false, true})
        for (const float* r : rows) {
          TessSettings s =
              makeSettings(domain, spacing, points, r[0], r[1], r[2], r[3], r[4], r[5]);
          SCOPED_TRACE(describe(s) + ", max " + std::to_string(m));
          const std::vector<CapturedVertex> vertices = captureOne(s);
          s.pointMode = true;
          EXPECT_EQ(static_cast<long long>(vertices.size()), predictPrimitives(s, m));
          for (const CapturedVertex& v : vertices)
            ASSERT_EQ(v.patch, 0);
          EXPECT_EQ(joined(checkCoordinates(s, {levelsOf(s, 0)}, vertices, m)), "");
        }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The driver's coordinates against a reference of other levels, or with a
// vertex moved or lost: each is a finding.
TEST_F(TessviewCoordinateCapture, AWrongReferenceIsFoundOut) {
  const int m = maxLevel();
  struct Row {
    TessSettings drawn;
    TessSettings compared;
  } rows[] = {
      {makeSettings(Domain::Triangles, Spacing::Equal, false, 3, 1, 3, 3, 3, 1),
       makeSettings(Domain::Triangles, Spacing::Equal, false, 3, 1, 3, 4, 3, 1)},
      {makeSettings(Domain::Triangles, Spacing::FractionalOdd, false, 3.5f, 1, 3.5f, 3.5f, 3.5f, 1),
       makeSettings(Domain::Triangles, Spacing::FractionalOdd, false, 3.5f, 1, 3.5f, 3.5f, 3, 1)},
      {makeSettings(Domain::Quads, Spacing::FractionalEven, false, 5.5f, 2.5f, 3.3f, 4, 6.2f, 7),
       makeSettings(Domain::Quads, Spacing::FractionalEven, false, 2.5f, 5.5f, 3.3f, 4, 6.2f, 7)},
      // Five segments either way, but fractional ones are not all equal.
      {makeSettings(Domain::Quads, Spacing::FractionalOdd, false, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f,
                    4.5f),
       makeSettings(Domain::Quads, Spacing::Equal, false, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f)},
      {makeSettings(Domain::Isolines, Spacing::FractionalEven, false, 1, 1, 3, 5.5f, 1, 1),
       makeSettings(Domain::Isolines, Spacing::FractionalEven, false, 1, 1, 4, 5.5f, 1, 1)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(describe(row.drawn) + " compared as " + describe(row.compared));
    std::vector<CapturedVertex> vertices = captureOne(row.drawn);
    ASSERT_FALSE(vertices.empty());
    EXPECT_EQ(joined(checkCoordinates(row.drawn, {levelsOf(row.drawn, 0)}, vertices, m)), "");
    EXPECT_NE(joined(checkCoordinates(row.compared, {levelsOf(row.compared, 0)}, vertices, m)), "");
    std::vector<CapturedVertex> moved = vertices;
    moved[vertices.size() / 2].coord[0] += 0.002f;
    moved[vertices.size() / 2].coord[2] -= 0.002f;
    EXPECT_NE(joined(checkCoordinates(row.drawn, {levelsOf(row.drawn, 0)}, moved, m)), "");
    vertices.pop_back();
    EXPECT_NE(joined(checkCoordinates(row.drawn, {levelsOf(row.drawn, 0)}, vertices, m)), "");
  }
}

// A program with a control stage giving each patch levels of its own, and
// geometry and fragment stages: the capture runs the program's vertex and
// control stages as they are and leaves the others out.
TEST_F(TessviewCoordinateCapture, PatchesWithLevelsOfTheirOwn) {
  const std::string control = R"(#version 410 core
layout(vertices = 4) out;
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  float id = float(gl_PrimitiveID);
  gl_TessLevelOuter[0] = 1.5 + id;
  gl_TessLevelOuter[1] = 2.0 + 0.25 * id;
  gl_TessLevelOuter[2] = 4.0 - 0.5 * id;
  gl_TessLevelOuter[3] = 3.0;
  gl_TessLevelInner[0] = 2.5 + 0.5 * id;
  gl_TessLevelInner[1] = id == 2.0 ? 1.0 : 3.25;
}
)";
  TessSettings layout;
  layout.domain = Domain::Quads;
  layout.spacing = Spacing::FractionalOdd;
  std::vector<StageSource> stages = stagesOf(evaluation(layout));
  stages.push_back({tesskit::kCompositeTessControl, "test.tesc", 1, control});
  stages.push_back({tesskit::kCompositeGeometry, "test.geom", 1,
                    "#version 410 core\n"
                    "layout(triangles) in;\n"
                    "layout(triangle_strip, max_vertices = 3) out;\n"
                    "void main() {\n"
                    "  for (int i = 0; i < 3; ++i) {\n"
                    "    gl_Position = gl_in[i].gl_Position;\n"
                    "    EmitVertex();\n"
                    "  }\n"
                    "}\n"});
  stages.push_back({tesskit::kCompositeFragment, "test.frag", 1,
                    "#version 410 core\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n"});
  std::string drawnReport;
  ASSERT_TRUE(buildProgram(stages, drawnReport)) << drawnReport;
  CoordinateCapture capture;
  std::string report;
  ASSERT_TRUE(capture.build(stages, report)) << report;
  EXPECT_TRUE(capture.layout().settings.pointMode);
  EXPECT_EQ(capture.layout().settings.spacing, Spacing::FractionalOdd);
  EXPECT_TRUE(capture.layout().hasControlStage);
  EXPECT_FALSE(capture.layout().hasGeometryStage);

  SceneRenderer renderer;
  renderer.create();
  renderer.upload(gridScene(Domain::Quads, 2));
  std::vector<PatchLevels> levels;
  for (int p = 0; p < 4; ++p) {
    const float id = static_cast<float>(p);
    levels.push_back(levelsOf(makeSettings(Domain::Quads, Spacing::FractionalOdd, false,
                                           2.5f + 0.5f * id, p == 2 ? 1.0f : 3.25f, 1.5f + id,
                                           2.0f + 0.25f * id, 4.0f - 0.5f * id, 3.0f),
                              p));
  }
  std::vector<CapturedVertex> vertices;
  std::vector<PatchLevels> captured;
  std::string error;
  ASSERT_TRUE(capture.capture(renderer, FrameState(), 1, vertices, captured, error)) << error;
  EXPECT_EQ(static_cast<long long>(vertices.size()),
            predictPatches(capture.layout().settings, levels, maxLevel()));
  // Each patch's levels as its control stage wrote them.
  ASSERT_EQ(captured.size(), levels.size());
  for (size_t p = 0; p < levels.size(); ++p) {
    EXPECT_EQ(captured[p].patch, levels[p].patch);
    EXPECT_EQ(describe(withLevels(layout, captured[p])), describe(withLevels(layout, levels[p])));
  }
  EXPECT_EQ(joined(checkCoordinates(layout, levels, vertices, maxLevel())), "");
  // The patches told apart: the levels of patch 0 for patch 1 do not hold.
  std::vector<PatchLevels> swapped = levels;
  std::swap(swapped[0].patch, swapped[1].patch);
  EXPECT_NE(joined(checkCoordinates(layout, swapped, vertices, maxLevel())), "");
}

namespace {

// The positions of every vertex a program draws with one patch of the
// domain, by transform feedback of gl_Position from its evaluation stage:
// the primitives taken apart, so a vertex comes once for each primitive it
// is in.
std::vector<std::array<float, 4>> plainPositions(tesskit::ShaderProgram& program,
                                                 const TessSettings& s, int maxLevel) {
  const Scene scene = patchScene(s.domain);
  const GLenum mode = s.pointMode                    ? GL_POINTS
                      : s.domain == Domain::Isolines ? GL_LINES
                                                     : GL_TRIANGLES;
  const long long vertices = predictPrimitives(s, maxLevel) * (mode == GL_POINTS  ? 1
                                                               : mode == GL_LINES ? 2
                                                                                  : 3);
  GLuint vao = 0, corners = 0, feedback = 0;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &corners);
  glGenBuffers(1, &feedback);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, corners);
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(scene.vertices.size() * sizeof(SceneVertex)),
               scene.vertices.data(), GL_STATIC_DRAW);
  program.bind();
  program.setAttribute("position", 3, sizeof(SceneVertex), 0, GL_FLOAT, false);
  program.setUniform("mvp", tesskit::Matrix4::identity());
  glPatchParameterfv(GL_PATCH_DEFAULT_OUTER_LEVEL, s.outer);
  glPatchParameterfv(GL_PATCH_DEFAULT_INNER_LEVEL, s.inner);
  glPatchParameteri(GL_PATCH_VERTICES, scene.verticesPerPatch);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, feedback);
  glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLsizeiptr>(vertices * 16), nullptr,
               GL_STREAM_READ);
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, feedback);
  glEnable(GL_RASTERIZER_DISCARD);
  glBeginTransformFeedback(mode);
  glDrawArrays(GL_PATCHES, 0, scene.verticesPerPatch);
  glEndTransformFeedback();
  glDisable(GL_RASTERIZER_DISCARD);
  std::vector<std::array<float, 4>> positions(static_cast<size_t>(vertices));
  glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, vertices * 16, positions.data());
  program.unbind();
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
  glBindVertexArray(0);
  glDeleteBuffers(1, &feedback);
  glDeleteBuffers(1, &corners);
  glDeleteVertexArrays(1, &vao);
  return positions;
}

bool samePosition(const std::array<float, 4>& a, const float* b) {
  for (int i = 0; i < 4; ++i)
    if (std::fabs(a[static_cast<size_t>(i)] - b[i]) > 1e-5f)
      return false;
  return true;
}

} // namespace

// The wrapped evaluation stage draws the positions the stage as written
// draws: each captured vertex's gl_Position is a vertex of the plain draw,
// and the plain draw has no other.
TEST_F(TessviewCoordinateCapture, TheWrappedStageDrawsWhatThePlainStageDraws) {
  for (Domain domain : kDomains)
    for (bool points : {false, true}) {
      const TessSettings s =
          makeSettings(domain, Spacing::FractionalEven, points, 3.5f, 2.5f, 2.5f, 4.5f, 3, 5.5f);
      SCOPED_TRACE(describe(s));
      const std::vector<CapturedVertex> wrapped = captureOne(s);
      std::string report;
      std::unique_ptr<tesskit::ShaderProgram> plain = buildProgram(stagesOf(evaluation(s)), report);
      ASSERT_TRUE(plain) << report;
      plain->setTransformFeedbackVaryings("gl_Position", GL_INTERLEAVED_ATTRIBS);
      ASSERT_TRUE(plain->link()) << plain->getLog();
      const std::vector<std::array<float, 4>> drawn = plainPositions(*plain, s, maxLevel());
      ASSERT_FALSE(drawn.empty());
      std::vector<bool> seen(drawn.size(), false);
      for (const CapturedVertex& v : wrapped) {
        bool found = false;
        for (size_t i = 0; i < drawn.size(); ++i)
          if (samePosition(drawn[i], v.position))
            found = seen[i] = true;
        EXPECT_TRUE(found) << v.position[0] << " " << v.position[1] << " " << v.position[2];
      }
      EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
      // The bend shows: not every position lies in the patch's plane.
      EXPECT_TRUE(std::any_of(wrapped.begin(), wrapped.end(),
                              [](const CapturedVertex& v) { return v.position[2] != 0.0f; }));
    }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// An evaluation stage with names like the capture's own (functions record
// and user_main, a variable patch_coord), its own point_mode, an #extension
// line and its declarations inside an #if block still builds and agrees;
// a broken one reports its own file and line.
TEST_F(TessviewCoordinateCapture, AStageWithNamesLikeOursStillBuilds) {
  const std::string stage = R"(// a user's stage
#version 410 core
#extension GL_ARB_gpu_shader5 : enable
#if 1
layout(triangles, fractional_odd_spacing, point_mode) in;
#endif
uniform mat4 mvp;
vec3 patch_coord;
vec4 record(vec3 c) {
  return c.x * gl_in[0].gl_Position + c.y * gl_in[1].gl_Position + c.z * gl_in[2].gl_Position;
}
void user_main() { patch_coord = gl_TessCoord; }
void main(void) {
  user_main();
  gl_Position = mvp * record(patch_coord);
}
)";
  CoordinateCapture capture;
  std::string report;
  ASSERT_TRUE(capture.build(stagesOf(stage), report)) << report;
  SceneRenderer renderer;
  renderer.create();
  renderer.upload(patchScene(Domain::Triangles));
  FrameState state;
  state.settings =
      makeSettings(Domain::Triangles, Spacing::FractionalOdd, true, 3.5f, 1, 2.5f, 3.5f, 4, 1);
  std::vector<CapturedVertex> vertices;
  std::vector<PatchLevels> levels;
  std::string error;
  ASSERT_TRUE(capture.capture(renderer, state, 1, vertices, levels, error)) << error;
  EXPECT_EQ(static_cast<long long>(vertices.size()), predictPrimitives(state.settings, maxLevel()));
  EXPECT_EQ(
      joined(checkCoordinates(state.settings, {levelsOf(state.settings, 0)}, vertices, maxLevel())),
      "");
  const CapturedVertex& corner = *std::find_if(
      vertices.begin(), vertices.end(), [](const CapturedVertex& v) { return v.coord[0] == 1.0f; });
  EXPECT_EQ(corner.position[0], -0.5f) << "corner 0 of the patch";
  EXPECT_EQ(corner.position[1], -0.5f);

  // The driver's own line for the stage as written is the wrapped stage's.
  const std::string broken = "#version 410 core\n"
                             "layout(quads) in;\n"
                             "void main() {\n"
                             "  gl_Position = undeclared;\n"
                             "}\n";
  std::string plainReport;
  EXPECT_FALSE(buildProgram(stagesOf(broken), plainReport));
  EXPECT_NE(plainReport.find("test.tese:4:"), std::string::npos) << plainReport;
  EXPECT_FALSE(capture.build(stagesOf(broken), report));
  EXPECT_NE(report.find("test.tese:4:"), std::string::npos) << report;
  EXPECT_FALSE(capture.built());

  EXPECT_FALSE(capture.build(stagesOf("#version 410 core\nlayout(quads) in;\n"), report));
  EXPECT_EQ(report,
            "test.tese: the evaluation stage has no void main() definition to capture from");
}

namespace {

// A control stage of levels 3 for every patch; more: statements after.
std::string levelsThree(const std::string& more) {
  return "#version 410 core\n"
         "layout(vertices = 4) out;\n"
         "void main() {\n" +
         more +
         "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
         "  for (int i = 0; i < 4; ++i)\n"
         "    gl_TessLevelOuter[i] = 3.0;\n"
         "  gl_TessLevelInner[0] = 3.0;\n"
         "  gl_TessLevelInner[1] = 3.0;\n"
         "}\n";
}

} // namespace

// Drawn in parts, as a picture on Mesa is, every vertex names the patch it
// lies in (numbered from gl_VertexID, which counts from each part's first
// vertex over the whole draw); patches no part draws have none.
TEST_F(TessviewCoordinateCapture, PartsNumberEveryPatchByItsVertices) {
  TessSettings layout;
  layout.domain = Domain::Quads;
  for (const bool control : {true, false}) {
    std::vector<StageSource> stages = stagesOf(evaluation(layout));
    if (control)
      stages.push_back({tesskit::kCompositeTessControl, "test.tesc", 1, levelsThree("")});
    CoordinateCapture capture;
    std::string report;
    ASSERT_TRUE(capture.build(stages, report)) << report;
    const Scene scene = gridScene(Domain::Quads, 3);
    SceneRenderer renderer;
    renderer.create();
    renderer.upload(scene);
    FrameState state;
    for (float& v : state.settings.outer)
      v = 3.0f;
    state.settings.inner[0] = state.settings.inner[1] = 3.0f;
    const std::vector<std::vector<DrawPart>> rows = {
        {{0, 4}, {4, 5}}, {{2, 3}}, {{0, 1}, {1, 1}, {2, 7}}};
    for (const std::vector<DrawPart>& parts : rows) {
      SCOPED_TRACE(std::string(control ? "control stage, " : "") + "first part " +
                   std::to_string(parts.front().first) + ", " + std::to_string(parts.size()) +
                   " parts");
      renderer.setParts(parts);
      std::vector<CapturedVertex> vertices;
      std::vector<PatchLevels> levels;
      std::string error;
      ASSERT_TRUE(capture.capture(renderer, state, 1, vertices, levels, error)) << error;
      std::vector<int> perPatch(static_cast<size_t>(scene.patchCount()), 0);
      for (const CapturedVertex& v : vertices) {
        ++perPatch[static_cast<size_t>(v.patch)];
        float low[2] = {1e9f, 1e9f}, high[2] = {-1e9f, -1e9f};
        for (int c = 0; c < 4; ++c)
          for (int i = 0; i < 2; ++i) {
            const float x = scene.vertices[static_cast<size_t>(4 * v.patch + c)].position[i];
            low[i] = std::min(low[i], x);
            high[i] = std::max(high[i], x);
          }
        for (int i = 0; i < 2; ++i)
          EXPECT_TRUE(v.position[i] >= low[i] - 1e-5f && v.position[i] <= high[i] + 1e-5f)
              << "a vertex of patch " << v.patch << " outside it";
      }
      const int first = parts.front().first;
      const int end = parts.back().first + parts.back().count;
      for (int p = 0; p < scene.patchCount(); ++p) {
        const bool drawn = p >= first && p < end;
        EXPECT_EQ(perPatch[static_cast<size_t>(p)], drawn ? 16 : 0) << "patch " << p;
        EXPECT_EQ(levels[static_cast<size_t>(p)].patch, drawn ? p : -1) << "patch " << p;
      }
    }
  }
}

// A record for a patch the parts do not draw, even the one just past them,
// is refused with the patch it names: a control stage that moves the
// numbers on by one.
TEST_F(TessviewCoordinateCapture, ARecordPastThePartsIsRefused) {
  TessSettings layout;
  layout.domain = Domain::Quads;
  std::vector<StageSource> stages = stagesOf(evaluation(layout));
  stages.push_back({tesskit::kCompositeTessControl, "test.tesc", 1,
                    levelsThree("  tessview_patchNumber += 1;\n")});
  CoordinateCapture capture;
  std::string report;
  ASSERT_TRUE(capture.build(stages, report)) << report;
  SceneRenderer renderer;
  renderer.create();
  renderer.upload(gridScene(Domain::Quads, 3));
  renderer.setParts({{0, 4}, {4, 4}});
  std::vector<CapturedVertex> vertices;
  std::vector<PatchLevels> levels;
  std::string error;
  EXPECT_FALSE(capture.capture(renderer, FrameState(), 1, vertices, levels, error));
  EXPECT_EQ(error, "the coordinate capture wrote a record for patch 8, not one of the patches 0 "
                   "to 7 it drew");
  EXPECT_TRUE(vertices.empty());
}
