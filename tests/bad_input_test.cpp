// The loaders with bad and unusual files: false with the exact log lines
// where loading fails, a normal load where the input is valid.
#include "gl_fixture.h"
#include "shader_sources.h"
#include "test_files.h"

#include <filesystem>
#include <fstream>
#include <functional>

using namespace tesskit;

namespace fs = std::filesystem;

namespace {

class BadInputTest : public GlTest {
public:
  void SetUp() override {
    GlTest::SetUp();
    // A folder name with spaces, one per test (tests run in parallel).
    dir = fs::temp_directory_path() /
          ("tesskit bad input " +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  }
  fs::path dir;
};

enum class Outcome { Unreadable, CompileFails, Loads };

struct Input {
  const char* name;
  std::function<std::string(BadInputTest&)> make; // returns the path
  Outcome outcome;
};

} // namespace

TEST_F(BadInputTest, SingleStageAndCompositeLoaders) {
  const std::string big = std::string(kFragmentSource) + "/*" + std::string(6 << 20, 'x') + "*/\n";
  const Input inputs[] = {
      {"missing file", [](BadInputTest& t) { return (t.dir / "missing.fsh").string(); },
       Outcome::Unreadable},
      {"empty file", [](BadInputTest& t) { return t.write("empty.fsh", ""); }, Outcome::Unreadable},
      {"folder",
       [](BadInputTest& t) {
         fs::create_directory(t.dir / "folder.fsh");
         return (t.dir / "folder.fsh").string();
       },
       Outcome::Unreadable},
      {"random bytes", [](BadInputTest& t) { return t.write("noise.fsh", randomBytes(5000, 99)); },
       Outcome::CompileFails},
      {"byte-order mark",
       [](BadInputTest& t) {
         return t.write("bom.fsh", std::string("\xEF\xBB\xBF") + kFragmentSource);
       },
       Outcome::CompileFails},
      {"several megabytes", [&](BadInputTest& t) { return t.write("big.fsh", big); },
       Outcome::Loads},
      {"CRLF line ends",
       [](BadInputTest& t) { return t.write("crlf.fsh", withCrlf(kFragmentSource)); },
       Outcome::Loads},
      {"name with spaces", [](BadInputTest& t) { return t.write("my frag.fsh", kFragmentSource); },
       Outcome::Loads},
  };
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.name);
    const std::string path = input.make(*this);
    ShaderProgram program;
    const bool loaded = program.loadShader(path.c_str(), GL_FRAGMENT_SHADER);
    const std::string log = program.getLog();
    switch (input.outcome) {
    case Outcome::Unreadable:
      EXPECT_FALSE(loaded);
      EXPECT_EQ(log, "Error loading shader from " + path + "\n");
      EXPECT_EQ(program.getProgramId(), 0u);
      break;
    case Outcome::CompileFails:
      EXPECT_FALSE(loaded);
      EXPECT_EQ(log.rfind("Loading fragment shader.\n", 0), 0u) << log;
      EXPECT_GT(log.size(), 25u) << "the compile log follows";
      break;
    case Outcome::Loads:
      EXPECT_TRUE(loaded) << log;
      EXPECT_EQ(log, "Loading fragment shader.\n");
      break;
    }

    // The same bytes as the fragment section of a composite file.
    ShaderProgram composite;
    std::string text;
    if (input.outcome != Outcome::Unreadable) {
      std::ifstream in(path, std::ios::binary);
      text = std::string((std::istreambuf_iterator<char>(in)), {});
    }
    const std::string compositePath =
        write("composite.glsl", "--vertex\n" + std::string(kVertexSource) + "--fragment\n" + text);
    const bool linked = composite.loadComposite(compositePath.c_str());
    const std::string head =
        "Started loading composite shader from " + compositePath + "\nLoading vertex shader.\n";
    EXPECT_EQ(composite.getLog().rfind(head, 0), 0u) << composite.getLog();
    // An empty or missing section is skipped: the vertex stage links alone.
    EXPECT_EQ(linked, input.outcome != Outcome::CompileFails) << composite.getLog();
  }
}

TEST_F(BadInputTest, FilePairLoader) {
  const std::string vertex = write("pair vertex.vsh", withCrlf(kVertexSource));
  const std::string noiseFile = write("noise.fsh", randomBytes(300, 99));
  fs::create_directory(dir / "folder.fsh");
  const std::string folder = (dir / "folder.fsh").string();

  ShaderProgram rejected;
  EXPECT_FALSE(rejected.loadShaders(vertex.c_str(), folder.c_str()));
  EXPECT_EQ(rejected.getLog().rfind("Error loading fragment shader " + folder +
                                        "\n"
                                        "Loading vertex shader\nLoading vertex shader.\n",
                                    0),
            0u)
      << rejected.getLog();

  ShaderProgram broken;
  EXPECT_FALSE(broken.loadShaders(vertex.c_str(), noiseFile.c_str()));
  EXPECT_NE(broken.getLog().find("Loading fragment shader\nLoading fragment shader.\n"),
            std::string::npos);
  EXPECT_EQ(broken.getLog().find("Linking programs"), std::string::npos);
}

namespace {
// Counts glShaderSource calls through GLEW's pointer, forwarding to GL.
PFNGLSHADERSOURCEPROC realShaderSource = nullptr;
int shaderSourceCalls = 0;
void GLAPIENTRY countShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings,
                                  const GLint* lengths) {
  ++shaderSourceCalls;
  realShaderSource(shader, count, strings, lengths);
}
} // namespace

TEST_F(BadInputTest, BuffersWithoutBytesAreRefusedBeforeGl) {
  char byte = 'x';
  DataBuffer empty(&byte, 0);
  DataBuffer noBlock(nullptr, 5);  // a length but no block
  DataBuffer folder(dir.string()); // a failed read: a block and a negative length
  ASSERT_LT(folder.getLength(), 0);
  struct Case {
    const char* name;
    const DataBuffer* buffer;
  };
  const Case cases[] = {
      {"null", nullptr}, {"empty", &empty}, {"no block", &noBlock}, {"failed read", &folder}};
  const std::string line = "Error loading shader: no source bytes\n";
  realShaderSource = __glewShaderSource;
  __glewShaderSource = countShaderSource;
  for (const Case& c : cases) {
    shaderSourceCalls = 0;
    ShaderProgram program;
    EXPECT_FALSE(program.loadShader(c.buffer, GL_VERTEX_SHADER)) << c.name;
    EXPECT_EQ(program.getLog(), line) << c.name;
    EXPECT_EQ(program.getProgramId(), 0u) << c.name << ": no program object for nothing";
    EXPECT_FALSE(program.loadComposite(c.buffer)) << c.name;
    EXPECT_EQ(program.getLog(), line + line) << c.name << ": no start line, no link";
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    EXPECT_FALSE(program.compileShader(shader, c.buffer)) << c.name;
    glDeleteShader(shader);
    EXPECT_EQ(program.getLog(), line + line + line) << c.name;
    if (c.buffer) { // the pair loader skips a null buffer by design
      EXPECT_FALSE(program.loadShaders(c.buffer, c.buffer)) << c.name;
      EXPECT_EQ(program.getLog(), line + line + line + "Loading vertex shader\n" + line) << c.name;
    }
    EXPECT_EQ(shaderSourceCalls, 0) << c.name;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
  }
  // A usable buffer still loads, through the same counted entry point.
  shaderSourceCalls = 0;
  ShaderProgram program;
  EXPECT_TRUE(loadSource(program, kVertexSource, GL_VERTEX_SHADER)) << program.getLog();
  EXPECT_EQ(shaderSourceCalls, 1);
  __glewShaderSource = realShaderSource;
}
