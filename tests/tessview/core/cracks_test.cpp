// The cracks inspector: which patch edges a scene shares, and the two sides
// of each compared, from levels and from "captured" vertices made here the
// way GL's tessellator and the built-in stages make them.
#include "tessview/core/cracks.h"
#include "tessview/io/mesh_file.h"
#include "tessview/core/rules.h"
#include "tessview/core/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace tessview;

namespace {

// patch[0], edge[0], patch[1], edge[1], reversed.
using EdgeRow = std::tuple<int, int, int, int, bool>;

std::vector<EdgeRow> rowsOf(const std::vector<SharedPatchEdge>& edges) {
  std::vector<EdgeRow> rows;
  for (const SharedPatchEdge& e : edges)
    rows.emplace_back(e.patch[0], e.edge[0], e.patch[1], e.edge[1], e.reversed);
  return rows;
}

// The corners of the edge each outer level controls in the built-in stages.
const int kTriangleEdge[3][2] = {{1, 2}, {2, 0}, {0, 1}};
const int kQuadEdge[4][2] = {{0, 3}, {0, 1}, {1, 2}, {3, 2}};

// Corner i of a patch (a Bezier patch's are control points 0, 3, 15, 12).
const float* cornerOf(const Scene& scene, int patch, int corner) {
  static const int kBezier[4] = {0, 3, 15, 12};
  const int index = scene.verticesPerPatch == 16 ? kBezier[corner] : corner;
  return scene.vertices[static_cast<size_t>(patch * scene.verticesPerPatch + index)].position;
}

// Levels every patch edge takes from its two corners alone (symmetric in
// them, so neighbours agree bit for bit), varying over the scene.
std::vector<PatchLevels> levelsByEdge(const Scene& scene) {
  std::vector<PatchLevels> levels(static_cast<size_t>(scene.patchCount()));
  const bool triangles = scene.domain == Domain::Triangles;
  for (int p = 0; p < scene.patchCount(); ++p) {
    levels[static_cast<size_t>(p)].patch = p;
    for (int i = 0; i < (triangles ? 3 : 4); ++i) {
      const int* edge = triangles ? kTriangleEdge[i] : kQuadEdge[i];
      const float* a = cornerOf(scene, p, edge[0]);
      const float* b = cornerOf(scene, p, edge[1]);
      const float x = a[0] + b[0], y = a[1] + b[1], z = a[2] + b[2];
      levels[static_cast<size_t>(p)].outer[i] =
          1.5f + 3.0f * (x + 1.0f) + 2.0f * (y + 1.0f) + z * z;
    }
    levels[static_cast<size_t>(p)].inner[0] = levels[static_cast<size_t>(p)].inner[1] = 3.0f;
  }
  return levels;
}

void setLevels(PatchLevels& patch, float level) {
  for (float& outer : patch.outer)
    outer = level;
  patch.inner[0] = patch.inner[1] = level;
}

std::vector<PatchLevels> uniformLevels(const Scene& scene, float level) {
  std::vector<PatchLevels> levels(static_cast<size_t>(scene.patchCount()));
  for (int p = 0; p < scene.patchCount(); ++p) {
    levels[static_cast<size_t>(p)].patch = p;
    setLevels(levels[static_cast<size_t>(p)], level);
  }
  return levels;
}

// From a patch's scene position to its clip position.
using ClipMap = std::function<void(int patch, const float position[3], float clip[4])>;

void flatClip(int, const float p[3], float clip[4]) {
  clip[0] = 1.5f * p[0];
  clip[1] = 1.5f * p[1];
  clip[2] = p[2];
  clip[3] = 1.0f;
}

float fraction(int k, int n) { return static_cast<float>(k) / static_cast<float>(n); }
float mix(float x, float y, float a) { return x * (1.0f - a) + y * a; }

// The position the built-in stages give a tessellation coordinate: corner i
// weighted by coord[i] (triangles), or bilinear over the corners (for a
// Bezier patch a surface through its corners is enough here).
void evaluate(const Scene& scene, int patch, const float coord[3], float position[3]) {
  const float* c[4];
  for (int i = 0; i < (scene.domain == Domain::Triangles ? 3 : 4); ++i)
    c[i] = cornerOf(scene, patch, i);
  for (int k = 0; k < 3; ++k)
    position[k] =
        scene.domain == Domain::Triangles
            ? coord[0] * c[0][k] + coord[1] * c[1][k] + coord[2] * c[2][k]
            : mix(mix(c[0][k], c[1][k], coord[0]), mix(c[3][k], c[2][k], coord[0]), coord[1]);
}

// Which corner weight a tessellation coordinate gives, as an evaluation stage
// maps them: the built-in stages' as it is.
using CoordMap = std::function<void(const float coord[3], float weights[3])>;

void builtInMapping(const float coord[3], float weights[3]) {
  for (int k = 0; k < 3; ++k)
    weights[k] = coord[k];
}

// What a capture holds for the scene under the levels, equal spacing: for
// every patch GL keeps, the vertices of each outer edge at k / n along it
// (the corners once for each edge they end, as GL's point mode can list
// them), those of the edge of outer[0] once more (as a capture of triangles
// lists a vertex for each triangle it is in), and the patch's centre; all in
// a shuffled order.
std::vector<CapturedVertex> captureOf(const Scene& scene, const TessSettings& layout,
                                      const std::vector<PatchLevels>& levels,
                                      const ClipMap& clip = flatClip,
                                      const CoordMap& mapping = builtInMapping) {
  std::vector<CapturedVertex> out;
  const bool triangles = scene.domain == Domain::Triangles;
  auto add = [&](int patch, float u, float v, float w) {
    CapturedVertex vertex{patch, {u, v, w}, {}};
    float weights[3], position[3];
    mapping(vertex.coord, weights);
    evaluate(scene, patch, weights, position);
    clip(patch, position, vertex.position);
    out.push_back(vertex);
  };
  for (int p = 0; p < scene.patchCount(); ++p) {
    const TessSettings settings = withLevels(layout, levels[static_cast<size_t>(p)]);
    if (patchDiscarded(settings))
      continue;
    const EffectiveLevels counts = effectiveLevels(settings, 64);
    for (int i = 0; i < (triangles ? 3 : 4); ++i) {
      const int n = counts.outer[i];
      for (int times = i == 0 ? 2 : 1; times > 0; --times)
        for (int k = 0; k <= n; ++k) {
          const float t = fraction(k, n), rest = fraction(n - k, n);
          if (triangles) {
            // outer[0] on u = 0, outer[1] on v = 0, outer[2] on w = 0.
            if (i == 0)
              add(p, 0.0f, rest, t);
            else if (i == 1)
              add(p, t, 0.0f, rest);
            else
              add(p, rest, t, 0.0f);
          } else {
            // outer[0] on u = 0, outer[1] on v = 0, outer[2] on u = 1, outer[3] on v = 1.
            if (i == 0)
              add(p, 0.0f, t, 0.0f);
            else if (i == 1)
              add(p, t, 0.0f, 0.0f);
            else if (i == 2)
              add(p, 1.0f, t, 0.0f);
            else
              add(p, t, 1.0f, 0.0f);
          }
        }
    }
    if (triangles)
      add(p, fraction(1, 3), fraction(1, 3), fraction(1, 3));
    else
      add(p, 0.5f, 0.5f, 0.0f);
  }
  std::mt19937 random(7);
  for (size_t i = out.size(); i > 1; --i)
    std::swap(out[i - 1], out[random() % i]);
  return out;
}

CrackCheck checkFor(Domain domain, float tolerancePixels = 0.0f) {
  CrackCheck check;
  check.layout.domain = domain;
  check.viewport[0] = 200;
  check.viewport[1] = 100;
  check.tolerancePixels = tolerancePixels;
  return check;
}

// patch[0], edge[0], segments[0], patch[1], edge[1], segments[1].
using CrackRow = std::tuple<int, int, int, int, int, int>;

std::vector<CrackRow> crackRows(const std::vector<Crack>& cracks) {
  std::vector<CrackRow> rows;
  for (const Crack& c : cracks)
    rows.emplace_back(c.sides[0].patch, c.sides[0].edge, c.sides[0].segments, c.sides[1].patch,
                      c.sides[1].edge, c.sides[1].segments);
  return rows;
}

std::vector<Crack> cracksOf(const Scene& scene, const std::vector<PatchLevels>& levels,
                            const std::vector<CapturedVertex>& vertices, const CrackCheck& check) {
  std::vector<Crack> cracks;
  std::string error;
  EXPECT_TRUE(findCracks(scene, levels, vertices, check, cracks, error)) << error;
  return cracks;
}

// An octahedron's 8 faces, counter-clockwise from outside, with a normal of
// its own at every corner (so only the positions join them), and a square
// of two triangles apart from it.
std::vector<MeshTriangle> meshTriangles() {
  using tesskit::Vector3;
  const Vector3 px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
  const Vector3 a(3, 0, 0), b(4, 0, 0), c(4, 1, 0), d(3, 1, 0);
  const Vector3 faces[][3] = {{px, py, pz}, {py, nx, pz}, {nx, ny, pz}, {ny, px, pz}, {py, px, nz},
                              {nx, py, nz}, {ny, nx, nz}, {px, ny, nz}, {a, b, c},    {a, c, d}};
  std::vector<MeshTriangle> triangles;
  int i = 0;
  for (const auto& face : faces) {
    MeshTriangle t;
    for (int k = 0; k < 3; ++k)
      t.corners[k] = {face[k],
                      Vector3(0.0f, 0.6f, 0.8f) * (1.0f - 0.01f * static_cast<float>(i++))};
    triangles.push_back(t);
  }
  return triangles;
}

Scene meshSceneOf(const std::vector<MeshTriangle>& triangles) {
  std::vector<SceneVertex> corners;
  for (const MeshTriangle& t : triangles)
    for (const MeshCorner& c : t.corners)
      corners.push_back({{c.position.x, c.position.y, c.position.z},
                         {c.normal.x, c.normal.y, c.normal.z},
                         {0.0f, 0.0f}});
  return meshScene(corners);
}

// Bicubic patches side by side along x over the square (patch p's columns
// at x = (3p + i) / (3 count) - 0.5, so neighbours repeat their shared column
// bit for bit); with a pole, each patch's last row meets in (0, 0.5, 0).
Scene bezierRow(int count, bool pole) {
  std::vector<float> points;
  for (int p = 0; p < count; ++p)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        const bool top = pole && j == 3;
        points.push_back(top ? 0.0f : fraction(3 * p + i, 3 * count) - 0.5f);
        points.push_back(fraction(j, 3) - 0.5f);
        points.push_back(top ? 0.0f : 0.1f * static_cast<float>((3 * p + i) * j));
      }
  return bezierScene(points);
}

// One Bezier patch rolled into a tube along z: each row a loop starting and
// ending at (0, 0), so its edges u = 0 and u = 1 are one seam.
Scene bezierTube() {
  const float loop[4][2] = {{0, 0}, {1, 1}, {-1, 1}, {0, 0}};
  std::vector<float> points;
  for (int j = 0; j < 4; ++j)
    for (const auto& xy : loop)
      points.insert(points.end(), {xy[0], xy[1], fraction(j, 3)});
  return bezierScene(points);
}

} // namespace

TEST(TessviewCracks, GridsShareEveryInnerEdgeOnce) {
  struct Row {
    Scene scene;
    size_t shared;
  };
  // n x n cells: 2n(n - 1) edges between cells, and for triangles also each
  // cell's diagonal.
  const Row rows[] = {
      {gridScene(Domain::Quads, 1), 0},
      {gridScene(Domain::Quads, 2), 4},
      {gridScene(Domain::Quads, 5), 40},
      {gridScene(Domain::Quads, kMaxGrid), 2 * kMaxGrid * (kMaxGrid - 1)},
      {gridScene(Domain::Triangles, 1), 1},
      {gridScene(Domain::Triangles, 3), 9 + 12},
      {gridScene(Domain::Triangles, kMaxGrid), kMaxGrid * kMaxGrid + 2 * kMaxGrid * (kMaxGrid - 1)},
      {gridScene(Domain::Isolines, 4), 0},
      {terrainScene(8), 112},
      {patchScene(Domain::Triangles), 0},
      {patchScene(Domain::Quads), 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(findSharedPatchEdges(row.scene).size(), row.shared)
        << sceneName(row.scene.kind) << " " << domainName(row.scene.domain) << " of "
        << row.scene.patchCount() << " patches";
}

TEST(TessviewCracks, EdgesAreNamedByTheirOuterLevelAndDirection) {
  // Quads, cells in rows of x: 0 (lower left), 1, 2, 3. Right edges are
  // outer[2] and left ones outer[0], both running up; tops outer[3] and
  // bottoms outer[1], both running right.
  EXPECT_EQ(
      rowsOf(findSharedPatchEdges(gridScene(Domain::Quads, 2))),
      (std::vector<EdgeRow>{
          {0, 2, 1, 0, false}, {0, 3, 2, 1, false}, {1, 3, 3, 1, false}, {2, 2, 3, 0, false}}));
  // Triangles: cell k is patch 2k (corners a, b, c: outer[0] its right side
  // b-c, outer[1] the diagonal c-a, outer[2] its bottom a-b) and 2k + 1
  // (a, c, d: outer[0] its top c-d, outer[1] its left side d-a, outer[2] the
  // diagonal a-c). Every neighbour runs the other way.
  EXPECT_EQ(rowsOf(findSharedPatchEdges(gridScene(Domain::Triangles, 2))),
            (std::vector<EdgeRow>{{0, 0, 3, 1, true},
                                  {0, 1, 1, 2, true},
                                  {1, 0, 4, 2, true},
                                  {2, 1, 3, 2, true},
                                  {3, 0, 6, 2, true},
                                  {4, 0, 7, 1, true},
                                  {4, 1, 5, 2, true},
                                  {6, 1, 7, 2, true}}));
  // Bezier patches meet at their corner control points 0, 3, 15, 12: the
  // right edge (points 3-15) of one is the left edge (0-12) of the next. The
  // edges that shrink to the pole meet too, but open no crack.
  for (bool pole : {false, true})
    EXPECT_EQ(rowsOf(findSharedPatchEdges(bezierRow(3, pole))),
              (std::vector<EdgeRow>{{0, 2, 1, 0, false}, {1, 2, 2, 0, false}}))
        << (pole ? "with a pole" : "without");
  // A patch closed on itself meets itself at its seam (its edges v = 0 and
  // v = 1 shrink to points).
  EXPECT_EQ(rowsOf(findSharedPatchEdges(bezierTube())),
            (std::vector<EdgeRow>{{0, 0, 0, 2, false}}));
}

TEST(TessviewCracks, MeshEdgesAreTheMeshLoadersSharedEdges) {
  const std::vector<MeshTriangle> triangles = meshTriangles();
  const std::vector<SharedEdge> mesh = findSharedEdges(triangles);
  ASSERT_EQ(mesh.size(), 12u + 1u); // the octahedron's 12 and the square's diagonal
  // The loader's edge i runs from corner i to i + 1: outer level (i + 2) % 3.
  std::vector<EdgeRow> expected;
  for (const SharedEdge& e : mesh)
    expected.emplace_back(static_cast<int>(e.triangle[0]), (e.edge[0] + 2) % 3,
                          static_cast<int>(e.triangle[1]), (e.edge[1] + 2) % 3, true);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rowsOf(findSharedPatchEdges(meshSceneOf(triangles))), expected);

  // Three triangles on one edge: each pair of them meets there.
  using tesskit::Vector3;
  const Vector3 a(0, 0, 0), b(1, 0, 0), n(0, 0, 1);
  std::vector<MeshTriangle> fin;
  for (const Vector3& apex : {Vector3(0.5f, 1, 0), Vector3(0.5f, -1, 0), Vector3(0.5f, 0, 1)})
    fin.push_back({{{a, n}, {b, n}, {apex, n}}});
  EXPECT_EQ(rowsOf(findSharedPatchEdges(meshSceneOf(fin))),
            (std::vector<EdgeRow>{{0, 2, 1, 2, false}, {0, 2, 2, 2, false}, {1, 2, 2, 2, false}}));
}

TEST(TessviewCracks, CrackFreeCapturesGiveNoFinding) {
  // Neighbours agree on every edge's level, and the capture lists vertices
  // more than once, in no order, with interior ones among them.
  const Scene scenes[] = {gridScene(Domain::Quads, 3), gridScene(Domain::Triangles, 3),
                          terrainScene(4), meshSceneOf(meshTriangles())};
  for (const Scene& scene : scenes)
    for (float tolerance : {0.0f, 0.25f}) {
      const CrackCheck check = checkFor(scene.domain, tolerance);
      const std::vector<PatchLevels> levels = levelsByEdge(scene);
      const std::vector<CapturedVertex> capture = captureOf(scene, check.layout, levels);
      EXPECT_EQ(crackRows(cracksOf(scene, levels, capture, check)), std::vector<CrackRow>{})
          << sceneName(scene.kind) << " " << domainName(scene.domain) << ", tolerance "
          << tolerance;
    }
}

TEST(TessviewCracks, EachCrackNamesBothSidesAndTheirCounts) {
  const Scene grid = gridScene(Domain::Quads, 2);
  const Scene centred = gridScene(Domain::Quads, 3);
  struct Row {
    const char* what;
    const Scene& scene;
    std::function<void(std::vector<PatchLevels>&)> change;
    ClipMap clip;
    std::vector<CrackRow> cracks;
    float gap;
  };
  const Row rows[] = {
      {"patch 1 at other levels",
       grid,
       [](std::vector<PatchLevels>& levels) { setLevels(levels[1], 5.0f); },
       flatClip,
       {{0, 2, 4, 1, 0, 5}, {1, 3, 5, 3, 1, 4}},
       0.0f},
      {"patch 3 culled to one segment",
       grid,
       [](std::vector<PatchLevels>& levels) { setLevels(levels[3], 1.0f); },
       flatClip,
       {{1, 3, 4, 3, 1, 1}, {2, 2, 4, 3, 0, 1}},
       0.0f},
      // The middle patch's left and right edges (x = -1/6 and 1/6) take
      // levels 5.5 and 7.5 (6 and 8 segments) from their corners; exchanged,
      // neither neighbour agrees.
      {"outer[0] and outer[2] exchanged",
       centred,
       [](std::vector<PatchLevels>& levels) { std::swap(levels[4].outer[0], levels[4].outer[2]); },
       flatClip,
       {{3, 2, 6, 4, 0, 8}, {4, 2, 6, 5, 0, 8}},
       0.0f},
      // Patch 1 raised by 0.03 in clip y: 1.5 pixels of a 100 pixels high picture.
      {"patch 1 displaced",
       grid,
       [](std::vector<PatchLevels>&) {},
       [](int patch, const float p[3], float clip[4]) {
         flatClip(patch, p, clip);
         if (patch == 1)
           clip[1] += 0.03f;
       },
       {{0, 2, 4, 1, 0, 4}, {1, 3, 4, 3, 1, 4}},
       1.5f},
  };
  for (const Row& row : rows) {
    std::vector<PatchLevels> levels =
        &row.scene == &grid ? uniformLevels(grid, 4.0f) : levelsByEdge(row.scene);
    row.change(levels);
    const CrackCheck check = checkFor(Domain::Quads);
    const std::vector<CapturedVertex> capture =
        captureOf(row.scene, check.layout, levels, row.clip);
    const std::vector<Crack> cracks = cracksOf(row.scene, levels, capture, check);
    EXPECT_EQ(crackRows(cracks), row.cracks) << row.what;
    for (const Crack& c : cracks) {
      EXPECT_NEAR(c.gapPixels, row.gap, 1e-4) << row.what;
      for (const CrackSide& side : c.sides) {
        EXPECT_EQ(side.level, levels[static_cast<size_t>(side.patch)].outer[side.edge]) << row.what;
        EXPECT_FALSE(side.discarded) << row.what;
      }
    }
  }

  // The levels as written.
  const CrackCheck check = checkFor(Domain::Quads);
  std::vector<PatchLevels> levels = levelsByEdge(centred);
  std::swap(levels[4].outer[0], levels[4].outer[2]);
  std::vector<Crack> cracks =
      cracksOf(centred, levels, captureOf(centred, check.layout, levels), check);
  ASSERT_EQ(cracks.size(), 2u);
  EXPECT_NEAR(cracks[0].sides[0].level, 5.5f, 1e-5);
  EXPECT_NEAR(cracks[0].sides[1].level, 7.5f, 1e-5);

  // On a flat surface the sides of a T-junction lie on one line: no gap.
  levels = uniformLevels(grid, 4.0f);
  setLevels(levels[1], 5.0f);
  cracks = cracksOf(grid, levels, captureOf(grid, check.layout, levels), check);
  ASSERT_EQ(cracks.size(), 2u);
  // Without a gap, the place is the middle vertex of the side with more.
  EXPECT_EQ(crackLine(cracks[0]), "crack: patch 0 outer[2] = 4 (4 segments) / patch 1 outer[0] = 5 "
                                  "(5 segments), gap 0 px at (100, 65)");
  EXPECT_EQ(crackLine(cracks[1]), "crack: patch 1 outer[3] = 5 (5 segments) / patch 3 outer[1] = 4 "
                                  "(4 segments), gap 0 px at (145, 50)");
}

TEST(TessviewCracks, CountsAndVerticesAreEachEnough) {
  const Scene grid = gridScene(Domain::Quads, 2);
  const CrackCheck check = checkFor(Domain::Quads);
  const std::vector<PatchLevels> three = uniformLevels(grid, 3.0f);
  const std::vector<CapturedVertex> capture = captureOf(grid, check.layout, three);

  // Levels whose counts differ, where the vertices still pair up (a driver
  // that rounds a level otherwise than GL's rules say).
  std::vector<PatchLevels> levels = three;
  levels[1].outer[0] = 4.0f;
  EXPECT_EQ(crackRows(cracksOf(grid, levels, capture, check)),
            (std::vector<CrackRow>{{0, 2, 3, 1, 0, 4}}));

  // Equal counts, but one side holds another vertex on the edge (an inner
  // vertex the tessellator put exactly on it): it has no partner.
  std::vector<CapturedVertex> extra = capture;
  CapturedVertex onEdge{1, {0.0f, 0.3f, 0.0f}, {}};
  float position[3];
  evaluate(grid, 1, onEdge.coord, position);
  flatClip(1, position, onEdge.position);
  extra.push_back(onEdge);
  EXPECT_EQ(crackRows(cracksOf(grid, three, extra, check)),
            (std::vector<CrackRow>{{0, 2, 3, 1, 0, 3}}));

  // A seam cracks where its two edges take other levels.
  const Scene tube = bezierTube();
  for (float right : {3.0f, 4.0f}) {
    std::vector<PatchLevels> seam = uniformLevels(tube, 3.0f);
    seam[0].outer[2] = right;
    const std::vector<Crack> cracks =
        cracksOf(tube, seam, captureOf(tube, check.layout, seam), check);
    const std::vector<CrackRow> expected = {{0, 0, 3, 0, 2, 4}};
    EXPECT_EQ(crackRows(cracks), right == 3.0f ? std::vector<CrackRow>{} : expected);
  }
}

TEST(TessviewCracks, ADiscardedPatchLeavesAHoleBesideAKeptOne) {
  const Scene grid = gridScene(Domain::Quads, 2);
  std::vector<PatchLevels> levels = uniformLevels(grid, 4.0f);
  levels[3].outer[3] = 0.0f; // its own top edge: GL discards the whole patch
  levels[1].outer[0] = std::nanf("");
  levels[0].outer[3] = -1.0f; // patches 0 and 1 both discarded: no hole between them
  const CrackCheck check = checkFor(Domain::Quads);
  const std::vector<Crack> cracks =
      cracksOf(grid, levels, captureOf(grid, check.layout, levels), check);
  ASSERT_EQ(crackRows(cracks), (std::vector<CrackRow>{{0, 3, 0, 2, 1, 4}, {2, 2, 4, 3, 0, 0}}));
  EXPECT_TRUE(cracks[0].sides[0].discarded && !cracks[0].sides[1].discarded);
  EXPECT_TRUE(!cracks[1].sides[0].discarded && cracks[1].sides[1].discarded);
  EXPECT_EQ(cracks[0].sides[0].level, -1.0f);
  EXPECT_EQ(cracks[1].sides[1].level, 4.0f); // its outer[0], while its outer[3] of 0 discards it
  // Placed at the middle of the kept side.
  EXPECT_EQ(crackLine(cracks[0]), "crack: patch 0 outer[3] = -1 (discarded) / patch 2 outer[1] = 4 "
                                  "(4 segments), a hole at (63, 50)");
  EXPECT_EQ(crackLine(cracks[1]), "crack: patch 2 outer[2] = 4 (4 segments) / patch 3 outer[0] = 4 "
                                  "(discarded), a hole at (100, 31)");
}

TEST(TessviewCracks, SegmentCountsFollowTheSpacing) {
  // Patch 0's right edge against patch 1's left one, other edges agreeing.
  const Scene grid = gridScene(Domain::Quads, 2);
  struct Row {
    Spacing spacing;
    float left, right;
    int leftCount, rightCount; // 0, 0: no crack
  };
  const Row rows[] = {
      {Spacing::Equal, 4.2f, 5.0f, 0, 0},          {Spacing::Equal, 3.0f, 4.0f, 3, 4},
      {Spacing::FractionalOdd, 3.0f, 4.0f, 3, 5},  {Spacing::FractionalOdd, 3.2f, 5.0f, 0, 0},
      {Spacing::FractionalEven, 3.0f, 4.0f, 0, 0}, {Spacing::FractionalEven, 1.0f, 3.0f, 2, 4},
      {Spacing::Equal, 70.0f, 64.0f, 0, 0}, // both clamped to the driver's 64
  };
  for (const Row& row : rows) {
    std::vector<PatchLevels> levels = uniformLevels(grid, 2.0f);
    levels[0].outer[2] = row.left;
    levels[1].outer[0] = row.right;
    CrackCheck check = checkFor(Domain::Quads);
    check.layout.spacing = row.spacing;
    const std::vector<CrackRow> expected =
        row.leftCount ? std::vector<CrackRow>{{0, 2, row.leftCount, 1, 0, row.rightCount}}
                      : std::vector<CrackRow>{};
    EXPECT_EQ(crackRows(cracksOf(grid, levels, captureOf(grid, check.layout, levels), check)),
              expected)
        << spacingName(row.spacing) << " " << row.left << " / " << row.right;
  }
}

TEST(TessviewCracks, PositionsCompareBitwiseOrWithinATolerance) {
  // Patch 1 moved along x in clip space by a bit, or by 0.4 pixels of a
  // 200 pixels wide picture (at w = 2, so 0.008 in clip x).
  const Scene grid = gridScene(Domain::Quads, 2);
  const std::vector<PatchLevels> levels = uniformLevels(grid, 3.0f);
  struct Row {
    bool oneBit;
    float tolerance;
    bool cracked;
  };
  const Row rows[] = {{true, 0.0f, true},
                      {true, 0.01f, false},
                      {false, 0.0f, true},
                      {false, 0.3f, true},
                      {false, 0.5f, false}};
  for (const Row& row : rows) {
    const ClipMap clip = [&](int patch, const float p[3], float c[4]) {
      flatClip(patch, p, c);
      for (int k = 0; k < 4; ++k)
        c[k] *= 2.0f;
      if (patch == 1)
        c[0] = row.oneBit ? std::nextafter(c[0], 1.0f) : c[0] + 0.008f;
    };
    const CrackCheck check = checkFor(Domain::Quads, row.tolerance);
    const std::vector<Crack> cracks =
        cracksOf(grid, levels, captureOf(grid, check.layout, levels, clip), check);
    const std::vector<CrackRow> both = {{0, 2, 3, 1, 0, 3}, {1, 3, 3, 3, 1, 3}};
    EXPECT_EQ(crackRows(cracks), row.cracked ? both : std::vector<CrackRow>{})
        << (row.oneBit ? "one bit" : "0.4 px") << ", tolerance " << row.tolerance;
    for (const Crack& c : cracks)
      EXPECT_NEAR(c.gapPixels, row.oneBit ? 0.0f : 0.4f, 1e-4);
  }
}

TEST(TessviewCracks, TheGapIsTheLargestDistanceInPixels) {
  // The lower row's shared edge (x = 0, y from -0.5 to 0) bowed in x by a
  // bump of 0.03 at its middle in clip space, with w rising across the
  // picture (the bump divided by it): the same surface for both patches.
  const Scene grid = gridScene(Domain::Quads, 2);
  const ClipMap bowed = [](int, const float p[3], float clip[4]) {
    const float w = 1.0f + (p[1] + 0.5f);
    const float bump = 0.48f * (p[1] + 0.5f) * -p[1];
    clip[0] = (1.5f * p[0] + bump) * w;
    clip[1] = 1.5f * p[1] * w;
    clip[2] = 0.0f;
    clip[3] = w;
  };
  const CrackCheck check = checkFor(Domain::Quads);
  // Patch 0's edge in one segment, patch 1's in two: patch 1's middle vertex
  // lies 0.03 off patch 0's straight line, 3 of 200 pixels.
  std::vector<PatchLevels> levels = uniformLevels(grid, 2.0f);
  levels[0].outer[2] = 1.0f;
  std::vector<Crack> cracks =
      cracksOf(grid, levels, captureOf(grid, check.layout, levels, bowed), check);
  ASSERT_EQ(crackRows(cracks), (std::vector<CrackRow>{{0, 2, 1, 1, 0, 2}}));
  EXPECT_NEAR(cracks[0].gapPixels, 3.0f, 1e-3);
  EXPECT_EQ(crackLine(cracks[0]), "crack: patch 0 outer[2] = 1 (1 segment) / patch 1 outer[0] = 2 "
                                  "(2 segments), gap 3 px at (103, 69)");

  // Equal counts, patch 1's edge vertices each moved by its own amount: the
  // largest move counts.
  levels = uniformLevels(grid, 4.0f);
  const ClipMap moved = [&](int patch, const float p[3], float clip[4]) {
    bowed(patch, p, clip);
    if (patch == 1 && p[0] == 0.0f && p[1] < 0.0f) // 0.005, 0.01, 0.015 at y = -3/8, -1/4, -1/8
      clip[0] += 0.04f * (p[1] + 0.5f) * clip[3];
  };
  cracks = cracksOf(grid, levels, captureOf(grid, check.layout, levels, moved), check);
  ASSERT_EQ(crackRows(cracks), (std::vector<CrackRow>{{0, 2, 4, 1, 0, 4}}));
  EXPECT_NEAR(cracks[0].gapPixels, 0.015f * 100.0f, 1e-3);
}

TEST(TessviewCracks, IsolinesNeverCrack) {
  const Scene lines = gridScene(Domain::Isolines, 2);
  std::vector<PatchLevels> levels = uniformLevels(lines, 4.0f);
  levels[1].outer[0] = 7.0f;
  const CrackCheck check = checkFor(Domain::Isolines);
  std::vector<CapturedVertex> capture = captureOf(lines, checkFor(Domain::Quads).layout, levels);
  EXPECT_TRUE(cracksOf(lines, levels, capture, check).empty());
  // Nor does a program making isolines of a grid of quads.
  const Scene quads = gridScene(Domain::Quads, 2);
  EXPECT_TRUE(cracksOf(quads, levels, capture, check).empty());
}

TEST(TessviewCracks, InputsThatDoNotFitTheSceneAreRefused) {
  const Scene grid = gridScene(Domain::Quads, 2);
  const std::vector<PatchLevels> levels = uniformLevels(grid, 2.0f);
  const std::vector<CapturedVertex> capture =
      captureOf(grid, checkFor(Domain::Quads).layout, levels);
  std::vector<CapturedVertex> stray = capture;
  stray[5].patch = 4;
  std::vector<CapturedVertex> negative = capture;
  negative[0].patch = -1;
  struct Row {
    Domain domain;
    std::vector<PatchLevels> levels;
    const std::vector<CapturedVertex>& vertices;
    const char* error;
  };
  const Row rows[] = {
      {Domain::Quads, std::vector<PatchLevels>(levels.begin(), levels.end() - 1), capture,
       "3 level records for 4 patches"},
      {Domain::Quads, levels, stray, "a captured vertex names patch 4 of 4"},
      {Domain::Quads, levels, negative, "a captured vertex names patch -1 of 4"},
      {Domain::Triangles, levels, capture,
       "the program tessellates triangles but the scene's patches are quads"},
  };
  for (const Row& row : rows) {
    std::vector<Crack> cracks(1);
    std::string error;
    EXPECT_FALSE(findCracks(grid, row.levels, row.vertices, checkFor(row.domain), cracks, error));
    EXPECT_EQ(error, row.error);
    EXPECT_TRUE(cracks.empty());
  }
}

TEST(TessviewCracks, TheLineGivesTheGapWithThreeSignificantDigits) {
  const std::pair<float, const char*> rows[] = {
      {2.5f, "gap 2.5 px"},     {0.25f, "gap 0.25 px"},   {12.0f, "gap 12 px"},
      {1234.0f, "gap 1230 px"}, {0.0001234f, "gap 0 px"}, {0.0016f, "gap 0.002 px"},
      {9.996f, "gap 10 px"},    {2.3456f, "gap 2.35 px"}, {0.0f, "gap 0 px"},
  };
  for (const auto& row : rows) {
    Crack crack;
    crack.sides = {{3, 1, 5.0f, 5, false}, {4, 3, 4.0f, 4, false}};
    crack.gapPixels = row.first;
    EXPECT_EQ(crackLine(crack), std::string("crack: patch 3 outer[1] = 5 (5 segments) / patch 4 "
                                            "outer[3] = 4 (4 segments), ") +
                                    row.second);
  }
}

TEST(TessviewCracks, EdgesMeetWhereTheStagePutsTheirEnds) {
  // Valid stages that map the scene's corners to the domain's otherwise
  // than the built-in ones: every edge still meets its neighbour whole.
  const Scene triangles = gridScene(Domain::Triangles, 3);
  const Scene mesh = meshSceneOf(meshTriangles());
  const Scene quads = gridScene(Domain::Quads, 3);
  struct Row {
    const char* what;
    const Scene& scene;
    CoordMap mapping;
  };
  const Row rows[] = {
      // Corner 0 weighted by z, as a published PN-triangles stage does.
      {"grid, corner 0 by z", triangles,
       [](const float c[3], float w[3]) { w[0] = c[2], w[1] = c[0], w[2] = c[1]; }},
      {"mesh, corner 0 by z", mesh,
       [](const float c[3], float w[3]) { w[0] = c[2], w[1] = c[0], w[2] = c[1]; }},
      {"mesh, corners 1 and 2 exchanged", mesh,
       [](const float c[3], float w[3]) { w[0] = c[0], w[1] = c[2], w[2] = c[1]; }},
      {"quads, u and v exchanged", quads,
       [](const float c[3], float w[3]) { w[0] = c[1], w[1] = c[0], w[2] = 0.0f; }},
      {"quads, u mirrored", quads,
       [](const float c[3], float w[3]) { w[0] = 1.0f - c[0], w[1] = c[1], w[2] = 0.0f; }},
  };
  for (const Row& row : rows) {
    const CrackCheck check = checkFor(row.scene.domain);
    // Levels alike on every edge, so that the outer indices, which the
    // mapping moves, agree wherever the edges meet.
    const std::vector<PatchLevels> levels = uniformLevels(row.scene, 3.0f);
    const std::vector<CapturedVertex> capture =
        captureOf(row.scene, check.layout, levels, flatClip, row.mapping);
    EXPECT_EQ(crackRows(cracksOf(row.scene, levels, capture, check)), std::vector<CrackRow>{})
        << row.what;
  }

  // Corner 0 by z, with patch 4's outer[0] at 5: under that mapping its
  // edge of corners 2 -> 0, the cell's diagonal, which patch 5 (a, c, d)
  // has as outer[1] (corners 0 -> 1). That edge cracks, under the names the
  // stage gives it.
  std::vector<PatchLevels> levels = uniformLevels(triangles, 3.0f);
  levels[4].outer[0] = 5.0f;
  const CrackCheck check = checkFor(Domain::Triangles);
  const std::vector<Crack> cracks = cracksOf(
      triangles, levels,
      captureOf(triangles, check.layout, levels, flatClip,
                [](const float c[3], float w[3]) { w[0] = c[2], w[1] = c[0], w[2] = c[1]; }),
      check);
  EXPECT_EQ(crackRows(cracks), (std::vector<CrackRow>{{4, 0, 5, 5, 1, 3}}));

  // With the drawing's mvp (flatClip's), each side names the scene corners
  // the stage put at its ends, for the window to mark it there: patch 4's
  // u = 0 runs from corner 2 (weighted by y) to corner 0 (by z), patch 5's
  // v = 0 from corner 0 to corner 1.
  CrackCheck drawn = check;
  drawn.mvp = tesskit::Matrix4(1.5f, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  const std::vector<Crack> marked = cracksOf(
      triangles, levels,
      captureOf(triangles, check.layout, levels, flatClip,
                [](const float c[3], float w[3]) { w[0] = c[2], w[1] = c[0], w[2] = c[1]; }),
      drawn);
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(std::make_pair(marked[0].sides[0].corners[0], marked[0].sides[0].corners[1]),
            std::make_pair(2, 0));
  EXPECT_EQ(std::make_pair(marked[0].sides[1].corners[0], marked[0].sides[1].corners[1]),
            std::make_pair(0, 1));
}

TEST(TessviewCracks, PositionsCompareAsNumbers) {
  // -0 against +0 on one side: the same position.
  const Scene grid = gridScene(Domain::Quads, 2);
  const std::vector<PatchLevels> levels = uniformLevels(grid, 4.0f);
  const ClipMap negativeZero = [](int patch, const float p[3], float clip[4]) {
    flatClip(patch, p, clip);
    if (patch == 1)
      for (int k = 0; k < 4; ++k)
        clip[k] = clip[k] == 0.0f ? -0.0f : clip[k];
  };
  const CrackCheck check = checkFor(Domain::Quads);
  EXPECT_EQ(
      crackRows(cracksOf(grid, levels, captureOf(grid, check.layout, levels, negativeZero), check)),
      std::vector<CrackRow>{});
}

TEST(TessviewCracks, AGapExactlyAtTheToleranceIsAdmitted) {
  // Patch 1 moved by 2^-6 in clip x: 1.5625 pixels of a 200 pixels wide
  // picture, exactly.
  const Scene grid = gridScene(Domain::Quads, 2);
  const std::vector<PatchLevels> levels = uniformLevels(grid, 4.0f);
  const ClipMap moved = [](int patch, const float p[3], float clip[4]) {
    flatClip(patch, p, clip);
    if (patch == 1)
      clip[0] += 0.015625f;
  };
  const std::pair<float, bool> rows[] = {{1.5625f, false}, {1.5624f, true}, {2.0f, false}};
  for (const auto& row : rows) {
    const CrackCheck check = checkFor(Domain::Quads, row.first);
    const std::vector<Crack> cracks =
        cracksOf(grid, levels, captureOf(grid, check.layout, levels, moved), check);
    const std::vector<CrackRow> both = {{0, 2, 4, 1, 0, 4}, {1, 3, 4, 3, 1, 4}};
    EXPECT_EQ(crackRows(cracks), row.second ? both : std::vector<CrackRow>{})
        << "tolerance " << row.first;
    for (const Crack& c : cracks)
      EXPECT_EQ(c.gapPixels, 1.5625f);
  }
}

namespace {

// A coarse triangle (patch 0: A, B, C) over two fine ones along its edge
// A-B (patch 1: A, D, M; patch 2: M, D, B), M the middle of A-B: flat, and
// fitted as it is (its box is the unit square around the origin).
Scene tJunctionMesh() {
  using tesskit::Vector3;
  const Vector3 a(-0.5f, 0, 0), b(0.5f, 0, 0), c(0, 0.5f, 0), d(0, -0.5f, 0), m(0, 0, 0);
  const Vector3 n(0, 0, 1);
  return meshSceneOf(
      {{{{a, n}, {b, n}, {c, n}}}, {{{a, n}, {d, n}, {m, n}}}, {{{m, n}, {d, n}, {b, n}}}});
}

} // namespace

TEST(TessviewCracks, AnEdgeAlongTwoOthersIsATJunction) {
  const Scene mesh = tJunctionMesh();
  const CrackCheck check = checkFor(Domain::Triangles);
  // The coarse edge's middle raised in clip y by a bump zero at A and B
  // (a curved surface that the fine side does not follow).
  const ClipMap bulged = [](int patch, const float p[3], float clip[4]) {
    flatClip(patch, p, clip);
    if (patch == 0 && p[1] == 0.0f)
      clip[1] += 0.4f * (0.25f - p[0] * p[0]);
  };
  struct Row {
    const char* what;
    float coarse, fine; // the levels of patch 0 and of patches 1 and 2
    ClipMap clip;
    bool cracked;
    float gap; // below 0: above -gap
  };
  const Row rows[] = {
      {"flat, 3 and 3 + 3 segments", 3.0f, 3.0f, flatClip, true, 0.0f},
      {"flat, vertices one for one", 2.0f, 1.0f, flatClip, false, 0.0f},
      // The coarse middle vertex 0.1 above M: 5 of 100 pixels.
      {"bulged, one for one", 2.0f, 1.0f, bulged, true, 5.0f},
      {"bulged, 3 and 3 + 3", 3.0f, 3.0f, bulged, true, -3.0f},
  };
  for (const Row& row : rows) {
    std::vector<PatchLevels> levels = uniformLevels(mesh, row.fine);
    setLevels(levels[0], row.coarse);
    const std::vector<Crack> cracks =
        cracksOf(mesh, levels, captureOf(mesh, check.layout, levels, row.clip), check);
    if (!row.cracked) {
      EXPECT_TRUE(cracks.empty()) << row.what << ": " << crackLine(cracks.front());
      continue;
    }
    ASSERT_EQ(cracks.size(), 1u) << row.what;
    const Crack& c = cracks[0];
    // A -> B in patch 0 (corners 0 -> 1, outer[2]); from A, M -> A in
    // patch 1 (corners 2 -> 0, outer[1]), then B -> M in patch 2 (outer[1]).
    ASSERT_EQ(c.sides.size(), 3u) << row.what;
    EXPECT_TRUE(c.tJunction());
    const int expected[3][2] = {{0, 2}, {1, 1}, {2, 1}};
    for (size_t s = 0; s < 3; ++s) {
      EXPECT_EQ(c.sides[s].patch, expected[s][0]) << row.what << ": side " << s;
      EXPECT_EQ(c.sides[s].edge, expected[s][1]) << row.what << ": side " << s;
    }
    if (row.gap >= 0.0f) {
      EXPECT_NEAR(c.gapPixels, row.gap, 1e-4) << row.what;
    } else {
      EXPECT_GT(c.gapPixels, -row.gap) << row.what;
    }
    ASSERT_EQ(c.paths.size(), 3u);
    EXPECT_EQ(c.paths[0].size(), static_cast<size_t>(row.coarse) + 1) << row.what;
  }
  std::vector<PatchLevels> levels = uniformLevels(mesh, 3.0f);
  const std::vector<Crack> flat =
      cracksOf(mesh, levels, captureOf(mesh, check.layout, levels), check);
  ASSERT_EQ(flat.size(), 1u);
  // Without a gap, at the middle of the longer side: M, the picture's middle.
  EXPECT_EQ(crackLine(flat[0]),
            "crack: patch 0 outer[2] = 3 (3 segments) / patch 1 outer[1] = 3 (3 segments) + "
            "patch 2 outer[1] = 3 (3 segments), a T-junction, gap 0 px at (100, 50)");
  EXPECT_EQ(crackSummary(flat), "cracks: 1, outer[2]/outer[1]+outer[1] 1");
}

TEST(TessviewCracks, OpenBoundariesAreNoTJunctions) {
  // Collinear boundary edges of open grids and meshes, one patch's edges
  // along another's line: none is compared as a T-junction.
  using tesskit::Vector3;
  const Vector3 n(0, 0, 1);
  // A thin triangle (patch 1: A, M', B with M' just off A-B) beside
  // patch 0's edge A-B, which it shares: only its own edges run along it.
  const Vector3 a(-0.5f, 0, 0), b(0.5f, 0, 0), c(0, 0.5f, 0), m(0, -0.01f, 0), e(0, -0.5f, 0);
  const Scene sliver = meshSceneOf(
      {{{{a, n}, {b, n}, {c, n}}}, {{{a, n}, {m, n}, {b, n}}}, {{{a, n}, {e, n}, {m, n}}}});
  const Scene scenes[] = {gridScene(Domain::Triangles, 4), gridScene(Domain::Quads, 4),
                          terrainScene(3), sliver};
  for (const Scene& scene : scenes) {
    const CrackCheck check = checkFor(scene.domain);
    const std::vector<PatchLevels> levels = levelsByEdge(scene);
    const std::vector<Crack> cracks =
        cracksOf(scene, levels, captureOf(scene, check.layout, levels), check);
    for (const Crack& crack : cracks)
      EXPECT_FALSE(crack.tJunction()) << sceneName(scene.kind) << ": " << crackLine(crack);
  }
}

TEST(TessviewCracks, AHoleOutOfViewIsNone) {
  // The 2x2 grid moved right in clip space until its right column is out of
  // the picture: the hole beside discarded patch 3 is there only along
  // patch 2's edge, which the view shows, never along patch 1's.
  const Scene grid = gridScene(Domain::Quads, 2);
  std::vector<PatchLevels> levels = uniformLevels(grid, 4.0f);
  levels[3].outer[0] = 0.0f;
  const ClipMap right = [](int patch, const float p[3], float clip[4]) {
    flatClip(patch, p, clip);
    clip[0] += 1.1f;
  };
  const CrackCheck check = checkFor(Domain::Quads);
  const std::vector<Crack> cracks =
      cracksOf(grid, levels, captureOf(grid, check.layout, levels, right), check);
  // Patch 2's right edge (x = 0 in the scene, 1.1 in clip x) lies beyond
  // the picture too: both holes are gone, and patch 0/1 still meet.
  EXPECT_EQ(crackRows(cracks), std::vector<CrackRow>{});
  const ClipMap left = [](int patch, const float p[3], float clip[4]) {
    flatClip(patch, p, clip);
    clip[0] += 0.5f;
  };
  EXPECT_EQ(crackRows(cracksOf(grid, levels, captureOf(grid, check.layout, levels, left), check)),
            (std::vector<CrackRow>{{1, 3, 4, 3, 1, 0}, {2, 2, 4, 3, 0, 0}}));
}

TEST(TessviewCracks, TheSummaryCountsCracksByTheirOuterIndices) {
  auto crack = [](std::vector<int> edges) {
    Crack c;
    for (int e : edges)
      c.sides.push_back({0, e, 3.0f, 3, false});
    return c;
  };
  EXPECT_EQ(crackSummary({}), "");
  EXPECT_EQ(crackSummary({crack({3, 1}), crack({3, 1})}), "cracks: 2, outer[3]/outer[1] 2");
  EXPECT_EQ(
      crackSummary({crack({2, 0}), crack({3, 1}), crack({3, 1}), crack({2, 0, 1}), crack({3, 1})}),
      "cracks: 5, outer[3]/outer[1] 3, outer[2]/outer[0] 1, outer[2]/outer[0]+outer[1] 1");
}
