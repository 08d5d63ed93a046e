#include "gl_fixture.h"
#include "shader_sources.h"

#include <cstring>
#include <fstream>
#include <vector>

using namespace tesskit;

namespace {

class ProgramBinaryTest : public GlTest {
protected:
  void SetUp() override {
    GlTest::SetUp();
    ASSERT_TRUE(GLEW_ARB_get_program_binary);
    ASSERT_TRUE(loadDemoStages(source));
    ASSERT_TRUE(source.link()) << source.getLog();
  }
  // A program object to restore into: binaries never create one.
  static void makeProgramObject(ShaderProgram& target) { ASSERT_TRUE(target.createProgram()); }
  ShaderProgram source;
};

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST_F(ProgramBinaryTest, SaveAndRestoreIntoAnotherProgram) {
  const std::string path = ::testing::TempDir() + "demo.bin";
  GLenum format = 0;
  ASSERT_TRUE(source.saveBinary(path.c_str(), &format));
  EXPECT_FALSE(readBytes(path).empty());

  ShaderProgram restored;
  makeProgramObject(restored);
  ASSERT_TRUE(restored.loadBinary(path.c_str(), format));
  EXPECT_TRUE(restored.isLinked());
  EXPECT_EQ(restored.getTessControlOutputVertices(), 3);
  EXPECT_EQ(restored.getGeometryVerticesOut(), 3);
  EXPECT_GE(restored.getUniformLocation("mv"), 0);
  EXPECT_EQ(source.getLog().find("ERROR"), std::string::npos);
}

TEST_F(ProgramBinaryTest, GetBinaryOwnsItsBlock) {
  GLenum format = 0;
  std::unique_ptr<DataBuffer> binary = source.getBinary(&format);
  ASSERT_TRUE(binary);
  GLint length = 0;
  glGetProgramiv(source.programId(), GL_PROGRAM_BINARY_LENGTH, &length);
  EXPECT_EQ(binary->getLength(), length);
  EXPECT_EQ(binary->getPos(), 0);
}

TEST_F(ProgramBinaryTest, CursorPastAPrefixPassesOnlyTheRest) {
  GLenum format = 0;
  std::unique_ptr<DataBuffer> binary = source.getBinary(&format);
  ASSERT_TRUE(binary);
  // Eight junk bytes, then the binary; the cursor stands after the junk.
  std::vector<uint8_t> bytes(8, 0xAB);
  bytes.insert(bytes.end(), binary->getPtr(0), binary->getPtr(0) + binary->getLength());
  DataBuffer prefixed(bytes.data(), static_cast<int32_t>(bytes.size()));
  uint8_t junk[8];
  ASSERT_EQ(prefixed.read(junk, 8), 8);
  ShaderProgram restored;
  makeProgramObject(restored);
  EXPECT_TRUE(restored.loadBinary(&prefixed, format));
  EXPECT_EQ(restored.getTessControlOutputVertices(), 3);

  // A cursor at the end leaves nothing to pass.
  std::vector<uint8_t> rest(static_cast<size_t>(prefixed.getLength() - 8));
  prefixed.read(rest.data(), static_cast<int32_t>(rest.size()));
  ASSERT_TRUE(prefixed.atEnd());
  EXPECT_FALSE(restored.loadBinary(&prefixed, format));
}

TEST_F(ProgramBinaryTest, DamagedBinariesAreRefused) {
  const std::string path = ::testing::TempDir() + "good.bin";
  GLenum format = 0;
  ASSERT_TRUE(source.saveBinary(path.c_str(), &format));
  std::vector<uint8_t> good = readBytes(path);

  std::vector<std::vector<uint8_t>> damaged = {
      std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), // truncated
      std::vector<uint8_t>(good.size(), 0x5A),                              // garbage
      std::vector<uint8_t>(1, 0),                                           // one byte
  };
  std::vector<uint8_t> flipped = good;
  for (size_t i = 16; i < flipped.size(); i += 7)
    flipped[i] ^= 0xFF;
  damaged.push_back(flipped);
  for (size_t i = 0; i < damaged.size(); ++i) {
    const std::string bad = ::testing::TempDir() + "bad" + std::to_string(i) + ".bin";
    std::ofstream(bad, std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged[i].data()),
               static_cast<std::streamsize>(damaged[i].size()));
    ShaderProgram target;
    makeProgramObject(target);
    EXPECT_FALSE(target.loadBinary(bad.c_str(), format)) << "case " << i;
    drainGlErrors();
  }
}

TEST_F(ProgramBinaryTest, RefusalsWithoutAProgramOrData) {
  GLenum format = 0;
  ShaderProgram empty;
  EXPECT_EQ(empty.getBinary(&format), nullptr);
  EXPECT_FALSE(empty.saveBinary((::testing::TempDir() + "never.bin").c_str(), &format));
  std::unique_ptr<DataBuffer> binary = source.getBinary(&format);
  ASSERT_TRUE(binary);
  EXPECT_FALSE(empty.loadBinary(binary.get(), format)) << "no program object";
  EXPECT_EQ(empty.programId(), 0u);

  ShaderProgram unlinked;
  makeProgramObject(unlinked);
  const GLuint id = unlinked.programId();
  EXPECT_TRUE(unlinked.createProgram());
  EXPECT_EQ(unlinked.programId(), id) << "an existing program object is kept";
  EXPECT_EQ(unlinked.getBinary(&format), nullptr);
  EXPECT_FALSE(unlinked.loadBinary(static_cast<DataBuffer*>(nullptr), format));
  EXPECT_FALSE(unlinked.loadBinary((::testing::TempDir() + "missing.bin").c_str(), format));
  EXPECT_EQ(unlinked.getLog(), "") << "binaries write nothing to the log";
}
