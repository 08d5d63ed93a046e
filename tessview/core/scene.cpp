#include "tessview/core/scene.h"

#include "tessview/core/scenes.h"

#include <algorithm>
#include <cmath>

namespace tessview {

namespace {

SceneVertex flatVertex(float x, float y, float u, float v) {
  return {{x, y, 0.0f}, {0.0f, 0.0f, 1.0f}, {u, v}};
}

// Corner i of n along one side of the square: -0.5 .. 0.5, computed from the
// index alone so that every patch meeting there gets the same bits.
float gridCoordinate(int i, int n) { return static_cast<float>(i) / static_cast<float>(n) - 0.5f; }
float gridUv(int i, int n) { return static_cast<float>(i) / static_cast<float>(n); }

// Cells of the square; each cell adds its patches' vertices.
template <typename Cell>
void forEachCell(int n, Cell cell) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      auto corner = [&](int di, int dj) {
        return flatVertex(gridCoordinate(i + di, n), gridCoordinate(j + dj, n), gridUv(i + di, n),
                          gridUv(j + dj, n));
      };
      cell(corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1));
    }
}

} // namespace

const char* sceneName(SceneKind kind) { return sceneDescriptor(kind).name; }

const char* levelRuleName(LevelRule rule) {
  switch (rule) {
  case LevelRule::Fixed:
    return "fixed";
  case LevelRule::Distance:
    return "distance";
  case LevelRule::Screen:
    return "screen";
  case LevelRule::Centre:
    return "centre";
  }
  return "fixed";
}

const char* colorModeName(ColorMode mode) {
  switch (mode) {
  case ColorMode::Shade:
    return "shade";
  case ColorMode::Levels:
    return "levels";
  case ColorMode::Patches:
    return "patches";
  }
  return "shade";
}

const char* surfaceName(Surface surface) {
  switch (surface) {
  case Surface::Flat:
    return "flat";
  case Surface::Pn:
    return "pn";
  case Surface::Phong:
    return "phong";
  }
  return "flat";
}

const char* meshNormalsName(MeshNormals normals) {
  switch (normals) {
  case MeshNormals::File:
    return "file";
  case MeshNormals::Smooth:
    return "smooth";
  case MeshNormals::Flat:
    return "flat";
  }
  return "file";
}

float Scene::radius() const {
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float half = 0.5f * (boundsMax[i] - boundsMin[i]);
    sum += half * half;
  }
  return std::sqrt(sum);
}

Scene patchScene(Domain domain) {
  Scene scene;
  scene.kind = SceneKind::Patch;
  scene.domain = domain;
  scene.verticesPerPatch = patchVertexCount(domain);
  if (domain == Domain::Triangles)
    scene.vertices = {flatVertex(-0.5f, -0.5f, 0.0f, 0.0f), flatVertex(0.5f, -0.5f, 1.0f, 0.0f),
                      flatVertex(0.0f, 0.5f, 0.5f, 1.0f)};
  else
    forEachCell(1, [&](const SceneVertex& a, const SceneVertex& b, const SceneVertex& c,
                       const SceneVertex& d) {
      scene.vertices = {a, b, c, d};
    });
  fitScene(scene);
  return scene;
}

Scene gridScene(Domain domain, int n) {
  Scene scene;
  scene.kind = SceneKind::Grid;
  scene.domain = domain;
  scene.verticesPerPatch = patchVertexCount(domain);
  forEachCell(n, [&](const SceneVertex& a, const SceneVertex& b, const SceneVertex& c,
                     const SceneVertex& d) {
    if (domain == Domain::Triangles)
      scene.vertices.insert(scene.vertices.end(), {a, b, c, a, c, d});
    else
      scene.vertices.insert(scene.vertices.end(), {a, b, c, d});
  });
  fitScene(scene);
  return scene;
}

Scene terrainScene(int n) {
  Scene scene = gridScene(Domain::Quads, n);
  scene.kind = SceneKind::Terrain;
  return scene;
}

Scene meshScene(std::vector<SceneVertex> corners) {
  Scene scene;
  scene.kind = SceneKind::Mesh;
  scene.domain = Domain::Triangles;
  scene.verticesPerPatch = 3;
  scene.vertices = std::move(corners);
  fitScene(scene);
  return scene;
}

Scene bezierScene(const std::vector<float>& controlPoints) {
  Scene scene;
  scene.kind = SceneKind::Bezier;
  scene.domain = Domain::Quads;
  scene.verticesPerPatch = 16;
  for (size_t i = 0; i + 3 <= controlPoints.size(); i += 3) {
    // uv: the point's place in its patch's 4 x 4 net.
    const int k = static_cast<int>((i / 3) % 16);
    scene.vertices.push_back(
        {{controlPoints[i], controlPoints[i + 1], controlPoints[i + 2]},
         {0.0f, 0.0f, 1.0f},
         {static_cast<float>(k % 4) / 3.0f, static_cast<float>(k / 4) / 3.0f}});
  }
  fitScene(scene);
  return scene;
}

void fitScene(Scene& scene) {
  if (scene.vertices.empty())
    return;
  float low[3], high[3];
  for (int i = 0; i < 3; ++i)
    low[i] = high[i] = scene.vertices[0].position[i];
  for (const SceneVertex& v : scene.vertices)
    for (int i = 0; i < 3; ++i) {
      low[i] = std::min(low[i], v.position[i]);
      high[i] = std::max(high[i], v.position[i]);
    }
  const float side = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
  const float scale = side > 0.0f ? 1.0f / side : 1.0f;
  float centre[3];
  for (int i = 0; i < 3; ++i)
    centre[i] = 0.5f * (low[i] + high[i]);
  // The square's scenes are already fitted: leave their bits alone.
  const bool fitted = scale == 1.0f && centre[0] == 0.0f && centre[1] == 0.0f && centre[2] == 0.0f;
  if (!fitted)
    for (SceneVertex& v : scene.vertices)
      for (int i = 0; i < 3; ++i)
        v.position[i] = (v.position[i] - centre[i]) * scale;
  for (int i = 0; i < 3; ++i) {
    scene.boundsMin[i] = fitted ? low[i] : (low[i] - centre[i]) * scale;
    scene.boundsMax[i] = fitted ? high[i] : (high[i] - centre[i]) * scale;
  }
}

} // namespace tessview
