// A subdivision surface: a polygon cage refined feature-adaptively into
// bicubic Bezier patches, lit, kept watertight across its transition edges.
//
// Each patch's 16 vertices carry, besides the control points, what its
// stages need of its neighbours: uv.x of every vertex holds the patch's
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
#include <cmath>

namespace tessview {

namespace {

// The control points of a patch's edge at bit i, from start to end.
constexpr int kEdgePoints[4][4] = {
    {0, 1, 2, 3}, {3, 7, 11, 15}, {12, 13, 14, 15}, {0, 4, 8, 12}};
constexpr int kCornerPoints[4] = {0, 3, 12, 15};

double squaredDistance(const float* a, const double* b) {
  double s = 0;
  for (int i = 0; i < 3; ++i)
    s += (a[i] - b[i]) * (a[i] - b[i]);
  return s;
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

Scene build(const SceneBuildInput& input) {
  Scene scene;
  scene.kind = SceneKind::Subdiv;
  scene.domain = Domain::Quads;
  scene.verticesPerPatch = 16;
  const std::vector<float>& points = input.controlPoints;
  const size_t patches = std::min(points.size() / 48, input.transitionEdges.size());
  float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  for (size_t i = 0; i < patches * 16; ++i) {
    const float* p = &points[3 * i];
    const float bits = static_cast<float>(input.transitionEdges[i / 16]);
    scene.vertices.push_back({{p[0], p[1], p[2]}, {0.0f, 0.0f, 0.0f}, {bits, 0.0f}});
    for (int k = 0; k < 3; ++k) {
      low[k] = i == 0 ? p[k] : std::min(low[k], p[k]);
      high[k] = i == 0 ? p[k] : std::max(high[k], p[k]);
    }
  }
  // Corners that OpenSubdiv's arithmetic put a rounding apart are made one
  // point, so that neighbouring patches' edges meet bit for bit.
  const double side = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2], 1e-30f});
  Corners corners{&scene.vertices, {}, 1e-5 * side};
  for (size_t p = 0; p < patches; ++p)
    for (int k : kCornerPoints)
      corners.order.push_back(16 * p + static_cast<size_t>(k));
  std::sort(corners.order.begin(), corners.order.end(), [&](size_t a, size_t b) {
    return scene.vertices[a].position[0] < scene.vertices[b].position[0];
  });
  std::vector<SceneVertex> welded = scene.vertices;
  for (size_t v : corners.order) {
    const float* q = scene.vertices[v].position;
    const double p[3] = {q[0], q[1], q[2]};
    const long first = corners.near(p);
    std::copy(scene.vertices[static_cast<size_t>(first)].position,
              scene.vertices[static_cast<size_t>(first)].position + 3, welded[v].position);
  }
  scene.vertices = std::move(welded);

  // The corner where each transition edge's halves meet: the edge curve's
  // point at 1/2.
  std::vector<std::pair<size_t, size_t>> midpoints; // (vertex taking it, corner)
  for (size_t p = 0; p < patches; ++p)
    for (int edge = 0; edge < 4; ++edge) {
      if (!(input.transitionEdges[p] & (1u << edge)))
        continue;
      double middle[3] = {0, 0, 0};
      const double weights[4] = {1.0 / 8, 3.0 / 8, 3.0 / 8, 1.0 / 8};
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 3; ++k)
          middle[k] += weights[j] * scene.vertices[16 * p + kEdgePoints[edge][j]].position[k];
      const long corner = corners.near(middle);
      if (corner < 0) {
        // No finer patch meets the edge there: drawn as an ordinary edge.
        for (int k = 0; k < 16; ++k)
          scene.vertices[16 * p + static_cast<size_t>(k)].uv[0] -= static_cast<float>(1u << edge);
        continue;
      }
      midpoints.push_back({16 * p + static_cast<size_t>(edge), static_cast<size_t>(corner)});
    }
  fitScene(scene);
  for (const auto& m : midpoints)
    std::copy(scene.vertices[m.second].position, scene.vertices[m.second].position + 3,
              scene.vertices[m.first].normal);
  return scene;
}

std::string vertexStage() {
  return "#version 410 core\n"
         "// Hands each control point on in the scene's space with its patch's\n"
         "// transition edges (uv.x: bit 0 the edge v = 0, 1 u = 1, 2 v = 1, 3 u = 0)\n"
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
       "    int transitions = int(vertexTransitions[0]);\n"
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
// GL spreads a transition edge's segments evenly along it; the first half's
// segments belong on the edge's first half of the parameter, where the finer
// patch along it puts its own, and the second half's on the second.
float alongHalves(float t, int edge) {
  float first = firstHalf[edge], second = secondHalf[edge];
  if (first == 0.0)
    return t;
  float split = first / (first + second);
  return t <= split ? 0.5 * t / split : 0.5 + 0.5 * (t - split) / (1.0 - split);
}

// The domain point as the patch is evaluated there: an outer edge's vertices
// moved along their transition edge.
vec2 edgeCoord(vec2 c) {
  vec2 uv = c;
  if (c.x == 0.0)
    uv.y = alongHalves(c.y, 0);
  else if (c.x == 1.0)
    uv.y = alongHalves(c.y, 2);
  if (c.y == 0.0)
    uv.x = alongHalves(c.x, 1);
  else if (c.y == 1.0)
    uv.x = alongHalves(c.x, 3);
  return uv;
}

void main() {
  vec2 uv = edgeCoord(gl_TessCoord.xy);
  vec3 p, du, dv;
  evaluate(uv, p, du, dv);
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
    SceneKind::Subdiv, "subdiv", Domain::Quads, 16, true, 4, SceneInput::SubdivCage,
    "--mesh", "a polygon mesh file such as OBJ, PLY or OFF", false, false, {0, 3, 15, 12},
    SceneHull::ControlNet, build, stages,
};

} // namespace tessview
