// The built-in stages declare what the settings ask for; the GL tests build
// and draw them.
#include "tessview/core/builtin_shaders.h"

#include <gtest/gtest.h>

using namespace tessview;

// Each row builds the four stages from its settings and looks for the declarations as plain
// substrings, so changed spacing inside a layout line fails a row even where the GLSL means the
// same.
TEST(TessviewBuiltinShaders, StagesDeclareTheSettings) {
  struct Row {
    Domain domain;
    Spacing spacing;
    bool points;
    const char *vertices, *layout;
  } rows[] = {
      {Domain::Triangles, Spacing::Equal, false, "layout(vertices = 3) out;",
       "layout(triangles, equal_spacing, ccw) in;"},
      {Domain::Quads, Spacing::FractionalOdd, true, "layout(vertices = 4) out;",
       "layout(quads, fractional_odd_spacing, ccw, point_mode) in;"},
      {Domain::Isolines, Spacing::FractionalEven, false, "layout(vertices = 4) out;",
       "layout(isolines, fractional_even_spacing, ccw) in;"},
  };
  for (const Row& row : rows) {
    // Three fields come from the row and the rest keep their defaults. Every row expects ccw
    // without asking for it, so the expected layout rests on those defaults too.
    TessSettings settings;
    settings.domain = row.domain;
    settings.spacing = row.spacing;
    settings.pointMode = row.points;
    const StageSources s = builtinSources(settings);
    // rfind with position 0 can match only at the very start, which makes this a starts-with test:
    // GLSL allows nothing but comments and white space before #version.
    for (const std::string* stage : {&s.vertex, &s.control, &s.evaluation, &s.fragment})
      EXPECT_EQ(stage->rfind("#version 410 core\n", 0), 0u) << row.layout;
    EXPECT_NE(s.vertex.find("in vec3 position;"), std::string::npos);
    EXPECT_NE(s.control.find(row.vertices), std::string::npos) << row.layout;
    EXPECT_NE(s.control.find("uniform vec2 tessInner;"), std::string::npos);
    EXPECT_NE(s.control.find("uniform vec4 tessOuter;"), std::string::npos);
    EXPECT_NE(s.evaluation.find(row.layout), std::string::npos) << s.evaluation;
    EXPECT_NE(s.evaluation.find("uniform mat4 mvp;"), std::string::npos);
    EXPECT_NE(s.fragment.find("out vec4 color;"), std::string::npos);
  }
}
