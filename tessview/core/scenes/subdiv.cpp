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
#include "scenes.h"

#include "embedded_glsl.h"

#include "scene_stage_parts.h"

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

std::string vertexStage() {
  return "#version 410 core\n"
         "// Hands each control point on in the scene's space with, on vertex 5, its\n"
         "// patch's transition edges (uv.x: bit 0 the edge v = 0, 1 u = 1, 2 v = 1,\n"
         "// 3 u = 0)\n"
         "// and, on vertex i from 0 to 3, the point where transition edge i's two\n"
         "// finer halves meet (normal).\n"
         "in vec3 position;\n"
         "in vec3 normal;\n"
         "in vec2 uv;\n"
         "out vec3 vertexMidpoint;\n"
         "out float vertexTransitions;\n"
         "void main() {\n"
         "  gl_Position = vec4(position, 1.0);\n"
         "  vertexMidpoint = normal;\n"
         "  vertexTransitions = uv.x;\n"
         "}\n";
}

std::string edgeLevelFunction(const SceneStageChoice& c) {
  std::string s = "\n"
                  "// An edge's level, by its ends alone (in either order), so every patch\n"
                  "// along the edge, and a coarser one along either half, gives it the same\n"
                  "// bits. At most half GL's maximum: a transition edge takes the segments\n"
                  "// of both its halves.\n"
                  "float edgeLevel(vec3 a, vec3 b) {\n";
  switch (c.lod) {
  case LevelRule::Fixed:
    return s + "  return min(tessOuter[0], float(gl_MaxTessGenLevel / 2));\n}\n";
  case LevelRule::Distance:
    s += "  precise vec3 midpoint = 0.5 * (a + b);\n"
         "  precise float level = tessOuter[0] * fittedDistance / distance(midpoint, eye);\n";
    break;
  case LevelRule::Screen:
    s = "\n"
        "// A point's place on screen, in pixels from the viewport's centre. A\n"
        "// point behind the eye counts as just in front of it.\n"
        "vec2 toPixels(vec3 p) {\n"
        "  precise vec4 clip = mvp * vec4(p, 1.0);\n"
        "  precise vec2 pixels = clip.xy / max(clip.w, 1e-5) * 0.5 * viewport;\n"
        "  return pixels;\n"
        "}\n" +
        s + "  precise float level = distance(toPixels(a), toPixels(b)) / edgePixels;\n";
    break;
  case LevelRule::Centre:
    s += "  // The common mistake: the level from the patch's centre, not the edge's.\n"
         "  vec3 centre = 0.25 * (gl_in[0].gl_Position.xyz + gl_in[3].gl_Position.xyz +\n"
         "                        gl_in[12].gl_Position.xyz + gl_in[15].gl_Position.xyz);\n"
         "  float level = tessOuter[0] * fittedDistance / distance(centre, eye);\n";
    break;
  }
  return s + "  return clamp(level, 1.0, float(gl_MaxTessGenLevel / 2));\n}\n";
}

std::string subdivControl(const SceneStageChoice& c) {
  const LevelRule r = c.lod;
  std::string s = "#version 410 core\n"
                  "// Tessellation control stage of the subdiv scene. Levels " +
                  (r == LevelRule::Fixed ? std::string("as set (every edge the first outer level)")
                                         : std::string("by ") + levelRuleName(r)) +
                  ".\n"
                  "// Outer levels: [0] the edge u = 0, [1] v = 0, [2] u = 1, [3] v = 1.\n"
                  "layout(vertices = 16) out;\n";
  if (r == LevelRule::Screen)
    s += "uniform mat4 mvp;\nuniform vec2 viewport;\nuniform float edgePixels;\n";
  else
    s += "uniform vec4 tessOuter;\n";
  if (r == LevelRule::Distance || r == LevelRule::Centre)
    s += "uniform vec3 eye;\nuniform float fittedDistance;\n";
  if (r == LevelRule::Fixed)
    s += "uniform vec2 tessInner;\n";
  s += "in vec3 vertexMidpoint[];\n"
       "in float vertexTransitions[];\n"
       "// The segments of each transition edge's halves (by outer level index),\n"
       "// from its start; 0 on the other edges.\n"
       "patch out vec4 firstHalf;\n"
       "patch out vec4 secondHalf;\n";
  s += edgeLevelFunction(c);
  s += "\n"
       "// Each outer level's edge: its first and last control point, and its bit\n"
       "// in the transition edges (whose midpoint vertex has that number).\n"
       "const int edgeStart[4] = int[4](0, 0, 3, 12);\n"
       "const int edgeEnd[4] = int[4](12, 3, 15, 15);\n"
       "const int edgeBit[4] = int[4](3, 0, 1, 2);\n"
       "\n"
       "void main() {\n"
       "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
       "  if (gl_InvocationID == 0) {\n"
       "    int transitions = int(vertexTransitions[5]);\n"
       "    vec4 outer;\n"
       "    firstHalf = vec4(0.0);\n"
       "    secondHalf = vec4(0.0);\n"
       "    for (int i = 0; i < 4; ++i) {\n"
       "      vec3 a = gl_in[edgeStart[i]].gl_Position.xyz;\n"
       "      vec3 b = gl_in[edgeEnd[i]].gl_Position.xyz;\n"
       "      if ((transitions & (1 << edgeBit[i])) != 0) {\n"
       "        // Two finer patches meet this edge, each along one half: the edge\n"
       "        // takes the segments GL gives each half (equal spacing rounds up).\n"
       "        vec3 m = vertexMidpoint[edgeBit[i]];\n"
       "        firstHalf[i] = ceil(edgeLevel(a, m));\n"
       "        secondHalf[i] = ceil(edgeLevel(m, b));\n"
       "        outer[i] = firstHalf[i] + secondHalf[i];\n"
       "      } else {\n"
       "        outer[i] = edgeLevel(a, b);\n"
       "      }\n"
       "    }\n";
  s += r == LevelRule::Fixed ? "    vec2 inner = tessInner;\n"
                             : "    vec2 inner = vec2((outer[0] + outer[1] + outer[2] + outer[3]) "
                               "/ 4.0);\n";
  s += "    gl_TessLevelInner[0] = inner[0];\n"
       "    gl_TessLevelInner[1] = inner[1];\n"
       "    gl_TessLevelOuter[0] = outer[0];\n"
       "    gl_TessLevelOuter[1] = outer[1];\n"
       "    gl_TessLevelOuter[2] = outer[2];\n"
       "    gl_TessLevelOuter[3] = outer[3];\n"
       "  }\n"
       "}\n";
  return s;
}

std::string evaluationStage(const SceneStageChoice& c) {
  return evaluationHead(c, "bicubic Bezier patches, transition edges along their halves.") +
         "patch in vec4 firstHalf;\n"
         "patch in vec4 secondHalf;\n"
         "out vec3 viewNormal;\n\n" +
         kGlsl_bezier_functions + R"(
// The de Casteljau split at 1/2 of the cubic p0..p3: h[0..3] its first
// half, h[3..6] its second. The scene welded the finer patches along a
// transition edge to these points (the same sums and halvings, correctly
// rounded), so the coarse patch evaluates their curves.
void splitAtHalf(vec3 p0, vec3 p1, vec3 p2, vec3 p3, out vec3 h[7]) {
  precise vec3 a = 0.5 * (p0 + p1), b = 0.5 * (p1 + p2), c = 0.5 * (p2 + p3);
  precise vec3 d = 0.5 * (a + b), e = 0.5 * (b + c);
  precise vec3 m = 0.5 * (d + e);
  h = vec3[7](p0, a, d, m, e, c, p3);
}

// GL's segments on an edge under equal spacing.
int segments(float level) {
  return int(ceil(clamp(level, 1.0, float(gl_MaxTessGenLevel))));
}

// A vertex on an outer edge: the point of that edge's cubic alone, at its
// segment's index over the segments, which both patches along the edge
// count alike. A transition edge's segments are its halves': the first
// half's lie on the first finer patch's curve, the second's on the
// second's. t becomes the vertex's coordinate along the coarse edge.
vec3 edgeVertex(int edge, inout float t) {
  int n = segments(gl_TessLevelOuter[edge]);
  int k = int(round(t * float(n)));
  vec3 p0 = edgeControl(edge, 0), p1 = edgeControl(edge, 1);
  vec3 p2 = edgeControl(edge, 2), p3 = edgeControl(edge, 3);
  int first = int(firstHalf[edge]);
  if (first > 0) {
    vec3 h[7];
    splitAtHalf(p0, p1, p2, p3, h);
    bool inFirst = k <= first;
    p0 = inFirst ? h[0] : h[3];
    p1 = inFirst ? h[1] : h[4];
    p2 = inFirst ? h[2] : h[5];
    p3 = inFirst ? h[3] : h[6];
    k = inFirst ? k : k - first;
    n = inFirst ? first : n - first;
    t = (inFirst ? 0.0 : 0.5) + 0.5 * float(k) / float(n);
  }
  return edgeCurve(p0, p1, p2, p3, float(n - k) / float(n), float(k) / float(n));
}

void main() {
  vec2 uv = gl_TessCoord.xy;
  float t;
  int edge = outerEdge(uv, t);
  vec3 onEdge = edge >= 0 ? edgeVertex(edge, t) : vec3(0.0);
  if (edge == 0 || edge == 2)
    uv.y = t;
  else if (edge >= 0)
    uv.x = t;
  vec3 p, du, dv;
  evaluate(uv, p, du, dv);
  if (edge >= 0)
    p = onEdge;
  vec3 n = cross(du, dv);
  // At an end cap's corner a derivative may vanish: take the normal from a
  // point 1% of the way to the middle.
  if (dot(n, n) < 1e-12) {
    vec3 q;
    evaluate(mix(uv, vec2(0.5), 0.01), q, du, dv);
    n = cross(du, dv);
  }
  if (dot(n, n) < 1e-12)
    n = vec3(0.0, 0.0, 1.0);
  gl_Position = mvp * vec4(p, 1.0);
  viewNormal = normalMatrix * n;
}
)";
}

StageSources stages(const SceneStageChoice& c) {
  StageSources s = litSceneStages(c, evaluationStage(c));
  s.vertex = vertexStage();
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
