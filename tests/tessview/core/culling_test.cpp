// Which patches a view shows: polygons and polylines clipped against the
// view frustum, each scene's proxy surface, and the culled patches that are
// in view, with GLM's camera matrices as the oracle for the views.
#include "tessview/core/culling.h"
#include "tessview/core/scene.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessview;
using tesskit::Matrix4;
using tesskit::Vector4;

namespace {

// GLM's column-major matrix as tesskit's row-major one.
Matrix4 fromGlm(const glm::mat4& g) {
  Matrix4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      m.m[4 * r + c] = g[c][r];
  return m;
}

// Looking down -z at the origin from (0, 0, 2), a 60 degree square view.
Matrix4 frontView() {
  return fromGlm(glm::perspective(glm::radians(60.0f), 1.0f, 0.1f, 10.0f) *
                 glm::lookAt(glm::vec3(0, 0, 2), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0)));
}

} // namespace

TEST(TessviewCulling, PolygonsAndLinesAreClippedAgainstTheFrustum) {
  struct Row {
    const char* what;
    std::vector<Vector4> points;
    bool polygon, line;
  };
  const Row rows[] = {
      {"inside", {{0, 0, 0, 1}, {0.5f, 0, 0, 1}, {0, 0.5f, 0, 1}}, true, true},
      {"beyond x = w", {{1.5f, 0, 0, 1}, {2, 0, 0, 1}, {2, 1, 0, 1}}, false, false},
      // Around the whole view: no corner within, yet as a polygon it covers
      // the view; its open line passes by it.
      {"around the view", {{-5, -5, 0, 1}, {5, -5, 0, 1}, {0, 5, 0, 1}}, true, false},
      // Beyond the corner x = y = w, though beyond no single plane.
      {"past a corner", {{2, 0.5f, 0, 1}, {0.5f, 2, 0, 1}, {2, 2, 0, 1}}, false, false},
      {"behind the eye", {{0, 0, 0, -1}, {0.5f, 0, 0, -1}, {0, 0.5f, 0, -1}}, false, false},
      {"beyond the far plane", {{0, 0, 2, 1}, {0.5f, 0, 3, 1}, {0, 0.5f, 2, 1}}, false, false},
      // A line along the view's edge x = w lies within; a point alone counts.
      {"on the boundary", {{1, -0.5f, 0, 1}, {1, 0.5f, 0, 1}}, true, true},
      {"a point within", {{0.2f, 0.2f, 0, 1}}, true, true},
      // Crossing the view between two points outside it.
      {"a line across", {{-2, 0, 0, 1}, {2, 0, 0, 1}}, true, true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(polygonInView(row.points), row.polygon) << row.what;
    EXPECT_EQ(polylineInView(row.points), row.line) << row.what;
  }
  EXPECT_FALSE(polygonInView({}));
  EXPECT_FALSE(polylineInView({}));
}

// A surface is in view where one of its primitives is: triangles as
// polygons, lines and points as polylines of their own (two primitives
// beside the view are not joined across it).
TEST(TessviewCulling, ASurfaceIsInViewWhereOneOfItsPrimitivesIs) {
  struct Row {
    const char* what;
    int corners;
    std::vector<Vector4> vertices;
    bool inView;
  };
  const Vector4 left(-3, 0, 0, 1), right(3, 0, 0, 1), up(0, 3, 0, 1), in(0.1f, 0.1f, 0, 1);
  const Row rows[] = {
      {"no primitive", 3, {}, false},
      {"a triangle around the view", 3, {{-5, -5, 0, 1}, {5, -5, 0, 1}, {0, 5, 0, 1}}, true},
      {"triangles beside it",
       3,
       {left, {-3, 1, 0, 1}, {-4, 0, 0, 1}, right, up, {4, 4, 0, 1}},
       false},
      {"the second triangle within", 3, {left, {-3, 1, 0, 1}, {-4, 0, 0, 1}, in, right, up}, true},
      {"a line across", 2, {left, right}, true},
      // As one polyline left, right would cross the view.
      {"lines either side", 2, {left, {-3, 1, 0, 1}, right, {3, 1, 0, 1}}, false},
      {"a point within", 1, {left, in}, true},
      {"points outside", 1, {left, right, up}, false},
  };
  for (const Row& row : rows)
    EXPECT_EQ(surfaceInView(EvaluatedSurface{0, row.corners, row.vertices}), row.inView)
        << row.what;
}

// Of the culls whose proxy is in view, those whose surface is out of view
// (or was not captured) join the patches off screen.
TEST(TessviewCulling, CullsOfSurfacesOutOfViewAreOffScreen) {
  const std::vector<VisibleCull> culls = {{2, 0, 0.0f}, {5, 1, -1.0f}, {7, 3, 0.0f}};
  const Vector4 in(0, 0, 0, 1), out(0, 0, 5, 1);
  const std::vector<EvaluatedSurface> surfaces = {
      {2, 1, {out, out}}, {5, 1, {out, in}}, {6, 1, {in}}};
  int offScreen = 4;
  const std::vector<VisibleCull> kept = surfaceCulls(culls, surfaces, offScreen);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(cullLine(kept[0]), "cull: patch 5 discarded by outer[1] = -1, but in view");
  EXPECT_EQ(offScreen, 6);
}

TEST(TessviewCulling, EachScenesProxyIsWhereItsSurfaceCanBe) {
  // The view covers x and y within about 1.15 of the origin at z = 0.
  const Matrix4 view = frontView();
  // Quads moved off screen, and a terrain patch of them under the camera's
  // feet, raised into the view by its height scale.
  auto moved = [](Scene scene, float dx, float dz) {
    for (SceneVertex& v : scene.vertices) {
      v.position[0] += dx;
      v.position[2] += dz;
    }
    return scene;
  };
  std::vector<float> net;
  // A Bezier patch whose corners are all left of the view, its middle
  // control points pulled across it.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const bool inner = (i == 1 || i == 2) && (j == 1 || j == 2);
      net.insert(net.end(), {inner ? 0.0f : -3.0f + 0.1f * static_cast<float>(i),
                             0.1f * static_cast<float>(j), 0.0f});
    }
  Scene bezier = bezierScene(net);
  bezier.vertices = [&] {
    std::vector<SceneVertex> v;
    for (size_t k = 0; k < net.size(); k += 3)
      v.push_back({{net[k], net[k + 1], net[k + 2]}, {0, 0, 1}, {0, 0}});
    return v;
  }(); // unfitted
  struct Row {
    const char* what;
    Scene scene;
    float heightScale;
    bool inView;
  };
  const Row rows[] = {
      {"the single quad", patchScene(Domain::Quads), 0.0f, true},
      {"the single triangle moved right", moved(patchScene(Domain::Triangles), 3.0f, 0.0f), 0.0f,
       false},
      {"a terrain patch below the view", moved(terrainScene(1), 0.0f, -30.0f), 0.0f, false},
      {"the same raised into it", moved(terrainScene(1), 0.0f, -30.0f), 30.0f, true},
      {"a Bezier net across the view", bezier, 0.0f, true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(patchInView(row.scene, 0, view, row.heightScale), row.inView) << row.what;
}

TEST(TessviewCulling, CulledPatchesInViewAreFindingsAndTheRestAreCounted) {
  // A 3x3 grid moved right so that its right column is off screen.
  Scene grid = gridScene(Domain::Quads, 3);
  for (SceneVertex& v : grid.vertices)
    v.position[0] += 1.0f;
  const Matrix4 view = frontView();
  std::vector<LevelTrace> traces(9);
  for (int p = 0; p < 9; ++p) {
    traces[static_cast<size_t>(p)].patch = p;
    for (int k = 2; k < 6; ++k)
      traces[static_cast<size_t>(p)].written[k] = 4.0f;
  }
  // Patch 0 discarded by a stage's 0, patch 4 by -1.5 on outer[2], patch 5
  // (right column, off screen) and patch 3 by the set level of outer[3].
  const float set[4] = {4.0f, 4.0f, 4.0f, 0.5f};
  auto discard = [&](int p, int outer, float level) {
    traces[static_cast<size_t>(p)].discardedBy = outer;
    traces[static_cast<size_t>(p)].written[2 + outer] = level;
  };
  discard(0, 0, 0.0f);
  discard(4, 2, -1.5f);
  discard(5, 1, 0.0f);
  discard(3, 3, 0.5f); // 0.5 is no discard in GL, but the set level exempts it all the same
  int offScreen = -1;
  const std::vector<VisibleCull> culls = findVisibleCulls(grid, traces, set, view, 0.0f, offScreen);
  EXPECT_EQ(offScreen, 1);
  ASSERT_EQ(culls.size(), 2u);
  EXPECT_EQ(cullLine(culls[0]), "cull: patch 0 discarded by outer[0] = 0, but in view");
  EXPECT_EQ(cullLine(culls[1]), "cull: patch 4 discarded by outer[2] = -1.5, but in view");
}
