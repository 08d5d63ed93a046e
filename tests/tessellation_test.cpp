// The demo's own shader files tessellate as the GL rules for the triangle
// domain with equal spacing say.
#include "gl_fixture.h"
#include "shader_sources.h"

#include <tesskit/math/matrix4.h>
#include <tesskit/util/gl_caps.h>

#include <algorithm>

using namespace tesskit;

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
  const int maxLevel = maxTessGenLevel();
  const int pairs[][2] = {{1, 1}, {2, 1}, {1, 2},  {3, 3},   {4, 4},   {10, 1},   {5, 2},
                          {2, 7}, {7, 7}, {1, 64}, {64, 64}, {100, 1}, {100, 200}};
  for (const auto& pair : pairs)
    EXPECT_EQ(static_cast<int>(countPatchTriangles(program, pair[0], pair[1])),
              expectedTriangles(pair[0], pair[1], maxLevel))
        << "inner " << pair[0] << ", outer " << pair[1];
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The vertex stage reads no "color": nothing is fetched past the patch.
  EXPECT_LT(program.getAttribLocation("color"), 0);
}
