// A subdivision surface: a polygon cage refined feature-adaptively into
// bicubic Bezier patches, lit, kept watertight across its transition edges.
//
// Each patch's 16 vertices carry, besides the control points, what its
// stages need of its neighbours: uv.x of vertex 5 holds the patch's
// transition edges (a bit an edge: v = 0, u = 1, v = 1, u = 0), and the
// normal of vertex i (i from 0 to 3) the point where transition edge i's two
// finer halves meet (the finer patches' own corner, bit for bit). The
// control stage gives each half the level the finer patch gives it and the
// transition edge the sum of their segments; the evaluation stage moves the
// edge's vertices onto the halves' parameters.
#include "tessview/core/scenes.h"

#include "embedded_glsl.h"
#include "tessview/core/glsl_pieces.h"

#include "tessview/core/scene_stage_parts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace tessview {

namespace {

// The control points of a patch's edge at bit i, from start to end.
constexpr int kEdgePoints[4][4] = {{0, 1, 2, 3}, {3, 7, 11, 15}, {12, 13, 14, 15}, {0, 4, 8, 12}};
constexpr int kCornerPoints[4] = {0, 3, 12, 15};
// The inner vertex whose uv.x holds its patch's transition edges (the
// corners keep uv 0: their uvs are not a texture's).
constexpr size_t kTransitionsVertex = 5;

using Point3 = std::array<float, 3>;
using Row = std::array<Point3, 4>;

double squaredDistance(const float* a, const double* b) {
  double s = 0;
  for (int i = 0; i < 3; ++i)
    s += (a[i] - b[i]) * (a[i] - b[i]);
  return s;
}

Point3 halfway(const Point3& a, const Point3& b) {
  return {0.5f * (a[0] + b[0]), 0.5f * (a[1] + b[1]), 0.5f * (a[2] + b[2])};
}

// The cubic's de Casteljau split at 1/2: its first half, then its second,
// each from the curve's start on. Sums and halvings in float are correctly
// rounded, in C++ as in GLSL, so the evaluation stage's split of the same
// points (splitAtHalf) has these bits; the split is symmetric, so a
// reversed curve splits into the same points.
std::array<Row, 2> splitAtHalf(const Row& c) {
  const Point3 a = halfway(c[0], c[1]), b = halfway(c[1], c[2]), d = halfway(c[2], c[3]);
  const Point3 e = halfway(a, b), f = halfway(b, d);
  const Point3 m = halfway(e, f);
  return {Row{c[0], a, e, m}, Row{m, f, d, c[3]}};
}

// The patches' corners sorted by x, to find the corners near a point.
struct Corners {
  std::vector<SceneVertex>* vertices;
  std::vector<size_t> order; // vertex indices, by position x
  double tolerance;

  // The first corner (in x order) within tolerance of p, or -1.
  long near(const double* p) const {
    const auto x = [&](size_t v) { return static_cast<double>((*vertices)[v].position[0]); };
    auto at = std::lower_bound(order.begin(), order.end(), p[0] - tolerance,
                               [&](size_t v, double value) { return x(v) < value; });
    for (; at != order.end() && x(*at) <= p[0] + tolerance; ++at)
      if (squaredDistance((*vertices)[*at].position, p) <= tolerance * tolerance)
        return static_cast<long>(*at);
    return -1;
  }
};

// Welds the patches' edges so that neighbours meet bit for bit: OpenSubdiv
// computes each patch's points on its own, a rounding apart from its
// neighbours'. Corners within a rounding of each other become one point
// (their group's: the first in x order). A transition edge's finer halves
// become the coarse edge's split at 1/2, so that the coarse side, splitting
// its own edge, evaluates the finer patches' curves; coarser patches go
// first, since a finer transition edge may end at a coarser one's midpoint.
// Every other edge takes the points of the first patch along it (reversed
// where it runs the other way). Sets vertex i's normal to the point where
// transition edge i's halves meet, and clears the bit of a transition edge
// that no finer patch meets.
void weldEdges(Scene& scene, size_t patches) {
  std::vector<SceneVertex>& vertices = scene.vertices;
  const float* low = scene.boundsMin;
  const float* high = scene.boundsMax;
  const double side = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2], 1e-30f});
  Corners corners{&vertices, {}, 1e-5 * side};
  for (size_t p = 0; p < patches; ++p)
    for (int k : kCornerPoints)
      corners.order.push_back(16 * p + static_cast<size_t>(k));
  std::sort(corners.order.begin(), corners.order.end(),
            [&](size_t a, size_t b) { return vertices[a].position[0] < vertices[b].position[0]; });
  const auto point = [&](size_t v) {
    const float* q = vertices[v].position;
    return Point3{q[0], q[1], q[2]};
  };
  std::unordered_map<size_t, size_t> group; // corner vertex -> its group
  std::unordered_map<size_t, Point3> groupPoint;
  for (size_t v : corners.order) {
    const Point3 q = point(v);
    const double p[3] = {q[0], q[1], q[2]};
    group[v] = static_cast<size_t>(corners.near(p));
    groupPoint.emplace(group[v], point(group[v]));
  }
  const auto at = [](size_t p, int edge, size_t j) {
    return 16 * p + static_cast<size_t>(kEdgePoints[edge][j]);
  };
  const auto rowOf = [&](size_t p, int edge) {
    Row row;
    for (size_t j = 0; j < 4; ++j)
      row[j] = point(at(p, edge, j));
    row[0] = groupPoint[group[at(p, edge, 0)]];
    row[3] = groupPoint[group[at(p, edge, 3)]];
    return row;
  };

  // Each edge's points, by its corners' groups, from the lesser group on.
  std::unordered_map<uint64_t, Row> edges;
  const auto key = [](size_t a, size_t b) {
    return (static_cast<uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
  };
  const auto keep = [&](size_t a, size_t b, const Row& row) -> const Row& {
    return edges.emplace(key(a, b), a < b ? row : Row{row[3], row[2], row[1], row[0]})
        .first->second;
  };
  const auto bits = [&](size_t p) -> float& { return vertices[16 * p + kTransitionsVertex].uv[0]; };

  std::vector<size_t> byDepth(patches);
  for (size_t p = 0; p < patches; ++p)
    byDepth[p] = p;
  std::stable_sort(byDepth.begin(), byDepth.end(), [&](size_t a, size_t b) {
    return scene.subdivPatches[a].depth < scene.subdivPatches[b].depth;
  });
  std::vector<std::pair<size_t, Point3>> midpoints; // (vertex taking it, point)
  for (size_t p : byDepth)
    for (int edge = 0; edge < 4; ++edge) {
      if (!(static_cast<unsigned>(bits(p)) & (1u << edge)))
        continue;
      const Row row = rowOf(p, edge);
      double middle[3] = {0, 0, 0};
      const double weights[4] = {1.0 / 8, 3.0 / 8, 3.0 / 8, 1.0 / 8};
      for (size_t j = 0; j < 4; ++j)
        for (size_t k = 0; k < 3; ++k)
          middle[k] += weights[j] * row[j][k];
      const long corner = corners.near(middle);
      if (corner < 0) {
        // No finer patch meets the edge there: drawn as an ordinary edge.
        bits(p) -= static_cast<float>(1u << edge);
        continue;
      }
      const std::array<Row, 2> halves = splitAtHalf(row);
      const size_t middleGroup = group[static_cast<size_t>(corner)];
      groupPoint[middleGroup] = halves[0][3];
      keep(group[at(p, edge, 0)], middleGroup, halves[0]);
      keep(middleGroup, group[at(p, edge, 3)], halves[1]);
      midpoints.push_back({16 * p + static_cast<size_t>(edge), halves[0][3]});
    }
  for (size_t v : corners.order)
    std::copy(groupPoint[group[v]].begin(), groupPoint[group[v]].end(), vertices[v].position);
  for (size_t p = 0; p < patches; ++p)
    for (int edge = 0; edge < 4; ++edge) {
      const size_t a = group[at(p, edge, 0)], b = group[at(p, edge, 3)];
      if ((static_cast<unsigned>(bits(p)) & (1u << edge)) || a == b)
        continue; // a transition edge, or one shrunk to a point
      const Row& kept = keep(a, b, rowOf(p, edge));
      for (size_t j = 0; j < 4; ++j)
        std::copy(kept[a < b ? j : 3 - j].begin(), kept[a < b ? j : 3 - j].end(),
                  vertices[at(p, edge, j)].position);
    }
  for (const auto& m : midpoints)
    std::copy(m.second.begin(), m.second.end(), vertices[m.first].normal);
}

Scene build(const SceneBuildInput& input) {
  Scene scene;
  scene.kind = SceneKind::Subdiv;
  scene.domain = Domain::Quads;
  scene.verticesPerPatch = 16;
  const std::vector<float>& points = input.controlPoints;
  const size_t patches = std::min(points.size() / 48, input.subdivPatches.size());
  scene.subdivPatches.assign(input.subdivPatches.begin(),
                             input.subdivPatches.begin() + static_cast<long>(patches));
  for (size_t i = 0; i < patches * 16; ++i) {
    const float* p = &points[3 * i];
    const float bits = i % 16 == kTransitionsVertex
                           ? static_cast<float>(scene.subdivPatches[i / 16].transitionEdges)
                           : 0.0f;
    scene.vertices.push_back({{p[0], p[1], p[2]}, {0.0f, 0.0f, 0.0f}, {bits, 0.0f}});
  }
  // Welded once fitted: the fit's arithmetic would not keep the split.
  fitScene(scene);
  weldEdges(scene, patches);
  for (size_t p = 0; p < patches; ++p)
    scene.subdivPatches[p].transitionEdges =
        static_cast<uint8_t>(scene.vertices[16 * p + kTransitionsVertex].uv[0]);
  return scene;
}

std::string subdivControl(const SceneStageChoice& c) {
  const LevelRule r = c.lod;
  std::vector<std::string> flags = {levelRuleName(r)};
  if (r == LevelRule::Distance || r == LevelRule::Centre)
    flags.push_back("eye");
  return fillGlsl(
      glslLinesFor(kGlsl_subdiv_control, flags),
      {{"LEVEL_RULE", r == LevelRule::Fixed
                          ? std::string("as set (every edge the first outer level)")
                          : std::string("by ") + levelRuleName(r)},
       {"TO_PIXELS", r == LevelRule::Screen ? glslPiece(kGlsl_scene_pieces, "to pixels") : ""}});
}

std::string evaluationStage(const SceneStageChoice& c) {
  return evaluationHead(c, "bicubic Bezier patches, transition edges along their halves.") +
         fillGlsl(kGlsl_subdiv_evaluation, {{"BEZIER_FUNCTIONS", kGlsl_bezier_functions}});
}

StageSources stages(const SceneStageChoice& c) {
  StageSources s = litSceneStages(c, evaluationStage(c));
  s.vertex = kGlsl_subdiv_vertex;
  s.control = subdivControl(c);
  return s;
}

} // namespace

const SceneDescriptor kSubdivScene = {
    SceneKind::Subdiv,
    "subdiv",
    Domain::Quads,
    16,
    true,
    4,
    SceneInput::SubdivCage,
    "--mesh",
    "a polygon mesh file such as OBJ, PLY or OFF",
    false,
    false,
    {0, 3, 15, 12},
    SceneHull::ControlNet,
    build,
    stages,
};

} // namespace tessview
