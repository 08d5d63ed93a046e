// Where the level capture's additions go in a control stage's text, and that
// the rest of the text is left as it was.
#include "capture_stages.h"

#include <gtest/gtest.h>

#include <string>

using namespace tessview;

TEST(TessviewCaptureStages, FindsTheFirstDeclarationAndMainsBody) {
  struct Row {
    const char* name;
    std::string source;
    const char* declarationsAt; // the text that starts at the declarations site
    int declarationLine;
    const char* bodyAfter; // the text just before the main body site
  };
  const Row rows[] = {
      {"plain",
       "#version 410 core\nlayout(vertices = 3) out;\nvoid main() {\n  barrier();\n}\n",
       "layout(vertices", 2, "void main() {"},
      {"comments and extensions first",
       "#version 410 core\n// void main() { in a comment\n#extension GL_ARB_x : enable\n"
       "/* a comment\n   across lines */ layout(vertices = 4) out;\nvoid main(void)\n{\n}\n",
       "layout(vertices", 5, "void main(void)\n{"},
      {"a declaration inside #ifdef",
       "#version 410 core\n#define N 3\n#ifdef FOUR\n#undef N\nlayout(vertices = 4) out;\n"
       "#else\nlayout(vertices = N) out;\n#endif\nvoid main() {}\n",
       "#ifdef FOUR", 3, "void main() {"},
      {"a prototype, a function with braces and a macro with braces before main",
       "#version 410 core\nlayout(vertices = 3) out;\nvoid main();\n#define BLOCK { }\n"
       "float f(float x) { if (x > 0.0) { return x; } return -x; }\nvoid   main ( )  {\n}\n",
       "layout(vertices", 2, "void   main ( )  {"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ControlStageSites sites;
    std::string error;
    ASSERT_TRUE(findControlStageSites(row.source, sites, error)) << error;
    EXPECT_EQ(row.source.compare(sites.declarations, std::string(row.declarationsAt).size(),
                                 row.declarationsAt),
              0)
        << row.source.substr(sites.declarations, 20);
    EXPECT_EQ(sites.declarationLine, row.declarationLine);
    const std::string before = row.bodyAfter;
    ASSERT_GE(sites.mainBody, before.size());
    EXPECT_EQ(row.source.substr(sites.mainBody - before.size(), before.size()), before);
  }
}

TEST(TessviewCaptureStages, TextsWithoutMainAreRefused) {
  const struct {
    std::string source;
    const char* error;
  } rows[] = {
      {"#version 410 core\n// only a comment\n", "the control stage has no declarations or statements"},
      {"#version 410 core\nlayout(vertices = 3) out;\nvoid mainly() {}\n/* void main() {} */\n",
       "the control stage has no definition of main() to capture from"},
      {"#version 410 core\n#define BODY void main() {}\nlayout(vertices = 3) out;\nBODY\n",
       "the control stage has no definition of main() to capture from"},
  };
  for (const auto& row : rows) {
    ControlStageSites sites;
    std::string error;
    EXPECT_FALSE(findControlStageSites(row.source, sites, error)) << row.source;
    EXPECT_EQ(error, row.error);
  }
}

// The additions sit between untouched parts of the text, and the line after
// them is numbered as in the file.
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
  const size_t line = wrapped.find(
      "#line 3\nlayout(vertices = 3) out;\nvoid main() { tessview_patchNumber = "
      "tessview_vertex[0] / gl_PatchVerticesIn; tessview_prologue();\n"
      "  gl_TessLevelOuter[0] = 2.0;");
  ASSERT_NE(line, std::string::npos) << wrapped;
  EXPECT_LT(wrapped.find("#define gl_TessLevelOuter tessview_levelOuter"), line);
  EXPECT_LT(wrapped.find("void tessview_prologue()"),
            wrapped.find("#define gl_TessLevelOuter"));
}

// The numbered vertex stage: the text as it was with main renamed from its
// first declaration on (the line after numbered as in the file), and a main
// of ours after it that calls it and numbers the vertex.
TEST(TessviewCaptureStages, TheNumberedVertexStageCallsItsOwnMainFirst) {
  const std::string source = "#version 410 core\n"
                             "in vec3 position;\n"
                             "void main(void) { gl_Position = vec4(position, 1.0); }";
  std::string wrapped, error;
  ASSERT_TRUE(numberedVertexStage(source, wrapped, error)) << error;
  EXPECT_EQ(wrapped, "#version 410 core\n"
                     "\n#define main tessview_vertex_main\n#line 2\n"
                     "in vec3 position;\n"
                     "void main(void) { gl_Position = vec4(position, 1.0); }\n"
                     "#undef main\n"
                     "flat out int tessview_vertex;\n"
                     "void main() {\n"
                     "  tessview_vertex_main();\n"
                     "  tessview_vertex = gl_VertexID;\n"
                     "}\n");
  EXPECT_FALSE(numberedVertexStage("#version 410 core\n", wrapped, error));
  EXPECT_EQ(error, "the vertex stage has no void main() definition to number its vertices from");
}
