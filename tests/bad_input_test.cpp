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
      {"folder", [](BadInputTest& t) {
         fs::create_directory(t.dir / "folder.fsh");
         return (t.dir / "folder.fsh").string();
       }, Outcome::Unreadable},
      {"random bytes", [](BadInputTest& t) { return t.write("noise.fsh", randomBytes(5000, 99)); },
       Outcome::CompileFails},
      {"byte-order mark", [](BadInputTest& t) {
         return t.write("bom.fsh", std::string("\xEF\xBB\xBF") + kFragmentSource);
       }, Outcome::CompileFails},
      {"several megabytes", [&](BadInputTest& t) { return t.write("big.fsh", big); }, Outcome::Loads},
      {"CRLF line ends", [](BadInputTest& t) { return t.write("crlf.fsh", withCrlf(kFragmentSource)); },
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
      EXPECT_EQ(program.programId(), 0u);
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
    const std::string head = "Started loading composite shader from " + compositePath +
                             "\nLoading vertex shader.\n";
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
  EXPECT_EQ(rejected.getLog().rfind("Error loading fragment shader " + folder + "\n"
                                    "Loading vertex shader\nLoading vertex shader.\n", 0), 0u)
      << rejected.getLog();

  ShaderProgram broken;
  EXPECT_FALSE(broken.loadShaders(vertex.c_str(), noiseFile.c_str()));
  EXPECT_NE(broken.getLog().find("Loading fragment shader\nLoading fragment shader.\n"),
            std::string::npos);
  EXPECT_EQ(broken.getLog().find("Linking programs"), std::string::npos);
}
