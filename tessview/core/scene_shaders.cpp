#include "scene_shaders.h"

#include "embedded_glsl.h"
#include "glsl_pieces.h"

#include "scene_stage_parts.h"
#include "scenes.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tessview {

const SceneLighting kSceneLighting = {{0.4f, 0.6f, 1.0f}, {0.6f, 0.75f, 0.9f}, 0.25f};

// The shortest decimal text that reads back as the same float, always with a
// point or an exponent, as GLSL needs for a float literal.
std::string glslFloat(float value) {
  char text[32] = {};
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value)
      break;
  }
  std::string s = text;
  if (s.find_first_of(".e") == std::string::npos)
    s += ".0";
  return s;
}

namespace {

std::string vec3Text(const float v[3]) {
  return "vec3(" + glslFloat(v[0]) + ", " + glslFloat(v[1]) + ", " + glslFloat(v[2]) + ")";
}

const SceneDescriptor& sceneOf(const SceneStageChoice& c) { return sceneDescriptor(c.scene); }

Domain stageDomain(const SceneStageChoice& c) { return sceneDomain(sceneOf(c), c.settings.domain); }

int stageVertices(const SceneStageChoice& c) {
  return scenePatchVertices(sceneOf(c), c.settings.domain);
}

// The patch vertex at each corner of the domain (a quad's c0..c3).
std::vector<int> cornerVertices(const SceneStageChoice& c) {
  const int* corners = sceneOf(c).corners;
  return std::vector<int>(corners, corners + (stageDomain(c) == Domain::Triangles ? 3 : 4));
}

// The edge of each used outer level, as corners of the domain.
struct Edge {
  int a, b;
  const char* what;
};
std::vector<Edge> outerEdges(Domain domain) {
  switch (domain) {
  case Domain::Triangles:
    return {{1, 2, "u = 0"}, {2, 0, "v = 0"}, {0, 1, "w = 0"}};
  case Domain::Quads:
    return {{0, 3, "u = 0"}, {0, 1, "v = 0"}, {1, 2, "u = 1"}, {3, 2, "v = 1"}};
  case Domain::Isolines:
    break;
  }
  return {{0, 3, "u = 0 (the lines, along v)"}, {0, 1, "v = 0 (the segments, along u)"}};
}

std::string describe(const SceneStageChoice& c) {
  std::string text = std::string(sceneOf(c).name) + " scene";
  if (sceneOf(c).surfaces)
    text += std::string(", ") + surfaceName(c.surface) + " surface";
  if (c.displaced)
    text += ", displaced by the heightmap";
  return text;
}

std::string layoutLine(const SceneStageChoice& c) {
  return std::string("layout(") + domainLayout(stageDomain(c)) + ", " +
         spacingLayout(c.settings.spacing) + ", ccw" +
         (c.settings.pointMode ? ", point_mode" : "") + ") in;\n";
}

const char* const kLitVertex = kGlsl_lit_vertex;

std::string litFragment() {
  const SceneLighting& l = kSceneLighting;
  return fillGlsl(glslPiece(kGlsl_scene_pieces, "lit fragment"),
                  {{"TOWARDS_LIGHT", vec3Text(l.towardsLight)},
                   {"SURFACE", vec3Text(l.surface)},
                   {"AMBIENT", glslFloat(l.ambient)}});
}

// ---- The control stage ----

// What the level and culling code of a control stage needs.
struct ControlNeeds {
  bool terrain, pn, phong, rule, cull;
  bool uv; // the patch's uvs handed on to the evaluation stage
};

std::string controlUniforms(const SceneStageChoice& c, const ControlNeeds& n) {
  const LevelRule r = c.lod;
  const bool distance = r == LevelRule::Distance || r == LevelRule::Centre;
  std::string s;
  if (r == LevelRule::Screen || n.cull)
    s += "uniform mat4 mvp;\n";
  if (distance)
    s += "uniform vec3 eye;\n";
  if (r == LevelRule::Screen)
    s += "uniform vec2 viewport;\n";
  if (r == LevelRule::Fixed)
    s += "uniform vec2 tessInner;\n";
  if (r != LevelRule::Screen)
    s += "uniform vec4 tessOuter;\n";
  if (distance)
    s += "uniform float fittedDistance;\n";
  if (r == LevelRule::Screen)
    s += "uniform float edgePixels;\n";
  if (n.terrain && (n.rule || n.cull))
    s += "uniform float heightScale;\n";
  if (n.terrain && n.rule)
    s += "uniform sampler2D heightmap;\n";
  return s;
}

// The sum of an expression over the corners, e.g. "(a[0] + a[1] + a[2])",
// a term a line when the terms are long.
std::string cornerSum(const std::vector<int>& corners, const std::string& before,
                      const std::string& after, const std::string& indent) {
  const std::string plus = before.size() + after.size() > 12 ? " +\n" + indent : " + ";
  std::string s = "(";
  for (size_t i = 0; i < corners.size(); ++i)
    s += (i == 0 ? "" : plus) + before + std::to_string(corners[i]) + after;
  return s + ")";
}

std::string ruleFunctions(const SceneStageChoice& c, const ControlNeeds& n) {
  std::string s;
  if (n.terrain && n.rule)
    s += "\n"
         "// The terrain's height at uv, in scene units along +z.\n"
         "float heightAt(vec2 uv) {\n"
         "  return textureLod(heightmap, uv, 0.0).r * heightScale;\n"
         "}\n";
  const std::vector<int> corners = cornerVertices(c);
  const std::string count = glslFloat(static_cast<float>(corners.size()));
  switch (c.lod) {
  case LevelRule::Fixed:
    break;
  case LevelRule::Distance:
    s += "\n"
         "// The edge's set level, scaled by how much nearer to the eye than the\n"
         "// fitted distance its midpoint is. The midpoint is symmetric in a and b\n"
         "// and the arithmetic precise, so both patches along an edge give it the\n"
         "// same level.\n"
         "float edgeLevel(float setLevel, int a, int b) {\n"
         "  precise vec3 midpoint = 0.5 * (gl_in[a].gl_Position.xyz + gl_in[b].gl_Position.xyz);\n";
    if (n.terrain)
      s += "  // On the surface: raised by the height halfway along the edge.\n"
           "  midpoint.z += heightAt(0.5 * (vertexUv[a] + vertexUv[b]));\n";
    s += "  precise float level = setLevel * fittedDistance / distance(midpoint, eye);\n"
         "  return max(level, 1.0);\n"
         "}\n";
    break;
  case LevelRule::Screen:
    s += "\n"
         "// A point's place on screen, in pixels from the viewport's centre. A\n"
         "// point behind the eye counts as just in front of it.\n"
         "vec2 toPixels(vec3 p) {\n"
         "  precise vec4 clip = mvp * vec4(p, 1.0);\n"
         "  precise vec2 pixels = clip.xy / max(clip.w, 1e-5) * 0.5 * viewport;\n"
         "  return pixels;\n"
         "}\n";
    if (n.terrain)
      s += "\n"
           "// Patch vertex i raised to the terrain's surface.\n"
           "vec3 onSurface(int i) {\n"
           "  return gl_in[i].gl_Position.xyz + vec3(0.0, 0.0, heightAt(vertexUv[i]));\n"
           "}\n";
    s += "\n"
         "// The edge's length on screen over the pixels one segment should span.\n"
         "// The same for a and b swapped, so both patches along an edge agree.\n"
         "float edgeLevel(int a, int b) {\n";
    s += n.terrain ? "  precise float level = distance(toPixels(onSurface(a)), "
                     "toPixels(onSurface(b))) / edgePixels;\n"
                   : "  precise float level = distance(toPixels(gl_in[a].gl_Position.xyz),\n"
                     "                                 toPixels(gl_in[b].gl_Position.xyz)) / "
                     "edgePixels;\n";
    s += "  return max(level, 1.0);\n"
         "}\n";
    break;
  case LevelRule::Centre:
    s += "\n"
         "// The patch's centre: the mean of its corners";
    s += n.terrain ? ", on the terrain's surface.\n" : ".\n";
    s += "vec3 patchCentre() {\n"
         "  vec3 centre = " +
         cornerSum(corners, "gl_in[", "].gl_Position.xyz", "                 ") + " / " + count +
         ";\n";
    if (n.terrain)
      s += "  centre.z += heightAt(" + cornerSum(corners, "vertexUv[", "]", "") + " / " + count +
           ");\n";
    s += "  return centre;\n"
         "}\n"
         "\n"
         "// The common mistake: every level from the distance of the patch's\n"
         "// centre. Two patches sharing an edge give it different levels where\n"
         "// their centres' distances differ, and the surface cracks there.\n"
         "float patchLevel(float setLevel) {\n"
         "  return max(setLevel * fittedDistance / distance(patchCentre(), eye), 1.0);\n"
         "}\n";
    break;
  }
  return s;
}

} // namespace

// P(i) and N(i): corner i's position and unit normal, from the stage's
// input normals.
std::string cornerFunctions(const char* normals) {
  return std::string("\n"
                     "// Corner i's position and unit normal.\n"
                     "vec3 P(int i) { return gl_in[i].gl_Position.xyz; }\n"
                     "vec3 N(int i) { return normalize(") +
         normals + "[i]); }\n";
}

namespace {

// Curved PN triangles: the cubic Bezier triangle through the corners, whose
// edge control points lie on the corners' tangent planes, and a quadratic
// normal field. b_ijk weighs t0^i t1^j t2^k (corner i weighted by t_i).
const char* const kPnFunctions = kGlsl_pn_functions;

std::string phongFunctions(float alpha) {
  return fillGlsl(glslPiece(kGlsl_scene_pieces, "phong functions"), {{"ALPHA", glslFloat(alpha)}});
}

std::string cullFunction(int points) {
  return fillGlsl(glslPiece(kGlsl_scene_pieces, "cull function"),
                  {{"POINTS", std::to_string(points)}});
}

// The points whose convex hull holds the patch's surface, and the lines of
// main that gather them into `hull`.
int hullPoints(const SceneStageChoice& c, const ControlNeeds& n, std::string& gather) {
  if (n.pn) {
    gather = "    // The PN triangle lies within the hull of its control points.\n"
             "    vec3 hull[10] = vec3[10](P(0), P(1), P(2), b210, b120, b021, b012, b102, b201, "
             "b111);\n";
    return 10;
  }
  if (n.phong) {
    gather = "    // The Phong triangle lies within the hull of its control points.\n"
             "    vec3 hull[6] = vec3[6](P(0), P(1), P(2),\n"
             "                           phongEdge(0, 1), phongEdge(1, 2), phongEdge(2, 0));\n";
    return 6;
  }
  if (n.terrain) {
    gather = "    // The terrain lies between its flat grid and that grid raised by heightScale.\n"
             "    vec3 hull[8];\n"
             "    for (int i = 0; i < 4; ++i) {\n"
             "      hull[i] = gl_in[i].gl_Position.xyz;\n"
             "      hull[4 + i] = hull[i] + vec3(0.0, 0.0, heightScale);\n"
             "    }\n";
    return 8;
  }
  const int count = stageVertices(c);
  const std::string k = std::to_string(count);
  gather = std::string(sceneOf(c).hull == SceneHull::ControlNet
                           ? "    // A Bezier patch lies within the hull of its control points.\n"
                           : "    // A flat patch lies within the hull of its corners.\n") +
           "    vec3 hull[" + k + "];\n    for (int i = 0; i < " + k +
           "; ++i)\n      hull[i] = gl_in[i].gl_Position.xyz;\n";
  return count;
}

std::string levelLines(const SceneStageChoice& c) {
  const Domain domain = stageDomain(c);
  const std::vector<int> corners = cornerVertices(c);
  const std::vector<Edge> edges = outerEdges(domain);
  if (c.lod == LevelRule::Fixed)
    return "    vec4 outer = tessOuter;\n"
           "    vec2 inner = tessInner;\n";
  std::string s;
  switch (c.lod) {
  case LevelRule::Distance:
    s = "    // Each edge's level from its own midpoint, so the patches on both sides\n"
        "    // of an edge agree on it.\n";
    break;
  case LevelRule::Screen:
    s = "    // Each edge's level from its own length on screen, so the patches on\n"
        "    // both sides of an edge agree on it.\n";
    break;
  default:
    s = "    // Every level from the patch's centre.\n";
    break;
  }
  s += "    vec4 outer;\n";
  for (size_t i = 0; i < edges.size(); ++i) {
    const std::string a = std::to_string(corners[static_cast<size_t>(edges[i].a)]);
    const std::string b = std::to_string(corners[static_cast<size_t>(edges[i].b)]);
    const std::string set = "tessOuter[" + std::to_string(i) + "]";
    std::string level = "edgeLevel(" + set + ", " + a + ", " + b + ")";
    if (c.lod == LevelRule::Screen)
      level = "edgeLevel(" + a + ", " + b + ")";
    else if (c.lod == LevelRule::Centre)
      level = "patchLevel(" + set + ")";
    s += "    outer[" + std::to_string(i) + "] = " + level + "; // " + edges[i].what +
         ", vertices " + a + "-" + b + "\n";
  }
  std::string sum;
  for (size_t i = 0; i < edges.size(); ++i)
    sum += (i ? " + " : "") + std::string("outer[") + std::to_string(i) + "]";
  for (size_t i = edges.size(); i < 4; ++i)
    s += "    outer[" + std::to_string(i) + "] = 1.0; // unused by " + domainName(domain) + "\n";
  s += "    vec2 inner = vec2((" + sum + ") / " + glslFloat(static_cast<float>(edges.size())) +
       ");\n";
  return s;
}

} // namespace

std::string controlStage(const SceneStageChoice& c) {
  ControlNeeds n;
  const SceneDescriptor& d = sceneOf(c);
  n.terrain = d.input == SceneInput::Heightmap;
  n.uv = n.terrain || c.displaced;
  n.pn = d.surfaces && c.surface == Surface::Pn;
  n.phong = d.surfaces && c.surface == Surface::Phong;
  n.rule = c.lod != LevelRule::Fixed;
  n.cull = c.cull;
  // The surfaces are made from the corners' normals.
  const bool normals = d.surfaces;

  std::string s = "#version 410 core\n"
                  "// Tessellation control stage of the " +
                  describe(c) + ".\n// Levels " +
                  (c.lod == LevelRule::Fixed ? std::string("as set")
                                             : std::string("by ") + levelRuleName(c.lod)) +
                  (c.cull ? "; patches out of view are discarded" : "") + ".\n";
  if (stageDomain(c) == Domain::Isolines) {
    s += "// Outer levels: [0] the number of lines, [1] the segments of each line.\n";
  } else {
    s += "// Outer levels: [0] the edge";
    const std::vector<Edge> edges = outerEdges(stageDomain(c));
    for (size_t i = 0; i < edges.size(); ++i)
      s += std::string(i ? ", [" + std::to_string(i) + "] " : " ") + edges[i].what;
    s += ".\n";
  }
  s += "layout(vertices = " + std::to_string(stageVertices(c)) + ") out;\n";
  s += controlUniforms(c, n);
  if (normals)
    s += "in vec3 vertexNormal[];\nout vec3 controlNormal[];\n";
  if (n.uv)
    s += "in vec2 vertexUv[];\nout vec2 controlUv[];\n";
  if (n.pn)
    s += "// The PN triangle's control points and mid-edge normals (the corners\n"
         "// give the rest).\n"
         "patch out vec3 b210, b120, b021, b012, b102, b201, b111;\n"
         "patch out vec3 n110, n011, n101;\n";

  s += ruleFunctions(c, n);
  if (n.pn || (n.phong && n.cull))
    s += cornerFunctions("vertexNormal");
  if (n.pn)
    s += kPnFunctions;
  if (n.phong && n.cull)
    s += phongFunctions(c.phongAlpha);
  std::string gather;
  if (n.cull)
    s += cullFunction(hullPoints(c, n, gather));

  s += "\n"
       "void main() {\n"
       "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n";
  if (normals)
    s += "  controlNormal[gl_InvocationID] = vertexNormal[gl_InvocationID];\n";
  if (n.uv)
    s += "  controlUv[gl_InvocationID] = vertexUv[gl_InvocationID];\n";
  s += "  if (gl_InvocationID == 0) {\n";
  if (n.pn)
    s += "    edgePoints(0, 1, b210, b120);\n"
         "    edgePoints(1, 2, b021, b012);\n"
         "    edgePoints(2, 0, b102, b201);\n"
         "    // The middle point: the edge points' mean, moved on away from the\n"
         "    // corners' mean by half the distance between them.\n"
         "    vec3 E = (b210 + b120 + b021 + b012 + b102 + b201) / 6.0;\n"
         "    vec3 V = (P(0) + P(1) + P(2)) / 3.0;\n"
         "    b111 = E + (E - V) / 2.0;\n"
         "    n110 = edgeNormal(0, 1);\n"
         "    n011 = edgeNormal(1, 2);\n"
         "    n101 = edgeNormal(2, 0);\n";
  s += levelLines(c);
  if (n.cull)
    s += gather + std::string("    // Out of view: outer levels of 0 make GL discard the patch.\n"
                              "    if (outsideView(hull)) {\n"
                              "      outer = vec4(0.0);\n"
                              "      inner = vec2(0.0);\n"
                              "    }\n");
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

// ---- The evaluation stages of the lit scenes ----

std::string evaluationHead(const SceneStageChoice& c, const char* what) {
  return "#version 410 core\n"
         "// Tessellation evaluation stage of the " +
         describe(c) + ":\n// " + what + "\n" + layoutLine(c) +
         "uniform mat4 mvp;\n"
         "uniform mat3 normalMatrix;\n";
}

StageSources flatSceneStages(const SceneStageChoice& choice) {
  // Today's single-patch stages; only the levels' rules change the
  // control stage.
  StageSources sources = builtinSources(choice.settings);
  if (choice.lod != LevelRule::Fixed || choice.cull)
    sources.control = controlStage(choice);
  return sources;
}

StageSources litSceneStages(const SceneStageChoice& choice, std::string evaluation) {
  return {kLitVertex, controlStage(choice), std::move(evaluation), litFragment()};
}

StageSources sceneSources(const SceneStageChoice& choice) { return sceneOf(choice).stages(choice); }

StageSources cageSources() {
  return {glslPiece(kGlsl_cage, "vertex"), "", "", glslPiece(kGlsl_cage, "fragment")};
}

std::vector<SceneVertex> bezierCageLines(const Scene& scene) {
  std::vector<SceneVertex> lines;
  if (!sceneDescriptor(scene.kind).cage || scene.verticesPerPatch != 16)
    return lines;
  for (int p = 0; p < scene.patchCount(); ++p) {
    const SceneVertex* net = &scene.vertices[static_cast<size_t>(p) * 16];
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 3; ++column)
        lines.insert(lines.end(), {net[4 * row + column], net[4 * row + column + 1]});
    for (int column = 0; column < 4; ++column)
      for (int row = 0; row < 3; ++row)
        lines.insert(lines.end(), {net[4 * row + column], net[4 * (row + 1) + column]});
  }
  return lines;
}

} // namespace tessview
