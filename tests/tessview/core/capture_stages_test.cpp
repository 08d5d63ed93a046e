// Where the level capture's additions go in a control stage's text, and that
// the rest of the text is left as it was.
#include "tessview/core/capture_stages.h"
#include "tessview/core/glsl_preprocessor.h"

#include <gtest/gtest.h>

#include <string>

using namespace tessview;

namespace {

// text with every space, tab and line end taken out.
std::string squeezed(const std::string& text) {
  // The preprocessor does not keep the source's spacing: "void main(void) {" can come back as
  // "void main(void){". Taking white space out of both sides lets them be compared, but it joins
  // words as well, so searches in the result must be spelled like "voidmain(".
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
      out += c;
  return out;
}

} // namespace

// The two offsets found are positions in sites.text, the preprocessed text, and not in row.source,
// while declarationLine follows the source's own numbering. Each row therefore gives text to match
// at a site instead of an offset.
TEST(TessviewCaptureStages, FindsTheFirstDeclarationAndMainsBody) {
  struct Row {
    const char* name;
    std::string source;
    const char* declarationsAt; // the text that starts at the declarations site
    int declarationLine;
    const char* bodyAfter; // the text just before the main body site, spaces aside
  };
  const Row rows[] = {
      {"plain", "#version 410 core\nlayout(vertices = 3) out;\nvoid main() {\n  barrier();\n}\n",
       "layout(vertices", 2, "void main() {"},
      {"comments and extensions first",
       "#version 410 core\n// void main() { in a comment\n#extension GL_ARB_x : enable\n"
       "/* a comment\n   across lines */ layout(vertices = 4) out;\nvoid main(void)\n{\n}\n",
       "layout(vertices", 5, "void main(void)\n{"},
      {"a declaration inside #ifdef",
       "#version 410 core\n#define N 3\n#ifdef FOUR\n#undef N\nlayout(vertices = 4) out;\n"
       "#else\nlayout(vertices = N) out;\n#endif\nvoid main() {}\n",
       "layout(vertices = 3)", 7, "void main() {"},
      {"a prototype, a function with braces and a macro with braces before main",
       "#version 410 core\nlayout(vertices = 3) out;\nvoid main();\n#define BLOCK { }\n"
       "float f(float x) { if (x > 0.0) { return x; } return -x; }\nvoid   main ( )  {\n}\n",
       "layout(vertices", 2, "void   main ( )  {"},
      {"main from a macro",
       "#version 410 core\n#define BODY void main() {}\nlayout(vertices = 3) out;\nBODY\n",
       "layout(vertices", 3, "void main() {"},
      {"a #line directive before the first declaration",
       "#version 410 core\n#line 30\nlayout(vertices = 3) out;\nvoid main() {}\n",
       "layout(vertices", 30, "void main() {"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ControlStageSites sites;
    std::string error;
    // The offsets mean something only after success, so a failure here ends the whole test and the
    // later rows do not run.
    ASSERT_TRUE(findControlStageSites(row.source, sites, error)) << error;
    // Compared with its spaces, unlike the body below, so declarationsAt has to be spelled as the
    // preprocessor writes it.
    EXPECT_EQ(sites.text.compare(sites.declarations, std::string(row.declarationsAt).size(),
                                 row.declarationsAt),
              0)
        << sites.text.substr(sites.declarations, 20);
    EXPECT_EQ(sites.declarationLine, row.declarationLine);
    // The main body site lies just after the opening brace: for "void main(void)\n{" the squeezed
    // text up to the site must end in "voidmain(void){".
    const std::string before = squeezed(row.bodyAfter);
    const std::string upToBody = squeezed(sites.text.substr(0, sites.mainBody));
    // The sizes are unsigned. Without this check a text shorter than the expected ending would
    // wrap the subtraction below, and substr would throw.
    ASSERT_GE(upToBody.size(), before.size());
    EXPECT_EQ(upToBody.substr(upToBody.size() - before.size()), before);
  }
}

// The refused texts hold only a comment, a function whose name merely begins with main, a main in
// a comment or under #if 0, and an #error that stops preprocessing. The messages are compared
// whole, so rewording one means changing its row.
TEST(TessviewCaptureStages, TextsWithoutMainAreRefused) {
  const struct {
    std::string source;
    const char* error;
  } rows[] = {
      {"#version 410 core\n// only a comment\n",
       "the control stage has no declarations or statements"},
      {"#version 410 core\nlayout(vertices = 3) out;\nvoid mainly() {}\n/* void main() {} */\n",
       "the control stage has no definition of main() to capture from"},
      {"#version 410 core\nlayout(vertices = 3) out;\n#if 0\nvoid main() {}\n#endif\n",
       "the control stage has no definition of main() to capture from"},
      {"#version 410 core\n#error not this one\nvoid main() {}\n",
       "the stage does not preprocess: 0:2: '#error' : not this one"},
  };
  for (const auto& row : rows) {
    ControlStageSites sites;
    std::string error;
    EXPECT_FALSE(findControlStageSites(row.source, sites, error)) << row.source;
    EXPECT_EQ(error, row.error);
  }
}

// The additions sit between parts of the preprocessed text, and the line
// after them is numbered as in the file.
TEST(TessviewCaptureStages, TheWrappedStageKeepsTheTextAndItsLineNumbers) {
  const std::string source = "#version 410 core\n"
                             "#extension GL_ARB_x : enable\n"
                             "layout(vertices = 3) out;\n"
                             "void main() {\n"
                             "  gl_TessLevelOuter[0] = 2.0; // writes the patch output\n"
                             "}\n";
  std::string wrapped, error;
  ASSERT_TRUE(levelCaptureControlStage(source, wrapped, error)) << error;
  const std::string head = "#version 410 core\n#extension GL_ARB_x : enable\n";
  EXPECT_EQ(wrapped.compare(0, head.size(), head), 0);
  const size_t line =
      wrapped.find("#line 3\nlayout(vertices = 3)out;\nvoid main(){ tessview_patchNumber = "
                   "tessview_vertex[0] / gl_PatchVerticesIn; tessview_prologue();\n"
                   "  gl_TessLevelOuter[0]= 2.0;");
  // npos is the largest size_t, so without this stop the order check below would pass for whatever
  // position it found.
  ASSERT_NE(line, std::string::npos) << wrapped;
  // A macro acts only on the text after it, so the #define has to precede the stage's own text for
  // its writes to go to tessview_levelOuter. The prologue stands above the #define and is not
  // renamed.
  EXPECT_LT(wrapped.find("#define gl_TessLevelOuter tessview_levelOuter"), line);
  EXPECT_LT(wrapped.find("void tessview_prologue()"), wrapped.find("#define gl_TessLevelOuter"));
}

// The numbered vertex stage: the preprocessed text with main renamed from
// its first declaration on (the line after numbered as in the file), and a main
// of ours after it that calls it and numbers the vertex.
TEST(TessviewCaptureStages, TheNumberedVertexStageCallsItsOwnMainFirst) {
  // There is no line end after the last brace on purpose: #undef must still begin a line of its
  // own in the wrapped text.
  const std::string source = "#version 410 core\n"
                             "in vec3 position;\n"
                             "void main(void) { gl_Position = vec4(position, 1.0); }";
  std::string wrapped, error;
  ASSERT_TRUE(numberedVertexStage(source, wrapped, error)) << error;
  // The #undef has to come before the added main, which would otherwise be renamed as well and
  // leave the stage without an entry point. The number written here is what the control stage
  // divides by gl_PatchVerticesIn: with 3 vertices a patch, first vertex 6 gives patch 2.
  EXPECT_EQ(wrapped, "#version 410 core\n"
                     "\n#define main tessview_vertex_main\n#line 2\n"
                     "in vec3 position;\n"
                     "void main(void){ gl_Position = vec4(position, 1.0);}\n"
                     "\n#undef main\n"
                     "flat out int tessview_vertex;\n"
                     "void main() {\n"
                     "  tessview_vertex_main();\n"
                     "  tessview_vertex = gl_VertexID;\n"
                     "}\n");
  EXPECT_FALSE(numberedVertexStage("#version 410 core\n", wrapped, error));
  EXPECT_EQ(error, "the vertex stage has no void main() definition to number its vertices from");
}

namespace {

// The number of the line on which word first appears in text, as the
// compiler numbers it ("#line N" makes the next line N, or N + 1 before
// GLSL 3.30); 0 when absent.
int compilerLineOf(const std::string& text, const std::string& word) {
  // A GLSL text without a #version line counts as version 110.
  int line = 1, version = 110;
  size_t start = 0;
  // The <= lets a last row without a line end, even an empty one, be looked at; start then passes
  // size() and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string row = text.substr(start, end - start);
    start = end + 1;
    if (row.compare(0, 9, "#version ") == 0)
      version = std::stoi(row.substr(9));
    if (row.compare(0, 6, "#line ") == 0) {
      line = std::stoi(row.substr(6)) + (version < 330 ? 1 : 0);
      continue;
    }
    if (row.find(word) != std::string::npos)
      return line;
    ++line;
  }
  return 0;
}

// The checks of the test below for one stage text.
void expectWrappedAsCompiled(const std::string& source, int liveLine) {
  // wrapped still holds the capture's #defines; the second pass applies them, so the names looked
  // for in seen are the tessview_ ones. A failed ASSERT leaves only this function, and the caller
  // goes on with its next row.
  std::string wrapped, seen, error;
  ASSERT_TRUE(levelCaptureControlStage(source, wrapped, error)) << error;
  ASSERT_TRUE(preprocessGlsl(wrapped, seen, error)) << error << "\n" << wrapped;
  const std::string flat = squeezed(seen);
  EXPECT_NE(flat.find("patchoutfloattessview_levelOuter[4];"), std::string::npos) << seen;
  EXPECT_NE(flat.find("voidtessview_prologue(){"), std::string::npos) << seen;
  // Exactly one main may be left: one from a dead branch, or a prototype, would be found by the
  // second search.
  const size_t body = flat.find("voidmain(");
  ASSERT_NE(body, std::string::npos) << seen;
  EXPECT_EQ(flat.find("voidmain(", body + 1), std::string::npos) << "two mains: " << seen;
  const size_t brace = flat.find('{', body);
  ASSERT_NE(brace, std::string::npos) << seen;
  // The patch number is set before the prologue is called, and both come before the stage's first
  // statement.
  const std::string start =
      "{tessview_patchNumber=tessview_vertex[0]/gl_PatchVerticesIn;tessview_prologue();"
      "tessview_levelOuter[0]=7.0;";
  EXPECT_EQ(flat.compare(brace, start.size(), start), 0) << seen;
  // The rows write 9.0 only in dead branches and comments and 7.0 in the live statement, so a 9.0
  // here means that the wrong text was kept.
  EXPECT_EQ(flat.find("9.0"), std::string::npos) << seen;
  EXPECT_LT(flat.find("layout(vertices=4)out;"), body) << seen;
  // 0 leaves out the line check, as in the row whose statement comes from a macro; the statement
  // itself was checked above.
  if (liveLine > 0) {
    // This searches seen, because flat has no lines left, so the spacing must be the
    // preprocessor's. A missing statement gives 0 and fails too.
    EXPECT_EQ(compilerLineOf(seen, "tessview_levelOuter[0]= 7.0"), liveLine) << seen;
  }
}

} // namespace

// What the compiler sees of the wrapped stage (the wrapped text through
// glslang's preprocessor): the capture's declarations, and main's body,
// the live one, starting with the prologue, its statement still on the
// line it has in the file.
TEST(TessviewCaptureStages, TheWrappedStageIsRightAsTheCompilerSeesIt) {
  struct Row {
    const char* name;
    std::string source;
    int liveLine; // the line of the live statement in the file
  };
  const std::string head = "#version 410 core\n";
  const Row rows[] = {
      {"nested conditionals around the first declaration",
       head + "#ifdef NOT_DEFINED\n#if 1\n#endif\n#else\nlayout(vertices = 4) out;\n#endif\n"
              "void main() {\n  gl_TessLevelOuter[0] = 7.0;\n}\n",
       9},
      {"nested conditionals with a dead main",
       head + "layout(vertices = 4) out;\n#if 1\n#if 0\nvoid main() {\n  gl_TessLevelOuter[0] = "
              "9.0;\n}\n"
              "#endif\n#endif\nvoid main() {\n  gl_TessLevelOuter[0] = 7.0;\n}\n",
       11},
      {"#ifdef and #else alternatives with two mains",
       head + "#define ALT\nlayout(vertices = 4) out;\n#ifdef ALT\nvoid main() {\n"
              "  gl_TessLevelOuter[0] = 7.0;\n}\n#else\nvoid main() {\n  gl_TessLevelOuter[0] = "
              "9.0;\n}\n#endif\n",
       6},
      {"a continued directive before the first declaration",
       head + "#define N \\\n  4\nlayout(vertices = N) out;\nvoid main() {\n  gl_TessLevelOuter[0] "
              "= 7.0;\n}\n",
       6},
      {"a continuation inside the macro of main's brace",
       head + "#define BEGIN \\\n  {\nlayout(vertices = 4) out;\nvoid main() BEGIN\n"
              "  gl_TessLevelOuter[0] = 7.0;\n}\n",
       6},
      {"#define BEGIN {",
       head + "#define BEGIN {\nlayout(vertices = 4) out;\nvoid main() BEGIN\n"
              "  gl_TessLevelOuter[0] = 7.0;\n}\n",
       5},
      {"macros for the declaration and the statement",
       head + "#define VERTICES layout(vertices = 4) out;\n#define SET(i, v) gl_TessLevelOuter[i] "
              "= v;\n"
              "VERTICES\nvoid main() {\n  SET(0, 7.0)\n}\n",
       0},
      {"comments with main in them",
       head + "// void main() {\n/* void main() { gl_TessLevelOuter[0] = 9.0; }\n*/\n"
              "layout(vertices = 4) out;\nvoid /* main */ main() { // main() {\n  "
              "gl_TessLevelOuter[0] = 7.0;\n}\n",
       7},
      {"void main(void)",
       head + "layout(vertices = 4) out;\nvoid main(void)\n{\n"
              "  gl_TessLevelOuter[0] = 7.0;\n}\n",
       5},
      {"#version 150 with the extension",
       "#version 150\n#extension GL_ARB_tessellation_shader : require\nlayout(vertices = 4) out;\n"
       "void main() {\n  gl_TessLevelOuter[0] = 7.0;\n}\n",
       5},
  };
  for (const Row& row : rows) {
    // The helper's failures are reported at its own lines, so the trace is what tells which row
    // failed.
    SCOPED_TRACE(row.name);
    expectWrappedAsCompiled(row.source, row.liveLine);
  }
}
