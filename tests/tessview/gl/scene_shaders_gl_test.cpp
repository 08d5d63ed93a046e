// The scenes' built-in stages on the driver: every choice builds against the
// renderer's contract; the driver's counts are the rules' over the levels the
// control stages wrote; neighbours agree on their shared edges (and, with the
// centre rule, do not); culling drops only what is out of view; and the lit
// scenes' pictures show their surfaces, lit, where they are.
#include "gl_fixture.h"

#include "tessview/core/capture_stages.h"
#include "tessview/gl/framebuffer.h"
#include "tessview/gl/heightmap_texture.h"
#include "tessview/gl/program_layout.h"
#include "tessview/core/rules.h"
#include "tessview/core/scene.h"
#include "tessview/gl/scene_renderer.h"
#include "tessview/core/scene_shaders.h"
#include "tessview/core/scenes.h"

#include <tesskit/math/matrix4.h>
#include <tesskit/math/vector.h>
#include <tesskit/shaders/shader_program.h>
#include <tesskit/util/data_buffer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace tessview;
using tesskit::Matrix4;
using tesskit::ShaderProgram;
using tesskit::Vector3;
using tesskit::Vector4;

namespace {

const LevelRule kRules[] = {LevelRule::Fixed, LevelRule::Distance, LevelRule::Screen,
                            LevelRule::Centre};

std::string describe(const SceneStageChoice& c) {
  return std::string(sceneName(c.scene)) + " " + domainName(c.settings.domain) + " " +
         surfaceName(c.surface) + " " + levelRuleName(c.lod) + (c.cull ? " cull" : "") + " " +
         spacingName(c.settings.spacing) + (c.settings.pointMode ? " points" : "");
}

bool loadStage(ShaderProgram& program, const std::string& text, GLenum type) {
  tesskit::DataBuffer source(const_cast<char*>(text.data()), static_cast<int32_t>(text.size()));
  return program.loadShader(&source, type);
}

// The program of the sources (stages left empty are not loaded).
bool buildProgram(ShaderProgram& program, const StageSources& s) {
  const std::pair<const std::string*, GLenum> stages[] = {
      {&s.vertex, GL_VERTEX_SHADER},
      {&s.control, GL_TESS_CONTROL_SHADER},
      {&s.evaluation, GL_TESS_EVALUATION_SHADER},
      {&s.fragment, GL_FRAGMENT_SHADER}};
  bool loaded = true;
  for (const auto& stage : stages)
    if (!stage.first->empty())
      loaded = loadStage(program, *stage.first, stage.second) && loaded;
  return loaded && program.link();
}

// The level capture of the sources' vertex and control stages.
bool buildCapture(ShaderProgram& capture, const StageSources& s, std::string& error) {
  return buildLevelCapture(capture, s.vertex, s.control, error);
}

// The drawn program and the level capture of a choice, built once a run for
// each distinct text.
struct Programs {
  ShaderProgram drawn, capture;
  bool ok = false;
  std::string log;
};
Programs& programs(const SceneStageChoice& choice) {
  static std::map<std::string, std::unique_ptr<Programs>> built;
  const StageSources s = sceneSources(choice);
  std::unique_ptr<Programs>& slot =
      built[s.vertex + '\0' + s.control + '\0' + s.evaluation + '\0' + s.fragment];
  if (!slot) {
    slot = std::make_unique<Programs>();
    slot->ok = buildProgram(slot->drawn, s);
    slot->log = slot->drawn.getLog();
    std::string error;
    if (slot->ok && !buildCapture(slot->capture, s, error)) {
      slot->ok = false;
      slot->log = "capture: " + error;
    }
  }
  return *slot;
}

// ---- Scenes made here ----

// An octahedron of radius 1 (fitted to 0.5) with smooth normals, the corners'
// directions. Face k lies in the octant of signs x: k & 1, y: k & 2, z: k & 4
// (set bit: negative), counter-clockwise seen from outside: face 0 is the
// octant (+, +, +), face 7 (-, -, -).
Scene octahedron() {
  std::vector<SceneVertex> corners;
  for (int k = 0; k < 8; ++k) {
    const float sx = (k & 1) ? -1.0f : 1.0f, sy = (k & 2) ? -1.0f : 1.0f,
                sz = (k & 4) ? -1.0f : 1.0f;
    SceneVertex a = {{sx, 0, 0}, {sx, 0, 0}, {0, 0}};
    SceneVertex b = {{0, sy, 0}, {0, sy, 0}, {0, 0}};
    SceneVertex c = {{0, 0, sz}, {0, 0, sz}, {0, 0}};
    if (sx * sy * sz < 0)
      std::swap(b, c); // a mirrored octant turns the other way
    corners.insert(corners.end(), {a, b, c});
  }
  return meshScene(corners);
}

// A 4 x 4 grid of cells, each two triangles as the grid's, with its inner
// points moved off the grid: corners with no short decimal form, so that an
// edge's arithmetic depends on the order of its ends.
Scene jitteredMesh() {
  auto point = [](int i, int j) {
    const bool inner = i > 0 && i < 4 && j > 0 && j < 4;
    const float dx = inner ? 0.07f * std::sin(static_cast<float>(3 * i + 7 * j)) : 0.0f;
    const float dy = inner ? 0.07f * std::cos(static_cast<float>(5 * i + 2 * j)) : 0.0f;
    const float dz = 0.05f * std::sin(static_cast<float>(i * j + 1));
    const float x = static_cast<float>(i) / 4.0f - 0.5f + dx;
    const float y = static_cast<float>(j) / 4.0f - 0.5f + dy;
    return SceneVertex{{x, y, dz}, {0, 0, 1}, {0, 0}};
  };
  std::vector<SceneVertex> corners;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const SceneVertex a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1),
                        d = point(i, j + 1);
      corners.insert(corners.end(), {a, b, c, a, c, d});
    }
  return meshScene(corners);
}

// n x n bicubic patches over the square -0.5..0.5 from a (3n + 1)^2 net of
// control points at heights z(x, y); neighbours share their edge points.
Scene bezierNet(int n, const std::function<float(float, float)>& z) {
  const int side = 3 * n + 1;
  auto coordinate = [&](int i) {
    return static_cast<float>(i) / static_cast<float>(side - 1) - 0.5f;
  };
  std::vector<float> points;
  for (int pj = 0; pj < n; ++pj)
    for (int pi = 0; pi < n; ++pi)
      for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
          const float x = coordinate(3 * pi + column), y = coordinate(3 * pj + row);
          points.insert(points.end(), {x, y, z(x, y)});
        }
  return bezierScene(points);
}

// One patch from 16 points given as (x, y, z), rows of v first.
Scene bezierPatch(const std::vector<std::array<float, 3>>& net) {
  std::vector<float> points;
  for (const std::array<float, 3>& p : net)
    points.insert(points.end(), p.begin(), p.end());
  return bezierScene(points);
}

// A smooth bump for the terrain, 16 x 16, from 0 to 1.
std::vector<float> bumpValues() {
  std::vector<float> values;
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 16; ++column) {
      const float x = (static_cast<float>(column) - 5.0f) / 6.0f;
      const float y = (static_cast<float>(row) - 9.0f) / 7.0f;
      values.push_back(std::exp(-(x * x + y * y)));
    }
  return values;
}

struct Case {
  std::string name;
  Scene scene;
  Surface surface;
};

// Small scenes of every kind and domain, in view of the turned camera.
std::vector<Case> sceneCases() {
  std::vector<Case> cases;
  for (Domain domain : {Domain::Triangles, Domain::Quads, Domain::Isolines}) {
    cases.push_back(
        {std::string("patch ") + domainName(domain), patchScene(domain), Surface::Flat});
    cases.push_back(
        {std::string("grid ") + domainName(domain), gridScene(domain, 3), Surface::Flat});
  }
  cases.push_back({"terrain", terrainScene(3), Surface::Flat});
  for (Surface surface : {Surface::Flat, Surface::Pn, Surface::Phong})
    cases.push_back({std::string("mesh ") + surfaceName(surface), octahedron(), surface});
  cases.push_back({"mesh off the grid", jitteredMesh(), Surface::Pn});
  cases.push_back({"bezier",
                   bezierNet(2, [](float x, float y) { return 0.3f - x * x - 0.5f * y * y; }),
                   Surface::Flat});
  return cases;
}

SceneStageChoice choiceFor(const Scene& scene, Surface surface, LevelRule rule, bool cull) {
  SceneStageChoice c;
  c.scene = scene.kind;
  c.settings.domain = scene.domain;
  c.surface = surface;
  c.lod = rule;
  c.cull = cull;
  return c;
}

// ---- The camera ----

// A perspective camera at eye looking at target, for a square viewport of
// size pixels, every set level 4.
FrameState camera(const Vector3& eye, const Vector3& target, float fovDegrees, int size,
                  float near = 0.05f, float far = 20.0f) {
  const Vector3 forward = normalize(eye - target);
  Vector3 up = std::fabs(forward.z) > 0.99f ? Vector3(0, 1, 0) : Vector3(0, 0, 1);
  up = normalize(up - dot(up, forward) * forward); // lookAt keeps what it is given
  const Matrix4 view = Matrix4::lookAt(eye, target, up);
  FrameState s;
  s.modelView = view;
  s.mvp = Matrix4::perspective(fovDegrees, 1.0f, near, far) * view;
  s.normalMatrix = Matrix4::normalMatrix(view);
  s.eye = eye;
  s.viewport[0] = s.viewport[1] = static_cast<float>(size);
  s.fittedDistance = 1.75f;
  s.edgePixels = 8.0f;
  s.heightScale = 0.3f;
  for (float& level : s.settings.inner)
    level = 4.0f;
  for (float& level : s.settings.outer)
    level = 4.0f;
  return s;
}

// Turned so that every patch's centre and edge lie at a distance of its own.
FrameState turnedCamera() {
  return camera(Vector3(0.9f, -1.3f, 1.1f), Vector3(0, 0, 0), 50.0f, 128);
}

Vector3 positionOf(const SceneVertex& v) {
  return Vector3(v.position[0], v.position[1], v.position[2]);
}

// ---- Which edge each outer level controls ----

// The vertices of the patch's domain corners, and the corners at the ends of
// each used outer level's edge (the table at the top of scene_shaders.h).
std::vector<std::pair<int, int>> outerEdgeVertices(const Scene& scene) {
  std::vector<int> corners = {0, 1, 2, 3};
  if (scene.kind == SceneKind::Bezier)
    corners = {0, 3, 15, 12};
  std::vector<std::pair<int, int>> edges;
  if (scene.domain == Domain::Triangles)
    edges = {{1, 2}, {2, 0}, {0, 1}};
  else if (scene.domain == Domain::Quads)
    edges = {{0, 3}, {0, 1}, {1, 2}, {3, 2}};
  else
    edges = {{0, 3}, {0, 1}};
  for (std::pair<int, int>& e : edges)
    e = {corners[static_cast<size_t>(e.first)], corners[static_cast<size_t>(e.second)]};
  return edges;
}

// Two patches' outer levels that control one edge: (patch, level) pairs,
// the smaller patch first.
using SharedEdge = std::tuple<int, int, int, int>;

std::set<SharedEdge> sharedEdges(const Scene& scene) {
  using Point = std::tuple<float, float, float>;
  std::map<std::pair<Point, Point>, std::vector<std::pair<int, int>>> uses;
  const std::vector<std::pair<int, int>> edges = outerEdgeVertices(scene);
  const int n = scene.verticesPerPatch;
  for (int p = 0; p < scene.patchCount(); ++p)
    for (size_t i = 0; i < edges.size(); ++i) {
      auto point = [&](int vertex) {
        const float* q = scene.vertices[static_cast<size_t>(p * n + vertex)].position;
        return Point(q[0], q[1], q[2]);
      };
      Point a = point(edges[i].first), b = point(edges[i].second);
      if (b < a)
        std::swap(a, b);
      uses[{a, b}].push_back({p, static_cast<int>(i)});
    }
  std::set<SharedEdge> shared;
  for (const auto& use : uses)
    if (use.second.size() == 2)
      shared.insert(
          {use.second[0].first, use.second[0].second, use.second[1].first, use.second[1].second});
  return shared;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// ---- Pictures ----

struct Picture {
  int size = 0;
  std::vector<uint8_t> rgb; // top row first
  std::array<int, 3> at(int x, int y) const {
    const uint8_t* p = &rgb[static_cast<size_t>((y * size + x) * 3)];
    return {p[0], p[1], p[2]};
  }
};

// The scene drawn (filled unless fill is false), with depth testing, into a
// fresh target of the camera's viewport size.
Picture drawPicture(SceneRenderer& renderer, ShaderProgram& program, const FrameState& state,
                    bool fill = true) {
  Picture picture;
  picture.size = static_cast<int>(state.viewport[0]);
  Framebuffer target;
  EXPECT_TRUE(target.create(picture.size, picture.size));
  clearToBackground();
  glEnable(GL_DEPTH_TEST);
  renderer.draw(program, state, fill);
  glDisable(GL_DEPTH_TEST);
  picture.rgb = readRgbTopFirst(picture.size, picture.size);
  return picture;
}

bool near(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance) {
  for (size_t k = 0; k < 3; ++k)
    if (std::abs(a[k] - b[k]) > tolerance)
      return false;
  return true;
}

std::array<int, 3> bytes(const float c[3]) {
  std::array<int, 3> out;
  for (size_t k = 0; k < 3; ++k)
    out[k] = static_cast<int>(std::lround(c[k] * 255.0f));
  return out;
}

bool isBackground(const std::array<int, 3>& c) { return near(c, bytes(kBackground), 1); }

// The patch and grid scenes' one bright colour.
bool isFlatColor(const std::array<int, 3>& c) {
  const float flat[3] = {1.0f, 0.85f, 0.2f};
  return near(c, bytes(flat), 2);
}

// The colour of a surface whose view-space normal is n, as kSceneLighting
// says.
std::array<int, 3> litColor(const Vector3& n) {
  const SceneLighting& l = kSceneLighting;
  const Vector3 light = normalize(Vector3(l.towardsLight[0], l.towardsLight[1], l.towardsLight[2]));
  const float diffuse = std::max(dot(normalize(n), light), 0.0f);
  float c[3];
  for (int k = 0; k < 3; ++k)
    c[k] = l.surface[k] * (l.ambient + (1.0f - l.ambient) * diffuse);
  return bytes(c);
}

struct PixelPoint {
  float x, y; // in pixels, top row first; pixel (i, j) spans [i, i + 1) x [j, j + 1)
};
PixelPoint toPixel(const FrameState& s, const Vector3& p) {
  const Vector4 c = s.mvp * Vector4(p.x, p.y, p.z, 1.0f);
  return {(c.x / c.w * 0.5f + 0.5f) * s.viewport[0], (0.5f - c.y / c.w * 0.5f) * s.viewport[1]};
}
std::array<int, 3> colorAt(const Picture& picture, const PixelPoint& p) {
  return picture.at(static_cast<int>(p.x), static_cast<int>(p.y));
}

// How far inside the convex outline (in pixels; negative: outside) a point is.
float insideBy(const std::vector<PixelPoint>& outline, float x, float y) {
  float area = 0.0f;
  for (size_t i = 0; i < outline.size(); ++i) {
    const PixelPoint& a = outline[i];
    const PixelPoint& b = outline[(i + 1) % outline.size()];
    area += a.x * b.y - b.x * a.y;
  }
  float least = 1e30f;
  for (size_t i = 0; i < outline.size(); ++i) {
    const PixelPoint& a = outline[i];
    const PixelPoint& b = outline[(i + 1) % outline.size()];
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float side = (ex * (y - a.y) - ey * (x - a.x)) / std::sqrt(ex * ex + ey * ey);
    least = std::min(least, area > 0 ? side : -side);
  }
  return least;
}

// Every pixel more than a pixel and a half inside the outline is the colour
// (within 3 levels); every one as far outside is the background.
void expectFootprint(const Picture& picture, const std::vector<PixelPoint>& outline,
                     const std::array<int, 3>& color) {
  int inside = 0, wrongInside = 0, wrongOutside = 0;
  std::string first;
  for (int y = 0; y < picture.size; ++y)
    for (int x = 0; x < picture.size; ++x) {
      const float by =
          insideBy(outline, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      const std::array<int, 3> c = picture.at(x, y);
      if (by > 1.5f) {
        ++inside;
        if (!near(c, color, 3)) {
          if (wrongInside++ == 0)
            first = "inside at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                    std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
        }
      } else if (by < -1.5f && !isBackground(c)) {
        if (wrongOutside++ == 0)
          first += " outside at " + std::to_string(x) + "," + std::to_string(y);
      }
    }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(wrongInside, 0) << first << " (expected " << color[0] << " " << color[1] << " "
                            << color[2] << ")";
  EXPECT_EQ(wrongOutside, 0) << first;
}

} // namespace

class TessviewSceneShadersGl : public GlTest {
protected:
  void SetUp() override {
    GlTest::SetUp();
    renderer.create();
    std::string error;
    ASSERT_TRUE(bump.create(16, 16, bumpValues(), error)) << error;
  }

  SceneRenderer renderer;
  HeightmapTexture bump; // bound on unit 0 for the terrain
};

// Every scene, rule, culling and surface builds, declares its layout to GL,
// and is active only in the contract's names, with their types.
TEST_F(TessviewSceneShadersGl, EveryChoiceBuildsAgainstTheContract) {
  const std::map<std::string, GLenum> uniforms = {
      {"mvp", GL_FLOAT_MAT4},       {"modelView", GL_FLOAT_MAT4}, {"normalMatrix", GL_FLOAT_MAT3},
      {"eye", GL_FLOAT_VEC3},       {"viewport", GL_FLOAT_VEC2},  {"tessInner", GL_FLOAT_VEC2},
      {"tessOuter", GL_FLOAT_VEC4}, {"heightScale", GL_FLOAT},    {"time", GL_FLOAT},
      {"fittedDistance", GL_FLOAT}, {"edgePixels", GL_FLOAT},     {"heightmap", GL_SAMPLER_2D}};
  const std::map<std::string, GLenum> attributes = {
      {"position", GL_FLOAT_VEC3}, {"normal", GL_FLOAT_VEC3}, {"uv", GL_FLOAT_VEC2}};
  int variant = 0;
  for (SceneKind scene :
       {SceneKind::Patch, SceneKind::Grid, SceneKind::Terrain, SceneKind::Mesh, SceneKind::Bezier})
    for (Domain domain : {Domain::Triangles, Domain::Quads, Domain::Isolines})
      for (Surface surface : {Surface::Flat, Surface::Pn, Surface::Phong})
        for (LevelRule rule : kRules)
          for (bool cull : {false, true}) {
            const bool ownDomain = scene == SceneKind::Patch || scene == SceneKind::Grid;
            if ((!ownDomain && domain != Domain::Triangles) ||
                (scene != SceneKind::Mesh && surface != Surface::Flat))
              continue; // the same stages again
            SceneStageChoice c;
            c.scene = scene;
            c.settings.domain = domain;
            c.settings.spacing = static_cast<Spacing>(variant % 3);
            c.settings.pointMode = variant % 4 == 1;
            ++variant;
            c.surface = surface;
            c.lod = rule;
            c.cull = cull;
            SCOPED_TRACE(describe(c));
            Programs& p = programs(c);
            ASSERT_TRUE(p.ok) << p.log;
            const GLuint id = p.drawn.getProgramId();

            const ProgramLayout layout = programLayout(id);
            const Domain expected = scene == SceneKind::Mesh ? Domain::Triangles
                                    : ownDomain              ? domain
                                                             : Domain::Quads;
            EXPECT_TRUE(layout.tessellates);
            EXPECT_TRUE(layout.hasControlStage);
            EXPECT_FALSE(layout.hasGeometryStage);
            EXPECT_FALSE(layout.clockwise);
            EXPECT_EQ(layout.settings.domain, expected);
            EXPECT_EQ(layout.settings.spacing, c.settings.spacing);
            EXPECT_EQ(layout.settings.pointMode, c.settings.pointMode);
            EXPECT_EQ(p.drawn.getTessControlOutputVertices(),
                      scene == SceneKind::Bezier ? 16 : patchVertexCount(expected));

            std::set<std::string> active;
            GLint count = 0;
            glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
            for (GLint i = 0; i < count; ++i) {
              char name[64] = {};
              GLint size = 0;
              GLenum type = 0;
              glGetActiveUniform(id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type,
                                 name);
              const auto known = uniforms.find(name);
              ASSERT_NE(known, uniforms.end()) << "uniform " << name;
              EXPECT_EQ(type, known->second) << name;
              active.insert(name);
            }
            glGetProgramiv(id, GL_ACTIVE_ATTRIBUTES, &count);
            for (GLint i = 0; i < count; ++i) {
              char name[64] = {};
              GLint size = 0;
              GLenum type = 0;
              glGetActiveAttrib(id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type,
                                name);
              const auto known = attributes.find(name);
              ASSERT_NE(known, attributes.end()) << "attribute " << name;
              EXPECT_EQ(type, known->second) << name;
              active.insert(name);
            }
            // What the choice must read.
            std::vector<const char*> needed = {"position", "mvp"};
            if (rule == LevelRule::Fixed)
              needed.insert(needed.end(), {"tessInner", "tessOuter"});
            if (rule == LevelRule::Distance || rule == LevelRule::Centre)
              needed.insert(needed.end(), {"tessOuter", "eye", "fittedDistance"});
            if (rule == LevelRule::Screen)
              needed.insert(needed.end(), {"viewport", "edgePixels"});
            if (scene == SceneKind::Terrain)
              needed.insert(needed.end(), {"uv", "heightmap", "heightScale", "normalMatrix"});
            if (scene == SceneKind::Mesh)
              needed.insert(needed.end(), {"normal", "normalMatrix"});
            if (scene == SceneKind::Bezier)
              needed.push_back("normalMatrix");
            for (const char* name : needed)
              EXPECT_EQ(active.count(name), 1u) << name << " is not active";
          }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The driver's count is the rules' count over the levels each patch's
// control stage wrote, with the layout the program declares.
TEST_F(TessviewSceneShadersGl, DriverCountsAreTheRulesOverTheCapturedLevels) {
  const int maxLevel = glInteger(GL_MAX_TESS_GEN_LEVEL);
  ASSERT_GE(maxLevel, 64);
  Framebuffer target;
  ASSERT_TRUE(target.create(128, 128));
  for (const Case& k : sceneCases()) {
    renderer.upload(k.scene);
    int variant = 0; // the spacings in turn, and point mode once, for every scene
    for (LevelRule rule : kRules) {
      SceneStageChoice c = choiceFor(k.scene, k.surface, rule, false);
      c.settings.spacing = static_cast<Spacing>(variant % 3);
      c.settings.pointMode = variant == 3;
      ++variant;
      SCOPED_TRACE(k.name + ": " + describe(c));
      Programs& p = programs(c);
      ASSERT_TRUE(p.ok) << p.log;
      FrameState state = turnedCamera();
      state.settings.inner[1] = 3.5f;
      state.settings.outer[2] = 2.5f;
      std::vector<PatchLevels> levels;
      std::string error;
      ASSERT_TRUE(renderer.captureLevels(p.capture, state, levels, error)) << error;
      const ProgramLayout layout = programLayout(p.drawn.getProgramId());
      clearToBackground();
      const long long counted = renderer.draw(p.drawn, state, false);
      EXPECT_EQ(counted, predictPatches(layout.settings, levels, maxLevel));
      EXPECT_GT(counted, 0);
      // Computed levels are at least 1.
      if (rule != LevelRule::Fixed) {
        for (const PatchLevels& l : levels)
          for (int i = 0; i < usedLevels(layout.settings.domain).outer; ++i)
            EXPECT_GE(l.outer[i], 1.0f) << "patch " << l.patch << " outer " << i;
      }
    }
  }

  // Computed levels reach GL as computed: below 1 they become 1, above GL's
  // maximum they stay, and GL clamps them.
  renderer.upload(patchScene(Domain::Quads));
  SceneStageChoice c =
      choiceFor(patchScene(Domain::Quads), Surface::Flat, LevelRule::Distance, false);
  Programs& p = programs(c);
  ASSERT_TRUE(p.ok) << p.log;
  const ProgramLayout layout = programLayout(p.drawn.getProgramId());
  struct Row {
    float eyeHeight;
    float set;
  } rows[] = {{40.0f, 4.0f}, {0.1f, static_cast<float>(maxLevel)}};
  for (const Row& row : rows) {
    SCOPED_TRACE("eye at " + std::to_string(row.eyeHeight));
    FrameState state = camera(Vector3(0, 0, row.eyeHeight), Vector3(0, 0, 0), 60.0f, 128);
    for (float& level : state.settings.outer)
      level = row.set;
    std::vector<PatchLevels> levels;
    std::string error;
    ASSERT_TRUE(renderer.captureLevels(p.capture, state, levels, error)) << error;
    ASSERT_EQ(levels.size(), 1u);
    for (int i = 0; i < 4; ++i) {
      // The midpoints are 0.5 from the centre below the eye.
      const float level =
          row.set * state.fittedDistance / std::sqrt(0.25f + row.eyeHeight * row.eyeHeight);
      if (level < 1.0f)
        EXPECT_EQ(levels[0].outer[i], 1.0f);
      else
        EXPECT_GT(levels[0].outer[i], static_cast<float>(maxLevel));
    }
    EXPECT_EQ(renderer.draw(p.drawn, state, false),
              predictPatches(layout.settings, levels, maxLevel));
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// With the distance and screen rules the two patches along an edge give it
// the same bits; with the centre rule they do not where their centres'
// distances differ. Each level is its rule's formula for its own edge.
TEST_F(TessviewSceneShadersGl, NeighboursAgreeOnSharedEdgesExceptByTheCentre) {
  // The grids' edge map, by hand: a quad's right edge (outer 2) is its right
  // neighbour's left (outer 0), its top (3) the upper neighbour's bottom (1);
  // a cell's lower-right triangle (2k) and upper-left (2k + 1) share the
  // diagonal (1 and 2), the lower-right's right (0) is the next cell's
  // upper-left's left (1), the upper-left's top (0) the cell above's
  // lower-right's bottom (2).
  const int n = 3;
  std::set<SharedEdge> quads, triangles;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int k = j * n + i;
      if (i + 1 < n)
        quads.insert({k, 2, k + 1, 0});
      if (j + 1 < n)
        quads.insert({k, 3, k + n, 1});
      triangles.insert({2 * k, 1, 2 * k + 1, 2});
      if (i + 1 < n)
        triangles.insert({2 * k, 0, 2 * (k + 1) + 1, 1});
      if (j + 1 < n)
        triangles.insert({2 * k + 1, 0, 2 * (k + n), 2});
    }
  EXPECT_EQ(sharedEdges(gridScene(Domain::Quads, n)), quads);
  EXPECT_EQ(sharedEdges(gridScene(Domain::Triangles, n)), triangles);

  const FrameState turned = turnedCamera();
  for (const Case& k : sceneCases()) {
    renderer.upload(k.scene);
    // Lines do not meet across patches: isolines make no promise.
    const std::set<SharedEdge> shared =
        k.scene.domain == Domain::Isolines ? std::set<SharedEdge>() : sharedEdges(k.scene);
    for (LevelRule rule : {LevelRule::Distance, LevelRule::Screen, LevelRule::Centre}) {
      if (shared.empty())
        break;
      const SceneStageChoice c = choiceFor(k.scene, k.surface, rule, false);
      SCOPED_TRACE(k.name + ": " + describe(c));
      Programs& p = programs(c);
      ASSERT_TRUE(p.ok) << p.log;
      std::vector<PatchLevels> levels;
      std::string error;
      ASSERT_TRUE(renderer.captureLevels(p.capture, turned, levels, error)) << error;
      int differ = 0;
      for (const SharedEdge& e : shared) {
        const float a = levels[static_cast<size_t>(std::get<0>(e))].outer[std::get<1>(e)];
        const float b = levels[static_cast<size_t>(std::get<2>(e))].outer[std::get<3>(e)];
        if (rule != LevelRule::Centre) {
          EXPECT_TRUE(sameBits(a, b)) << "patches " << std::get<0>(e) << " and " << std::get<2>(e)
                                      << ": " << a << " and " << b;
        }
        differ += !sameBits(a, b);
      }
      if (rule == LevelRule::Centre) {
        EXPECT_GT(differ, 0);
      }
    }

    // Each edge's level by its rule, from the set level of that edge (all
    // different here); the terrain's heights are the texture's, left out.
    if (k.scene.kind == SceneKind::Terrain)
      continue;
    FrameState state = turned;
    const float set[4] = {3.0f, 4.0f, 5.0f, 6.0f};
    std::copy(set, set + 4, state.settings.outer);
    const std::vector<std::pair<int, int>> edges = outerEdgeVertices(k.scene);
    for (LevelRule rule : {LevelRule::Distance, LevelRule::Screen, LevelRule::Centre}) {
      const SceneStageChoice c = choiceFor(k.scene, k.surface, rule, false);
      SCOPED_TRACE(k.name + ": " + describe(c) + ", levels 3 4 5 6");
      Programs& p = programs(c);
      std::vector<PatchLevels> levels;
      std::string error;
      ASSERT_TRUE(renderer.captureLevels(p.capture, state, levels, error)) << error;
      for (int patch = 0; patch < k.scene.patchCount(); ++patch) {
        auto corner = [&](int vertex) {
          return positionOf(
              k.scene.vertices[static_cast<size_t>(patch * k.scene.verticesPerPatch + vertex)]);
        };
        Vector3 centre(0.0f);
        const int corners = k.scene.domain == Domain::Triangles ? 3 : 4;
        const int cornerVertex[4] = {0, k.scene.kind == SceneKind::Bezier ? 3 : 1,
                                     k.scene.kind == SceneKind::Bezier ? 15 : 2,
                                     k.scene.kind == SceneKind::Bezier ? 12 : 3};
        for (int i = 0; i < corners; ++i)
          centre = centre + corner(cornerVertex[i]) * (1.0f / static_cast<float>(corners));
        float sum = 0.0f;
        for (size_t i = 0; i < edges.size(); ++i) {
          const Vector3 a = corner(edges[i].first), b = corner(edges[i].second);
          float expected = 0.0f;
          if (rule == LevelRule::Screen) {
            const PixelPoint pa = toPixel(state, a), pb = toPixel(state, b);
            expected = std::hypot(pa.x - pb.x, pa.y - pb.y) / state.edgePixels;
          } else {
            const Vector3 from = rule == LevelRule::Centre ? centre : (a + b) * 0.5f;
            expected = set[i] * state.fittedDistance / (from - state.eye).length();
          }
          expected = std::max(expected, 1.0f);
          const float got = levels[static_cast<size_t>(patch)].outer[i];
          EXPECT_NEAR(got, expected, 2e-4f * expected) << "patch " << patch << " outer " << i;
          sum += got;
        }
        const float mean = sum / static_cast<float>(edges.size());
        EXPECT_NEAR(levels[static_cast<size_t>(patch)].inner[0], mean, 2e-4f * mean);
        EXPECT_NEAR(levels[static_cast<size_t>(patch)].inner[1], mean, 2e-4f * mean);
      }
    }
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Culling gives outer levels of 0 to the patches wholly out of view and to
// no other, allowing for the terrain's heights and the curved surfaces'
// bulges.
TEST_F(TessviewSceneShadersGl, CullingDropsOnlyPatchesOutOfView) {
  const int maxLevel = glInteger(GL_MAX_TESS_GEN_LEVEL);
  Framebuffer target;
  ASSERT_TRUE(target.create(128, 128));
  auto culled = [](const PatchLevels& l, Domain domain) {
    for (int i = 0; i < usedLevels(domain).outer; ++i)
      if (l.outer[i] != 0.0f)
        return false;
    return true;
  };
  auto capture = [&](const Scene& scene, const SceneStageChoice& c, const FrameState& state) {
    renderer.upload(scene);
    Programs& p = programs(c);
    EXPECT_TRUE(p.ok) << p.log;
    std::vector<PatchLevels> levels;
    std::string error;
    EXPECT_TRUE(renderer.captureLevels(p.capture, state, levels, error)) << error;
    // What is left is drawn as the rules count it.
    EXPECT_EQ(renderer.draw(p.drawn, state, false),
              predictPatches(programLayout(p.drawn.getProgramId()).settings, levels, maxLevel));
    return levels;
  };

  // From straight above, a view narrower than the middle cell of a 3 x 3
  // grid: every other cell lies beyond a side of the view.
  const FrameState above = camera(Vector3(0, 0, 1.2f), Vector3(0, 0, 0), 11.0f, 128);
  for (Domain domain : {Domain::Quads, Domain::Triangles, Domain::Isolines})
    for (LevelRule rule : {LevelRule::Fixed, LevelRule::Distance}) {
      const Scene grid = gridScene(domain, 3);
      const SceneStageChoice c = choiceFor(grid, Surface::Flat, rule, true);
      SCOPED_TRACE(describe(c));
      const std::vector<PatchLevels> levels = capture(grid, c, above);
      ASSERT_EQ(levels.size(), static_cast<size_t>(grid.patchCount()));
      const int perCell = domain == Domain::Triangles ? 2 : 1;
      for (int p = 0; p < grid.patchCount(); ++p)
        EXPECT_EQ(culled(levels[static_cast<size_t>(p)], domain), p / perCell != 4)
            << "patch " << p;
    }

  // Close above the middle cell, nearer than the near plane: only that
  // plane has the middle cell beyond it.
  for (float nearPlane : {0.5f, 0.05f}) {
    const Scene grid = gridScene(Domain::Quads, 3);
    const SceneStageChoice c = choiceFor(grid, Surface::Flat, LevelRule::Fixed, true);
    SCOPED_TRACE("near plane " + std::to_string(nearPlane));
    const FrameState close = camera(Vector3(0, 0, 0.3f), Vector3(0, 0, 0), 60.0f, 128, nearPlane);
    EXPECT_EQ(culled(capture(grid, c, close)[4], Domain::Quads), nearPlane > 0.3f);
  }

  // From the side, level with the terrain's top at heightScale 0.5 (every
  // height 1): the near middle patch lies below the view when flat, and in
  // view when raised.
  HeightmapTexture high;
  std::string error;
  ASSERT_TRUE(high.create(2, 2, {1.0f, 1.0f, 1.0f, 1.0f}, error)) << error;
  const Scene terrain = terrainScene(3);
  for (float heightScale : {0.5f, 0.0f}) {
    FrameState side = camera(Vector3(0, -2.0f, 0.6f), Vector3(0, 0, 0.6f), 30.0f, 128);
    side.heightScale = heightScale;
    const SceneStageChoice c = choiceFor(terrain, Surface::Flat, LevelRule::Fixed, true);
    SCOPED_TRACE("heightScale " + std::to_string(heightScale));
    const std::vector<PatchLevels> levels = capture(terrain, c, side);
    EXPECT_EQ(culled(levels[1], Domain::Quads), heightScale == 0.0f);
    EXPECT_FALSE(culled(levels[7], Domain::Quads)); // the far middle patch
  }
  bump.bind();

  // Looking at the octahedron's face (+, +, +) along its normal, with the far
  // plane just in front of its corners: the flat face is beyond it, the
  // curved ones bulge into view. The opposite face is beyond it in any case.
  const Scene mesh = octahedron();
  const float distance = 2.0f;
  const Vector3 eye = normalize(Vector3(1, 1, 1)) * distance;
  const float cornersAt = 0.5f / std::sqrt(3.0f); // the face's plane, from the centre
  const FrameState facing =
      camera(eye, Vector3(0, 0, 0), 40.0f, 128, 0.1f, distance - cornersAt - 0.03f);
  for (Surface surface : {Surface::Flat, Surface::Pn, Surface::Phong}) {
    const SceneStageChoice c = choiceFor(mesh, surface, LevelRule::Fixed, true);
    SCOPED_TRACE(describe(c));
    const std::vector<PatchLevels> levels = capture(mesh, c, facing);
    EXPECT_EQ(culled(levels[0], Domain::Triangles), surface == Surface::Flat);
    EXPECT_TRUE(culled(levels[7], Domain::Triangles));
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The terrain from above: raised along +z by heightScale x the heightmap,
// lit with the normal of its slope in scene units, and the heightmap's top
// row at the terrain's largest y.
TEST_F(TessviewSceneShadersGl, TheTerrainIsRaisedAndLitByItsSlope) {
  const int side = 16;
  const float scale = 0.4f;
  // Heights as functions of u and v that the values sample exactly between
  // texel centres (and clamped at the border).
  struct Row {
    const char* name;
    std::function<float(float, float)> height; // of (u, v)
    Vector3 normal;
  } rows[] = {
      {"level", [](float, float) { return 0.5f; }, Vector3(0, 0, 1)},
      {"rising along x", [](float u, float) { return u; }, Vector3(-scale, 0, 1)},
      {"rising along y", [](float, float v) { return v; }, Vector3(0, -scale, 1)},
  };
  auto clampToTexels = [&](float t) {
    return std::min(std::max(t, 0.5f / side), 1.0f - 0.5f / side);
  };
  const Scene terrain = terrainScene(4);
  renderer.upload(terrain);
  const FrameState state = camera(Vector3(0, 0, 2.2f), Vector3(0, 0, 0), 40.0f, 96);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Rows top first: row r is at v = 1 - (r + 0.5) / side.
    std::vector<float> values;
    for (int r = 0; r < side; ++r)
      for (int column = 0; column < side; ++column)
        values.push_back(row.height((static_cast<float>(column) + 0.5f) / side,
                                    1.0f - (static_cast<float>(r) + 0.5f) / side));
    HeightmapTexture map;
    std::string error;
    ASSERT_TRUE(map.create(side, side, values, error)) << error;
    FrameState s = state;
    s.heightScale = scale;
    SceneStageChoice c = choiceFor(terrain, Surface::Flat, LevelRule::Fixed, false);
    Programs& p = programs(c);
    ASSERT_TRUE(p.ok) << p.log;
    // The surface point over (x, y).
    auto surface = [&](float x, float y) {
      return Vector3(x, y, scale * row.height(clampToTexels(x + 0.5f), clampToTexels(y + 0.5f)));
    };
    std::vector<PixelPoint> outline;
    for (const auto& corner : {std::make_pair(-0.5f, -0.5f), std::make_pair(0.5f, -0.5f),
                               std::make_pair(0.5f, 0.5f), std::make_pair(-0.5f, 0.5f)})
      outline.push_back(toPixel(s, surface(corner.first, corner.second)));
    // As lines first: lit lines only within the outline. (Drawing lines with
    // a fragment stage that reads gl_FrontFacing broke llvmpipe's memory.)
    const Picture lines = drawPicture(renderer, p.drawn, s, false);
    int drawn = 0;
    for (int y = 0; y < lines.size; ++y)
      for (int x = 0; x < lines.size; ++x) {
        const std::array<int, 3> color = lines.at(x, y);
        if (isBackground(color))
          continue;
        ++drawn;
        EXPECT_FALSE(isFlatColor(color)) << "line at " << x << "," << y;
        EXPECT_GT(insideBy(outline, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f),
                  -1.5f)
            << "line at " << x << "," << y;
      }
    EXPECT_GT(drawn, 200);

    const Picture picture = drawPicture(renderer, p.drawn, s);
    // Away from the border, where the differences span two texels.
    const std::array<int, 3> lit = litColor(row.normal);
    std::vector<PixelPoint> inner;
    for (const auto& corner : {std::make_pair(-0.35f, -0.35f), std::make_pair(0.35f, -0.35f),
                               std::make_pair(0.35f, 0.35f), std::make_pair(-0.35f, 0.35f)})
      inner.push_back(toPixel(s, surface(corner.first, corner.second)));
    int checked = 0;
    for (int y = 0; y < picture.size; ++y)
      for (int x = 0; x < picture.size; ++x) {
        const float by =
            insideBy(outline, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
        const std::array<int, 3> color = picture.at(x, y);
        if (by < -1.5f) {
          EXPECT_TRUE(isBackground(color)) << "outside at " << x << "," << y;
        } else if (by > 1.5f) {
          EXPECT_FALSE(isBackground(color) || isFlatColor(color)) << "inside at " << x << "," << y;
        }
        if (insideBy(inner, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) > 1.0f) {
          ++checked;
          EXPECT_TRUE(near(color, lit, 3))
              << "at " << x << "," << y << ": " << color[0] << " " << color[1] << " " << color[2]
              << ", not " << lit[0] << " " << lit[1] << " " << lit[2];
        }
        if (HasFailure())
          return;
      }
    EXPECT_GT(checked, 500);
  }
}

// The octahedron from above: curved by PN triangles and by Phong
// tessellation (beyond its flat edges, lit where it is), flat otherwise.
TEST_F(TessviewSceneShadersGl, CurvedMeshSurfacesBulgeAndAreLit) {
  const Scene mesh = octahedron();
  renderer.upload(mesh);
  const float distance = 3.0f, fov = 30.0f;
  FrameState state = camera(Vector3(0, 0, distance), Vector3(0, 0, 0), fov, 96);
  for (float& level : state.settings.inner)
    level = 8.0f;
  for (float& level : state.settings.outer)
    level = 8.0f;
  struct Row {
    Surface surface;
    float alpha;
    bool bulges;
  } rows[] = {{Surface::Flat, 0.75f, false},
              {Surface::Pn, 0.75f, true},
              {Surface::Phong, 0.75f, true},
              {Surface::Phong, 0.0f, false}};
  const float r = 0.5f; // the fitted radius
  // Between the flat edge (r / sqrt 2 along the diagonal) and the curved ones.
  const Vector3 beyondEdge = Vector3(1, 1, 0) * (0.8f * r / std::sqrt(2.0f));
  // The projected sphere of radius 1.3 r, beyond every control point.
  const float halfSize = state.viewport[0] / 2.0f;
  const float outside = std::tan(std::asin(1.3f * r / distance)) /
                        std::tan(tesskit::toRadians(fov / 2.0f)) * halfSize;
  for (const Row& row : rows) {
    SceneStageChoice c = choiceFor(mesh, row.surface, LevelRule::Fixed, false);
    c.phongAlpha = row.alpha;
    SCOPED_TRACE(describe(c) + " alpha " + std::to_string(row.alpha));
    Programs& p = programs(c);
    ASSERT_TRUE(p.ok) << p.log;
    const Picture picture = drawPicture(renderer, p.drawn, state);
    // The top corner faces the eye.
    EXPECT_TRUE(
        near(colorAt(picture, toPixel(state, Vector3(0, 0, r))), litColor(Vector3(0, 0, 1)), 4));
    const std::array<int, 3> beyond = colorAt(picture, toPixel(state, beyondEdge));
    EXPECT_EQ(isBackground(beyond), !row.bulges);
    int lit = 0;
    std::set<std::array<int, 3>> shades;
    for (int y = 0; y < picture.size; ++y)
      for (int x = 0; x < picture.size; ++x) {
        const std::array<int, 3> color = picture.at(x, y);
        EXPECT_FALSE(isFlatColor(color)) << x << "," << y;
        if (std::hypot(static_cast<float>(x) + 0.5f - halfSize,
                       static_cast<float>(y) + 0.5f - halfSize) > outside) {
          EXPECT_TRUE(isBackground(color)) << x << "," << y;
        }
        if (!isBackground(color)) {
          ++lit;
          shades.insert(color);
        }
        if (HasFailure())
          return;
      }
    EXPECT_GT(lit, 500);
    EXPECT_GT(shades.size(), 20u); // shaded by its normals, not one colour
  }
}

// Bezier patches from above: a hill's top faces up; a tilted plane is lit by
// its tilt all over; a patch whose first row meets in one point is lit as
// the plane it is, up to that point.
TEST_F(TessviewSceneShadersGl, BezierPatchesAreLitByTheirNormals) {
  FrameState state = camera(Vector3(0, 0, 2.5f), Vector3(0, 0, 0), 35.0f, 96);
  for (float& level : state.settings.inner)
    level = 8.0f;
  for (float& level : state.settings.outer)
    level = 8.0f;
  auto net = [](const std::function<std::array<float, 3>(int, int)>& point) {
    std::vector<std::array<float, 3>> points;
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column)
        points.push_back(point(row, column));
    return points;
  };
  auto third = [](int i) { return static_cast<float>(i) / 3.0f - 0.5f; };

  // The hill: the middle four control points raised.
  {
    const Scene hill = bezierPatch(net([&](int row, int column) {
      const bool middle = row % 3 != 0 && column % 3 != 0;
      return std::array<float, 3>{third(column), third(row), middle ? 0.6f : 0.0f};
    }));
    renderer.upload(hill);
    Programs& p = programs(choiceFor(hill, Surface::Flat, LevelRule::Fixed, false));
    ASSERT_TRUE(p.ok) << p.log;
    const Picture picture = drawPicture(renderer, p.drawn, state);
    EXPECT_TRUE(near(picture.at(48, 48), litColor(Vector3(0, 0, 1)), 3));
    EXPECT_FALSE(near(picture.at(48, 30), litColor(Vector3(0, 0, 1)), 10)); // its slope
    for (const auto& corner : {std::make_pair(0, 0), std::make_pair(95, 0), std::make_pair(0, 95),
                               std::make_pair(95, 95)})
      EXPECT_TRUE(isBackground(picture.at(corner.first, corner.second)));
  }

  struct Row {
    const char* name;
    std::function<std::array<float, 3>(int, int)> point;
    std::vector<int> outline; // the control points at the patch's outline
    Vector3 normal;
    float level;
  } rows[] = {
      {"tilted",
       [&](int row, int column) {
         return std::array<float, 3>{third(column), third(row), 0.6f * third(column)};
       },
       {0, 3, 15, 12},
       Vector3(-0.6f, 0, 1),
       8.0f},
      // Row r spans r / 6 either side of x = 0: a triangle with its apex at
      // v = 0, on a plane away from the origin (fitting moves it), so that a
      // normal from the vanishing derivative points anywhere. Level 2 makes
      // the triangles at the apex large.
      {"a row meeting in a point",
       [&](int row, int column) {
         const float half = static_cast<float>(row) / 6.0f;
         const float x = -half + 2.0f * half * static_cast<float>(column) / 3.0f, y = third(row);
         return std::array<float, 3>{x, y, 0.4f * x + 0.6f * y};
       },
       {0, 15, 12},
       Vector3(-0.4f, -0.6f, 1),
       2.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Scene patch = bezierPatch(net(row.point));
    renderer.upload(patch);
    Programs& p = programs(choiceFor(patch, Surface::Flat, LevelRule::Fixed, false));
    ASSERT_TRUE(p.ok) << p.log;
    FrameState s = state;
    for (float& level : s.settings.inner)
      level = row.level;
    for (float& level : s.settings.outer)
      level = row.level;
    const Picture picture = drawPicture(renderer, p.drawn, s);
    std::vector<PixelPoint> outline;
    for (int point : row.outline)
      outline.push_back(toPixel(s, positionOf(patch.vertices[static_cast<size_t>(point)])));
    expectFootprint(picture, outline, litColor(row.normal));
  }
}

namespace {

// What the evaluation stage wrote for each vertex, captured by transform
// feedback from the choice's own stages (drawn with rasterization off).
struct EvaluatedVertex {
  float clip[4];
  float normal[3];
};
bool evaluateVertices(const SceneStageChoice& choice, const Scene& scene, const FrameState& state,
                      std::vector<EvaluatedVertex>& vertices, std::string& error) {
  const StageSources s = sceneSources(choice);
  ShaderProgram program;
  const bool loaded = loadStage(program, s.vertex, GL_VERTEX_SHADER) &&
                      loadStage(program, s.control, GL_TESS_CONTROL_SHADER) &&
                      loadStage(program, s.evaluation, GL_TESS_EVALUATION_SHADER) &&
                      loadStage(program, s.fragment, GL_FRAGMENT_SHADER);
  program.setTransformFeedbackVaryings("gl_Position viewNormal", GL_INTERLEAVED_ATTRIBS);
  if (!loaded || !program.link()) {
    error = program.getLog();
    return false;
  }
  GLuint vao = 0, buffers[2] = {0, 0}, written = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(2, buffers);
  glGenQueries(1, &written);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(scene.vertices.size() * sizeof(SceneVertex)),
               scene.vertices.data(), GL_STATIC_DRAW);
  const size_t room = 1024;
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffers[1]);
  glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER,
               static_cast<GLsizeiptr>(room * sizeof(EvaluatedVertex)), nullptr, GL_STREAM_READ);
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffers[1]);
  program.bind();
  const GLsizei stride = sizeof(SceneVertex);
  program.setAttribute("position", 3, stride, offsetof(SceneVertex, position), GL_FLOAT, false);
  program.setAttribute("normal", 3, stride, offsetof(SceneVertex, normal), GL_FLOAT, false);
  program.setAttribute("uv", 2, stride, offsetof(SceneVertex, uv), GL_FLOAT, false);
  program.setUniform("mvp", state.mvp);
  program.setUniform("normalMatrix", state.normalMatrix);
  program.setUniform("tessInner",
                     tesskit::Vector2(state.settings.inner[0], state.settings.inner[1]));
  const float* o = state.settings.outer;
  program.setUniform("tessOuter", Vector4(o[0], o[1], o[2], o[3]));
  glPatchParameteri(GL_PATCH_VERTICES, scene.verticesPerPatch);
  glEnable(GL_RASTERIZER_DISCARD);
  glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, written);
  glBeginTransformFeedback(GL_TRIANGLES);
  glDrawArrays(GL_PATCHES, 0, static_cast<GLsizei>(scene.vertices.size()));
  glEndTransformFeedback();
  glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
  glDisable(GL_RASTERIZER_DISCARD);
  program.unbind();
  GLuint64 triangles = 0;
  glGetQueryObjectui64v(written, GL_QUERY_RESULT, &triangles);
  vertices.assign(std::min(static_cast<size_t>(triangles) * 3, room), EvaluatedVertex());
  glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0,
                     static_cast<GLsizeiptr>(vertices.size() * sizeof(EvaluatedVertex)),
                     vertices.data());
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
  glDeleteQueries(1, &written);
  glDeleteBuffers(2, buffers);
  glDeleteVertexArrays(1, &vao);
  return true;
}

// A second transcription of the surfaces, for the test: the point and normal
// of a patch at a domain coordinate (corner i of a triangle weighted t[i];
// (u, v) = (t[0], t[1]) for a Bezier patch).
struct SurfacePoint {
  Vector3 position, normal;
};

SurfacePoint pnTriangle(const Vector3 P[3], const Vector3 normals[3], const float t[3]) {
  Vector3 N[3];
  for (int i = 0; i < 3; ++i)
    N[i] = normalize(normals[i]);
  auto b = [&](int i, int j) {
    return (2.0f * P[i] + P[j] - dot(P[j] - P[i], N[i]) * N[i]) / 3.0f;
  };
  auto n = [&](int i, int j) {
    const Vector3 d = P[j] - P[i];
    return normalize(N[i] + N[j] - (2.0f * dot(d, N[i] + N[j]) / dot(d, d)) * d);
  };
  const Vector3 b210 = b(0, 1), b120 = b(1, 0), b021 = b(1, 2), b012 = b(2, 1), b102 = b(2, 0),
                b201 = b(0, 2);
  const Vector3 E = (b210 + b120 + b021 + b012 + b102 + b201) / 6.0f;
  const Vector3 V = (P[0] + P[1] + P[2]) / 3.0f;
  const Vector3 b111 = E + (E - V) / 2.0f;
  const float x = t[0], y = t[1], z = t[2];
  SurfacePoint out;
  out.position = P[0] * (x * x * x) + P[1] * (y * y * y) + P[2] * (z * z * z) +
                 3.0f * (b210 * (x * x * y) + b120 * (x * y * y) + b201 * (x * x * z) +
                         b021 * (y * y * z) + b102 * (x * z * z) + b012 * (y * z * z)) +
                 6.0f * b111 * (x * y * z);
  out.normal = N[0] * (x * x) + N[1] * (y * y) + N[2] * (z * z) + n(0, 1) * (x * y) +
               n(1, 2) * (y * z) + n(2, 0) * (x * z);
  return out;
}

SurfacePoint phongTriangle(const Vector3 P[3], const Vector3 normals[3], const float t[3],
                           float alpha) {
  Vector3 N[3];
  for (int i = 0; i < 3; ++i)
    N[i] = normalize(normals[i]);
  const Vector3 flat = t[0] * P[0] + t[1] * P[1] + t[2] * P[2];
  Vector3 projected(0.0f);
  for (int i = 0; i < 3; ++i)
    projected = projected + t[i] * (flat - dot(flat - P[i], N[i]) * N[i]);
  return {(1.0f - alpha) * flat + alpha * projected, t[0] * N[0] + t[1] * N[1] + t[2] * N[2]};
}

SurfacePoint bezierPoint(const Scene& scene, int patch, float u, float v) {
  auto weights = [](float t, float w[4], float dw[4]) {
    const float s = 1.0f - t;
    const float b[4] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
    const float d[4] = {-3 * s * s, 3 * s * s - 6 * s * t, 6 * s * t - 3 * t * t, 3 * t * t};
    std::copy(b, b + 4, w);
    std::copy(d, d + 4, dw);
  };
  float bu[4], du[4], bv[4], dv[4];
  weights(u, bu, du);
  weights(v, bv, dv);
  Vector3 p(0.0f), pu(0.0f), pv(0.0f);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      const Vector3 c =
          positionOf(scene.vertices[static_cast<size_t>(patch * 16 + 4 * row + column)]);
      p = p + (bv[row] * bu[column]) * c;
      pu = pu + (bv[row] * du[column]) * c;
      pv = pv + (dv[row] * bu[column]) * c;
    }
  return {p, cross(pu, pv)};
}

} // namespace

// The curved surfaces' points and normals, as the evaluation stages wrote
// them, are the published constructions': PN triangles (with their quadratic
// normals), Phong tessellation and bicubic Bezier patches, at levels 2, where
// the domain's points are the corners, the middles of the edges and the
// centre.
TEST_F(TessviewSceneShadersGl, CurvedSurfacesAreThePublishedOnes) {
  // A triangle whose normals lean every way, so that each edge curves.
  const Vector3 lean[3] = {normalize(Vector3(-0.3f, -0.2f, 1.0f)),
                           normalize(Vector3(0.5f, -0.1f, 1.0f)),
                           normalize(Vector3(0.1f, 0.6f, 0.8f))};
  const Scene triangle =
      meshScene({{{-0.5f, -0.4f, 0.0f}, {lean[0].x, lean[0].y, lean[0].z}, {0, 0}},
                 {{0.5f, -0.3f, 0.1f}, {lean[1].x, lean[1].y, lean[1].z}, {0, 0}},
                 {{0.0f, 0.5f, -0.1f}, {lean[2].x, lean[2].y, lean[2].z}, {0, 0}}});
  const Scene hill =
      bezierNet(1, [](float x, float y) { return 0.3f * std::sin(3.0f * x + 1.0f) - x * y; });
  Vector3 P[3], N[3];
  for (int i = 0; i < 3; ++i) {
    P[i] = positionOf(triangle.vertices[static_cast<size_t>(i)]);
    const float* n = triangle.vertices[static_cast<size_t>(i)].normal;
    N[i] = Vector3(n[0], n[1], n[2]);
  }
  FrameState state = turnedCamera();
  for (float& level : state.settings.inner)
    level = 2.0f;
  for (float& level : state.settings.outer)
    level = 2.0f;

  struct Row {
    const char* name;
    SceneStageChoice choice;
    const Scene* scene;
    std::vector<std::array<float, 3>> domain; // the coordinates GL makes
    std::function<SurfacePoint(const float*)> expected;
  };
  const std::vector<std::array<float, 3>> thirds = {{1, 0, 0},
                                                    {0, 1, 0},
                                                    {0, 0, 1},
                                                    {0.5f, 0.5f, 0},
                                                    {0, 0.5f, 0.5f},
                                                    {0.5f, 0, 0.5f},
                                                    {1.0f / 3, 1.0f / 3, 1.0f / 3}};
  std::vector<std::array<float, 3>> square;
  for (float v : {0.0f, 0.5f, 1.0f})
    for (float u : {0.0f, 0.5f, 1.0f})
      square.push_back({u, v, 0});
  SceneStageChoice pn = choiceFor(triangle, Surface::Pn, LevelRule::Fixed, false);
  SceneStageChoice phong = choiceFor(triangle, Surface::Phong, LevelRule::Fixed, false);
  phong.phongAlpha = 0.6f;
  SceneStageChoice flat = choiceFor(triangle, Surface::Flat, LevelRule::Fixed, false);
  const Row rows[] = {
      {"pn", pn, &triangle, thirds, [&](const float* t) { return pnTriangle(P, N, t); }},
      {"phong", phong, &triangle, thirds,
       [&](const float* t) { return phongTriangle(P, N, t, 0.6f); }},
      {"flat", flat, &triangle, thirds,
       [&](const float* t) { return phongTriangle(P, N, t, 0.0f); }},
      {"bezier", choiceFor(hill, Surface::Flat, LevelRule::Fixed, false), &hill, square,
       [&](const float* t) { return bezierPoint(hill, 0, t[0], t[1]); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<EvaluatedVertex> vertices;
    std::string error;
    ASSERT_TRUE(evaluateVertices(row.choice, *row.scene, state, vertices, error)) << error;
    ASSERT_FALSE(vertices.empty());
    std::set<size_t> seen;
    for (const EvaluatedVertex& v : vertices) {
      // The domain point whose expected place this vertex is at.
      size_t best = 0;
      float bestDistance = 1e30f;
      SurfacePoint match = {Vector3(0.0f), Vector3(0.0f)};
      for (size_t k = 0; k < row.domain.size(); ++k) {
        const SurfacePoint e = row.expected(row.domain[k].data());
        const Vector4 c = state.mvp * Vector4(e.position.x, e.position.y, e.position.z, 1.0f);
        const float d = (Vector4(v.clip[0], v.clip[1], v.clip[2], v.clip[3]) - c).length();
        if (d < bestDistance) {
          bestDistance = d;
          best = k;
          match = e;
        }
      }
      seen.insert(best);
      EXPECT_LT(bestDistance, 1e-4f) << "domain point " << best;
      const Vector3 expectedNormal = normalize(state.normalMatrix * match.normal);
      const Vector3 got = normalize(Vector3(v.normal[0], v.normal[1], v.normal[2]));
      EXPECT_GT(dot(got, expectedNormal), 0.99999f)
          << "domain point " << best << ": " << got.x << " " << got.y << " " << got.z << ", not "
          << expectedNormal.x << " " << expectedNormal.y << " " << expectedNormal.z;
    }
    EXPECT_EQ(seen.size(), row.domain.size());
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The control cage: lines through the control points, drawn by the cage
// program alone.
TEST_F(TessviewSceneShadersGl, TheCageProgramDrawsTheControlNet) {
  const Scene hill = bezierNet(1, [](float x, float y) { return 0.2f - x * x - y * y; });
  const std::vector<SceneVertex> lines = bezierCageLines(hill);
  ShaderProgram cage;
  ASSERT_TRUE(buildProgram(cage, cageSources())) << cage.getLog();
  const FrameState state = camera(Vector3(0, 0, 2.5f), Vector3(0, 0, 0), 35.0f, 96);

  Framebuffer target;
  ASSERT_TRUE(target.create(96, 96));
  clearToBackground();
  GLuint vao = 0, buffer = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines.size() * sizeof(SceneVertex)),
               lines.data(), GL_STATIC_DRAW);
  cage.bind();
  ASSERT_TRUE(cage.setAttribute("position", 3, sizeof(SceneVertex), 0, GL_FLOAT, false));
  ASSERT_TRUE(cage.setUniform("mvp", state.mvp));
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size()));
  cage.unbind();
  const Picture picture = {96, readRgbTopFirst(96, 96)};
  glDeleteBuffers(1, &buffer);
  glDeleteVertexArrays(1, &vao);

  // Each segment's middle is drawn (the pixel there or one beside it); the
  // middle of each cell of the net is not.
  auto drawnNear = [&](const PixelPoint& q) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (!isBackground(picture.at(static_cast<int>(q.x) + dx, static_cast<int>(q.y) + dy)))
          return true;
    return false;
  };
  for (size_t i = 0; i < lines.size(); i += 2)
    EXPECT_TRUE(drawnNear(toPixel(state, (positionOf(lines[i]) + positionOf(lines[i + 1])) * 0.5f)))
        << "segment " << i / 2;
  const SceneVertex* points = hill.vertices.data();
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      Vector3 middle(0.0f);
      for (int k : {0, 1, 4, 5})
        middle = middle + positionOf(points[4 * row + column + k]) * 0.25f;
      EXPECT_TRUE(isBackground(colorAt(picture, toPixel(state, middle))))
          << "cell " << row << "," << column;
    }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The heightmap's texture: R32F, linear, clamped, on unit 0, with the image's
// bottom row at v = 0; refused inputs keep no texture.
TEST_F(TessviewSceneShadersGl, TheHeightmapTextureHoldsTheImageBottomRowFirst) {
  const std::vector<float> values = {0.0f,  0.25f, 0.5f,    // top row
                                     0.75f, 1.0f,  0.125f}; // bottom row
  HeightmapTexture map;
  std::string error;
  glActiveTexture(GL_TEXTURE3);
  ASSERT_TRUE(map.create(3, 2, values, error)) << error;
  ASSERT_NE(map.id(), 0u);
  EXPECT_EQ(glInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  EXPECT_EQ(static_cast<GLuint>(glInteger(GL_TEXTURE_BINDING_2D)), map.id());
  GLint format = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_R32F);
  const std::pair<GLenum, GLint> parameters[] = {{GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                                                 {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                                 {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                                                 {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}};
  for (const auto& parameter : parameters) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter.first, &value);
    EXPECT_EQ(value, parameter.second) << std::hex << parameter.first;
  }
  std::vector<float> stored(6, -1.0f);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, stored.data());
  const std::vector<float> bottomFirst = {0.75f, 1.0f, 0.125f, 0.0f, 0.25f, 0.5f};
  EXPECT_EQ(stored, bottomFirst);

  // Moved, the texture has one owner, which deletes it.
  const GLuint id = map.id();
  {
    HeightmapTexture moved(std::move(map));
    EXPECT_EQ(moved.id(), id);
    EXPECT_EQ(map.id(), 0u);
    HeightmapTexture assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.id(), id);
    EXPECT_EQ(moved.id(), 0u);
    EXPECT_TRUE(glIsTexture(id));
  }
  EXPECT_FALSE(glIsTexture(id));

  const int largest = glInteger(GL_MAX_TEXTURE_SIZE);
  struct Bad {
    int width, height;
    size_t values;
  } bad[] = {{3, 2, 5}, {0, 2, 0}, {-1, -1, 1}, {largest + 1, 1, static_cast<size_t>(largest) + 1}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(std::to_string(b.width) + "x" + std::to_string(b.height));
    HeightmapTexture refused;
    std::string reason;
    EXPECT_FALSE(refused.create(b.width, b.height, std::vector<float>(b.values, 0.5f), reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find('\n'), std::string::npos);
    EXPECT_EQ(refused.id(), 0u);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Every row of the scene table builds its scene from plain input and draws it
// with its own built-in stages, in its own domain: a scene whose row forgot a
// field, or whose stages fell through to another scene's, fails here.
TEST_F(TessviewSceneShadersGl, EverySceneOfTheTableDrawsWithItsOwnStages) {
  SceneBuildInput input;
  input.domain = Domain::Isolines; // taken only by the scenes without a domain
  input.grid = 2;
  input.meshCorners = octahedron().vertices;
  for (const SceneVertex& v : bezierNet(1, [](float x, float y) { return x * y; }).vertices)
    input.controlPoints.insert(input.controlPoints.end(), v.position, v.position + 3);
  input.subdivPatches.assign(input.controlPoints.size() / 48, {});
  Framebuffer target;
  ASSERT_TRUE(target.create(64, 64));
  for (const SceneDescriptor& d : sceneTable()) {
    SCOPED_TRACE(d.name);
    const Scene scene = d.build(input);
    EXPECT_EQ(scene.kind, d.kind);
    const Domain domain = sceneDomain(d, input.domain);
    EXPECT_EQ(scene.domain, domain);
    EXPECT_EQ(scene.verticesPerPatch, scenePatchVertices(d, input.domain));
    ASSERT_GT(scene.patchCount(), 0);
    SceneStageChoice c;
    c.scene = d.kind;
    c.settings.domain = input.domain;
    Programs& p = programs(c);
    ASSERT_TRUE(p.ok) << p.log;
    const ProgramLayout layout = programLayout(p.drawn.getProgramId());
    EXPECT_EQ(layout.settings.domain, domain);
    renderer.upload(scene);
    clearToBackground();
    EXPECT_GT(renderer.draw(p.drawn, turnedCamera(), false), 0);
  }
}
