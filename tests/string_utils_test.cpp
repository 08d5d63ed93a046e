#include <tesskit/util/string_utils.h>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tesskit;

namespace {
struct Case {
  std::string in;
  std::string out;
};
void expectTable(std::string (*f)(const std::string&), const char* name,
                 const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(f(c.in), c.out) << name << "(\"" << c.in << "\")";
}
} // namespace

TEST(StringUtils, Trim) {
  expectTable(trim, "trim",
              {{"  a b\t\n", "a b"},
               {"   ", ""},
               {"", ""},
               {"\v\f\rx\r", "x"},
               {"\xA0"
                "a\xA0",
                "\xA0"
                "a\xA0"}, // not whitespace
               {"\x85x", "\x85x"},
               {"x", "x"}});
}

TEST(StringUtils, TabsAndCase) {
  expectTable(tabsToSpaces, "tabsToSpaces", {{"\tx\t", " x "}, {"a\t\tb", "a  b"}, {"", ""}});
  expectTable(
      toLower, "toLower",
      {{"GL Shader 4.1", "gl shader 4.1"}, {"\xC3\x89t\xC9", "\xC3\x89t\xC9"}, {"@[`{", "@[`{"}});
  expectTable(toUpper, "toUpper",
              {{"tesseval", "TESSEVAL"}, {"\xE9\xFFz", "\xE9\xFFZ"}, {"@[`{", "@[`{"}});
}

TEST(StringUtils, StripQuotes) {
  expectTable(stripQuotes, "stripQuotes",
              {{"\"abc\"", "abc"},
               {"'abc", "ab"}, // the last byte goes whatever it is
               {"\"", ""},
               {"'", ""},
               {"abc", "abc"},
               {"", ""},
               {"\"x'", "x"}});
}

TEST(StringUtils, SplitFirstWord) {
  const struct {
    std::string line, word, rest;
  } cases[] = {
      {"vertex  main.vsh", "vertex", "main.vsh"},
      {"geometry\ta\tb", "geometry", "a b"},
      {"fragment", "fragment", ""},
      {" x", "", "x"},
      {"", "", ""},
      {"w \t a\tb \n", "w", "a b"},
  };
  for (const auto& c : cases) {
    std::string word = "old", rest = "old";
    splitFirstWord(c.line, word, rest);
    EXPECT_EQ(word, c.word) << c.line;
    EXPECT_EQ(rest, c.rest) << c.line;
  }
}

TEST(StringUtils, JoinPath) {
  const struct {
    std::string directory, name, joined;
  } cases[] = {
      {"shaders", "3.vsh", "shaders\\3.vsh"},
      {"shaders/", "sub/3.vsh", "shaders\\sub\\3.vsh"},
      {"", "sub/3.vsh", "sub/3.vsh"},
      {"c:", "x", "c:x"},
      {"a\\", "b", "a\\b"},
      {"a/b", "", "a\\b\\"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(joinPath(c.directory, c.name), c.joined) << c.directory << " + " << c.name;
}

TEST(StringUtils, PathParts) {
  const struct {
    std::string path, directory, file, base, extension;
  } cases[] = {
      {"a/b/c.txt", "a/b/", "c.txt", "c", "txt"},
      {"c.txt", "", "c.txt", "c", "txt"},
      {"c:file", "c:", "file", "file", ""},
      {"a/b/", "a/b/", "", "", ""},
      {"dir/archive.tar.gz", "dir/", "archive.tar.gz", "archive", "tar.gz"},
      {".profile", "", ".profile", "", "profile"},
      {"name.", "", "name.", "name", ""},
      {"README", "", "README", "README", ""},
      {"x.d\\y", "x.d\\", "y", "y", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathDirectory(c.path), c.directory) << c.path;
    EXPECT_EQ(pathFileName(c.path), c.file) << c.path;
    EXPECT_EQ(pathBaseName(c.path), c.base) << c.path;
    EXPECT_EQ(pathExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(pathDirectory(c.path) + pathFileName(c.path), c.path);
  }
}

TEST(StringUtils, FileExists) {
  char dir[] = "/tmp/exists-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/f";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(fileExists(file));
  EXPECT_TRUE(fileExists(dir));
  EXPECT_FALSE(fileExists(std::string(dir) + "/missing"));
  EXPECT_FALSE(fileExists(""));
  unlink(file.c_str());
  rmdir(dir);
}
