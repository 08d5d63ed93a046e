#include "tessview/core/tess_coordinates.h"

#include <algorithm>
#include <cmath>

namespace tessview {

namespace {

// Builds a set: its subdivisions as the levels ask for them, one for each
// distinct level, and its vertices.
class SetBuilder {
public:
  explicit SetBuilder(ReferenceSet& into) : set(into) {}

  // The subdivision of a level into segments, added when it is new.
  int subdivision(float level, int segments, Spacing spacing, bool raised, int maxLevel) {
    Subdivision s;
    s.spacing = spacing;
    s.segments = segments;
    s.raised = raised;
    s.level = raised ? std::nextafter(1.0f, 2.0f) : clampedLevel(level, spacing, maxLevel);
    s.free = spacing != Spacing::Equal && !raised && segments >= 3 &&
             s.level < static_cast<float>(segments);
    for (size_t i = 0; i < set.subdivisions.size(); ++i) {
      const Subdivision& old = set.subdivisions[i];
      if (old.spacing == s.spacing && old.segments == s.segments && old.level == s.level)
        return static_cast<int>(i);
    }
    set.subdivisions.push_back(s);
    return static_cast<int>(set.subdivisions.size() - 1);
  }

  void add(int aSub, int aIndex, int bSub, int bIndex, int side = 0) {
    ReferenceVertex v;
    v.a = {aSub, aIndex};
    v.b = {bSub, bIndex};
    v.side = side;
    set.vertices.push_back(v);
  }

private:
  ReferenceSet& set;
};

void addTriangles(const TessSettings& s, const EffectiveLevels& e, int maxLevel,
                  ReferenceSet& set) {
  SetBuilder b(set);
  // Outer edge X (coordinate X = 0) from the corner where X + 2 is 1 up to,
  // not including, the corner where X + 1 is: that is another edge's first.
  for (int edge = 0; edge < 3; ++edge) {
    const int sub = b.subdivision(s.outer[edge], e.outer[edge], s.spacing, false, maxLevel);
    set.outer[edge] = sub;
    for (int i = 0; i < e.outer[edge]; ++i)
      b.add(sub, 0, sub, i, edge);
  }
  const int n = e.inner[0];
  const bool raised = n != effectiveSegments(s.inner[0], s.spacing, maxLevel);
  const int in = b.subdivision(s.inner[0], n, s.spacing, raised, maxLevel);
  set.inner[0] = in;
  // Ring k has n - 2k segments a side, each side from its corner up to,
  // not including, the next; at n - 2k = 0 it is the centre point.
  for (int k = 1; n - 2 * k >= 0; ++k) {
    if (n - 2 * k == 0) {
      b.add(in, k, in, k);
      continue;
    }
    for (int side = 0; side < 3; ++side)
      for (int i = k; i < n - k; ++i)
        b.add(in, k, in, i, side);
  }
}

void addQuads(const TessSettings& s, const EffectiveLevels& e, int maxLevel, ReferenceSet& set) {
  SetBuilder b(set);
  int sub[4];
  for (int edge = 0; edge < 4; ++edge) {
    sub[edge] = b.subdivision(s.outer[edge], e.outer[edge], s.spacing, false, maxLevel);
    set.outer[edge] = sub[edge];
  }
  // Each edge takes one of its corners: u = 0 (0, 1), v = 0 (0, 0),
  // u = 1 (1, 0), v = 1 (1, 1).
  for (int i = 1; i <= e.outer[0]; ++i)
    b.add(sub[0], 0, sub[0], i);
  for (int i = 0; i < e.outer[1]; ++i)
    b.add(sub[1], i, sub[1], 0);
  for (int i = 0; i < e.outer[2]; ++i)
    b.add(sub[2], e.outer[2], sub[2], i);
  for (int i = 1; i <= e.outer[3]; ++i)
    b.add(sub[3], i, sub[3], e.outer[3]);
  int grid[2];
  for (int k = 0; k < 2; ++k) {
    const bool raised = e.inner[k] != effectiveSegments(s.inner[k], s.spacing, maxLevel);
    grid[k] = b.subdivision(s.inner[k], e.inner[k], s.spacing, raised, maxLevel);
    set.inner[k] = grid[k];
  }
  for (int j = 1; j < e.inner[1]; ++j)
    for (int i = 1; i < e.inner[0]; ++i)
      b.add(grid[0], i, grid[1], j);
}

void addIsolines(const TessSettings& s, const EffectiveLevels& e, int maxLevel, ReferenceSet& set) {
  SetBuilder b(set);
  const int lines = b.subdivision(s.outer[0], e.outer[0], Spacing::Equal, false, maxLevel);
  const int along = b.subdivision(s.outer[1], e.outer[1], s.spacing, false, maxLevel);
  set.outer[0] = lines;
  set.outer[1] = along;
  // No line at v = 1.
  for (int j = 0; j < e.outer[0]; ++j)
    for (int i = 0; i <= e.outer[1]; ++i)
      b.add(along, i, lines, j);
}

} // namespace

std::vector<double> fixedPoints(const Subdivision& subdivision) {
  const int n = subdivision.segments;
  if (subdivision.raised && n == 3)
    return {0.0, 0.0, 1.0, 1.0};
  std::vector<double> t(static_cast<size_t>(n) + 1);
  for (size_t i = 0; i < t.size(); ++i)
    t[i] = static_cast<double>(i) / n;
  return t;
}

int lastShortSegment(int segments) { return (segments - 2) / 2; }

std::vector<double> freePoints(int segments, int shortSegment, double shortLength) {
  const int n = segments;
  const int j = std::clamp(shortSegment, 0, lastShortSegment(n));
  const double s = std::clamp(shortLength, 0.0, 1.0 / n);
  const double l = (1.0 - 2.0 * s) / (n - 2);
  // The first half segment by segment (short segment j is in it, n - 1 - j
  // is not), the second half its mirror.
  std::vector<double> t(static_cast<size_t>(n) + 1, 0.0);
  auto at = [&t](int i) -> double& { return t[static_cast<size_t>(i)]; };
  for (int m = 0; m < n / 2; ++m)
    at(m + 1) = at(m) + (m == j ? s : l);
  if (n % 2 == 0)
    at(n / 2) = 0.5;
  for (int i = 0; i < (n + 1) / 2; ++i)
    at(n - i) = 1.0 - at(i);
  return t;
}

ReferenceSet referenceSet(const TessSettings& settings, int maxLevel) {
  ReferenceSet set;
  set.domain = settings.domain;
  if (patchDiscarded(settings))
    return set;
  const EffectiveLevels e = effectiveLevels(settings, maxLevel);
  switch (settings.domain) {
  case Domain::Triangles:
    addTriangles(settings, e, maxLevel, set);
    break;
  case Domain::Quads:
    addQuads(settings, e, maxLevel, set);
    break;
  case Domain::Isolines:
    addIsolines(settings, e, maxLevel, set);
    break;
  }
  return set;
}

std::vector<TessCoord> placeVertices(const ReferenceSet& set,
                                     const std::vector<std::vector<double>>& points) {
  std::vector<TessCoord> coords;
  coords.reserve(set.vertices.size());
  for (const ReferenceVertex& v : set.vertices) {
    const double a = points[static_cast<size_t>(v.a.subdivision)][static_cast<size_t>(v.a.index)];
    const double b = points[static_cast<size_t>(v.b.subdivision)][static_cast<size_t>(v.b.index)];
    TessCoord c;
    if (set.domain == Domain::Triangles) {
      double* x[3] = {&c.u, &c.v, &c.w};
      *x[v.side] = 2.0 * a / 3.0;
      *x[(v.side + 1) % 3] = b - a / 3.0;
      *x[(v.side + 2) % 3] = 1.0 - b - a / 3.0;
    } else {
      c.u = a;
      c.v = b;
    }
    coords.push_back(c);
  }
  return coords;
}

} // namespace tessview
