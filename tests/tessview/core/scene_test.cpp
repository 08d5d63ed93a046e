// The scenes' patches: how many, in which order, and that neighbours share
// their edges bit for bit.
#include "tessview/core/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

using namespace tessview;

namespace {

using Point = std::tuple<float, float, float>;

// The coordinates are taken as they are, without rounding, so points used as map keys match only
// when their floats are equal.
Point pointOf(const SceneVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

// Twice the signed area of a patch's outline seen from +z.
double signedArea(const Scene& scene, int patch) {
  const int n = scene.verticesPerPatch;
  double area = 0.0;
  // The shoelace sum, with the modulo closing the outline from the last corner back to the first.
  // A counter-clockwise unit square centred on the origin adds 0.5 per edge, 2 in all; the same
  // square clockwise gives -2.
  for (int i = 0; i < n; ++i) {
    const SceneVertex& a = scene.vertices[static_cast<size_t>(patch * n + i)];
    const SceneVertex& b = scene.vertices[static_cast<size_t>(patch * n + (i + 1) % n)];
    area += static_cast<double>(a.position[0]) * b.position[1] -
            static_cast<double>(b.position[0]) * a.position[1];
  }
  return area;
}

// How many patch edges (corner i to corner i + 1) join each pair of points.
std::map<std::pair<Point, Point>, int> edgeUses(const Scene& scene) {
  std::map<std::pair<Point, Point>, int> uses;
  const int n = scene.verticesPerPatch;
  for (int p = 0; p < scene.patchCount(); ++p)
    for (int i = 0; i < n; ++i) {
      Point a = pointOf(scene.vertices[static_cast<size_t>(p * n + i)]);
      Point b = pointOf(scene.vertices[static_cast<size_t>(p * n + (i + 1) % n)]);
      // Two counter-clockwise neighbours run along their common edge in opposite directions.
      // Ordering the ends gives both the same key, so the edge counts as 2 instead of as two edges
      // used once.
      if (b < a)
        std::swap(a, b);
      ++uses[{a, b}];
    }
  return uses;
}

} // namespace

TEST(TessviewScene, GridsCoverTheSquareWithSharedEdges) {
  struct Row {
    Domain domain;
    int n;
    int patches;
  };
  // Triangles split each cell in two, so n = 4 gives 4 * 4 * 2 = 32 patches. The last row tries
  // the largest grid.
  const Row rows[] = {{Domain::Quads, 1, 1},      {Domain::Quads, 4, 16},
                      {Domain::Isolines, 3, 9},   {Domain::Triangles, 1, 2},
                      {Domain::Triangles, 4, 32}, {Domain::Quads, kMaxGrid, kMaxGrid * kMaxGrid}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(domainName(row.domain)) + " " + std::to_string(row.n));
    const Scene scene = gridScene(row.domain, row.n);
    EXPECT_EQ(scene.kind, SceneKind::Grid);
    EXPECT_EQ(scene.verticesPerPatch, patchVertexCount(row.domain));
    ASSERT_EQ(scene.patchCount(), row.patches);
    double total = 0.0;
    for (int p = 0; p < scene.patchCount(); ++p) {
      const double area = signedArea(scene, p);
      // Checked patch by patch because a flipped patch would otherwise cancel against others in
      // the total.
      ASSERT_GT(area, 0.0) << "patch " << p << " is not counter-clockwise";
      total += area;
      // Each patch starts at its corner of least x and y.
      const SceneVertex& first = scene.vertices[static_cast<size_t>(p * scene.verticesPerPatch)];
      for (int i = 1; i < scene.verticesPerPatch; ++i) {
        const SceneVertex& v = scene.vertices[static_cast<size_t>(p * scene.verticesPerPatch + i)];
        EXPECT_LE(first.position[0], v.position[0]);
        EXPECT_LE(first.position[1], v.position[1]);
      }
    }
    // Halved because signedArea returns twice the area.
    EXPECT_NEAR(total / 2.0, 1.0, 1e-9); // the whole square, no overlap
    // Inside edges are used twice (bitwise the same points), the outline once.
    const int sides = row.domain == Domain::Triangles ? 3 : 4;
    // Each of the square's four sides is cut into n edges.
    const int outline = 4 * row.n;
    int inside = 0, border = 0;
    for (const auto& use : edgeUses(scene)) {
      ASSERT_LE(use.second, 2);
      (use.second == 2 ? inside : border) += 1;
    }
    EXPECT_EQ(border, outline);
    // Counts every patch side once. For triangles with n = 4 there are 32 * 3 = 96 sides: 16 on
    // the border and 40 inside edges used twice. If neighbours disagreed in one bit of a corner,
    // their edge would split into two single uses and the border count would exceed 16.
    EXPECT_EQ(2 * inside + border, sides * row.patches);
    EXPECT_FLOAT_EQ(scene.boundsMin[0], -0.5f);
    EXPECT_FLOAT_EQ(scene.boundsMax[1], 0.5f);
  }
}

TEST(TessviewScene, TheSinglePatchIsTodaysPatch) {
  const Scene triangle = patchScene(Domain::Triangles);
  ASSERT_EQ(triangle.patchCount(), 1);
  // Halves and zero are exact in a float, so these corners are compared without a tolerance.
  const float expected[3][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(triangle.vertices[i].position[0], expected[i][0]);
    EXPECT_EQ(triangle.vertices[i].position[1], expected[i][1]);
  }
  // Isolines use the four-corner patch; corner 2 lies opposite corner 0.
  const Scene square = patchScene(Domain::Isolines);
  ASSERT_EQ(square.verticesPerPatch, 4);
  EXPECT_EQ(square.vertices[2].position[0], 0.5f);
  EXPECT_EQ(square.vertices[2].position[1], 0.5f);
  EXPECT_EQ(square.vertices[2].uv[0], 1.0f);
}

TEST(TessviewScene, MeshesAndBezierNetsAreFittedToASideOfOne) {
  // A box 4 x 2 x 1 away from the origin.
  std::vector<SceneVertex> corners = {{{10, 20, 30}, {0, 0, 1}, {0, 0}},
                                      {{14, 20, 30}, {0, 0, 1}, {0, 0}},
                                      {{14, 22, 31}, {0, 0, 1}, {0, 0}}};
  const Scene mesh = meshScene(corners);
  EXPECT_EQ(mesh.domain, Domain::Triangles);
  // The longest extent, 4, becomes 1 and the other axes shrink by the same factor, so the
  // proportions stay. The centre (12, 21, 30.5) moves to the origin: z = 31 becomes (31 - 30.5) /
  // 4 = 0.125.
  const float low[3] = {-0.5f, -0.25f, -0.125f}, high[3] = {0.5f, 0.25f, 0.125f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(mesh.boundsMin[i], low[i]);
    EXPECT_FLOAT_EQ(mesh.boundsMax[i], high[i]);
  }
  EXPECT_FLOAT_EQ(mesh.vertices[2].position[2], 0.125f);
  // The radius is half the diagonal of the fitted box, reaching from its centre to a corner.
  EXPECT_FLOAT_EQ(mesh.radius(), std::sqrt(0.25f + 0.0625f + 0.015625f));

  std::vector<float> net;
  // Points run along x first, then y, both from 0 to 3. Point 15 is (3, 3), which fits to (3 -
  // 1.5) / 3 = 0.5 on each axis.
  for (int k = 0; k < 16; ++k)
    net.insert(net.end(), {static_cast<float>(k % 4), static_cast<float>(k / 4), 0.0f});
  const Scene bezier = bezierScene(net);
  ASSERT_EQ(bezier.patchCount(), 1);
  EXPECT_EQ(bezier.domain, Domain::Quads);
  EXPECT_FLOAT_EQ(bezier.vertices[0].position[0], -0.5f);
  EXPECT_FLOAT_EQ(bezier.vertices[15].position[1], 0.5f);
  EXPECT_FLOAT_EQ(bezier.vertices[15].uv[0], 1.0f);
}
