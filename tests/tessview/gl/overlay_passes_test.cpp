// tessview's own passes on the driver, read back from the picture: a fill
// whose triangles are shaded apart under a white wireframe, each outer edge
// of the single patch in its own colour along itself, the edges' labels and
// the u, v, w arrows where they belong, the isolines' square with the side
// GL leaves out, a dot at every vertex, colour by levels marking the maximum
// and the discarded, colour by patch, cracks in red; with the built-in
// stages and with a user's set.
#include "gl_fixture.h"

#include "tessview/core/color_scale.h"
#include "tessview/gl/framebuffer.h"
#include "tessview/gl/overlay_passes.h"
#include "tessview/core/patch_view.h"
#include "tessview/gl/program_build.h"
#include "tessview/core/rules.h"
#include "tessview/core/scene.h"
#include "tessview/gl/scene_drawing.h"
#include "tessview/gl/scene_renderer.h"
#include "tessview/core/scene_shaders.h"
#include "tessview/core/scenes.h"

#include <tesskit/math/matrix4.h>
#include <tesskit/math/vector.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tessview;
using tesskit::Vector3;
using tesskit::Vector4;

namespace {

const int kSize = 256;

// ---- Stage sets ----

std::vector<StageSource> builtInStages(SceneKind scene, Domain domain, bool pointMode = false) {
  SceneStageChoice choice;
  choice.scene = scene;
  choice.settings.domain = domain;
  choice.settings.pointMode = pointMode;
  return builtinStages(choice);
}

StageSource stage(tesskit::CompositeStage which, const std::string& name, std::string text) {
  StageSource s;
  s.stage = which;
  s.file = name;
  s.text = std::move(text);
  return s;
}

// The levels of the user's control stage: the set ones by default.
const char* const kSetLevels = "  for (int i = 0; i < 4; ++i)\n"
                               "    gl_TessLevelOuter[i] = tessOuter[i];\n"
                               "  gl_TessLevelInner[0] = tessInner.x;\n"
                               "  gl_TessLevelInner[1] = tessInner.y;\n";

// A user's set, written apart from the built-in one: the corners passed on
// under names of its own, an evaluation stage of another version with a
// helper function and `main(void)`, and a brown fragment colour that varies
// along u.
std::vector<StageSource> usersStages(Domain domain, const std::string& levels = kSetLevels) {
  const bool triangles = domain == Domain::Triangles;
  const std::string n = triangles ? "3" : "4";
  const std::string vertex = "#version 410 core\n"
                             "in vec3 position;\n"
                             "out vec3 corner;\n"
                             "void main() { corner = position; }\n";
  const std::string control = "#version 410 core\n"
                              "layout(vertices = " +
                              n +
                              ") out;\n"
                              "in vec3 corner[];\n"
                              "out vec3 place[];\n"
                              "uniform vec4 tessOuter;\n"
                              "uniform vec2 tessInner;\n"
                              "void main() {\n"
                              "  place[gl_InvocationID] = corner[gl_InvocationID];\n" +
                              levels + "}\n";
  const std::string at =
      triangles ? "vec3 at(vec3 c) { return c.x * place[0] + c.y * place[1] + c.z * place[2]; }\n"
                : "vec3 at(vec3 c) {\n"
                  "  return mix(mix(place[0], place[1], c.x), mix(place[3], place[2], c.x), c.y);\n"
                  "}\n";
  const std::string evaluation = std::string("#version 400 core\n"
                                             "/* the user's evaluation stage */\n"
                                             "layout(") +
                                 domainLayout(domain) +
                                 ", equal_spacing, ccw) in;\n"
                                 "in vec3 place[];\n"
                                 "uniform mat4 mvp;\n"
                                 "out float along;\n" +
                                 at +
                                 "void main(void)\n"
                                 "{\n"
                                 "  along = gl_TessCoord.x;\n"
                                 "  gl_Position = mvp * vec4(at(gl_TessCoord), 1.0);\n"
                                 "}\n";
  const std::string fragment = "#version 410 core\n"
                               "in float along;\n"
                               "out vec4 colour;\n"
                               "void main() { colour = vec4(0.6, 0.3 + 0.2 * along, 0.1, 1.0); }\n";
  return {stage(tesskit::kCompositeVertex, "user.vert", vertex),
          stage(tesskit::kCompositeTessControl, "user.tesc", control),
          stage(tesskit::kCompositeTessEval, "user.tese", evaluation),
          stage(tesskit::kCompositeFragment, "user.frag", fragment)};
}

// The two sets every pass is drawn with: the scene's built-in stages and
// the user's set, with the red and blue of each set's fragment colour.
struct StageSet {
  const char* name;
  std::vector<StageSource> stages;
  float red, blue;
};

std::vector<StageSet> stageSets(SceneKind scene, Domain domain) {
  return {{"built-in stages", builtInStages(scene, domain), 1.0f, 0.2f},
          {"user's stages", usersStages(domain), 0.6f, 0.1f}};
}

// ---- A scene drawn as tessview draws it, with the passes over it ----

struct Rig {
  Scene scene;
  std::vector<StageSource> stages;
  std::unique_ptr<tesskit::ShaderProgram> program;
  SceneDrawing drawing;
  OverlayPasses overlay;
  FrameState state;
};

View turned(float yaw, float pitch) {
  View view;
  view.yaw = yaw;
  view.pitch = pitch;
  return view;
}

// levelsFixed: the stages take the set levels (no capture needed).
std::unique_ptr<Rig> makeRig(const Scene& scene, const std::vector<StageSource>& stages,
                             const View& view = View(), bool levelsFixed = true) {
  auto rig = std::make_unique<Rig>();
  rig->scene = scene;
  rig->stages = stages;
  std::string report, error;
  rig->program = buildProgram(stages, report);
  EXPECT_TRUE(rig->program) << report;
  if (!rig->program)
    return nullptr;
  EXPECT_TRUE(rig->drawing.create(scene, 0, 0, {}, error)) << error;
  rig->drawing.setProgram(rig->program.get(), stages, levelsFixed);
  EXPECT_TRUE(rig->overlay.create(scene, error)) << error;
  EXPECT_TRUE(rig->overlay.setStages(stages, rig->drawing.layout(), error)) << error;
  const ViewTransforms t = viewTransforms(view, 1.0f, fittedDistance(scene));
  rig->state.mvp = t.mvp;
  rig->state.modelView = t.modelView;
  rig->state.normalMatrix = t.normalMatrix;
  rig->state.eye = t.eye;
  rig->state.viewport[0] = rig->state.viewport[1] = static_cast<float>(kSize);
  rig->state.fittedDistance = fittedDistance(scene);
  return rig;
}

void setLevels(FrameState& state, float inner, float outer) {
  for (float& level : state.settings.inner)
    level = inner;
  for (float& level : state.settings.outer)
    level = outer;
}

struct Picture {
  std::vector<uint8_t> rgb; // top row first
  const uint8_t* at(int x, int y) const { return &rgb[static_cast<size_t>((y * kSize + x) * 3)]; }
};

// The scene drawn by tessview's drawing (wireframe unless fill), then the
// passes: what `over` draws.
template <typename Over>
Picture picture(Rig& rig, bool fill, Over over) {
  Framebuffer target;
  EXPECT_TRUE(target.create(kSize, kSize));
  rig.drawing.draw(rig.state, fill, false, false);
  over();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  Picture p;
  p.rgb = readRgbTopFirst(kSize, kSize);
  return p;
}

int byte(float v) { return static_cast<int>(std::lround(v * 255.0f)); }

bool near(const uint8_t* p, const Color& c, int tolerance) {
  return std::abs(p[0] - byte(c.r)) <= tolerance && std::abs(p[1] - byte(c.g)) <= tolerance &&
         std::abs(p[2] - byte(c.b)) <= tolerance;
}

const Color kBackgroundColor = {kBackground[0], kBackground[1], kBackground[2]};

struct Pixel {
  float x, y; // top row first
};

Pixel toPixel(const FrameState& s, const Vector3& p) {
  const Vector4 c = s.mvp * Vector4(p.x, p.y, p.z, 1.0f);
  return {(c.x / c.w * 0.5f + 0.5f) * s.viewport[0], (0.5f - c.y / c.w * 0.5f) * s.viewport[1]};
}

Pixel lerp(const Pixel& a, const Pixel& b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Some pixel within radius of p is near the colour.
bool foundNear(const Picture& picture, const Pixel& p, int radius, const Color& c, int tolerance) {
  for (int y = static_cast<int>(p.y) - radius; y <= static_cast<int>(p.y) + radius; ++y)
    for (int x = static_cast<int>(p.x) - radius; x <= static_cast<int>(p.x) + radius; ++x)
      if (x >= 0 && y >= 0 && x < kSize && y < kSize && near(picture.at(x, y), c, tolerance))
        return true;
  return false;
}

// Some pixel within radius of p is not the background.
bool drawnNear(const Picture& picture, const Pixel& p, int radius) {
  for (int y = static_cast<int>(p.y) - radius; y <= static_cast<int>(p.y) + radius; ++y)
    for (int x = static_cast<int>(p.x) - radius; x <= static_cast<int>(p.x) + radius; ++x)
      if (x >= 0 && y >= 0 && x < kSize && y < kSize &&
          !near(picture.at(x, y), {kBackground[0], kBackground[1], kBackground[2]}, 1))
        return true;
  return false;
}

// Every pixel near the colour.
std::vector<Pixel> pixelsOf(const Picture& picture, const Color& c, int tolerance) {
  std::vector<Pixel> found;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (near(picture.at(x, y), c, tolerance))
        found.push_back({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
  return found;
}

// The number of separate blobs (4-connected) of pixels near the colour.
int blobsOf(const Picture& picture, const Color& c, int tolerance) {
  std::vector<bool> seen(static_cast<size_t>(kSize * kSize), false);
  int blobs = 0;
  for (int start = 0; start < kSize * kSize; ++start) {
    if (seen[static_cast<size_t>(start)] ||
        !near(picture.at(start % kSize, start / kSize), c, tolerance))
      continue;
    ++blobs;
    std::vector<int> todo = {start};
    seen[static_cast<size_t>(start)] = true;
    while (!todo.empty()) {
      const int i = todo.back();
      todo.pop_back();
      const int x = i % kSize, y = i / kSize;
      const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= kSize || n[1] >= kSize)
          continue;
        const int j = n[1] * kSize + n[0];
        if (!seen[static_cast<size_t>(j)] && near(picture.at(n[0], n[1]), c, tolerance)) {
          seen[static_cast<size_t>(j)] = true;
          todo.push_back(j);
        }
      }
    }
  }
  return blobs;
}

float distance(const Pixel& a, const Pixel& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The distance of p from the segment a-b.
float distanceToSegment(const Pixel& p, const Pixel& a, const Pixel& b) {
  const float ex = b.x - a.x, ey = b.y - a.y;
  const float length2 = ex * ex + ey * ey;
  float t = length2 > 0 ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / length2 : 0.0f;
  t = std::min(1.0f, std::max(0.0f, t));
  return distance(p, {a.x + ex * t, a.y + ey * t});
}

Vector3 corner(const Scene& scene, int patch, int i) {
  const float* p = scene.vertices[static_cast<size_t>(patch * scene.verticesPerPatch + i)].position;
  return Vector3(p[0], p[1], p[2]);
}

Vector3 centreOf(const Scene& scene, int patch) {
  Vector3 sum(0.0f);
  for (int i = 0; i < scene.verticesPerPatch; ++i)
    sum = sum + corner(scene, patch, i);
  return sum / static_cast<float>(scene.verticesPerPatch);
}

// Which corners each outer level's edge joins, as GL's coordinates put it
// with the stages' interpolation (corner i at coordinate i for triangles;
// bilinear from corner 0 for quads).
std::array<int, 2> edgeCorners(Domain domain, int outer) {
  static const int triangles[3][2] = {{1, 2}, {2, 0}, {0, 1}};
  static const int quads[4][2] = {{0, 3}, {0, 1}, {1, 2}, {3, 2}};
  const int* e = domain == Domain::Triangles ? triangles[outer] : quads[outer];
  return {e[0], e[1]};
}

class OverlayTest : public GlTest {};

// ---- Fill ----

TEST_F(OverlayTest, FillShadesEachTriangleApartInTheStagesColorUnderAWhiteWireframe) {
  // One cell: its two triangles.
  const Scene scene = gridScene(Domain::Quads, 1);
  for (const StageSet& set : stageSets(SceneKind::Grid, Domain::Quads)) {
    SCOPED_TRACE(set.name);
    auto rig = makeRig(scene, set.stages);
    ASSERT_TRUE(rig);
    setLevels(rig->state, 1.0f, 1.0f);
    OverlayChoice fill;
    fill.fill = true;
    std::string error;
    const Picture p = picture(*rig, true, [&] {
      EXPECT_TRUE(
          rig->overlay.draw(rig->state, fill, {}, glInteger(GL_MAX_TESS_GEN_LEVEL), {}, error));
    });
    EXPECT_GT(pixelsOf(p, kWireOverFill, 0).size(), 100u) << "the wireframe over the fill";
    // Inside by each edge's middle, off both diagonals: one of the two
    // triangles in its shade.
    std::set<int> reds;
    const Vector3 centre = centreOf(scene, 0);
    for (int i = 0; i < 4; ++i) {
      const Vector3 middle = (corner(scene, 0, i) + corner(scene, 0, (i + 1) % 4)) * 0.5f;
      const Vector3 inside = middle + (centre - middle) * 0.3f;
      const Pixel at = toPixel(rig->state, inside);
      const uint8_t* c = p.at(static_cast<int>(at.x), static_cast<int>(at.y));
      ASSERT_GT(c[0], 40) << "side " << i;
      EXPECT_FALSE(near(c, kWireOverFill, 30)) << "side " << i;
      // The stages' own colour, darkened: (1, 0.85, 0.2), or the user's
      // (0.6, 0.3 to 0.5, 0.1).
      const float blueByRed = static_cast<float>(c[2]) / c[0];
      EXPECT_NEAR(blueByRed, set.blue / set.red, 0.04f) << "side " << i;
      EXPECT_LT(c[0], byte(set.red)) << "side " << i << " is shaded";
      reds.insert(c[0]);
    }
    ASSERT_GE(reds.size(), 2u) << "the two triangles are shaded alike";
    EXPECT_GE(*reds.rbegin() - *reds.begin(), 20) << "the two triangles' shades are too close";
  }
}

TEST_F(OverlayTest, FillOfAGridShowsManyShades) {
  const Scene scene = gridScene(Domain::Triangles, 3);
  auto rig = makeRig(scene, builtInStages(SceneKind::Grid, Domain::Triangles));
  ASSERT_TRUE(rig);
  setLevels(rig->state, 2.0f, 2.0f);
  OverlayChoice fill;
  fill.fill = true;
  std::string error;
  const Picture p = picture(*rig, true, [&] {
    rig->overlay.draw(rig->state, fill, {}, glInteger(GL_MAX_TESS_GEN_LEVEL), {}, error);
  });
  std::set<int> reds;
  size_t white = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const uint8_t* c = p.at(x, y);
      if (near(c, kWireOverFill, 0))
        ++white;
      else if (c[0] > 40 && std::abs(c[2] * 5 - c[0]) <= 10)
        reds.insert(c[0]); // the built-in yellow, darkened
    }
  EXPECT_GT(white, 500u);
  // 18 patches of 6 triangles: many shades, not one or two.
  EXPECT_GE(reds.size(), 12u);
}

// ---- The single patch's edges, arrows and labels ----

TEST_F(OverlayTest, EachOuterEdgeShowsItsOwnColorAlongItself) {
  for (const Domain domain : {Domain::Triangles, Domain::Quads}) {
    const Scene scene = patchScene(domain);
    for (const StageSet& set : stageSets(SceneKind::Patch, domain)) {
      SCOPED_TRACE(std::string(domainName(domain)) + ", " + set.name);
      auto rig = makeRig(scene, set.stages, turned(25.0f, -35.0f));
      ASSERT_TRUE(rig);
      rig->state.settings.inner[0] = 2.0f;
      rig->state.settings.inner[1] = 3.0f;
      for (int i = 0; i < 4; ++i)
        rig->state.settings.outer[i] = 2.0f + static_cast<float>(i);
      std::string error;
      const Picture p = picture(*rig, false, [&] {
        EXPECT_TRUE(rig->overlay.draw(rig->state, OverlayChoice(), {},
                                      glInteger(GL_MAX_TESS_GEN_LEVEL), {}, error));
      });
      const int edges = usedLevels(domain).outer;
      for (int i = 0; i < edges; ++i) {
        const std::array<int, 2> e = edgeCorners(domain, i);
        const Pixel a = toPixel(rig->state, corner(scene, 0, e[0]));
        const Pixel b = toPixel(rig->state, corner(scene, 0, e[1]));
        for (float t = 0.15f; t < 0.9f; t += 0.1f) {
          const Pixel at = lerp(a, b, t);
          EXPECT_TRUE(foundNear(p, at, 2, kEdgeColors[i], 8)) << "outer " << i << " at " << t;
          for (int j = 0; j < edges; ++j) {
            if (j != i) {
              EXPECT_FALSE(foundNear(p, at, 2, kEdgeColors[j], 8))
                  << "outer " << j << "'s colour on outer " << i << " at " << t;
            }
          }
        }
      }
      // Inner lines keep the stages' colours.
      EXPECT_FALSE(foundNear(p, toPixel(rig->state, centreOf(scene, 0)), 6, kEdgeColors[0], 8));
    }
  }
}

TEST_F(OverlayTest, EdgeLabelsStandOutsideBesideTheirEdgesMiddles) {
  for (const Domain domain : {Domain::Triangles, Domain::Quads, Domain::Isolines}) {
    SCOPED_TRACE(domainName(domain));
    const Scene scene = patchScene(domain);
    View view = turned(-20.0f, -25.0f);
    view.zoom = 0.6f; // room for the labels around the patch
    auto rig = makeRig(scene, builtInStages(SceneKind::Patch, domain), view);
    ASSERT_TRUE(rig);
    // The labels alone: the only pixels of the edges' colours.
    const Picture p = picture(*rig, false, [&] { rig->overlay.drawEdgeLabels(rig->state); });
    const Pixel centre = toPixel(rig->state, centreOf(scene, 0));
    for (int i = 0; i < usedLevels(domain).outer; ++i) {
      SCOPED_TRACE("outer " + std::to_string(i));
      const std::array<int, 2> e = edgeCorners(domain, i);
      const Pixel a = toPixel(rig->state, corner(scene, 0, e[0]));
      const Pixel b = toPixel(rig->state, corner(scene, 0, e[1]));
      const Pixel middle = lerp(a, b, 0.5f);
      const std::vector<Pixel> text = pixelsOf(p, kEdgeColors[i], 8);
      EXPECT_GT(text.size(), 30u);
      for (const Pixel& t : text) {
        ASSERT_LT(distance(t, middle), 75.0f) << "a label pixel far from its edge's middle";
        // On the far side of the edge from the patch's centre.
        const float side = (b.x - a.x) * (t.y - a.y) - (b.y - a.y) * (t.x - a.x);
        const float centreSide = (b.x - a.x) * (centre.y - a.y) - (b.y - a.y) * (centre.x - a.x);
        ASSERT_LT(side * centreSide, 0.0f) << "a label pixel inside the patch";
      }
    }
  }
}

// A valid stage may weight its corners in another order than the built-in
// stages: the labels and arrows follow the edges its levels really control,
// read from the driver's tessellation (the dots along each edge of the
// picture count its level's segments).
TEST_F(OverlayTest, LabelsAndArrowsFollowAStageThatWeightsItsCornersInAnotherOrder) {
  struct Row {
    Domain domain;
    const char* built;   // the users' stage's interpolation
    const char* reorder; // in another order
  };
  const Row rows[] = {
      {Domain::Triangles, "c.x * place[0] + c.y * place[1] + c.z * place[2]",
       "c.z * place[0] + c.x * place[1] + c.y * place[2]"},
      {Domain::Quads, "mix(mix(place[0], place[1], c.x), mix(place[3], place[2], c.x), c.y)",
       "mix(mix(place[0], place[3], c.x), mix(place[1], place[2], c.x), c.y)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(domainName(row.domain));
    std::vector<StageSource> stages = usersStages(row.domain);
    std::string& evaluation = stages[2].text;
    const size_t at = evaluation.find(row.built);
    ASSERT_NE(at, std::string::npos);
    evaluation.replace(at, std::string(row.built).size(), row.reorder);
    const Scene scene = patchScene(row.domain);
    View view = turned(-20.0f, -25.0f);
    view.zoom = 0.6f;
    auto rig = makeRig(scene, stages, view);
    ASSERT_TRUE(rig);
    const int edges = usedLevels(row.domain).outer;
    for (int i = 0; i < 4; ++i)
      rig->state.settings.outer[i] = 2.0f + static_cast<float>(i);
    rig->state.settings.inner[0] = rig->state.settings.inner[1] = 3.0f;

    // Which side of the picture each outer level controls: its dots.
    const Picture dots = picture(*rig, false, [&] { rig->overlay.drawDots(rig->state, false); });
    std::vector<Pixel> ends(static_cast<size_t>(edges) * 2);
    std::vector<std::array<int, 2>> sideOf(static_cast<size_t>(edges), {{-1, -1}});
    for (int k = 0; k < edges; ++k) {
      const std::array<int, 2> side = {k, (k + 1) % edges};
      const Pixel a = toPixel(rig->state, corner(scene, 0, side[0]));
      const Pixel b = toPixel(rig->state, corner(scene, 0, side[1]));
      int runs = 0;
      bool in = false;
      const int steps = static_cast<int>(distance(a, b) * 2);
      for (int s = 0; s <= steps; ++s) {
        const Pixel p = lerp(a, b, static_cast<float>(s) / static_cast<float>(steps));
        const int x = std::min(kSize - 1, std::max(0, static_cast<int>(p.x)));
        const int y = std::min(kSize - 1, std::max(0, static_cast<int>(p.y)));
        const bool dot = near(dots.at(x, y), kDotColor, 8);
        runs += dot && !in ? 1 : 0;
        in = dot;
      }
      const int level = runs - 1;
      ASSERT_GE(level - 2, 0) << "side " << k << " shows " << runs << " dots";
      ASSERT_LT(level - 2, edges) << "side " << k << " shows " << runs << " dots";
      sideOf[static_cast<size_t>(level - 2)] = side;
    }

    const Picture labels = picture(*rig, false, [&] { rig->overlay.drawEdgeLabels(rig->state); });
    const Pixel centre = toPixel(rig->state, centreOf(scene, 0));
    for (int i = 0; i < edges; ++i) {
      SCOPED_TRACE("outer " + std::to_string(i));
      const std::array<int, 2> side = sideOf[static_cast<size_t>(i)];
      ASSERT_GE(side[0], 0) << "no side shows this level";
      const Pixel a = toPixel(rig->state, corner(scene, 0, side[0]));
      const Pixel b = toPixel(rig->state, corner(scene, 0, side[1]));
      const std::vector<Pixel> text = pixelsOf(labels, kEdgeColors[i], 8);
      ASSERT_GT(text.size(), 30u);
      for (const Pixel& t : text) {
        const float own = distance(t, lerp(a, b, 0.5f));
        for (int k = 0; k < edges; ++k) {
          const Pixel c = toPixel(rig->state, corner(scene, 0, k));
          const Pixel d = toPixel(rig->state, corner(scene, 0, (k + 1) % edges));
          if (k != side[0] || (k + 1) % edges != side[1]) {
            ASSERT_LT(own, distance(t, lerp(c, d, 0.5f))) << "a label pixel nearer side " << k;
          }
        }
        const float s = (b.x - a.x) * (t.y - a.y) - (b.y - a.y) * (t.x - a.x);
        const float centreSide = (b.x - a.x) * (centre.y - a.y) - (b.y - a.y) * (centre.x - a.x);
        ASSERT_LT(s * centreSide, 0.0f) << "a label pixel inside the patch";
      }
    }

    // The domain's corners where the stage puts them: where the sides of the
    // levels that meet there meet; each arrow from the corner where its
    // coordinate is 0 towards the one where it is 1, as GL defines them.
    const auto shared = [&](int e, int f) {
      const std::array<int, 2> x = sideOf[static_cast<size_t>(e)],
                               y = sideOf[static_cast<size_t>(f)];
      return x[0] == y[0] || x[0] == y[1] ? x[0] : x[1];
    };
    std::vector<std::array<int, 2>> axes; // scene corners, from and to
    if (row.domain == Domain::Triangles) {
      // Coordinate j is 1 at the corner off outer[j]'s side.
      const auto at1 = [&](int j) { return shared((j + 1) % 3, (j + 2) % 3); };
      axes = {{at1(2), at1(0)}, {at1(0), at1(1)}, {at1(1), at1(2)}};
    } else {
      axes = {{shared(0, 1), shared(1, 2)}, {shared(0, 1), shared(0, 3)}};
    }
    const Picture arrows = picture(*rig, false, [&] { rig->overlay.drawDirections(rig->state); });
    const Vector3 middle = centreOf(scene, 0);
    for (const std::array<int, 2>& axis : axes) {
      SCOPED_TRACE("arrow from corner " + std::to_string(axis[0]) + " to " +
                   std::to_string(axis[1]));
      const Vector3 from = corner(scene, 0, axis[0]), to = corner(scene, 0, axis[1]);
      const Vector3 inward = (middle - from) * 0.15f;
      EXPECT_TRUE(foundNear(arrows, toPixel(rig->state, from + inward + (to - from) * 0.2f), 6,
                            kDirectionColor, 8));
      EXPECT_FALSE(foundNear(arrows, toPixel(rig->state, from + inward + (to - from) * 0.6f), 6,
                             kDirectionColor, 8));
    }
  }
}

// The window's panel covers the picture's left: the labels stay right of it.
TEST_F(OverlayTest, EdgeLabelsStayRightOfThePanel) {
  const Scene scene = patchScene(Domain::Quads);
  auto rig = makeRig(scene, builtInStages(SceneKind::Patch, Domain::Quads), turned(0.0f, 0.0f));
  ASSERT_TRUE(rig);
  const Picture whole = picture(*rig, false, [&] { rig->overlay.drawEdgeLabels(rig->state); });
  float leftmost = kSize;
  for (const Pixel& t : pixelsOf(whole, kEdgeColors[0], 8))
    leftmost = std::min(leftmost, t.x);
  ASSERT_LT(leftmost, kSize / 2.0f) << "outer[0]'s label is not on the left";
  rig->state.sceneLeft = leftmost + 20.0f;
  const Picture beside = picture(*rig, false, [&] { rig->overlay.drawEdgeLabels(rig->state); });
  const std::vector<Pixel> text = pixelsOf(beside, kEdgeColors[0], 8);
  EXPECT_GT(text.size(), 30u);
  for (const Pixel& t : text)
    ASSERT_GE(t.x, rig->state.sceneLeft) << "a label pixel under the panel";
}

TEST_F(OverlayTest, DirectionArrowsRunFromTheCornersWhereTheirCoordinatesStart) {
  struct Axis {
    int from, to;
  };
  const std::vector<Axis> triangleAxes = {{2, 0}, {0, 1}, {1, 2}}; // u, v, w
  const std::vector<Axis> quadAxes = {{0, 1}, {0, 3}};             // u, v
  for (const Domain domain : {Domain::Triangles, Domain::Quads}) {
    SCOPED_TRACE(domainName(domain));
    const Scene scene = patchScene(domain);
    auto rig = makeRig(scene, builtInStages(SceneKind::Patch, domain), turned(15.0f, -20.0f));
    ASSERT_TRUE(rig);
    const Picture p = picture(*rig, false, [&] { rig->overlay.drawDirections(rig->state); });
    const Vector3 centre = centreOf(scene, 0);
    for (const Axis& axis : domain == Domain::Triangles ? triangleAxes : quadAxes) {
      SCOPED_TRACE("from corner " + std::to_string(axis.from));
      const Vector3 from = corner(scene, 0, axis.from), to = corner(scene, 0, axis.to);
      // Beside the edge, a little inside the patch: marked near the start,
      // not past the middle.
      const Vector3 inward = (centre - from) * 0.15f;
      const Pixel start = toPixel(rig->state, from + inward + (to - from) * 0.2f);
      const Pixel end = toPixel(rig->state, from + inward + (to - from) * 0.6f);
      EXPECT_TRUE(foundNear(p, start, 6, kDirectionColor, 8));
      EXPECT_FALSE(foundNear(p, end, 6, kDirectionColor, 8));
    }
  }
}

// ---- Isolines and dots ----

TEST_F(OverlayTest, IsolinesShowTheSidesGlLeavesOutAndADotAtEveryVertex) {
  const Scene scene = patchScene(Domain::Isolines);
  View view;
  view.zoom = 0.6f; // the labels beside the patch, off its dots
  for (const StageSet& set : stageSets(SceneKind::Patch, Domain::Isolines)) {
    SCOPED_TRACE(set.name);
    auto rig = makeRig(scene, set.stages, view);
    ASSERT_TRUE(rig);
    rig->state.settings.outer[0] = 4.0f;
    rig->state.settings.outer[1] = 6.0f;
    const Pixel c3 = toPixel(rig->state, corner(scene, 0, 3));
    const Pixel c2 = toPixel(rig->state, corner(scene, 0, 2));
    const Pixel c0 = toPixel(rig->state, corner(scene, 0, 0));
    const Pixel c1 = toPixel(rig->state, corner(scene, 0, 1));
    // GL draws no line at v = 1; the first line, v = 0, is there.
    const Picture bare = picture(*rig, false, [] {});
    for (float t = 0.1f; t < 0.95f; t += 0.1f) {
      EXPECT_TRUE(
          near(bare.at(static_cast<int>(lerp(c3, c2, t).x), static_cast<int>(lerp(c3, c2, t).y)),
               kBackgroundColor, 1))
          << "a line at v = 1, " << t;
      EXPECT_TRUE(drawnNear(bare, lerp(c0, c1, t), 1)) << "no line at v = 0, " << t;
    }
    std::string error;
    const Picture p = picture(*rig, false, [&] {
      EXPECT_TRUE(rig->overlay.draw(rig->state, OverlayChoice(), {},
                                    glInteger(GL_MAX_TESS_GEN_LEVEL), {}, error));
    });
    for (float t = 0.15f; t < 0.9f; t += 0.1f)
      EXPECT_TRUE(foundNear(p, lerp(c3, c2, t), 2, kOutlineColor, 8)) << "v = 1 at " << t;
    TessSettings points = rig->drawing.layout().settings;
    points.outer[0] = 4.0f;
    points.outer[1] = 6.0f;
    points.pointMode = true;
    EXPECT_EQ(blobsOf(p, kDotColor, 8),
              predictPrimitives(points, glInteger(GL_MAX_TESS_GEN_LEVEL)));
  }
}

TEST_F(OverlayTest, DotsMarkEveryVertexOfTheTessellation) {
  for (const Domain domain : {Domain::Triangles, Domain::Quads}) {
    const Scene scene = patchScene(domain);
    for (const StageSet& set : stageSets(SceneKind::Patch, domain)) {
      SCOPED_TRACE(std::string(domainName(domain)) + ", " + set.name);
      auto rig = makeRig(scene, set.stages, turned(10.0f, -15.0f));
      ASSERT_TRUE(rig);
      setLevels(rig->state, 3.0f, 3.0f);
      rig->state.settings.outer[1] = 4.0f;
      OverlayChoice dots;
      dots.dots = true;
      for (const bool fill : {false, true}) {
        SCOPED_TRACE(fill ? "fill" : "wireframe");
        dots.fill = fill;
        std::string error;
        const Picture p = picture(*rig, fill, [&] {
          EXPECT_TRUE(
              rig->overlay.draw(rig->state, dots, {}, glInteger(GL_MAX_TESS_GEN_LEVEL), {}, error));
        });
        TessSettings points = rig->drawing.layout().settings;
        std::copy(rig->state.settings.inner, rig->state.settings.inner + 2, points.inner);
        std::copy(rig->state.settings.outer, rig->state.settings.outer + 4, points.outer);
        points.pointMode = true;
        EXPECT_EQ(blobsOf(p, kDotColor, 8),
                  predictPrimitives(points, glInteger(GL_MAX_TESS_GEN_LEVEL)));
      }
    }
  }
}

// ---- Colour by levels and by patch ----

// Per patch, by its index: 0 beyond the maximum, 1 discarded, 2 level 2,
// 3 level 8.
const char* const kLevelsByPatch =
    "  float level = gl_PrimitiveID == 0 ? 1e6 : gl_PrimitiveID == 1 ? 0.0\n"
    "              : gl_PrimitiveID == 2 ? 2.0 : 8.0;\n"
    "  for (int i = 0; i < 4; ++i)\n"
    "    gl_TessLevelOuter[i] = level;\n"
    "  gl_TessLevelInner[0] = max(level, 1.0);\n"
    "  gl_TessLevelInner[1] = max(level, 1.0);\n";

TEST_F(OverlayTest, LevelsColorEachPatchAndMarkTheMaximumAndTheDiscarded) {
  const Scene scene = gridScene(Domain::Quads, 2);
  auto rig = makeRig(scene, usersStages(Domain::Quads, kLevelsByPatch), View(), false);
  ASSERT_TRUE(rig);
  const int maxLevel = glInteger(GL_MAX_TESS_GEN_LEVEL);
  Framebuffer target;
  ASSERT_TRUE(target.create(kSize, kSize));
  const Prediction& prediction = rig->drawing.predict(rig->state, maxLevel);
  ASSERT_TRUE(prediction.captured) << prediction.error;
  const std::vector<PatchLevels> levels = prediction.levels;
  std::string error;
  const Picture p = picture(*rig, true, [&] {
    EXPECT_TRUE(
        rig->overlay.drawColored(rig->state, ColorMode::Levels, true, levels, maxLevel, error))
        << error;
    rig->overlay.drawDiscarded(rig->state, levels, maxLevel);
  });
  // Around each patch's centre, away from the marks of the discarded one.
  const auto around = [&](int patch, float t) {
    const Vector3 c = centreOf(scene, patch);
    return toPixel(rig->state, c + (corner(scene, patch, 1) - c) * t);
  };
  for (const auto& expected : {std::make_pair(2, 2), std::make_pair(3, 8)}) {
    const Pixel at = around(expected.first, 0.3f);
    EXPECT_TRUE(near(p.at(static_cast<int>(at.x), static_cast<int>(at.y)),
                     levelColor(expected.second, maxLevel), 3))
        << "patch " << expected.first;
  }
  // At the maximum: the top colour, striped.
  const Pixel top = around(0, 0.3f);
  EXPECT_TRUE(foundNear(p, top, 6, levelColor(maxLevel, maxLevel), 3));
  EXPECT_TRUE(foundNear(p, top, 6, kStripeColor, 3));
  EXPECT_FALSE(foundNear(p, around(3, 0.3f), 6, kStripeColor, 3)) << "patch 3 is striped";
  // Discarded: crossed over its corners, nothing else there.
  for (const float t : {0.3f, 0.7f}) {
    const Vector3 c0 = corner(scene, 1, 0), c2 = corner(scene, 1, 2);
    EXPECT_TRUE(foundNear(p, toPixel(rig->state, c0 + (c2 - c0) * t), 2, kDiscardedColor, 3));
  }
  EXPECT_TRUE(
      near(p.at(static_cast<int>(around(1, 0.5f).x) + 1, static_cast<int>(around(1, 0.5f).y) + 6),
           kBackgroundColor, 1));
}

// At the top right, clear of the window's panel at the top left.
TEST_F(OverlayTest, LevelLegendShowsEveryEntryTopRight) {
  const Scene scene = gridScene(Domain::Quads, 1);
  auto rig = makeRig(scene, builtInStages(SceneKind::Grid, Domain::Quads), turned(0.0f, 0.0f));
  ASSERT_TRUE(rig);
  const int maxLevel = glInteger(GL_MAX_TESS_GEN_LEVEL);
  Framebuffer target;
  ASSERT_TRUE(target.create(kSize, kSize));
  clearToBackground();
  rig->overlay.drawLegend(rig->state, "largest level", levelLegend(maxLevel));
  Picture p;
  p.rgb = readRgbTopFirst(kSize, kSize);
  for (const LegendEntry& e : levelLegend(maxLevel)) {
    SCOPED_TRACE(e.text);
    size_t swatch = 0;
    for (const Pixel& at : pixelsOf(p, e.color, 3)) {
      EXPECT_GT(at.x, kSize / 3);
      EXPECT_LT(at.y, kSize * 3 / 4);
      ++swatch;
    }
    EXPECT_GT(swatch, 10u);
  }
  const std::vector<Pixel> text = pixelsOf(p, kDirectionColor, 8);
  EXPECT_GT(text.size(), 200u);
  // The text reaches to within a few pixels of the right edge.
  float right = 0.0f;
  for (const Pixel& at : text)
    right = std::max(right, static_cast<float>(at.x));
  EXPECT_GT(right, kSize - 16);
}

TEST_F(OverlayTest, PatchesColorGivesEachPatchItsOwn) {
  const Scene scene = gridScene(Domain::Quads, 2);
  for (const StageSet& set : stageSets(SceneKind::Grid, Domain::Quads)) {
    SCOPED_TRACE(set.name);
    auto rig = makeRig(scene, set.stages);
    ASSERT_TRUE(rig);
    setLevels(rig->state, 3.0f, 3.0f);
    std::string error;
    const Picture p = picture(*rig, true, [&] {
      EXPECT_TRUE(rig->overlay.drawColored(rig->state, ColorMode::Patches, true, {},
                                           glInteger(GL_MAX_TESS_GEN_LEVEL), error));
    });
    std::set<std::array<int, 3>> seen;
    for (int patch = 0; patch < scene.patchCount(); ++patch) {
      const Pixel at = toPixel(rig->state, centreOf(scene, patch));
      const uint8_t* c = p.at(static_cast<int>(at.x), static_cast<int>(at.y));
      EXPECT_TRUE(near(c, patchColor(patch), 3)) << "patch " << patch;
      seen.insert({c[0], c[1], c[2]});
    }
    EXPECT_EQ(seen.size(), 4u);
  }
}

// Four flat patches as OpenSubdiv could make them: a coarse one whose edge
// u = 1 two finer ones meet (a transition patch), the finer ones an end cap
// and a regular patch, and a regular one below the coarse one.
Scene subdivKinds() {
  struct Square {
    float x, y, side;
    SubdivPatchInfo info;
  };
  const Square squares[] = {
      {0.0f, 0.0f, 1.0f, {SubdivPatchType::Regular, 0, kSubdivEdgeU1, 0}},
      {1.0f, 0.0f, 0.5f, {SubdivPatchType::EndCap, 1, 0, 0}},
      {1.0f, 0.5f, 0.5f, {SubdivPatchType::Regular, 1, 0, 0}},
      {0.0f, -1.0f, 1.0f, {SubdivPatchType::Regular, 0, 0, 0}},
  };
  SceneBuildInput input;
  for (const Square& q : squares) {
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column)
        input.controlPoints.insert(input.controlPoints.end(),
                                   {q.x + q.side * static_cast<float>(column) / 3.0f,
                                    q.y + q.side * static_cast<float>(row) / 3.0f, 0.0f});
    input.subdivPatches.push_back(q.info);
  }
  return sceneDescriptor(SceneKind::Subdiv).build(input);
}

// In the subdiv scene each patch takes its kind's colour, with the kinds'
// legend; other scenes keep a colour a patch and no legend.
TEST_F(OverlayTest, PatchesColorTellsTheSubdivKindsApartWithALegend) {
  const Scene scene = subdivKinds();
  ASSERT_EQ(scene.patchCount(), 4);
  auto rig = makeRig(scene, builtInStages(SceneKind::Subdiv, Domain::Quads), turned(0.0f, 0.0f));
  ASSERT_TRUE(rig);
  setLevels(rig->state, 3.0f, 3.0f);
  const int maxLevel = glInteger(GL_MAX_TESS_GEN_LEVEL);
  std::string error;
  const Picture p = picture(*rig, true, [&] {
    EXPECT_TRUE(rig->overlay.drawColored(rig->state, ColorMode::Patches, true, {}, maxLevel, error))
        << error;
  });
  const Color kinds[] = {kTransitionPatchColor, kEndCapColor, kRegularPatchColor};
  const int kindOf[] = {0, 1, 2, 2};
  for (int patch = 0; patch < 4; ++patch) {
    const Pixel at = toPixel(rig->state, centreOf(scene, patch));
    const uint8_t* c = p.at(static_cast<int>(at.x), static_cast<int>(at.y));
    for (int kind = 0; kind < 3; ++kind)
      EXPECT_EQ(near(c, kinds[kind], 3), kind == kindOf[patch])
          << "patch " << patch << ", kind " << kind;
  }
  // Every pass: the kinds' legend, its text at the top right, each kind's
  // swatch there.
  OverlayChoice choice;
  choice.color = ColorMode::Patches;
  choice.marks = false;
  const Picture all = picture(*rig, true, [&] {
    EXPECT_TRUE(rig->overlay.draw(rig->state, choice, {}, maxLevel, {}, error)) << error;
  });
  const std::vector<Pixel> text = pixelsOf(all, kDirectionColor, 8);
  EXPECT_GT(text.size(), 100u);
  for (const Pixel& at : text)
    EXPECT_TRUE(at.y < kSize / 3 && at.x > kSize / 2) << "text at " << at.x << "," << at.y;
  // Each swatch: pixels of its colour at the top right that the patches
  // alone do not have there.
  for (const LegendEntry& e : subdivLegend()) {
    size_t swatch = 0;
    for (const Pixel& at : pixelsOf(all, e.color, 3))
      swatch += at.y < kSize / 3 && at.x > kSize / 2 &&
                        !near(p.at(static_cast<int>(at.x), static_cast<int>(at.y)), e.color, 3)
                    ? 1
                    : 0;
    EXPECT_GT(swatch, 10u) << e.text;
  }

  // A grid: no kinds, no legend.
  const Scene grid = gridScene(Domain::Quads, 2);
  auto other = makeRig(grid, builtInStages(SceneKind::Grid, Domain::Quads), turned(0.0f, 0.0f));
  ASSERT_TRUE(other);
  setLevels(other->state, 3.0f, 3.0f);
  const Picture q = picture(*other, true, [&] {
    EXPECT_TRUE(other->overlay.draw(other->state, choice, {}, maxLevel, {}, error)) << error;
  });
  EXPECT_TRUE(pixelsOf(q, kDirectionColor, 8).empty());
}

// ---- Cracks ----

TEST_F(OverlayTest, CracksAreRedAlongTheirEdgesAndNowhereElse) {
  const Scene scene = gridScene(Domain::Quads, 2);
  auto rig = makeRig(scene, builtInStages(SceneKind::Grid, Domain::Quads), turned(20.0f, -30.0f));
  ASSERT_TRUE(rig);
  // Patch 0's edge u = 1 (corners 1 to 2), which patch 1 shares.
  const std::vector<CrackEdge> cracks = {{0, 1, 2, {}}};
  std::string error;
  const Picture p = picture(*rig, false, [&] {
    EXPECT_TRUE(rig->overlay.draw(rig->state, OverlayChoice(), {}, glInteger(GL_MAX_TESS_GEN_LEVEL),
                                  cracks, error));
  });
  const Pixel a = toPixel(rig->state, corner(scene, 0, 1));
  const Pixel b = toPixel(rig->state, corner(scene, 0, 2));
  for (float t = 0.05f; t < 1.0f; t += 0.1f)
    EXPECT_TRUE(foundNear(p, lerp(a, b, t), 1, kCrackColor, 3)) << t;
  for (const Pixel& red : pixelsOf(p, kCrackColor, 3))
    ASSERT_LT(distanceToSegment(red, a, b), 4.0f);
}

// ---- Text, and stages the passes cannot take ----

TEST_F(OverlayTest, TextIsSetUpOnlyForPicturesThatShowIt) {
  const int maxLevel = glInteger(GL_MAX_TESS_GEN_LEVEL);
  std::string error;
  auto grid =
      makeRig(gridScene(Domain::Triangles, 2), builtInStages(SceneKind::Grid, Domain::Triangles));
  ASSERT_TRUE(grid);
  OverlayChoice everything;
  everything.fill = true;
  everything.dots = true;
  everything.color = ColorMode::Patches;
  picture(*grid, true,
          [&] { grid->overlay.draw(grid->state, everything, {}, maxLevel, {}, error); });
  EXPECT_FALSE(grid->overlay.text().isSetUp());
  everything.color = ColorMode::Levels; // the legend
  picture(*grid, true,
          [&] { grid->overlay.draw(grid->state, everything, {}, maxLevel, {}, error); });
  EXPECT_TRUE(grid->overlay.text().isSetUp()) << grid->overlay.text().getLog();
}

// main is found as the compiler finds it, through the preprocessor: a main
// named by a macro takes the passes' additions.
TEST_F(OverlayTest, AnEvaluationStageWhoseMainAMacroNamesTakesThePasses) {
  std::vector<StageSource> stages = usersStages(Domain::Quads);
  std::string& evaluation = stages[2].text;
  const size_t at = evaluation.find("void main(void)");
  ASSERT_NE(at, std::string::npos);
  evaluation.replace(at, 15, "#define ENTRY main\nvoid ENTRY()");
  std::string report, error;
  auto program = buildProgram(stages, report);
  ASSERT_TRUE(program) << report;
  SceneDrawing drawing;
  const Scene scene = patchScene(Domain::Quads);
  ASSERT_TRUE(drawing.create(scene, 0, 0, {}, error));
  drawing.setProgram(program.get(), stages, true);
  OverlayPasses overlay;
  ASSERT_TRUE(overlay.create(scene, error));
  EXPECT_TRUE(overlay.setStages(stages, drawing.layout(), error)) << error;
}

} // namespace
