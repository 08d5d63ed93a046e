// The on-disk compile cache under compileStage: a cached compile is the
// compile's own SPIR-V, an entry stands only for its own key, damaged
// entries and failed compiles are never used, and the cache can be turned
// off. Each test has a cache folder of its own; no Vulkan device needed.

#include "tessview/vk/compile_cache.h"
#include "tessview/vk/vk_stages.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tessview {
namespace {

const char* const kEvaluation = "#version 450\nlayout(quads) in;\n"
                                "void main() { gl_Position = vec4(gl_TessCoord, 1.0); }\n";
const char* const kOtherEvaluation = "#version 450\nlayout(triangles) in;\n"
                                     "void main() { gl_Position = vec4(gl_TessCoord.yx, 0, 1); }\n";

class CompileCache : public ::testing::Test {
protected:
  void SetUp() override {
    dir = freshTestFolder("tessview-cache");
    ::setenv("TESSVIEW_CACHE_DIR", dir.c_str(), 1);
    ::unsetenv("TESSVIEW_CACHE_DISABLE");
  }
  void TearDown() override {
    ::unsetenv("TESSVIEW_CACHE_DIR");
    ::unsetenv("TESSVIEW_CACHE_DISABLE");
    std::filesystem::remove_all(dir);
  }
  // The entries: the files in the build's folder but its mark.
  std::vector<std::filesystem::path> entries() const {
    std::vector<std::filesystem::path> files;
    for (const auto& folder : std::filesystem::directory_iterator(dir))
      if (std::filesystem::exists(folder.path() / "tessview-compile-cache"))
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
          if (entry.path().filename() != "tessview-compile-cache")
            files.push_back(entry.path());
    return files;
  }
  static std::vector<uint32_t> compiled(const std::string& text, std::string* report = nullptr) {
    SpirvStage stage;
    std::string messages;
    const bool ok =
        compileStage({tesskit::kCompositeTessEval, "cache.tese", 1, text}, stage, messages);
    if (report)
      *report = messages;
    EXPECT_EQ(stage.stage, tesskit::kCompositeTessEval);
    EXPECT_EQ(stage.file, "cache.tese");
    return ok ? stage.code : std::vector<uint32_t>();
  }
  std::filesystem::path dir;
};

TEST_F(CompileCache, ACachedCompileIsTheCompilersOwnSpirv) {
  ::setenv("TESSVIEW_CACHE_DISABLE", "1", 1);
  const std::vector<uint32_t> uncached = compiled(kEvaluation);
  ASSERT_FALSE(uncached.empty());
  EXPECT_TRUE(entries().empty()) << "nothing stored with the cache off";
  ::unsetenv("TESSVIEW_CACHE_DISABLE");
  EXPECT_EQ(compiled(kEvaluation), uncached) << "compiled and stored";
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(compiled(kEvaluation), uncached) << "from the cache";
  EXPECT_EQ(entries().size(), 1u);
  EXPECT_NE(compiled(kOtherEvaluation), uncached);
  EXPECT_EQ(entries().size(), 2u) << "one entry a text";
}

// The entry of one text, its value replaced by another stage's SPIR-V: used
// as it is (the cache is consulted), but not once its key, its format line
// or its sizes are damaged; each damaged entry is compiled again and
// replaced by a good one.
TEST_F(CompileCache, AnEntryStandsOnlyForItsOwnKey) {
  const std::vector<uint32_t> right = compiled(kEvaluation);
  ASSERT_EQ(entries().size(), 1u);
  const std::filesystem::path entry = entries().front();
  const std::string good = readText(entry);
  const std::vector<uint32_t> other = compiled(kOtherEvaluation);
  ASSERT_NE(other, right);
  const std::string otherBytes(reinterpret_cast<const char*>(other.data()), other.size() * 4);
  const size_t valueAt = good.size() - right.size() * 4;
  // The same entry with the other stage's SPIR-V as its value.
  std::string swapped = good.substr(0, valueAt - 8);
  for (int b = 0; b < 8; ++b)
    swapped += static_cast<char>(((otherBytes.size()) >> (8 * b)) & 0xff);
  swapped += otherBytes;

  struct Row {
    const char* name;
    std::string file;
    bool used;
  };
  std::string keyFlipped = swapped, formatChanged = swapped;
  keyFlipped[valueAt - 20] ^= 1;
  formatChanged[0] = 'T';
  const Row rows[] = {
      {"the other SPIR-V under the right key", swapped, true},
      {"a byte of the key changed", keyFlipped, false},
      {"another format", formatChanged, false},
      {"cut short", swapped.substr(0, swapped.size() - 4), false},
      {"a byte too many", swapped + "x", false},
      {"a value that is not SPIR-V",
       good.substr(0, valueAt - 8) + std::string("\4\0\0\0\0\0\0\0abcd", 12), false},
      {"empty", "", false},
  };
  for (const Row& row : rows) {
    std::ofstream(entry, std::ios::binary | std::ios::trunc) << row.file;
    EXPECT_EQ(compiled(kEvaluation), row.used ? other : right) << row.name;
    if (!row.used) {
      EXPECT_EQ(readText(entry), good) << row.name << ": stored again";
    }
  }
}

// The first store makes the build's folder and removes other builds'
// (marked) folders, and nothing else.
TEST_F(CompileCache, OnlyThisBuildsEntriesAreKept) {
  namespace fs = std::filesystem;
  fs::create_directories(dir / "0123abcd");
  std::ofstream(dir / "0123abcd" / "tessview-compile-cache") << "an older build's\n";
  std::ofstream(dir / "0123abcd" / "0123456789abcdef") << "an older build's entry\n";
  fs::create_directories(dir / "feedbeef");
  std::ofstream(dir / "feedbeef" / "notes") << "not the cache's\n";
  std::ofstream(dir / "notes") << "not the cache's\n";
  ASSERT_FALSE(compiled(kEvaluation).empty());
  EXPECT_FALSE(fs::exists(dir / "0123abcd"));
  EXPECT_TRUE(fs::exists(dir / "feedbeef" / "notes"));
  EXPECT_TRUE(fs::exists(dir / "notes"));
  EXPECT_EQ(entries().size(), 1u);
}

TEST_F(CompileCache, AStageThatDoesNotCompileIsNeverStored) {
  const std::string broken = "#version 450\nlayout(quads) in;\nvoid main() { nope(); }\n";
  for (int run = 0; run < 2; ++run) {
    std::string report;
    EXPECT_TRUE(compiled(broken, &report).empty());
    EXPECT_EQ(report.rfind("cache.tese:3: error: ", 0), 0u) << report;
  }
  EXPECT_TRUE(entries().empty());
}

} // namespace
} // namespace tessview
