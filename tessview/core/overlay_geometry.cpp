#include "tessview/core/overlay_geometry.h"

using tesskit::Vector3;
using tesskit::Vector4;

namespace tessview {

int cornerCount(const Scene& scene) { return scene.domain == Domain::Triangles ? 3 : 4; }

Vector3 cornerPosition(const Scene& scene, int patch, int corner) {
  static const int bezierCorners[4] = {0, 3, 15, 12};
  const int within = scene.verticesPerPatch == 16 ? bezierCorners[corner] : corner;
  const float* p =
      scene.vertices[static_cast<size_t>(patch * scene.verticesPerPatch + within)].position;
  return Vector3(p[0], p[1], p[2]);
}

void outerEdgeCorners(Domain domain, int outer, int& a, int& b) {
  static const int triangles[3][2] = {{1, 2}, {2, 0}, {0, 1}};
  static const int quads[4][2] = {{0, 3}, {0, 1}, {1, 2}, {3, 2}};
  const int(*table)[2] = domain == Domain::Triangles ? triangles : quads;
  a = table[outer][0];
  b = table[outer][1];
}

bool placeOnOuterEdge(const std::vector<CapturedVertex>& vertices, Domain domain, int outer,
                      float t, Vector4& clip) {
  // Per edge: the coordinate that is 0 (or 1) on it and the one along it.
  struct Edge {
    int fixed;
    bool atOne;
    int along;
  };
  static const Edge triangles[3] = {{0, false, 2}, {1, false, 0}, {2, false, 1}};
  static const Edge quads[4] = {{0, false, 1}, {1, false, 0}, {0, true, 1}, {1, true, 0}};
  const Edge& edge = domain == Domain::Triangles ? triangles[outer] : quads[outer];
  const float near = 1e-5f; // as a triangle's third coordinate is computed
  const CapturedVertex* before = nullptr;
  const CapturedVertex* after = nullptr;
  for (const CapturedVertex& v : vertices) {
    const float c = v.coord[edge.fixed];
    if (!(edge.atOne ? c > 1.0f - near : c < near))
      continue;
    const float s = v.coord[edge.along];
    if (s <= t && (!before || s > before->coord[edge.along]))
      before = &v;
    if (s >= t && (!after || s < after->coord[edge.along]))
      after = &v;
  }
  if (!before || !after)
    return false;
  const float s0 = before->coord[edge.along], s1 = after->coord[edge.along];
  const float k = s1 > s0 ? (t - s0) / (s1 - s0) : 0.0f;
  const Vector4 a(before->position[0], before->position[1], before->position[2],
                  before->position[3]);
  const Vector4 b(after->position[0], after->position[1], after->position[2], after->position[3]);
  clip = a + (b - a) * k;
  return true;
}

std::vector<Segment> patchOutline(const Scene& scene, int patch) {
  std::vector<Segment> loop;
  const int n = cornerCount(scene);
  for (int i = 0; i < n; ++i)
    loop.push_back({cornerPosition(scene, patch, i), cornerPosition(scene, patch, (i + 1) % n)});
  return loop;
}

std::vector<Segment> crossOut(const Scene& scene, int patch) {
  std::vector<Segment> lines = patchOutline(scene, patch);
  const auto at = [&](int corner) { return cornerPosition(scene, patch, corner); };
  if (cornerCount(scene) == 4) {
    lines.push_back({at(0), at(2)});
    lines.push_back({at(1), at(3)});
  } else {
    for (int i = 0; i < 3; ++i)
      lines.push_back({at(i), (at((i + 1) % 3) + at((i + 2) % 3)) * 0.5f});
  }
  return lines;
}

std::vector<DirectionArrow> directionArrows(Domain domain, const std::vector<Vector3>& corners) {
  struct Axis {
    char letter;
    int from, to;
  };
  static const Axis quadAxes[] = {{'u', 0, 1}, {'v', 0, 3}};
  static const Axis triangleAxes[] = {{'u', 2, 0}, {'v', 0, 1}, {'w', 1, 2}};
  const bool triangles = domain == Domain::Triangles;
  const Axis* axes = triangles ? triangleAxes : quadAxes;
  const int count = triangles ? 3 : 2;
  Vector3 centre(0.0f);
  for (const Vector3& c : corners)
    centre = centre + c;
  centre = centre / static_cast<float>(corners.size());
  const Vector3 normal = normalize(cross(corners[1] - corners[0], corners[2] - corners[0]));

  std::vector<DirectionArrow> arrows;
  for (int i = 0; i < count; ++i) {
    const Vector3 from = corners[static_cast<size_t>(axes[i].from)];
    const Vector3 to = corners[static_cast<size_t>(axes[i].to)];
    const Vector3 inward = (centre - from) * 0.15f;
    const Vector3 tail = from + inward;
    const Vector3 tip = tail + (to - from) / 3.0f;
    const Vector3 along = normalize(tip - tail);
    const Vector3 side = normalize(cross(normal, along));
    const float head = (tip - tail).length() * 0.25f;
    DirectionArrow arrow;
    arrow.letter = axes[i].letter;
    arrow.shaft = {tail, tip};
    arrow.head[0] = {tip, tip - along * head + side * (head * 0.5f)};
    arrow.head[1] = {tip, tip - along * head - side * (head * 0.5f)};
    arrows.push_back(arrow);
  }
  return arrows;
}

std::vector<Segment> crackSegments(const Scene& scene, const std::vector<CrackEdge>& cracks) {
  std::vector<Segment> segments;
  const int corners = cornerCount(scene);
  for (const CrackEdge& c : cracks) {
    if (!c.path.empty()) {
      for (size_t i = 0; i + 1 < c.path.size(); ++i)
        segments.push_back({c.path[i], c.path[i + 1]});
      continue;
    }
    if (c.patch < 0 || c.patch >= scene.patchCount() || c.cornerA < 0 || c.cornerA >= corners ||
        c.cornerB < 0 || c.cornerB >= corners)
      continue;
    segments.push_back(
        {cornerPosition(scene, c.patch, c.cornerA), cornerPosition(scene, c.patch, c.cornerB)});
  }
  return segments;
}

bool projectToPixels(const tesskit::Matrix4& mvp, const Vector3& point, int width, int height,
                     float& x, float& y) {
  return clipToPixels(mvp * Vector4(point.x, point.y, point.z, 1.0f), width, height, x, y);
}

bool clipToPixels(const Vector4& clip, int width, int height, float& x, float& y) {
  if (!(clip.w > 0.0f))
    return false;
  x = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(width);
  y = (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(height);
  return true;
}

} // namespace tessview
