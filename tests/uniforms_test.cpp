#include "gl_fixture.h"
#include "shader_sources.h"

#include <tesskit/math/matrix4.h>
#include <tesskit/util/gl_caps.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace tesskit;

namespace {

// Counts the uniform-setting calls our code makes by wrapping the loader's
// function pointers; each wrapper forwards to the real entry point.
struct Recorder {
  int calls = 0;
  GLboolean lastTranspose = 2;
  PFNGLUNIFORM1IPROC uniform1i = nullptr;
  PFNGLUNIFORMMATRIX4FVPROC matrix4 = nullptr;
  PFNGLUNIFORM4FVARBPROC vector4Arb = nullptr;
  PFNGLUNIFORM4FVPROC vector4 = nullptr;
};
Recorder recorder;

void GLAPIENTRY countUniform1i(GLint location, GLint value) {
  ++recorder.calls;
  recorder.uniform1i(location, value);
}
void GLAPIENTRY countMatrix4(GLint location, GLsizei count, GLboolean transpose, const GLfloat* v) {
  ++recorder.calls;
  recorder.lastTranspose = transpose;
  recorder.matrix4(location, count, transpose, v);
}
void GLAPIENTRY countVector4Arb(GLint location, GLsizei count, const GLfloat* v) {
  ++recorder.calls;
  recorder.vector4Arb(location, count, v);
}
void GLAPIENTRY countVector4(GLint location, GLsizei count, const GLfloat* v) {
  ++recorder.calls;
  recorder.vector4(location, count, v);
}

class UniformsTest : public GlTest {
protected:
  void SetUp() override {
    GlTest::SetUp();
    recorder = Recorder();
    recorder.uniform1i = __glewUniform1i;
    recorder.matrix4 = __glewUniformMatrix4fv;
    recorder.vector4Arb = __glewUniform4fvARB;
    recorder.vector4 = __glewUniform4fv;
    __glewUniform1i = countUniform1i;
    __glewUniformMatrix4fv = countMatrix4;
    __glewUniform4fvARB = recorder.vector4Arb ? countVector4Arb : nullptr;
    __glewUniform4fv = countVector4;
  }
  void TearDown() override {
    __glewUniform1i = recorder.uniform1i;
    __glewUniformMatrix4fv = recorder.matrix4;
    __glewUniform4fvARB = recorder.vector4Arb;
    __glewUniform4fv = recorder.vector4;
  }
};

// A vertex-only program whose outputs are captured by transform feedback.
bool buildCapture(ShaderProgram& program, const std::string& body, const char* varyings) {
  const std::string source = "#version 410 core\n" + body;
  if (!loadSource(program, source, GL_VERTEX_SHADER))
    return false;
  program.setTransformFeedbackVaryings(varyings, GL_INTERLEAVED_ATTRIBS);
  return program.link();
}

// Runs one vertex with rasterisation off and returns the captured floats.
std::vector<float> capture(ShaderProgram& program, size_t floats) {
  GLuint vao = 0, buffer = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
  glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLsizeiptr>(floats * 4), nullptr,
               GL_STATIC_READ);
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
  program.bind();
  glEnable(GL_RASTERIZER_DISCARD);
  glBeginTransformFeedback(GL_POINTS);
  glDrawArrays(GL_POINTS, 0, 1);
  glEndTransformFeedback();
  glDisable(GL_RASTERIZER_DISCARD);
  std::vector<float> out(floats);
  glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, static_cast<GLsizeiptr>(floats * 4),
                     out.data());
  program.unbind();
  glDeleteBuffers(1, &buffer);
  glDeleteVertexArrays(1, &vao);
  return out;
}

const char* const kMatrixShader = "uniform mat4 M;\nuniform mat3 N;\nout vec4 r4;\nout vec3 r3;\n"
                                  "void main() { r4 = M * vec4(1, 2, 3, 4);"
                                  " r3 = N * vec3(1, 2, 3); gl_Position = vec4(0); }\n";

const Matrix4 kSample(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);

} // namespace

TEST_F(UniformsTest, AbsentNamesGiveFalseWithoutAUniformCall) {
  ShaderProgram program;
  ASSERT_TRUE(buildCapture(program, kMatrixShader, "r4 r3"));
  program.bind();
  EXPECT_FALSE(program.setUniform("nothere", 5));
  EXPECT_FALSE(program.setUniform("nothere", kSample));
  EXPECT_FALSE(program.setUniform("nothere", Vector4(1, 2, 3, 4)));
  EXPECT_FALSE(program.setUniform("nothere", 1.5f));
  EXPECT_FALSE(program.setUniformMatrix("nothere", kSample.m));
  EXPECT_EQ(recorder.calls, 0);
  EXPECT_EQ(program.getUniformLocation("nothere"), -1);
  program.unbind();
}

TEST_F(UniformsTest, ByLocationPassesMinusOneCheckedRefusesEveryNegative) {
  ShaderProgram program;
  ASSERT_TRUE(buildCapture(program, kMatrixShader, "r4 r3"));
  program.bind();
  EXPECT_TRUE(program.setUniform(-1, 7));
  EXPECT_EQ(recorder.calls, 1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "GL ignores -1";
  for (const GLint location : {-1, -2, -1000, std::numeric_limits<GLint>::min()}) {
    EXPECT_FALSE(program.setUniformChecked(location, 7)) << location;
    EXPECT_EQ(recorder.calls, 1) << location << ": no GL call";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << location;
  }
  program.unbind();
}

TEST_F(UniformsTest, CheckedSetterByName) {
  ShaderProgram program;
  ASSERT_TRUE(buildCapture(program,
                           "uniform int i; out vec4 a;\n"
                           "void main() { a = vec4(float(i)); gl_Position = vec4(0); }\n",
                           "a"));
  program.bind();
  EXPECT_FALSE(program.setUniformChecked("nothere", 3));
  EXPECT_EQ(recorder.calls, 0) << "an absent name makes no uniform call";
  EXPECT_TRUE(program.setUniformChecked("i", -42));
  EXPECT_EQ(recorder.calls, 1);
  EXPECT_EQ(capture(program, 4)[0], -42.0f);
}

TEST_F(UniformsTest, MatricesArriveWithTheirRows) {
  ShaderProgram program;
  ASSERT_TRUE(buildCapture(program, kMatrixShader, "r4, r3"));
  program.bind();
  const Matrix3 n(1, 2, 3, 4, 5, 6, 7, 8, 10);
  ASSERT_TRUE(program.setUniform("M", kSample));
  EXPECT_EQ(recorder.lastTranspose, GL_TRUE);
  ASSERT_TRUE(program.setUniform("N", n));
  std::vector<float> out = capture(program, 7);
  const Vector4 expected4 = kSample * Vector4(1, 2, 3, 4);
  const Vector3 expected3 = n * Vector3(1, 2, 3);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(out[static_cast<size_t>(k)], expected4[k]) << k;
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(out[static_cast<size_t>(4 + k)], expected3[k]) << k;

  // The same 16 numbers with transpose GL_FALSE: the shader sees the transpose.
  program.bind();
  ASSERT_TRUE(program.setUniformMatrix("M", kSample.m));
  EXPECT_EQ(recorder.lastTranspose, GL_FALSE);
  out = capture(program, 7);
  Matrix4 transposed = kSample;
  transposed.transpose();
  const Vector4 expectedT = transposed * Vector4(1, 2, 3, 4);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(out[static_cast<size_t>(k)], expectedT[k]) << k;
}

TEST_F(UniformsTest, ScalarAndVectorSettersRoundTrip) {
  ShaderProgram program;
  ASSERT_TRUE(buildCapture(program,
                           "uniform vec4 v4; uniform vec3 v3; uniform vec2 v2; uniform float f;\n"
                           "uniform int i; uniform uint u;\nout vec4 a; out vec4 b; out vec4 c;\n"
                           "void main() { a = v4; b = vec4(v3, f); c = vec4(v2, float(i), "
                           "float(u)); gl_Position = vec4(0); }\n",
                           "a b c"));
  program.bind();
  ASSERT_TRUE(program.setUniform("v4", Vector4(1, 2, 3, 4)));
  EXPECT_EQ(recorder.calls, 1) << "the by-name Vector4 setter goes through one entry point";
  ASSERT_TRUE(program.setUniform("v3", Vector3(5, 6, 7)));
  ASSERT_TRUE(program.setUniform("f", 8.5f));
  ASSERT_TRUE(program.setUniform("v2", Vector2(9, 10)));
  ASSERT_TRUE(program.setUniform("i", GLint(-11)));
  ASSERT_TRUE(program.setUniform("u", GLuint(12)));
  const std::vector<float> out = capture(program, 12);
  const float expected[12] = {1, 2, 3, 4, 5, 6, 7, 8.5f, 9, 10, -11, 12};
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(out[static_cast<size_t>(k)], expected[k]) << k;

  program.bind();
  EXPECT_TRUE(program.setUniform(program.getUniformLocation("v4"), Vector4(4, 3, 2, 1)));
  EXPECT_TRUE(program.setUniform(program.getUniformLocation("v3"), Vector3(1, 1, 1)));
  EXPECT_TRUE(program.setUniform(program.getUniformLocation("v2"), Vector2(2, 2)));
  EXPECT_TRUE(program.setUniform(program.getUniformLocation("f"), 3.0f));
  EXPECT_TRUE(program.setUniform(program.getUniformLocation("u"), GLuint(4)));
  EXPECT_TRUE(program.setUniformChecked(program.getUniformLocation("i"), 5));
  const std::vector<float> again = capture(program, 12);
  const float expectedAgain[12] = {4, 3, 2, 1, 1, 1, 1, 3, 2, 2, 5, 4};
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(again[static_cast<size_t>(k)], expectedAgain[k]) << k;
}

TEST_F(UniformsTest, VectorSettersFallBackWhenTheExtensionEntryIsMissing) {
  ShaderProgram program;
  ASSERT_TRUE(buildCapture(program,
                           "uniform vec4 v4; out vec4 a;\n"
                           "void main() { a = v4; gl_Position = vec4(0); }\n",
                           "a"));
  program.bind();
  __glewUniform4fvARB = nullptr;
  ASSERT_TRUE(program.setUniform("v4", Vector4(6, 7, 8, 9)));
  const std::vector<float> out = capture(program, 4);
  EXPECT_EQ(out[0], 6.0f);
  EXPECT_EQ(out[3], 9.0f);
}

TEST_F(UniformsTest, GetUniformVector) {
  ShaderProgram program;
  ASSERT_TRUE(
      buildCapture(program,
                   "uniform vec4 v4; uniform mat4 M; uniform vec2 v2; out vec4 a;\n"
                   "void main() { a = v4 + M[0] + vec4(v2, 0, 0); gl_Position = vec4(0); }\n",
                   "a"));
  program.bind();
  const Vector4 absent = program.getUniformVector("nothere");
  EXPECT_EQ(absent.x, 0.0f);
  EXPECT_EQ(absent.w, 0.0f);
  program.setUniform("v4", Vector4(1, 2, 3, 4));
  const Vector4 v = program.getUniformVector("v4");
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.w, 4.0f);
  // A mat4 holds 16 floats; only the first column comes back.
  program.setUniform("M", kSample);
  const Vector4 column = program.getUniformVector("M");
  EXPECT_EQ(column.x, 1.0f);
  EXPECT_EQ(column.y, 5.0f);
  EXPECT_EQ(column.w, 13.0f);
  program.setUniform("v2", Vector2(7, 8));
  const Vector4 two = program.getUniformVector("v2");
  EXPECT_EQ(two.y, 8.0f);
  EXPECT_EQ(two.z, 0.0f);
  program.unbind();
}

TEST_F(UniformsTest, VaryingListPassesExactlyItsNames) {
  ShaderProgram program;
  ASSERT_TRUE(buildCapture(program,
                           "out float a; out float b; out float c; out float d;\n"
                           "void main() { a = 1.0; b = 2.0; c = 3.0; d = 4.0;"
                           " gl_Position = vec4(0); }\n",
                           "a, b,,c"));
  EXPECT_FALSE(program.needsRelink());
  GLint count = 0;
  glGetProgramiv(program.getProgramId(), GL_TRANSFORM_FEEDBACK_VARYINGS, &count);
  ASSERT_EQ(count, 3);
  const char* expected[] = {"a", "b", "c"};
  for (GLuint i = 0; i < 3; ++i) {
    char name[16];
    GLsizei size = 0;
    GLenum type = 0;
    glGetTransformFeedbackVarying(program.getProgramId(), i, sizeof name, nullptr, &size, &type,
                                  name);
    EXPECT_STREQ(name, expected[i]);
  }
  const std::vector<float> out = capture(program, 3);
  EXPECT_EQ(out[2], 3.0f);
  program.setTransformFeedbackVaryings("", GL_INTERLEAVED_ATTRIBS);
  EXPECT_TRUE(program.needsRelink());
}

TEST_F(UniformsTest, UniformBlocks) {
  ShaderProgram program;
  ASSERT_TRUE(
      buildCapture(program,
                   "layout(std140) uniform Block { vec4 a; float b; mat4 c; };\n"
                   "out vec4 r;\nvoid main() { r = a * b + c[0]; gl_Position = vec4(0); }\n",
                   "r"));
  const GLuint index = program.getUniformBlockIndex("Block");
  ASSERT_NE(index, GL_INVALID_INDEX);
  EXPECT_EQ(program.getUniformBlockIndex("Missing"), GL_INVALID_INDEX);
  EXPECT_EQ(program.getUniformBlockSize(index), 96); // 16 + 16 (b padded) + 64
  EXPECT_EQ(program.getUniformBlockActiveUniforms(index), 3);
  EXPECT_EQ(program.getUniformBlockBinding(index), 0);
  program.setUniformBlockBinding(index, 2);
  EXPECT_EQ(program.getUniformBlockBinding(index), 2);
  GLint offset = -7, size = -7;
  ASSERT_TRUE(program.getUniformOffsetAndSize("b", offset, size));
  EXPECT_EQ(offset, 16);
  EXPECT_EQ(size, 1);
  ASSERT_TRUE(program.getUniformOffsetAndSize("c", offset, size));
  EXPECT_EQ(offset, 32);
  offset = size = -7;
  EXPECT_FALSE(program.getUniformOffsetAndSize("missing", offset, size));
  EXPECT_EQ(offset, -7);
  EXPECT_EQ(size, -7);
  EXPECT_EQ(program.getUniformBlockSize(99), 0) << "a bad index gives 0";
}

TEST_F(UniformsTest, ProgramQueries) {
  ShaderProgram vertexOnly;
  ASSERT_TRUE(buildCapture(vertexOnly, kMatrixShader, "r4"));
  EXPECT_EQ(vertexOnly.getTessControlOutputVertices(), 0);
  EXPECT_EQ(vertexOnly.getGeometryVerticesOut(), 0);
  drainGlErrors();

  ShaderProgram demo;
  ASSERT_TRUE(loadDemoStages(demo));
  ASSERT_TRUE(demo.link());
  EXPECT_EQ(demo.getTessControlOutputVertices(), 3);
  EXPECT_EQ(demo.getGeometryVerticesOut(), 3);
  EXPECT_EQ(demo.getGeometryInputType(), GL_TRIANGLES);
  EXPECT_EQ(demo.getGeometryOutputType(), GL_TRIANGLE_STRIP);
}

TEST_F(UniformsTest, FragmentOutputBindingsTakeEffectAtLink) {
  ShaderProgram program;
  ASSERT_TRUE(loadSource(program, kVertexSource, GL_VERTEX_SHADER));
  ASSERT_TRUE(loadSource(program,
                         "#version 410 core\nout vec4 first; out vec4 second;\n"
                         "void main() { first = vec4(1); second = vec4(0); }\n",
                         GL_FRAGMENT_SHADER));
  ASSERT_TRUE(program.link());
  EXPECT_TRUE(program.bindFragDataLocation("second", 0));
  EXPECT_TRUE(program.bindFragDataLocation("first", 1));
  EXPECT_TRUE(program.needsRelink());
  ASSERT_TRUE(program.link());
  EXPECT_EQ(glGetFragDataLocation(program.getProgramId(), "second"), 0);
  EXPECT_EQ(glGetFragDataLocation(program.getProgramId(), "first"), 1);
  EXPECT_TRUE(program.bindFragDataLocationIndexed("first", 0, 1));
  EXPECT_TRUE(program.bindFragDataLocationIndexed("second", 0, 0));
  ASSERT_TRUE(program.link());
  EXPECT_EQ(glGetFragDataIndex(program.getProgramId(), "first"), 1);
}

TEST_F(UniformsTest, PatchDefaultsAreSetWhenTessellationIsReported) {
  ASSERT_TRUE(isTessellationSupported());
  const float outer[4] = {5, 6, 7, 8}, inner[2] = {3, 4};
  ShaderProgram::setPatchDefaultOuterLevel(outer);
  ShaderProgram::setPatchDefaultInnerLevel(inner);
  float gotOuter[4] = {}, gotInner[2] = {};
  glGetFloatv(GL_PATCH_DEFAULT_OUTER_LEVEL, gotOuter);
  glGetFloatv(GL_PATCH_DEFAULT_INNER_LEVEL, gotInner);
  EXPECT_EQ(std::memcmp(gotOuter, outer, sizeof outer), 0);
  EXPECT_EQ(std::memcmp(gotInner, inner, sizeof inner), 0);
}
