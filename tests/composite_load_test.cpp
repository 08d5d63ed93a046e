#include "gl_fixture.h"
#include "shader_sources.h"

#include <fstream>
#include <sstream>

using namespace tesskit;

namespace {

class CompositeLoadTest : public GlTest {};

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string writeTemp(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The demo's five stages as one composite text, in a scrambled order.
std::string demoComposite() {
  return "// one file, five stages\n"
         "--TessEval\n" +
         fileText(demoShaderPath("3.tes")) + "--fragment\r\n" + fileText(demoShaderPath("3.fsh")) +
         "-- geometry\n" + fileText(demoShaderPath("3.gsh")) + "--vertex\n" +
         fileText(demoShaderPath("3.vsh")) + "--tesscontrol\n" + fileText(demoShaderPath("3.tcs"));
}

} // namespace

TEST_F(CompositeLoadTest, OneFileBuildsTheWholeDemoProgram) {
  const std::string path = writeTemp("demo.glsl", demoComposite());
  ShaderProgram program;
  ASSERT_TRUE(program.loadComposite(path.c_str())) << program.getLog();
  const std::string log = program.getLog();
  EXPECT_EQ(log.rfind("Started loading composite shader from " + path +
                          "\n"
                          "Loading vertex shader.\n"
                          "Loading fragment shader.\n"
                          "Loading geometry shader.\n"
                          "Loading tesselation control shader.\n"
                          "Loading tesselation evaluation shader.\n"
                          "Linking programs\n",
                      0),
            0u)
      << log;
  EXPECT_EQ(log.substr(log.size() - 17), "Link successfull\n");
  EXPECT_EQ(program.getTessControlOutputVertices(), 3);
  EXPECT_EQ(countPatchTriangles(program, 3, 3), 13u);
  EXPECT_EQ(countPatchTriangles(program, 1, 1), 1u);
}

TEST_F(CompositeLoadTest, MemoryBufferHasAnEmptyName) {
  std::string text = std::string("--vertex\n") + kVertexSource + "--fragment\n" + kFragmentSource;
  DataBuffer buffer(&text[0], static_cast<int32_t>(text.size()));
  ShaderProgram program;
  ASSERT_TRUE(program.loadComposite(&buffer));
  EXPECT_EQ(program.getLog().rfind("Started loading composite shader from \n", 0), 0u);
}

TEST_F(CompositeLoadTest, ACompileErrorStopsAtThatStage) {
  const std::string path =
      writeTemp("broken.glsl", std::string("--geometry\n") + fileText(demoShaderPath("3.gsh")) +
                                   "--fragment\n" + kBrokenSource + "--vertex\n" + kVertexSource);
  ShaderProgram program;
  EXPECT_FALSE(program.loadComposite(path.c_str()));
  const std::string log = program.getLog();
  const std::string head = "Started loading composite shader from " + path +
                           "\nLoading vertex shader.\nLoading fragment shader.\n";
  ASSERT_EQ(log.rfind(head, 0), 0u) << log;
  EXPECT_GT(log.size(), head.size()) << "the compile log follows";
  EXPECT_EQ(log.find("Loading geometry shader."), std::string::npos);
  EXPECT_EQ(log.find("Linking programs"), std::string::npos);
  EXPECT_EQ(program.getShaderId(GL_GEOMETRY_SHADER), 0u);
  EXPECT_NE(program.getShaderId(GL_VERTEX_SHADER), 0u);
}

TEST_F(CompositeLoadTest, OnlyUnrecognisedHeadersTryALinkAndFail) {
  const std::string path = writeTemp("nothing.glsl", "--vertexx\nA\n--- fragment\nB\n--\nC\n");
  ShaderProgram program;
  EXPECT_FALSE(program.loadComposite(path.c_str()));
  EXPECT_EQ(program.getLog(), "Started loading composite shader from " + path +
                                  "\nLinking programs\nGL_INVALID_VALUE");
}

TEST_F(CompositeLoadTest, UnreadableCompositeFiles) {
  const std::string empty = writeTemp("empty.glsl", "");
  const std::string missing = ::testing::TempDir() + "missing.glsl";
  ShaderProgram program;
  EXPECT_FALSE(program.loadComposite(empty.c_str()));
  EXPECT_FALSE(program.loadComposite(missing.c_str()));
  EXPECT_EQ(program.getLog(),
            "Error loading shader from " + empty + "\nError loading shader from " + missing + "\n");
  EXPECT_EQ(program.getProgramId(), 0u);
}

TEST_F(CompositeLoadTest, FilePairWithAMissingVertexFileGivesTheLinkResult) {
  const std::string fragment = writeTemp("pair.fsh", kFragmentSource);
  const std::string missing = ::testing::TempDir() + "missing.vsh";
  ShaderProgram program;
  const bool result = program.loadShaders(missing.c_str(), fragment.c_str());
  EXPECT_EQ(result, program.isLinked());
  const std::string log = program.getLog();
  EXPECT_EQ(log.rfind("Error loading vertex shader " + missing +
                          "\n"
                          "Loading fragment shader\nLoading fragment shader.\nLinking programs\n",
                      0),
            0u)
      << log;
}

TEST_F(CompositeLoadTest, FilePairWithAMissingFragmentFileFailsEvenIfItLinks) {
  const std::string vertex = writeTemp("pair.vsh", kVertexSource);
  const std::string missing = ::testing::TempDir() + "missing.fsh";
  ShaderProgram program;
  EXPECT_FALSE(program.loadShaders(vertex.c_str(), missing.c_str()));
  EXPECT_TRUE(program.isLinked()) << "a vertex stage alone links";
  EXPECT_EQ(program.getLog().rfind(
                "Error loading fragment shader " + missing +
                    "\n"
                    "Loading vertex shader\nLoading vertex shader.\nLinking programs\n",
                0),
            0u)
      << program.getLog();
}

TEST_F(CompositeLoadTest, BufferPair) {
  std::string v = kVertexSource, f = kFragmentSource, broken = kBrokenSource;
  DataBuffer vertex(&v[0], int32_t(v.size())), fragment(&f[0], int32_t(f.size())),
      bad(&broken[0], int32_t(broken.size()));
  ShaderProgram program;
  ASSERT_TRUE(program.loadShaders(&vertex, &fragment));
  EXPECT_TRUE(program.wasLinked());
  EXPECT_FALSE(program.loadShaders(nullptr, &bad));
  EXPECT_FALSE(program.wasLinked()) << "the pair loaders clear the flag first";
  EXPECT_NE(program.getLog().find("Loading fragment shader\nLoading fragment shader.\n"),
            std::string::npos);
}
