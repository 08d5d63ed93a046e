// The piece, line and placeholder rules the stage builders put tessview's
// GLSL files together by, each a table of texts and what they make.
#include "tessview/core/glsl_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessview;

TEST(TessviewGlslPieces, APieceRunsFromItsMarkerToTheNextOrTheEnd) {
  // A blank line after a marker belongs to the piece, the last piece may end without a newline,
  // and an unknown name gives an empty text. "irst" must find nothing although it is the tail of
  // "first", since the name has to match whole.
  const char* file = "//@ first\na\n//@ second\n\nb\n//@ third\nc";
  struct Row {
    const char* name;
    const char* piece;
  } rows[] = {{"first", "a\n"}, {"second", "\nb\n"}, {"third", "c"}, {"fourth", ""}, {"irst", ""}};
  for (const Row& row : rows)
    EXPECT_EQ(glslPiece(file, row.name), row.piece) << row.name;
}

TEST(TessviewGlslPieces, FlaggedLinesAreKeptOnlyForTheirFlags) {
  // A line whose flag fails goes together with its newline, while a line holding nothing but a
  // satisfied flag stays as an empty line, which "//@if x" shows.
  struct Row {
    const char* text;
    std::vector<std::string> flags;
    const char* kept;
  } rows[] = {
      {"a;\nb; //@if x\nc;\n", {"x"}, "a;\nb;\nc;\n"},
      {"a;\nb; //@if x\nc;\n", {}, "a;\nc;\n"},
      {"a;\nb; //@if x\nc;\n", {"xy", "y"}, "a;\nc;\n"},
      {"b; //@if !x\n", {}, "b;\n"},
      {"b; //@if !x\n", {"x"}, ""},
      {"b;    //@if two words\n", {"two words"}, "b;\n"},
      {"//@if x\nc;\n", {"x"}, "\nc;\n"},
      {"  //@if x\n", {"x"}, "\n"},
      {"// a comment //@if x", {"x"}, "// a comment"},
      {"  if (a) //@if !x\n    b; //@if !x\n", {}, "  if (a)\n    b;\n"},
      {"no flags here\n", {"x"}, "no flags here\n"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(glslLinesFor(row.text, row.flags), row.kept) << row.text;
}

TEST(TessviewGlslPieces, PlaceholdersTakeTheirValuesAndWholeLinesTheirLines) {
  // A placeholder alone on its line stands for whole lines: an empty value removes the line, and
  // "x;" gains a newline. A value that itself reads ${V} is not filled again.
  struct Row {
    const char* text;
    const char* value;
    const char* filled;
  } rows[] = {
      {"a = ${V};\n", "1", "a = 1;\n"},   {"a;\n${V}\nb;\n", "x;\ny;\n", "a;\nx;\ny;\nb;\n"},
      {"a;\n${V}\nb;\n", "", "a;\nb;\n"}, {"a;\n${V}\nb;\n", "x;", "a;\nx;\nb;\n"},
      {"a ${V}\nb;\n", "", "a \nb;\n"},   {"a ${V}\nb;\n", "x;\n", "a x;\n\nb;\n"},
      {"${V}\n${V}\n", "x\n", "x\nx\n"},  {"${V} ${V}", "${V}", "${V} ${V}"},
      {"${W}\n", "x\n", "${W}\n"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(fillGlsl(row.text, {{"V", row.value}}), row.filled) << row.text;
}
