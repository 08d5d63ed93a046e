#include "gl_fixture.h"
#include "shader_sources.h"

#include <cstdlib>
#include <fstream>

using namespace tesskit;

namespace {

class ShaderProgramTest : public GlTest {};

std::string tempFile(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

GLint attachedShaders(const ShaderProgram& program) {
  GLint count = 0;
  glGetProgramiv(program.getProgramId(), GL_ATTACHED_SHADERS, &count);
  return count;
}

} // namespace

TEST_F(ShaderProgramTest, FreshObjectState) {
  ShaderProgram program;
  EXPECT_EQ(program.getProgramId(), 0u);
  EXPECT_FALSE(program.wasLinked());
  EXPECT_TRUE(program.needsRelink());
  EXPECT_EQ(program.getLog(), "");
}

TEST_F(ShaderProgramTest, UnreadableFilesCreateNoProgram) {
  const std::string empty = tempFile("empty.vsh", "");
  const std::string missing = ::testing::TempDir() + "no-such.vsh";
  ShaderProgram program;
  EXPECT_FALSE(program.loadShader(empty.c_str(), GL_VERTEX_SHADER));
  EXPECT_FALSE(program.loadShader(missing.c_str(), GL_VERTEX_SHADER));
  EXPECT_FALSE(program.loadShader(::testing::TempDir().c_str(), GL_VERTEX_SHADER)); // a folder
  EXPECT_EQ(program.getLog(), "Error loading shader from " + empty + "\n" +
                                  "Error loading shader from " + missing + "\n" +
                                  "Error loading shader from " + ::testing::TempDir() + "\n");
  EXPECT_EQ(program.getProgramId(), 0u);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderProgramTest, LoadsCompilesAndLinks) {
  ShaderProgram program;
  ASSERT_TRUE(loadSource(program, kVertexSource, GL_VERTEX_SHADER));
  ASSERT_TRUE(loadSource(program, kFragmentSource, GL_FRAGMENT_SHADER));
  EXPECT_NE(program.getProgramId(), 0u);
  EXPECT_FALSE(program.isLinked());
  ASSERT_TRUE(program.link()) << program.getLog();
  EXPECT_TRUE(program.isLinked());
  EXPECT_TRUE(program.wasLinked());
  EXPECT_FALSE(program.needsRelink());
  const std::string log = program.getLog();
  EXPECT_EQ(log.rfind("Loading vertex shader.\n", 0), 0u) << log;
  EXPECT_NE(log.find("Loading fragment shader.\nLinking programs\n"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 17), "Link successfull\n");
  EXPECT_EQ(attachedShaders(program), 2);
}

TEST_F(ShaderProgramTest, PendingErrorFailsOneLoad) {
  ShaderProgram program;
  glEnable(0xFFFF); // GL_INVALID_ENUM
  EXPECT_FALSE(loadSource(program, kVertexSource, GL_VERTEX_SHADER));
  EXPECT_EQ(program.getLog(), "GL_INVALID_ENUM");
  EXPECT_EQ(program.getLastGlError(), "GL_INVALID_ENUM");
  EXPECT_NE(program.getProgramId(), 0u);
  EXPECT_EQ(program.getShaderId(GL_VERTEX_SHADER), 0u);
  EXPECT_TRUE(loadSource(program, kVertexSource, GL_VERTEX_SHADER));
}

TEST_F(ShaderProgramTest, UnknownStageTypeThenPendingEnumThenSuccess) {
  ShaderProgram program;
  EXPECT_FALSE(loadSource(program, kVertexSource, GL_TEXTURE_2D));
  EXPECT_EQ(program.getLog(), "Unknown shader type.\n");
  EXPECT_FALSE(loadSource(program, kVertexSource, GL_VERTEX_SHADER));
  EXPECT_EQ(program.getLog(), "Unknown shader type.\nGL_INVALID_ENUM");
  EXPECT_TRUE(loadSource(program, kVertexSource, GL_VERTEX_SHADER));
}

TEST_F(ShaderProgramTest, CompileFailureKeepsTheShaderUnattached) {
  ShaderProgram program;
  EXPECT_FALSE(loadSource(program, kBrokenSource, GL_FRAGMENT_SHADER));
  const std::string log = program.getLog();
  EXPECT_EQ(log.rfind("Loading fragment shader.\n", 0), 0u);
  EXPECT_GT(log.size(), std::string("Loading fragment shader.\n").size()) << "no compile log";
  EXPECT_NE(program.getShaderId(GL_FRAGMENT_SHADER), 0u);
  EXPECT_EQ(attachedShaders(program), 0);
}

TEST_F(ShaderProgramTest, EveryStageTypeHasItsLogLine) {
  ShaderProgram program;
  ASSERT_TRUE(loadDemoStages(program));
  EXPECT_EQ(program.getLog(), "Loading vertex shader.\n"
                              "Loading fragment shader.\n"
                              "Loading tesselation control shader.\n"
                              "Loading tesselation evaluation shader.\n"
                              "Loading geometry shader.\n");
  for (GLenum type : {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER,
                      GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER})
    EXPECT_NE(program.getShaderId(type), 0u) << type;
}

TEST_F(ShaderProgramTest, SecondLoadOfAStageAttachesBoth) {
  ShaderProgram program;
  ASSERT_TRUE(loadSource(program, kVertexSource, GL_VERTEX_SHADER));
  const GLuint first = program.getShaderId(GL_VERTEX_SHADER);
  ASSERT_TRUE(loadSource(program, kVertexSource, GL_VERTEX_SHADER));
  const GLuint second = program.getShaderId(GL_VERTEX_SHADER);
  EXPECT_NE(first, second);
  EXPECT_EQ(attachedShaders(program), 2);
  program.clear();
  EXPECT_TRUE(glIsShader(first)) << "the overwritten shader is no longer the object's";
  EXPECT_FALSE(glIsShader(second));
  glDeleteShader(first);
}

TEST_F(ShaderProgramTest, LoadAfterLinkSetsRelinkAndKeepsLinked) {
  ShaderProgram program;
  ASSERT_TRUE(loadSource(program, kVertexSource, GL_VERTEX_SHADER));
  ASSERT_TRUE(loadSource(program, kFragmentSource, GL_FRAGMENT_SHADER));
  ASSERT_TRUE(program.link());
  ASSERT_TRUE(loadSource(program, kFragmentSource, GL_FRAGMENT_SHADER));
  EXPECT_TRUE(program.wasLinked());
  EXPECT_TRUE(program.needsRelink());
}

TEST_F(ShaderProgramTest, FailedLinkLogsAndKeepsFlags) {
  ShaderProgram program;
  // A fragment stage that calls a function no stage defines.
  ASSERT_TRUE(loadSource(program, kVertexSource, GL_VERTEX_SHADER));
  ASSERT_TRUE(loadSource(program, kUnlinkableFragment, GL_FRAGMENT_SHADER));
  const std::string before = program.getLog();
  EXPECT_FALSE(program.link());
  EXPECT_FALSE(program.wasLinked());
  EXPECT_TRUE(program.needsRelink());
  const std::string after = program.getLog();
  EXPECT_EQ(after.substr(0, before.size() + 17), before + "Linking programs\n");
  EXPECT_GT(after.size(), before.size() + 17) << "no link log";
  EXPECT_EQ(after.find("Link successfull"), std::string::npos);
}

TEST_F(ShaderProgramTest, ClearKeepsTheLogAndALaterLinkFails) {
  ShaderProgram program;
  ASSERT_TRUE(loadSource(program, kVertexSource, GL_VERTEX_SHADER));
  ASSERT_TRUE(loadSource(program, kFragmentSource, GL_FRAGMENT_SHADER));
  ASSERT_TRUE(program.link());
  const GLuint id = program.getProgramId();
  const std::string log = program.getLog();
  program.clear();
  EXPECT_FALSE(glIsProgram(id));
  EXPECT_EQ(program.getProgramId(), 0u);
  EXPECT_FALSE(program.wasLinked());
  EXPECT_TRUE(program.needsRelink());
  EXPECT_EQ(program.getLog(), log);
  EXPECT_FALSE(program.link());
  EXPECT_EQ(program.getLog(), log + "Linking programs\nGL_INVALID_VALUE");
}

TEST_F(ShaderProgramTest, DestructorDeletesItsObjects) {
  GLuint id = 0, shader = 0;
  {
    ShaderProgram program;
    ASSERT_TRUE(loadSource(program, kVertexSource, GL_VERTEX_SHADER));
    id = program.getProgramId();
    shader = program.getShaderId(GL_VERTEX_SHADER);
  }
  EXPECT_FALSE(glIsProgram(id));
  EXPECT_FALSE(glIsShader(shader));
}

TEST_F(ShaderProgramTest, SetAttribute) {
  ShaderProgram program;
  ASSERT_TRUE(loadSource(program, kVertexSource, GL_VERTEX_SHADER));
  ASSERT_TRUE(loadSource(program, kFragmentSource, GL_FRAGMENT_SHADER));
  ASSERT_TRUE(program.link());
  GLuint vao = 0, vbo = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, 36, nullptr, GL_STATIC_DRAW);

  EXPECT_FALSE(program.setAttribute("color", 3, 12, 12, GL_FLOAT, false));
  GLint maxAttribs = 0;
  glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttribs);
  for (GLint i = 0; i < maxAttribs; ++i) {
    GLint enabled = 1;
    glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0) << "attribute " << i;
  }

  ASSERT_TRUE(program.setAttribute("position", 3, 12, 4, GL_FLOAT, true));
  const GLuint location = static_cast<GLuint>(program.getAttribLocation("position"));
  GLint enabled = 0, size = 0, stride = 0, normalized = 0;
  glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
  glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
  glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
  void* offset = nullptr;
  glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(stride, 12);
  EXPECT_EQ(normalized, 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(offset), 4u);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
}

TEST_F(ShaderProgramTest, LongInfoLogsArriveWhole) {
  // Hundreds of errors give an info log far beyond the 2048-byte local buffer.
  std::string source = "#version 410 core\nvoid main() {\n";
  for (int i = 0; i < 300; ++i)
    source += "  undeclared" + std::to_string(i) + " = 1;\n";
  source += "}\n";
  ShaderProgram program;
  EXPECT_FALSE(loadSource(program, source, GL_VERTEX_SHADER));
  const GLuint shader = program.getShaderId(GL_VERTEX_SHADER);
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  ASSERT_GT(length, 2049);
  std::string info(static_cast<size_t>(length), '\0');
  glGetShaderInfoLog(shader, length, nullptr, &info[0]);
  info.resize(static_cast<size_t>(length - 1));
  EXPECT_EQ(program.getLog(), "Loading vertex shader.\n" + info);
}
