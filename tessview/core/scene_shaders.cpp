#include "tessview/core/scene_shaders.h"

#include "embedded_glsl.h"
#include "tessview/core/glsl_pieces.h"

#include "tessview/core/scene_stage_parts.h"
#include "tessview/core/scenes.h"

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

bool hasSurface(const SceneStageChoice& c, Surface surface) {
  return sceneOf(c).surfaces && c.surface == surface;
}

bool onTerrain(const SceneStageChoice& c) { return sceneOf(c).input == SceneInput::Heightmap; }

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

const char* const kLitVertex = kGlsl_lit_vertex;

std::string litFragment() {
  const SceneLighting& l = kSceneLighting;
  return fillGlsl(glslPiece(kGlsl_scene_pieces, "lit fragment"),
                  {{"TOWARDS_LIGHT", vec3Text(l.towardsLight)},
                   {"SURFACE", vec3Text(l.surface)},
                   {"AMBIENT", glslFloat(l.ambient)}});
}

// ---- The control stage ----

// The piece of scene_control.tesc.glsl, its lines kept for the flags.
std::string control(const char* piece, const std::vector<std::string>& flags = {}) {
  return glslLinesFor(glslPiece(kGlsl_scene_control, piece), flags);
}

// The piece `term` once for each index, as ${I}, joined by `plus` (long
// terms one a line).
std::string sum(const std::string& term, const std::vector<int>& indices, const char* plus) {
  std::string s;
  for (size_t i = 0; i < indices.size(); ++i)
    s += (i == 0 ? "" : plus) + fillGlsl(term, {{"I", std::to_string(indices[i])}});
  return s;
}

// The piece of scene_control.tesc.glsl that is one expression.
std::string expression(const char* piece) { return glslInline(kGlsl_scene_control, piece); }

// The level rule's functions, after the terrain's height when the rule or
// culling reads it.
std::string ruleFunctions(const SceneStageChoice& c, const std::vector<std::string>& flags) {
  const std::vector<int> corners = cornerVertices(c);
  const std::string count = glslFloat(static_cast<float>(corners.size()));
  switch (c.lod) {
  case LevelRule::Fixed:
    break;
  case LevelRule::Distance:
    return control("distance functions", flags);
  case LevelRule::Screen:
    return fillGlsl(control("screen functions", flags),
                    {{"TO_PIXELS", glslPiece(kGlsl_scene_pieces, "to pixels")}});
  case LevelRule::Centre:
    return fillGlsl(
        control("centre functions", flags),
        {{"CORNER_POSITIONS", sum(expression("corner position"), corners, " +\n                 ")},
         {"CORNER_UVS", sum(expression("corner uv"), corners, " + ")},
         {"CORNERS", count}});
  }
  return "";
}

// The lines of main that gather into `hull` the points whose convex hull
// holds the patch's surface; points, how many they are.
std::string hullLines(const SceneStageChoice& c, int& points) {
  if (hasSurface(c, Surface::Pn)) {
    points = 10;
    return control("pn hull");
  }
  if (hasSurface(c, Surface::Phong)) {
    points = 6;
    return control("phong hull");
  }
  if (onTerrain(c)) {
    points = 8;
    return control("terrain hull");
  }
  points = stageVertices(c);
  std::vector<std::string> flags;
  if (sceneOf(c).hull == SceneHull::ControlNet)
    flags.push_back("control net");
  return fillGlsl(control("patch hull", flags), {{"POINTS", std::to_string(points)}});
}

std::string levelLines(const SceneStageChoice& c) {
  if (c.lod == LevelRule::Fixed)
    return control("fixed levels");
  const Domain domain = stageDomain(c);
  const std::vector<int> corners = cornerVertices(c);
  const std::vector<Edge> edges = outerEdges(domain);
  const std::string edge = control((std::string(levelRuleName(c.lod)) + " edge").c_str());
  std::string used, unused;
  std::vector<int> levels;
  for (size_t i = 0; i < edges.size(); ++i) {
    used += fillGlsl(edge, {{"I", std::to_string(i)},
                            {"A", std::to_string(corners[static_cast<size_t>(edges[i].a)])},
                            {"B", std::to_string(corners[static_cast<size_t>(edges[i].b)])},
                            {"EDGE", edges[i].what}});
    levels.push_back(static_cast<int>(i));
  }
  for (size_t i = edges.size(); i < 4; ++i)
    unused += fillGlsl(control("unused edge"),
                       {{"I", std::to_string(i)}, {"DOMAIN", domainName(domain)}});
  return fillGlsl(control("rule levels", {levelRuleName(c.lod)}),
                  {{"EDGES", used},
                   {"UNUSED_EDGES", unused},
                   {"OUTER_SUM", sum(expression("outer level"), levels, " + ")},
                   {"EDGE_COUNT", glslFloat(static_cast<float>(edges.size()))}});
}

// "[0] the edge u = 0, [1] v = 0, ...", or what an isoline's levels count.
std::string outerLevelsText(Domain domain) {
  if (domain == Domain::Isolines)
    return "[0] the number of lines, [1] the segments of each line";
  std::string s = "[0] the edge";
  const std::vector<Edge> edges = outerEdges(domain);
  for (size_t i = 0; i < edges.size(); ++i)
    s += std::string(i ? ", [" + std::to_string(i) + "] " : " ") + edges[i].what;
  return s;
}

} // namespace

// P(i) and N(i): corner i's position and unit normal, from the stage's
// input normals.
std::string cornerFunctions(const char* normals) {
  return fillGlsl(glslPiece(kGlsl_scene_pieces, "corner functions"), {{"NORMALS", normals}});
}

std::string phongProjection(float alpha) {
  return fillGlsl(glslPiece(kGlsl_scene_pieces, "phong projection"), {{"ALPHA", glslFloat(alpha)}});
}

namespace {

// Curved PN triangles: the cubic Bezier triangle through the corners, whose
// edge control points lie on the corners' tangent planes, and a quadratic
// normal field. b_ijk weighs t0^i t1^j t2^k (corner i weighted by t_i).
const char* const kPnFunctions = kGlsl_pn_functions;

std::string phongFunctions(float alpha) {
  return fillGlsl(glslPiece(kGlsl_scene_pieces, "phong functions"),
                  {{"PHONG_PROJECTION", phongProjection(alpha)}});
}

std::string cullFunction(int points) {
  return fillGlsl(glslPiece(kGlsl_scene_pieces, "cull function"),
                  {{"POINTS", std::to_string(points)}});
}

} // namespace

std::string controlStage(const SceneStageChoice& c) {
  const LevelRule r = c.lod;
  const bool terrain = onTerrain(c);
  const bool pn = hasSurface(c, Surface::Pn);
  const bool phong = hasSurface(c, Surface::Phong);
  const bool rule = r != LevelRule::Fixed;
  // What the stage declares and does, as the flags of its lines. The
  // surfaces are made from the corners' normals.
  std::vector<std::string> flags = {levelRuleName(r)};
  const std::pair<const char*, bool> needs[] = {
      {"mvp", r == LevelRule::Screen || c.cull},
      {"eye", r == LevelRule::Distance || r == LevelRule::Centre},
      {"heightScale", terrain && (rule || c.cull)},
      {"heightmap", terrain && rule},
      {"normals", sceneOf(c).surfaces},
      {"uv", terrain || c.displaced},
      {"terrain", terrain}};
  for (const auto& need : needs)
    if (need.second)
      flags.push_back(need.first);

  int points = 0;
  const std::string hull = c.cull ? hullLines(c, points) : "";
  return fillGlsl(
      control("stage", flags),
      {{"SCENE", describe(c)},
       {"LEVEL_RULE", (rule ? std::string("by ") + levelRuleName(r) : std::string("as set")) +
                          (c.cull ? "; patches out of view are discarded" : "")},
       {"OUTER_LEVELS", outerLevelsText(stageDomain(c))},
       {"VERTICES", std::to_string(stageVertices(c))},
       {"PN_OUTPUTS", pn ? control("pn outputs") : ""},
       {"HEIGHT_FUNCTION", terrain && rule ? control("height function") : ""},
       {"RULE_FUNCTIONS", ruleFunctions(c, flags)},
       {"CORNER_FUNCTIONS", pn || (phong && c.cull) ? cornerFunctions("vertexNormal") : ""},
       {"PN_FUNCTIONS", pn ? kPnFunctions : ""},
       {"PHONG_FUNCTIONS", phong && c.cull ? phongFunctions(c.phongAlpha) : ""},
       {"CULL_FUNCTION", c.cull ? cullFunction(points) : ""},
       {"PN_POINTS", pn ? control("pn points") : ""},
       {"LEVELS", levelLines(c)},
       {"CULL", c.cull ? fillGlsl(control("cull"), {{"HULL", hull}}) : ""}});
}

// ---- The evaluation stages of the lit scenes ----

std::string evaluationHead(const SceneStageChoice& c, const char* what) {
  return fillGlsl(glslPiece(kGlsl_scene_pieces, "evaluation head"),
                  {{"SCENE", describe(c)},
                   {"WHAT", what},
                   {"LAYOUT", evaluationLayout(stageDomain(c), c.settings)}});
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
