#include "gl_fixture.h"
#include "shader_sources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <vector>

using namespace tesskit;

namespace {

class ProgramBinaryTest : public GlTest {
protected:
  void SetUp() override {
    GlTest::SetUp();
    ASSERT_TRUE(GLEW_ARB_get_program_binary);
    // Mesa offers binaries only with its shader cache on.
    if (glInteger(GL_NUM_PROGRAM_BINARY_FORMATS) < 1)
      GTEST_SKIP() << "the driver lists no program binary formats";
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

// Whether the driver lists format among its program binary formats.
bool listsFormat(GLenum format) {
  std::vector<GLint> listed(static_cast<size_t>(glInteger(GL_NUM_PROGRAM_BINARY_FORMATS)));
  glGetIntegerv(GL_PROGRAM_BINARY_FORMATS, listed.data());
  return std::count(listed.begin(), listed.end(), GLint(format)) > 0;
}

// A binary's bytes with one byte in the middle flipped.
std::vector<uint8_t> flippedCopy(const DataBuffer& binary) {
  std::vector<uint8_t> bytes(binary.getPtr(0), binary.getPtr(0) + binary.getLength());
  bytes[bytes.size() / 2] ^= 0x01;
  return bytes;
}

// A program linked from source, with no binary involved.
void linkFromSource(ShaderProgram& program) {
  ASSERT_TRUE(loadSource(program, kVertexSource, GL_VERTEX_SHADER));
  ASSERT_TRUE(loadSource(program, kFragmentSource, GL_FRAGMENT_SHADER));
  ASSERT_TRUE(program.link()) << program.getLog();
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
  glGetProgramiv(source.getProgramId(), GL_PROGRAM_BINARY_LENGTH, &length);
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
      std::vector<uint8_t>(good.size(), 0x5A),                            // garbage
      std::vector<uint8_t>(1, 0),                                         // one byte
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
  EXPECT_FALSE(empty.loadBinary(binary.get(), format));
  EXPECT_EQ(empty.getLog(), "Binary not loaded: no program object\n");
  EXPECT_EQ(empty.getProgramId(), 0u);

  ShaderProgram unlinked;
  makeProgramObject(unlinked);
  const GLuint id = unlinked.getProgramId();
  EXPECT_TRUE(unlinked.createProgram());
  EXPECT_EQ(unlinked.getProgramId(), id) << "an existing program object is kept";
  EXPECT_EQ(unlinked.getBinary(&format), nullptr);
  EXPECT_EQ(unlinked.getLog(), "");
}

// Every refused load appends its reason, one line each.
TEST_F(ProgramBinaryTest, EveryRefusedLoadLogsItsReason) {
  GLenum format = 0;
  std::unique_ptr<DataBuffer> good = source.getBinary(&format);
  ASSERT_TRUE(good);
  const std::string missing = ::testing::TempDir() + "missing.bin";
  const std::string emptyFile = ::testing::TempDir() + "empty.bin";
  std::ofstream(emptyFile, std::ios::binary).flush();
  std::vector<uint8_t> garbage(static_cast<size_t>(good->getLength()), 0x5A);
  DataBuffer garbageBuffer(garbage.data(), static_cast<int32_t>(garbage.size()));
  uint8_t byte = 0;
  DataBuffer none(&byte, 0);
  // An enumerant no driver lists as a binary format.
  const GLenum badFormat = GL_TRIANGLES;
  ASSERT_FALSE(listsFormat(badFormat));

  struct Case {
    const char* name;
    std::function<bool(ShaderProgram&)> load;
    std::string expected;
  };
  const Case cases[] = {
      {"null buffer",
       [&](ShaderProgram& p) { return p.loadBinary(static_cast<DataBuffer*>(nullptr), format); },
       "Binary not loaded: no bytes\n"},
      {"empty buffer", [&](ShaderProgram& p) { return p.loadBinary(&none, format); },
       "Binary not loaded: no bytes\n"},
      {"missing file", [&](ShaderProgram& p) { return p.loadBinary(missing.c_str(), format); },
       "Binary not loaded: cannot read " + missing + "\n"},
      {"empty file", [&](ShaderProgram& p) { return p.loadBinary(emptyFile.c_str(), format); },
       "Binary not loaded: no bytes\n"},
      {"format GL does not list",
       [&](ShaderProgram& p) { return p.loadBinary(good.get(), badFormat); },
       "Binary not loaded: format 0x0004 not in GL_PROGRAM_BINARY_FORMATS\n"},
      {"garbage bytes", [&](ShaderProgram& p) { return p.loadBinary(&garbageBuffer, format); },
       "Binary not loaded: not linked\n"},
  };
  for (const Case& c : cases) {
    ShaderProgram target;
    makeProgramObject(target);
    EXPECT_FALSE(c.load(target)) << c.name;
    // A refused binary may add GL's own info log after the reason.
    EXPECT_EQ(target.getLog().substr(0, c.expected.size()), c.expected) << c.name;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name << ": no GL error is left";
  }
  ShaderProgram target;
  makeProgramObject(target);
  EXPECT_TRUE(target.loadBinary(good.get(), format));
  EXPECT_EQ(target.getLog(), "") << "a successful load logs nothing";

  // Good bytes load even with an unrelated error pending, which stays for
  // its owner to take.
  ShaderProgram afterError;
  makeProgramObject(afterError);
  glEnable(GL_TRIANGLES); // leaves GL_INVALID_ENUM pending
  EXPECT_TRUE(afterError.loadBinary(good.get(), format));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
  EXPECT_EQ(afterError.getLog(), "");
}

TEST_F(ProgramBinaryTest, SaveReportsWhetherTheFileWasWritten) {
  GLenum format = 0;
  const std::string path = ::testing::TempDir() + "saved.bin";
  std::ofstream(path, std::ios::binary) << "old";
  EXPECT_FALSE(source.saveBinary((::testing::TempDir() + "no/such/folder/p.bin").c_str(), &format));
  EXPECT_FALSE(source.saveBinary(::testing::TempDir().c_str(), &format)) << "a folder";
  EXPECT_TRUE(source.saveBinary("/dev/null", &format)) << "a device is written directly";
  ASSERT_TRUE(source.saveBinary(path.c_str(), &format));
  std::unique_ptr<DataBuffer> binary = source.getBinary(&format);
  ASSERT_TRUE(binary);
  const std::vector<uint8_t> saved = readBytes(path);
  ASSERT_EQ(saved.size(), static_cast<size_t>(binary->getLength()));
  EXPECT_EQ(std::memcmp(saved.data(), binary->getPtr(0), saved.size()), 0);
}

// A null format pointer is refused with a log line instead of being written
// through; the program itself still gives its binary.
TEST_F(ProgramBinaryTest, ANullFormatIsRefused) {
  const std::string path = ::testing::TempDir() + "null-format.bin";
  std::remove(path.c_str());
  const std::string before = source.getLog();
  EXPECT_EQ(source.getBinary(nullptr), nullptr);
  EXPECT_FALSE(source.saveBinary(path.c_str(), nullptr));
  EXPECT_TRUE(readBytes(path).empty()) << "no file is written";
  const std::string line = "Binary not retrieved: no format pointer\n";
  EXPECT_EQ(source.getLog(), before + line + line);
  GLenum format = 0;
  EXPECT_NE(source.getBinary(&format), nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// After a load, the flags follow GL's link status: a good binary links the
// program, a damaged one (which GL refuses with no error, only a link status
// of 0) leaves it unlinked, even when it was linked; a format the driver does
// not list never reaches GL and leaves a linked program linked.
TEST_F(ProgramBinaryTest, FlagsFollowTheLinkStatusAfterALoad) {
  GLenum format = 0;
  std::unique_ptr<DataBuffer> good = source.getBinary(&format);
  ASSERT_TRUE(good);
  std::vector<uint8_t> flipped = flippedCopy(*good);
  DataBuffer damaged(flipped.data(), static_cast<int32_t>(flipped.size()));
  ASSERT_FALSE(listsFormat(GL_TRIANGLES));
  struct Case {
    const char* name;
    bool linkedBefore;
    const DataBuffer* binary;
    GLenum format;
    bool linkedAfter;
  };
  const Case cases[] = {
      {"good bytes, new program object", false, good.get(), format, true},
      {"good bytes, linked program", true, good.get(), format, true},
      {"damaged bytes, new program object", false, &damaged, format, false},
      {"damaged bytes, linked program", true, &damaged, format, false},
      {"unlisted format, linked program", true, good.get(), GL_TRIANGLES, true},
  };
  for (const Case& c : cases) {
    ShaderProgram target;
    if (c.linkedBefore)
      linkFromSource(target);
    else
      makeProgramObject(target);
    const bool result = target.loadBinary(c.binary, c.format);
    const bool status = target.isLinked();
    EXPECT_EQ(status, c.linkedAfter) << c.name << ": the driver's link status";
    EXPECT_EQ(result, status && c.format == format) << c.name;
    EXPECT_EQ(target.wasLinked(), status) << c.name;
    EXPECT_EQ(target.needsRelink(), !status) << c.name;
  }
}

// The reason for a refused load comes from GL's link status and info log:
// an error someone else left pending is neither the reason nor taken.
TEST_F(ProgramBinaryTest, AnUnrelatedPendingErrorIsNotTheReason) {
  GLenum format = 0;
  std::unique_ptr<DataBuffer> good = source.getBinary(&format);
  ASSERT_TRUE(good);
  std::vector<uint8_t> flipped = flippedCopy(*good);
  DataBuffer damaged(flipped.data(), static_cast<int32_t>(flipped.size()));
  ShaderProgram target;
  makeProgramObject(target);
  glEnable(GL_TRIANGLES); // leaves GL_INVALID_ENUM pending
  EXPECT_FALSE(target.loadBinary(&damaged, format));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM)) << "left for its owner";
  GLint length = 0;
  glGetProgramiv(target.getProgramId(), GL_INFO_LOG_LENGTH, &length);
  std::string info(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(target.getProgramId(), static_cast<GLsizei>(info.size()), nullptr, &info[0]);
  info.resize(std::strlen(info.c_str()));
  EXPECT_EQ(target.getLog(), "Binary not loaded: not linked\n" + info);
  EXPECT_EQ(target.getLastGlError(), "");
}
