#include "tessview/core/culling.h"

#include "tessview/core/scenes.h"

#include "tessview/core/title.h"

#include <algorithm>

namespace tessview {

using tesskit::Matrix4;
using tesskit::Vector3;
using tesskit::Vector4;

namespace {

// The six planes of the frustum: the distance of a clip-space point inside
// plane k (w + x, w - x, w + y, w - y, w + z, w - z), at least 0 within.
float inside(const Vector4& p, int k) {
  const float c = k < 2 ? p.x : k < 4 ? p.y : p.z;
  return k % 2 == 0 ? p.w + c : p.w - c;
}

Vector4 between(const Vector4& a, const Vector4& b, float t) {
  return Vector4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                 a.w + (b.w - a.w) * t);
}

Vector3 at(const Scene& scene, int patch, int vertex) {
  const float* p =
      scene.vertices[static_cast<size_t>(patch * scene.verticesPerPatch + vertex)].position;
  return Vector3(p[0], p[1], p[2]);
}

} // namespace

bool polygonInView(const std::vector<Vector4>& polygon) {
  // Sutherland-Hodgman, one plane after another.
  std::vector<Vector4> kept = polygon, next;
  for (int k = 0; k < 6 && !kept.empty(); ++k) {
    next.clear();
    for (size_t i = 0; i < kept.size(); ++i) {
      const Vector4& a = kept[i];
      const Vector4& b = kept[(i + 1) % kept.size()];
      const float da = inside(a, k), db = inside(b, k);
      if (da >= 0.0f)
        next.push_back(a);
      if ((da >= 0.0f) != (db >= 0.0f))
        next.push_back(between(a, b, da / (da - db)));
    }
    kept.swap(next);
  }
  return !kept.empty();
}

bool polylineInView(const std::vector<Vector4>& points) {
  if (points.size() == 1)
    return polygonInView(points);
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    // The part of the segment within every plane: t from low to high.
    float low = 0.0f, high = 1.0f;
    for (int k = 0; k < 6 && low <= high; ++k) {
      const float da = inside(points[i], k), db = inside(points[i + 1], k);
      if (da < 0.0f && db < 0.0f)
        low = 2.0f; // wholly outside this plane
      else if (da < 0.0f)
        low = std::max(low, da / (da - db));
      else if (db < 0.0f)
        high = std::min(high, da / (da - db));
    }
    if (low <= high)
      return true;
  }
  return false;
}

std::vector<std::vector<Vector3>> proxySurface(const Scene& scene, int patch, float heightScale) {
  std::vector<std::vector<Vector3>> polygons;
  const SceneHull hull = sceneDescriptor(scene.kind).hull;
  if (hull == SceneHull::ControlNet) {
    // The net's cells, each as two triangles (a cell need not be flat).
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        const Vector3 a = at(scene, patch, 4 * j + i), b = at(scene, patch, 4 * j + i + 1);
        const Vector3 c = at(scene, patch, 4 * j + i + 5), d = at(scene, patch, 4 * j + i + 4);
        polygons.push_back({a, b, c});
        polygons.push_back({a, c, d});
      }
    return polygons;
  }
  const int corners = scene.domain == Domain::Triangles ? 3 : 4;
  std::vector<Vector3> base;
  for (int c = 0; c < corners; ++c)
    base.push_back(at(scene, patch, c));
  polygons.push_back(base);
  if (hull != SceneHull::RaisedCorners)
    return polygons;
  // The terrain's box: the grid raised by the height scale, and the sides.
  std::vector<Vector3> top;
  for (const Vector3& p : base)
    top.push_back(Vector3(p.x, p.y, p.z + heightScale));
  polygons.push_back(top);
  for (size_t c = 0; c < base.size(); ++c) {
    const size_t n = (c + 1) % base.size();
    polygons.push_back({base[c], base[n], top[n], top[c]});
  }
  return polygons;
}

bool patchInView(const Scene& scene, int patch, const Matrix4& mvp, float heightScale) {
  for (const std::vector<Vector3>& polygon : proxySurface(scene, patch, heightScale)) {
    std::vector<Vector4> clip;
    for (const Vector3& p : polygon)
      clip.push_back(mvp * Vector4(p.x, p.y, p.z, 1.0f));
    if (polygonInView(clip))
      return true;
  }
  return false;
}

std::vector<VisibleCull> findVisibleCulls(const Scene& scene, const std::vector<LevelTrace>& traces,
                                          const float setOuter[4], const Matrix4& mvp,
                                          float heightScale, int& offScreen) {
  std::vector<VisibleCull> culls;
  offScreen = 0;
  for (const LevelTrace& t : traces) {
    if (t.discardedBy < 0 || t.patch < 0 || t.patch >= scene.patchCount())
      continue;
    if (!patchInView(scene, t.patch, mvp, heightScale)) {
      ++offScreen;
      continue;
    }
    const float level = t.written[2 + t.discardedBy];
    if (level != setOuter[t.discardedBy])
      culls.push_back({t.patch, t.discardedBy, level});
  }
  return culls;
}

bool surfaceInView(const EvaluatedSurface& surface) {
  const size_t n = static_cast<size_t>(std::max(surface.corners, 1));
  std::vector<Vector4> primitive;
  for (size_t i = 0; i + n <= surface.vertices.size(); i += n) {
    primitive.assign(surface.vertices.begin() + static_cast<std::ptrdiff_t>(i),
                     surface.vertices.begin() + static_cast<std::ptrdiff_t>(i + n));
    if (n == 3 ? polygonInView(primitive) : polylineInView(primitive))
      return true;
  }
  return false;
}

std::vector<VisibleCull> surfaceCulls(const std::vector<VisibleCull>& culls,
                                      const std::vector<EvaluatedSurface>& surfaces,
                                      int& offScreen) {
  std::vector<VisibleCull> kept;
  for (const VisibleCull& cull : culls) {
    const auto surface =
        std::find_if(surfaces.begin(), surfaces.end(),
                     [&](const EvaluatedSurface& s) { return s.patch == cull.patch; });
    if (surface != surfaces.end() && surfaceInView(*surface))
      kept.push_back(cull);
    else
      ++offScreen;
  }
  return kept;
}

std::string cullLine(const VisibleCull& cull) {
  return "cull: patch " + std::to_string(cull.patch) + " discarded by outer[" +
         std::to_string(cull.outer) + "] = " + levelText(cull.level) + ", but in view";
}

} // namespace tessview
