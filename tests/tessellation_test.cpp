// The demo's own shader files tessellate as the GL rules for the triangle
// domain with equal spacing say.
#include "gl_fixture.h"
#include "shader_sources.h"

#include "math/matrix4.h"
#include "util/gl_caps.h"

#include <algorithm>

namespace {

// Triangles that the GL's triangle tessellation with equal spacing produces
// for one inner and one outer level on all three edges, after clamping.
int expectedTriangles(int inner, int outer, int maxLevel) {
  inner = std::min(inner, maxLevel);
  outer = std::min(outer, maxLevel);
  if (inner == 1 && outer == 1)
    return 1;
  if (inner == 1)
    inner = 2; // an inner level of 1 with a larger outer level rounds up
  // Outermost ring: each edge's outer segments against the next ring's.
  int triangles = 3 * (outer + (inner - 2));
  // Inner rings: segments per edge shrink by two towards the centre, ending
  // in a point (even) or a single triangle (odd).
  for (int ring = inner - 2; ring > 0; ring -= 2)
    triangles += ring == 1 ? 1 : 3 * (ring + (ring - 2));
  return triangles;
}

class TessellationTest : public GlTest {};

} // namespace

TEST_F(TessellationTest, OracleMatchesTheWorkedExamples) {
  EXPECT_EQ(expectedTriangles(1, 1, 64), 1);
  EXPECT_EQ(expectedTriangles(2, 1, 64), 3);
  EXPECT_EQ(expectedTriangles(1, 2, 64), 6);
  EXPECT_EQ(expectedTriangles(3, 3, 64), 13);
  EXPECT_EQ(expectedTriangles(4, 4, 64), 24);
  EXPECT_EQ(expectedTriangles(10, 1, 64), 123);
  EXPECT_EQ(expectedTriangles(64, 64, 64), 6144);
}

TEST_F(TessellationTest, DemoShadersProduceTheGlTriangleCounts) {
  ShaderProgram program;
  ASSERT_TRUE(loadDemoStages(program));
  ASSERT_TRUE(program.link()) << program.getLog();
  const float patch[9] = {-2, -2, 0, 0, 2, 0, 2, -2, 0};
  GLuint vao = 0, vbo = 0, query = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof patch, patch, GL_STATIC_DRAW);
  program.bind();
  ASSERT_TRUE(program.setAttribute("position", 3, 12, 0, GL_FLOAT, false));
  EXPECT_FALSE(program.setAttribute("color", 3, 12, 12, GL_FLOAT, false));
  program.setUniform("mv", Matrix4::identity());
  program.setUniform("proj", Matrix4::identity());
  glPatchParameteri(GL_PATCH_VERTICES, 3);
  glGenQueries(1, &query);
  const int maxLevel = maxTessGenLevel();

  const int pairs[][2] = {{1, 1}, {2, 1}, {1, 2}, {3, 3},  {4, 4},   {10, 1},  {5, 2},
                          {2, 7}, {7, 7}, {1, 64}, {64, 64}, {100, 1}, {100, 200}};
  for (const auto& pair : pairs) {
    program.setUniform("inner", pair[0]);
    program.setUniform("outer", pair[1]);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    glDrawArrays(GL_PATCHES, 0, 3);
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint generated = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &generated);
    EXPECT_EQ(static_cast<int>(generated), expectedTriangles(pair[0], pair[1], maxLevel))
        << "inner " << pair[0] << ", outer " << pair[1];
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  program.unbind();
  glDeleteQueries(1, &query);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
}
