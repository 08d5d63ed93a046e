// glslang's preprocessor as the capture stages use it: what stays of a text,
// and on which line.
#include "tessview/core/glsl_preprocessor.h"

#include <gtest/gtest.h>

#include <string>

using namespace tessview;

namespace {

// The number of the line on which word first starts in text, counted as the
// compiler counts (a "#line N" line makes the next line N); 0 when absent.
int lineOf(const std::string& text, const std::string& word) {
  int line = 1;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string row = text.substr(start, end - start);
    if (row.compare(0, 6, "#line ") == 0) {
      line = std::stoi(row.substr(6));
      start = end + 1;
      continue;
    }
    if (row.find(word) != std::string::npos)
      return line;
    ++line;
    start = end + 1;
  }
  return 0;
}

const char* const kHead = "#version 410 core\n";

} // namespace

TEST(TessviewGlslPreprocessor, KeepsTheTakenTextOnItsLines) {
  struct Row {
    const char* name;
    std::string source;
    const char* kept; // a word that stays, on line keptLine
    int keptLine;
    const char* gone; // a word that goes (nullptr: none)
  };
  const Row rows[] = {
      {"nested conditionals",
       std::string(kHead) + "#if 1\n#if 0\nint dead;\n#endif\nint live;\n#endif\n", "live", 6,
       "dead"},
      {"#ifdef alternatives",
       std::string(kHead) + "#define A\n#ifdef A\nint live;\n#else\nint dead;\n#endif\n", "live", 4,
       "dead"},
      {"#ifndef of a defined name",
       std::string(kHead) + "#define A\n#ifndef A\nint dead;\n#elif 1\nint live;\n#endif\n", "live",
       6, "dead"},
      {"a continuation inside a directive",
       std::string(kHead) + "#define N \\\n  4\nint live[N];\n", "live[4]", 4, "N"},
      {"a comment across lines", std::string(kHead) + "/* dead\n dead */ int live;\n", "live", 3,
       "dead"},
      {"a macro use across lines",
       std::string(kHead) + "#define F(a, b) a + b\nfloat x = F(1.0,\n  2.0);\nint live;\n", "live",
       5, "F("},
      {"a #line directive", std::string(kHead) + "#line 40\nint live;\n", "live", 40, nullptr},
      {"a #version 150 stage with its extension",
       "#version 150\n#extension GL_ARB_tessellation_shader : require\nint live;\n", "live", 3,
       nullptr},
      {"#version 460 core", "#version 460 core\n\nint live;\n", "live", 3, nullptr},
      {"CRLF line ends", "#version 410 core\r\n#if 0\r\nint dead;\r\n#endif\r\nint live;\r\n",
       "live", 5, "dead"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string out, error;
    ASSERT_TRUE(preprocessGlsl(row.source, out, error)) << error;
    EXPECT_EQ(lineOf(out, row.kept), row.keptLine) << out;
    if (row.gone) {
      EXPECT_EQ(out.find(row.gone), std::string::npos) << out;
    }
    EXPECT_EQ(out.find("#if"), std::string::npos) << out;
    EXPECT_EQ(out.find("#define"), std::string::npos) << out;
  }
}

TEST(TessviewGlslPreprocessor, TextsThatDoNotPreprocessAreRefusedWithGlslangsMessage) {
  const struct {
    const char* name;
    std::string source;
    const char* message; // a part of the error
  } rows[] = {
      {"#error", std::string(kHead) + "#error stop here\n", "stop here"},
      {"an unended #if", std::string(kHead) + "#if 1\nint x;\n", "missing #endif"},
      {"no #version", "layout(vertices = 3) out;\n", "version"},
      // glslang throws std::length_error on this one (found by fuzzing).
      {"a continued extension name",
       "GL_EXT_shader_subgroup_extended_types_int8\\\n 3\nlayout(vertit(vertioid) { }\n",
       "glslang's preprocessor failed"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string out, error;
    EXPECT_FALSE(preprocessGlsl(row.source, out, error));
    EXPECT_NE(error.find(row.message), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
}
