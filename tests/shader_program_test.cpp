#include "gl_fixture.h"
#include "shader_sources.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace tesskit;

namespace {

class ShaderProgramTest : public GlTest {};

std::string tempFile(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// GL's info log of a shader or a program, read straight from GL.
std::string shaderInfoLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string text(static_cast<size_t>(length > 0 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, &text[0]);
  return text.c_str();
}

std::string programInfoLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string text(static_cast<size_t>(length > 0 ? length : 1), '\0');
  glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, &text[0]);
  return text.c_str();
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
  for (GLenum type :
       {GLenum{GL_VERTEX_SHADER}, GLenum{GL_FRAGMENT_SHADER}, GLenum{GL_GEOMETRY_SHADER},
        GLenum{GL_TESS_CONTROL_SHADER}, GLenum{GL_TESS_EVALUATION_SHADER}})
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

namespace {

static_assert(std::is_nothrow_move_constructible_v<ShaderProgram> &&
              std::is_nothrow_move_assignable_v<ShaderProgram>);
static_assert(!std::is_copy_constructible_v<ShaderProgram> &&
              !std::is_copy_assignable_v<ShaderProgram>);

// A program that covers the viewport in one colour: a big triangle from
// gl_VertexID, no attributes.
const char* const kCoverVertex =
    "#version 410 core\n"
    "void main() {\n"
    "  const vec2 p[3] = vec2[](vec2(-1, -1), vec2(3, -1), vec2(-1, 3));\n"
    "  gl_Position = vec4(p[gl_VertexID], 0, 1);\n"
    "}\n";

std::string fillFragment(int red) {
  return "#version 410 core\nout vec4 color;\nvoid main() { color = vec4(" + std::to_string(red) +
         ".0 / 255.0, 0.5, 1.0, 1.0); }\n";
}

// Returned by value from one of two locals, so the move constructor runs
// (no copy elision applies).
ShaderProgram makeFillProgram(int red) {
  ShaderProgram program;
  ShaderProgram failed;
  if (!loadSource(program, kCoverVertex, GL_VERTEX_SHADER) ||
      !loadSource(program, fillFragment(red), GL_FRAGMENT_SHADER) || !program.link())
    return failed;
  return program;
}

// Draws with the program into a small offscreen framebuffer and returns the
// red byte of the centre pixel; -1 when the framebuffer is not complete.
int drawnRed(const ShaderProgram& program) {
  GLuint fbo = 0, color = 0, vao = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  int red = -1;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    glViewport(0, 0, 4, 4);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    program.bind();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    program.unbind();
    unsigned char pixel[4] = {};
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    red = pixel[0];
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &color);
  glDeleteFramebuffers(1, &fbo);
  return red;
}

} // namespace

TEST_F(ShaderProgramTest, LinkedProgramsStillDrawAfterTheVectorGrows) {
  std::vector<ShaderProgram> programs; // no reserve: every growth moves them all
  std::vector<GLuint> ids;
  for (int i = 0; i < 12; ++i) {
    programs.push_back(makeFillProgram(20 * i));
    ASSERT_NE(programs.back().getProgramId(), 0u) << i;
    ids.push_back(programs.back().getProgramId());
  }
  ASSERT_GT(programs.capacity(), 1u);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(programs[i].getProgramId(), ids[i]) << i;
    EXPECT_TRUE(glIsProgram(ids[i])) << i << ": not deleted by a moved-from copy";
    EXPECT_TRUE(programs[i].wasLinked()) << i;
    EXPECT_NE(programs[i].getLog().find("Link successfull\n"), std::string::npos) << i;
    EXPECT_EQ(drawnRed(programs[i]), 20 * static_cast<int>(i)) << i;
  }
  programs.clear();
  for (size_t i = 0; i < 12; ++i)
    EXPECT_FALSE(glIsProgram(ids[i])) << i << ": deleted once, by its owner";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ShaderProgramTest, ProgramReturnedByValueDraws) {
  ShaderProgram program = makeFillProgram(200);
  ASSERT_TRUE(program.isLinked()) << program.getLog();
  EXPECT_EQ(drawnRed(program), 200);
}

TEST_F(ShaderProgramTest, MoveLeavesTheSourceOwningNothing) {
  ShaderProgram first = makeFillProgram(60);
  ShaderProgram second = makeFillProgram(120);
  const GLuint firstId = first.getProgramId(), secondId = second.getProgramId();
  const GLuint secondVertex = second.getShaderId(GL_VERTEX_SHADER);
  ASSERT_TRUE(firstId && secondId && secondVertex);

  // Move assignment releases what the target owned, then takes over.
  first = std::move(second);
  EXPECT_FALSE(glIsProgram(firstId)) << "the target's old program is deleted";
  EXPECT_EQ(first.getProgramId(), secondId);
  EXPECT_EQ(first.getShaderId(GL_VERTEX_SHADER), secondVertex);
  EXPECT_TRUE(first.wasLinked());
  EXPECT_EQ(drawnRed(first), 120);
  // The moved-from object is as if new, and its destruction deletes nothing.
  EXPECT_EQ(second.getProgramId(), 0u);
  EXPECT_EQ(second.getShaderId(GL_VERTEX_SHADER), 0u);
  EXPECT_FALSE(second.wasLinked());
  EXPECT_TRUE(second.needsRelink());
  EXPECT_EQ(second.getLog(), "");
  { ShaderProgram gone(std::move(second)); }
  EXPECT_TRUE(glIsProgram(secondId));
  EXPECT_TRUE(glIsShader(secondVertex));

  // Self-move keeps everything.
  ShaderProgram& alias = first;
  first = std::move(alias);
  EXPECT_EQ(first.getProgramId(), secondId);
  EXPECT_EQ(drawnRed(first), 120);

  // A moved-from object can be used again from scratch.
  EXPECT_TRUE(loadSource(second, kCoverVertex, GL_VERTEX_SHADER));
  EXPECT_NE(second.getProgramId(), 0u);
}

// The compile and link info logs come as GL gave them, beside the log, which
// holds the same text after each step's line.
TEST_F(ShaderProgramTest, CompileAndLinkLogsAreGlsInfoLogs) {
  // Compiles, with a warning on drivers that warn about unknown extensions.
  const std::string warned = "#version 410 core\n#extension GL_NO_such_extension : warn\n"
                             "out vec4 color;\nvoid main() { color = vec4(1.0); }\n";
  struct Case {
    const char* name;
    const char* vertex;
    std::string fragment;
    bool compiles, links;
  };
  const Case cases[] = {
      {"a stage that does not compile", kVertexSource, kBrokenSource, false, false},
      {"a link that fails", kVertexSource, kUnlinkableFragment, true, false},
      {"a success", kVertexSource, warned, true, true},
  };
  for (const Case& c : cases) {
    ShaderProgram program;
    ASSERT_TRUE(loadSource(program, c.vertex, GL_VERTEX_SHADER)) << c.name;
    const size_t before = program.getLog().size();
    EXPECT_EQ(loadSource(program, c.fragment, GL_FRAGMENT_SHADER), c.compiles) << c.name;
    const std::string compiled = shaderInfoLog(program.getShaderId(GL_FRAGMENT_SHADER));
    EXPECT_EQ(program.getCompileLog(), compiled) << c.name;
    EXPECT_EQ(program.getLog().substr(before), "Loading fragment shader.\n" + compiled) << c.name;
    if (!c.compiles) {
      EXPECT_NE(compiled, "") << c.name << ": GL says why";
      continue;
    }
    const size_t linkFrom = program.getLog().size();
    EXPECT_EQ(program.link(), c.links) << c.name;
    const std::string linked = programInfoLog(program.getProgramId());
    EXPECT_EQ(program.getLinkLog(), linked) << c.name;
    EXPECT_EQ(program.getLog().substr(linkFrom),
              "Linking programs\n" + linked + (c.links ? "Link successfull\n" : ""))
        << c.name;
    if (!c.links) {
      EXPECT_NE(linked, "") << c.name << ": GL says why";
    }
    EXPECT_EQ(program.getCompileLog(), compiled) << c.name << ": a link keeps the compile log";
  }
}

// A step that stops before GL compiles or links leaves its info log empty,
// not the one of the step before; a move hands the logs over.
TEST_F(ShaderProgramTest, InfoLogsBelongToTheLastStep) {
  ShaderProgram program;
  EXPECT_FALSE(loadSource(program, kBrokenSource, GL_FRAGMENT_SHADER));
  ASSERT_NE(program.getCompileLog(), "");
  glEnable(0xFFFF); // GL_INVALID_ENUM fails the next load before its compile
  EXPECT_FALSE(loadSource(program, kFragmentSource, GL_FRAGMENT_SHADER));
  EXPECT_EQ(program.getCompileLog(), "");

  ShaderProgram unlinkable;
  ASSERT_TRUE(loadSource(unlinkable, kVertexSource, GL_VERTEX_SHADER));
  ASSERT_TRUE(loadSource(unlinkable, kUnlinkableFragment, GL_FRAGMENT_SHADER));
  EXPECT_FALSE(unlinkable.link());
  const std::string linkLog = unlinkable.getLinkLog();
  ASSERT_NE(linkLog, "");
  ShaderProgram moved(std::move(unlinkable));
  EXPECT_EQ(moved.getLinkLog(), linkLog);
  EXPECT_EQ(unlinkable.getLinkLog(), "");
  moved.clear();
  EXPECT_FALSE(moved.link()); // no program object: GL_INVALID_VALUE, no link
  EXPECT_EQ(moved.getLinkLog(), "");
}
