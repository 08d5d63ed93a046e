// Mesa's two rules for large tessellation draws, measured on the current
// driver with a program of this test's own (no tessview code), so that the
// parts tessview draws in rest on what the driver does:
// - a draw is worked through in batches of floor(4096 / P) patches, counted
//   from its first vertex, and gl_PrimitiveID starts again at 0 in each;
// - past 65536 tessellated vertices in one draw the evaluation stage's
//   outputs alias, while the same patches drawn in parts of at most 65536
//   vertices all come out right.
// Every record carries its patch's number from gl_VertexID, which stays
// right through a batch. On drivers other than Mesa the tests skip.
#include "gl_fixture.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each patch's number from gl_VertexID of its first vertex; the control
// stage's gl_PrimitiveID passed on as a patch output.
const char* const kVertex = R"(#version 410 core
out int vertexId;
void main() {
  vertexId = gl_VertexID;
  gl_Position = vec4(0.0);
}
)";
const char* const kControl = R"(#version 410 core
layout(vertices = 1) out;
in int vertexId[];
out int firstVertex[];
patch out int controlPrimitive;
uniform float level;
void main() {
  firstVertex[gl_InvocationID] = vertexId[0];
  controlPrimitive = gl_PrimitiveID;
  gl_TessLevelOuter[0] = level;
  gl_TessLevelOuter[1] = level;
  gl_TessLevelOuter[2] = level;
  gl_TessLevelOuter[3] = level;
  gl_TessLevelInner[0] = level;
  gl_TessLevelInner[1] = level;
}
)";
// The layout line is put in front of the body.
const char* const kEvaluationBody = R"(
in int firstVertex[];
patch in int controlPrimitive;
uniform int verticesPerPatch;
out int patchNumber;
out int evaluationPrimitive;
out int controlId;
void main() {
  patchNumber = firstVertex[0] / verticesPerPatch;
  evaluationPrimitive = gl_PrimitiveID;
  controlId = controlPrimitive;
  gl_Position = vec4(gl_TessCoord.xy, float(patchNumber), 1.0);
}
)";

// One vertex as transform feedback writes it.
struct Record {
  int32_t patch;
  int32_t evaluationPrimitive;
  int32_t controlPrimitive;
  float position[4];
};
static_assert(sizeof(Record) == 7 * 4, "records are packed");

GLuint compile(GLenum type, const std::string& text, std::string& log) {
  const GLuint shader = glCreateShader(type);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string message(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, &message[0]);
    log += message;
  }
  return shader;
}

// The capture program and its buffers; deleted while the context is current.
class Capture {
public:
  explicit Capture(const char* layout) {
    const GLuint shaders[] = {
        compile(GL_VERTEX_SHADER, kVertex, log), compile(GL_TESS_CONTROL_SHADER, kControl, log),
        compile(GL_TESS_EVALUATION_SHADER,
                std::string("#version 410 core\nlayout(") + layout + ") in;\n" + kEvaluationBody,
                log)};
    program = glCreateProgram();
    for (GLuint shader : shaders)
      glAttachShader(program, shader);
    const char* varyings[] = {"patchNumber", "evaluationPrimitive", "controlId", "gl_Position"};
    glTransformFeedbackVaryings(program, 4, varyings, GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(program);
    for (GLuint shader : shaders)
      glDeleteShader(shader);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
      log += "link failed";
    glGenVertexArrays(1, &array);
    glGenBuffers(1, &buffer);
    glGenQueries(1, &written);
  }
  ~Capture() {
    glDeleteQueries(1, &written);
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &array);
    glDeleteProgram(program);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // Draws the parts (first patch, patch count) of P-vertex patches at a
  // level, in one transform feedback of the primitive type, with room for
  // records vertices; the records written, in order.
  std::vector<Record> run(int verticesPerPatch, float level,
                          const std::vector<std::pair<int, int>>& parts, GLenum primitive,
                          size_t records) {
    glUseProgram(program);
    glUniform1f(glGetUniformLocation(program, "level"), level);
    glUniform1i(glGetUniformLocation(program, "verticesPerPatch"), verticesPerPatch);
    glBindVertexArray(array);
    glPatchParameteri(GL_PATCH_VERTICES, verticesPerPatch);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLsizeiptr>(records * sizeof(Record)),
                 nullptr, GL_STREAM_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
    glEnable(GL_RASTERIZER_DISCARD);
    glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, written);
    glBeginTransformFeedback(primitive);
    for (const auto& part : parts)
      glDrawArrays(GL_PATCHES, part.first * verticesPerPatch, part.second * verticesPerPatch);
    glEndTransformFeedback();
    glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
    glDisable(GL_RASTERIZER_DISCARD);
    GLuint64 primitives = 0;
    glGetQueryObjectui64v(written, GL_QUERY_RESULT, &primitives);
    const size_t corners = primitive == GL_TRIANGLES ? 3 : 1;
    std::vector<Record> result(std::min(records, static_cast<size_t>(primitives) * corners));
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0,
                       static_cast<GLsizeiptr>(result.size() * sizeof(Record)), result.data());
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    return result;
  }

  std::string log;

private:
  GLuint program = 0, array = 0, buffer = 0, written = 0;
};

class MesaLargeDraws : public GlTest {
protected:
  void SetUp() override {
    GlTest::SetUp();
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::string(version).find("Mesa") == std::string::npos)
      GTEST_SKIP() << "the driver is not Mesa (" << glRenderer() << ", OpenGL "
                   << (version ? version : "?") << "): its large-draw rules are Mesa's";
  }
};

struct BatchRow {
  int verticesPerPatch;
  int firstPatch;
};

// Patches at level 1 in point mode (four records a patch), three batches'
// worth; the first patch whose gl_PrimitiveID is not its index in the draw
// gives the batch size, and every patch's is its index modulo that size.
TEST_F(MesaLargeDraws, PrimitiveIdStartsAgainEveryBatch) {
  Capture capture("quads, point_mode");
  ASSERT_EQ(capture.log, "");
  const BatchRow rows[] = {{3, 0}, {4, 0}, {3, 5}, {4, 7}};
  for (const BatchRow& row : rows) {
    const std::string name = "P = " + std::to_string(row.verticesPerPatch) + ", first patch " +
                             std::to_string(row.firstPatch);
    const int patches = 3 * 4096 / row.verticesPerPatch;
    const std::vector<Record> records =
        capture.run(row.verticesPerPatch, 1.0f, {{row.firstPatch, patches}}, GL_POINTS,
                    static_cast<size_t>(patches) * 4);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << name;
    ASSERT_EQ(records.size(), static_cast<size_t>(patches) * 4) << name;
    int batch = patches; // no restart seen
    for (const Record& record : records)
      if (record.evaluationPrimitive != record.patch - row.firstPatch)
        batch = std::min(batch, record.patch - row.firstPatch);
    EXPECT_EQ(batch, 4096 / row.verticesPerPatch) << name;
    int wrong = 0;
    for (const Record& record : records) {
      const int index = record.patch - row.firstPatch;
      wrong += index < 0 || index >= patches || record.evaluationPrimitive != index % batch ||
               record.controlPrimitive != index % batch;
    }
    EXPECT_EQ(wrong, 0) << name << ": records whose ids are not their index modulo " << batch;
    EXPECT_EQ(records.front().patch, row.firstPatch) << name;
    EXPECT_EQ(records.front().evaluationPrimitive, 0) << name << ": a draw numbers from 0";
  }
}

// The records of quad patches drawn as triangles, against what each patch
// must give: 2 L^2 triangles at level L with equal spacing, every corner
// carrying its own patch's number in its position, and a tessellation
// coordinate on the unit square. The number of patches whose records are
// not all so.
int wrongPatches(const std::vector<Record>& records, int patches, int level) {
  std::vector<long long> corners(static_cast<size_t>(patches), 0);
  std::vector<bool> wrong(static_cast<size_t>(patches), false);
  int strays = 0;
  for (size_t t = 0; t + 2 < records.size(); t += 3) {
    const int patch = records[t].patch;
    for (size_t k = t; k < t + 3; ++k) {
      const Record& r = records[k];
      const bool inRange = r.patch >= 0 && r.patch < patches;
      if (!inRange) {
        ++strays;
        continue;
      }
      ++corners[static_cast<size_t>(r.patch)];
      if (r.patch != patch || r.position[2] != static_cast<float>(r.patch) ||
          r.position[0] < 0.0f || r.position[0] > 1.0f || r.position[1] < 0.0f ||
          r.position[1] > 1.0f || r.position[3] != 1.0f)
        wrong[static_cast<size_t>(r.patch)] = true;
    }
  }
  int count = strays > 0 ? 1 : 0;
  for (size_t p = 0; p < corners.size(); ++p)
    count += wrong[p] || corners[p] != 3LL * 2 * level * level;
  return count;
}

TEST_F(MesaLargeDraws, OutputsAliasPast65536VerticesAndPartsStayRight) {
  Capture capture("quads, equal_spacing, ccw");
  ASSERT_EQ(capture.log, "");
  const int level = std::min(glInteger(GL_MAX_TESS_GEN_LEVEL), 64);
  const int verticesAPatch = (level + 1) * (level + 1);
  const int partPatches = 65536 / verticesAPatch;
  const int patches = partPatches + 2;
  ASSERT_GT(static_cast<long long>(patches) * verticesAPatch, 65536) << "level " << level;
  ASSERT_LE(patches, 4096 / 4) << "within one batch";
  const size_t records = static_cast<size_t>(patches * 2 * level * level * 3);

  const std::vector<Record> one =
      capture.run(4, static_cast<float>(level), {{0, patches}}, GL_TRIANGLES, records);
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(one.size(), records) << "every triangle is still written";
  EXPECT_GT(wrongPatches(one, patches, level), 0)
      << patches << " patches at level " << level << " (" << patches * verticesAPatch
      << " tessellated vertices) in one draw came out right";

  const std::vector<Record> parts =
      capture.run(4, static_cast<float>(level),
                  {{0, partPatches}, {partPatches, patches - partPatches}}, GL_TRIANGLES, records);
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(parts.size(), records);
  EXPECT_EQ(wrongPatches(parts, patches, level), 0)
      << "drawn in parts of " << partPatches << " patches (" << partPatches * verticesAPatch
      << " vertices)";
}

} // namespace
