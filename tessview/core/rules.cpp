#include "tessview/core/rules.h"

#include <algorithm>
#include <cmath>

namespace tessview {

namespace {

// The count GL uses for an inner count of 1 that it treats as 1 + epsilon:
// the next count up that the spacing allows.
int aboveOne(Spacing spacing, int maxLevel) {
  return effectiveSegments(std::nextafter(1.0f, 2.0f), spacing, maxLevel);
}

// Distinct vertices of the rings inside the outer ring of a triangle whose
// edges have n inner segments: ring k has n - 2k segments per edge (three
// vertices per segment), down to a single triangle or a centre point.
long long triangleInteriorVertices(long long n) {
  long long vertices = 0;
  for (long long edge = n - 2; edge >= 0; edge -= 2)
    vertices += edge == 0 ? 1 : 3 * edge;
  return vertices;
}

} // namespace

float clampedLevel(float level, Spacing spacing, int maxLevel) {
  const float low = spacing == Spacing::FractionalEven ? 2.0f : 1.0f;
  const float high =
      static_cast<float>(spacing == Spacing::FractionalOdd ? maxLevel - 1 : maxLevel);
  float clamped = std::isnan(level) ? low : level;
  if (clamped > high)
    clamped = high;
  if (clamped < low)
    clamped = low;
  return clamped;
}

int effectiveSegments(float level, Spacing spacing, int maxLevel) {
  int n = static_cast<int>(std::ceil(clampedLevel(level, spacing, maxLevel)));
  if (spacing == Spacing::FractionalOdd && n % 2 == 0)
    ++n;
  if (spacing == Spacing::FractionalEven && n % 2 != 0)
    ++n;
  return n;
}

bool patchDiscarded(const TessSettings& settings) {
  for (int i = 0; i < usedLevels(settings.domain).outer; ++i)
    if (!(settings.outer[i] > 0.0f)) // also true for NaN
      return true;
  return false;
}

EffectiveLevels effectiveLevels(const TessSettings& s, int maxLevel) {
  EffectiveLevels e;
  switch (s.domain) {
  case Domain::Triangles: {
    bool outerAboveOne = false;
    for (int i = 0; i < 3; ++i) {
      e.outer[i] = effectiveSegments(s.outer[i], s.spacing, maxLevel);
      outerAboveOne = outerAboveOne || e.outer[i] > 1;
    }
    e.inner[0] = effectiveSegments(s.inner[0], s.spacing, maxLevel);
    if (e.inner[0] == 1 && outerAboveOne)
      e.inner[0] = aboveOne(s.spacing, maxLevel);
    break;
  }
  case Domain::Quads: {
    bool allOne = true;
    for (int i = 0; i < 4; ++i) {
      e.outer[i] = effectiveSegments(s.outer[i], s.spacing, maxLevel);
      allOne = allOne && e.outer[i] == 1;
    }
    for (int i = 0; i < 2; ++i) {
      e.inner[i] = effectiveSegments(s.inner[i], s.spacing, maxLevel);
      allOne = allOne && e.inner[i] == 1;
    }
    if (!allOne)
      for (int& inner : e.inner)
        if (inner == 1)
          inner = aboveOne(s.spacing, maxLevel);
    break;
  }
  case Domain::Isolines:
    e.outer[0] = effectiveSegments(s.outer[0], Spacing::Equal, maxLevel);
    e.outer[1] = effectiveSegments(s.outer[1], s.spacing, maxLevel);
    break;
  }
  return e;
}

// Every ring of the triangle and quad domains is stitched to the next with
// triangles that each use one segment of either ring, and the innermost region
// (a triangle, a grid or a point) adds no vertex of its own, so the triangles
// of a domain with B boundary vertices and I interior ones are 2I + B - 2 (a
// triangulated polygon). Point mode gives each distinct vertex once: I + B.
long long predictPrimitives(const TessSettings& settings, int maxLevel) {
  if (patchDiscarded(settings))
    return 0;
  const EffectiveLevels e = effectiveLevels(settings, maxLevel);
  long long boundary = 0, interior = 0;
  switch (settings.domain) {
  case Domain::Triangles:
    boundary = static_cast<long long>(e.outer[0]) + e.outer[1] + e.outer[2];
    // One triangle when every count is 1: its three corners, no interior.
    interior = e.inner[0] == 1 ? 0 : triangleInteriorVertices(e.inner[0]);
    break;
  case Domain::Quads:
    boundary = static_cast<long long>(e.outer[0]) + e.outer[1] + e.outer[2] + e.outer[3];
    interior = static_cast<long long>(e.inner[0] - 1) * (e.inner[1] - 1);
    break;
  case Domain::Isolines: {
    // outer[0] lines at v = 0 .. (n - 1) / n, each of outer[1] segments.
    const long long lines = e.outer[0], segments = e.outer[1];
    return settings.pointMode ? lines * (segments + 1) : lines * segments;
  }
  }
  return settings.pointMode ? interior + boundary : 2 * interior + boundary - 2;
}

TessSettings withLevels(TessSettings settings, const PatchLevels& patch) {
  std::copy(patch.outer, patch.outer + 4, settings.outer);
  std::copy(patch.inner, patch.inner + 2, settings.inner);
  return settings;
}

PatchLevels levelsOf(const TessSettings& settings, int patch) {
  PatchLevels levels;
  levels.patch = patch;
  std::copy(settings.outer, settings.outer + 4, levels.outer);
  std::copy(settings.inner, settings.inner + 2, levels.inner);
  return levels;
}

long long predictPatches(const TessSettings& layout, const std::vector<PatchLevels>& patches,
                         int maxLevel) {
  long long total = 0;
  for (const PatchLevels& p : patches)
    total += predictPrimitives(withLevels(layout, p), maxLevel);
  return total;
}

const char* primitiveName(const TessSettings& settings) {
  if (settings.pointMode)
    return "points";
  return settings.domain == Domain::Isolines ? "lines" : "triangles";
}

} // namespace tessview
