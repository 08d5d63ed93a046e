// The coordinates inspector blames no correct driver: for every domain and
// fractional spacing, single patches at every outer level from 1 to 64 in
// hundredths and at levels within 0.02 of every integer (inner ones, down
// to 0.0001 from it, also beside other outer levels), checked against
// GL's reference sets patch by patch. Thousands of patches are drawn in a
// few draws: a control stage of the test's own reads each patch's levels
// from vertex attributes (one vertex a patch), and the evaluation stage's
// gl_TessCoord is captured by transform feedback with the patch's index.
#include "gl_fixture.h"

#include "tessview/core/coordinate_check.h"
#include "tessview/gl/program_build.h"
#include "tessview/core/rules.h"
#include "tessview/core/tess_settings.h"
#include "settings_cases.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tessview;

namespace {

const char* const kVertex = R"(#version 410 core
in vec4 outerLevels;
in vec2 innerLevels;
out vec4 vertexOuter;
out vec2 vertexInner;
out int vertexPatch;
void main() {
  vertexOuter = outerLevels;
  vertexInner = innerLevels;
  vertexPatch = gl_VertexID;
  gl_Position = vec4(0.0);
}
)";

const char* const kControl = R"(#version 410 core
layout(vertices = 1) out;
in vec4 vertexOuter[];
in vec2 vertexInner[];
in int vertexPatch[];
patch out int controlPatch;
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  for (int i = 0; i < 4; ++i)
    gl_TessLevelOuter[i] = vertexOuter[0][i];
  gl_TessLevelInner[0] = vertexInner[0].x;
  gl_TessLevelInner[1] = vertexInner[0].y;
  controlPatch = vertexPatch[0];
}
)";

std::string evaluation(Domain domain, Spacing spacing) {
  return std::string("#version 410 core\nlayout(") + domainLayout(domain) + ", " +
         spacingLayout(spacing) +
         ", point_mode) in;\n"
         "patch in int controlPatch;\n"
         "out vec3 coord;\n"
         "out float patchIndex;\n"
         "void main() {\n"
         "  coord = gl_TessCoord;\n"
         "  patchIndex = float(controlPatch);\n"
         "  gl_Position = vec4(0.0);\n"
         "}\n";
}

struct Record {
  float coord[3];
  float patch;
};
static_assert(sizeof(Record) == 16, "one record is four floats");

// The swept levels: every outer level from 1 to 64 in hundredths (inner 4;
// isolines: two lines, the level along them), levels within 0.02 of every
// integer from 1 to 64, inner and outer alike, and inner levels within
// 0.0001 to 0.02 of every integer beside outer levels 1, 3, 8 and 16.01.
std::vector<PatchLevels> sweptLevels(Domain domain) {
  std::vector<PatchLevels> levels;
  auto add = [&](float lines, float along, float inner) {
    PatchLevels p;
    p.patch = static_cast<int>(levels.size());
    std::fill(p.outer, p.outer + 4, along);
    if (domain == Domain::Isolines)
      p.outer[0] = lines;
    std::fill(p.inner, p.inner + 2, inner);
    levels.push_back(p);
  };
  for (int hundredths = 100; hundredths <= 6400; ++hundredths) {
    const float x = static_cast<float>(hundredths) / 100.0f;
    add(2.0f, x, 4.0f);
  }
  for (int k = 1; k <= 64; ++k)
    for (int d = -2; d <= 2; ++d) {
      const float y = static_cast<float>(100 * k + d) / 100.0f;
      add(y, y, y);
    }
  // Inner levels near every integer beside other outer levels: short inner
  // segments below the tolerance and below the drivers' fixed-point step,
  // whose fit must not lean on an edge's, nor their rounding count.
  if (domain != Domain::Isolines)
    for (int k = 1; k <= 64; ++k)
      for (double d : {-0.02, -0.01, -0.001, 0.0001, 0.001, 0.01, 0.02})
        for (float outer : {1.0f, 3.0f, 8.0f, 16.01f})
          add(outer, outer, static_cast<float>(k + d));
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer every eighth of them, of every kind: the same
  // code paths, where the whole sweep of a domain took minutes. The plain
  // suites sweep them all.
  std::vector<PatchLevels> kept;
  for (size_t i = 0; i < levels.size(); i += 8) {
    kept.push_back(levels[i]);
    kept.back().patch = static_cast<int>(kept.size()) - 1;
  }
  levels = kept;
#endif
  return levels;
}

struct SweepCase {
  Domain domain;
  Spacing spacing;
};

std::string caseName(const testing::TestParamInfo<SweepCase>& info) {
  return std::string(domainName(info.param.domain)) + "_" + spacingName(info.param.spacing);
}

class TessviewCoordinateSweep : public GlTest, public testing::WithParamInterface<SweepCase> {};

} // namespace

TEST_P(TessviewCoordinateSweep, NoFindingsAtAnyLevel) {
  const int maxLevel = glInteger(GL_MAX_TESS_GEN_LEVEL);
  ASSERT_GE(maxLevel, 64);
  TessSettings layout;
  layout.domain = GetParam().domain;
  layout.spacing = GetParam().spacing;
  layout.pointMode = true;

  std::string report;
  std::unique_ptr<tesskit::ShaderProgram> program = buildProgram(
      {{tesskit::kCompositeVertex, "sweep.vert", 1, kVertex},
       {tesskit::kCompositeTessControl, "sweep.tesc", 1, kControl},
       {tesskit::kCompositeTessEval, "sweep.tese", 1, evaluation(layout.domain, layout.spacing)}},
      report);
  ASSERT_TRUE(program) << report;
  program->setTransformFeedbackVaryings("coord, patchIndex", GL_INTERLEAVED_ATTRIBS);
  ASSERT_TRUE(program->link()) << program->getLog();

  const std::vector<PatchLevels> levels = sweptLevels(layout.domain);
  std::vector<float> attributes;
  std::vector<long long> counts;
  long long total = 0;
  for (const PatchLevels& p : levels) {
    attributes.insert(attributes.end(), p.outer, p.outer + 4);
    attributes.insert(attributes.end(), p.inner, p.inner + 2);
    counts.push_back(predictPrimitives(withLevels(layout, p), maxLevel));
    total += counts.back();
  }

  GLuint vao = 0, vertices = 0, feedback = 0, generated = 0;
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vertices);
  glGenBuffers(1, &feedback);
  glGenQueries(1, &generated);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(attributes.size() * sizeof(float)),
               attributes.data(), GL_STATIC_DRAW);
  program->bind();
  ASSERT_TRUE(program->setAttribute("outerLevels", 4, 6 * sizeof(float), 0, GL_FLOAT, false));
  ASSERT_TRUE(program->setAttribute("innerLevels", 2, 6 * sizeof(float), 4 * sizeof(float),
                                    GL_FLOAT, false));
  glPatchParameteri(GL_PATCH_VERTICES, 1);
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(static_cast<size_t>(total) * sizeof(Record));
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, feedback);
  glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, feedback);
  glEnable(GL_RASTERIZER_DISCARD);
  glBeginQuery(GL_PRIMITIVES_GENERATED, generated);
  glBeginTransformFeedback(GL_POINTS);
  // Draws of at most 4096 patches and 32768 vertices: Mesa tessellates a
  // draw in batches of 4096 patches and aliases vertices past 65536 in one
  // batch, and a large draw costs more than linearly.
  for (size_t first = 0; first < levels.size();) {
    size_t end = first;
    long long inDraw = 0;
    while (end < levels.size() && end - first < 4096 &&
           (end == first || inDraw + counts[end] <= 32768))
      inDraw += counts[end++];
    glDrawArrays(GL_PATCHES, static_cast<GLint>(first), static_cast<GLsizei>(end - first));
    first = end;
  }
  glEndTransformFeedback();
  glEndQuery(GL_PRIMITIVES_GENERATED);
  glDisable(GL_RASTERIZER_DISCARD);
  GLuint made = 0;
  glGetQueryObjectuiv(generated, GL_QUERY_RESULT, &made);
  std::vector<Record> records(static_cast<size_t>(total));
  glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, bytes, records.data());
  program->unbind();
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
  glBindVertexArray(0);
  glDeleteQueries(1, &generated);
  glDeleteBuffers(1, &feedback);
  glDeleteBuffers(1, &vertices);
  glDeleteVertexArrays(1, &vao);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  ASSERT_EQ(static_cast<long long>(made), total);

  std::vector<CapturedVertex> captured;
  captured.reserve(records.size());
  for (const Record& r : records) {
    CapturedVertex v;
    v.patch = static_cast<int>(r.patch);
    std::copy(r.coord, r.coord + 3, v.coord);
    captured.push_back(v);
  }
  const std::vector<CoordinateMismatch> findings =
      checkCoordinates(layout, levels, captured, maxLevel);
  std::string shown;
  for (size_t i = 0; i < findings.size() && i < 8; ++i) {
    const size_t patch = static_cast<size_t>(findings[i].patch);
    shown +=
        coordinateLine(findings[i]) + "  [" + describe(withLevels(layout, levels[patch])) + "]\n";
  }
  EXPECT_EQ(findings.size(), 0u) << shown;
}

INSTANTIATE_TEST_SUITE_P(, TessviewCoordinateSweep,
                         testing::Values(SweepCase{Domain::Triangles, Spacing::FractionalEven},
                                         SweepCase{Domain::Triangles, Spacing::FractionalOdd},
                                         SweepCase{Domain::Quads, Spacing::FractionalEven},
                                         SweepCase{Domain::Quads, Spacing::FractionalOdd},
                                         SweepCase{Domain::Isolines, Spacing::FractionalEven},
                                         SweepCase{Domain::Isolines, Spacing::FractionalOdd}),
                         caseName);
