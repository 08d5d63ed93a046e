// The tessellation counting rules over arbitrary settings and limits: bounds
// and parity of the segment counts, monotone levels, the discard condition,
// and the predicted counts against a ring-by-ring construction of the patch.
#include "fuzz_check.h"
#include "tessview/core/rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace tessview;

namespace {

// Triangles and distinct vertices of the triangle or quad domain, built ring
// by ring: each pair of neighbouring rings is stitched with one triangle per
// segment of either ring, and the innermost ring is filled (a triangle, a
// strip of cells) or is a line or a point that adds no triangle.
struct RingCount {
  long long triangles = 0, vertices = 0;
};

RingCount triangleRings(const EffectiveLevels& e) {
  RingCount c;
  long long perimeter = static_cast<long long>(e.outer[0]) + e.outer[1] + e.outer[2];
  c.vertices = perimeter;
  if (e.inner[0] == 1) { // every count 1: the patch itself
    c.triangles = 1;
    return c;
  }
  for (long long edge = e.inner[0] - 2;; edge -= 2) {
    const long long inner = 3 * edge;
    c.triangles += perimeter + inner;
    c.vertices += edge == 0 ? 1 : inner;
    if (edge <= 1) {
      c.triangles += edge; // the last triangle when one segment is left
      return c;
    }
    perimeter = inner;
  }
}

RingCount quadRings(const EffectiveLevels& e) {
  RingCount c;
  long long perimeter = static_cast<long long>(e.outer[0]) + e.outer[1] + e.outer[2] + e.outer[3];
  c.vertices = perimeter;
  if (e.inner[0] == 1 && e.inner[1] == 1) { // every count 1: the square itself
    c.triangles = 2;
    return c;
  }
  for (long long a = e.inner[0] - 2, b = e.inner[1] - 2;; a -= 2, b -= 2) {
    const long long inner = 2 * (a + b);
    c.triangles += perimeter + inner;
    if (a > 0 && b > 0)
      c.vertices += inner;
    else
      c.vertices += a + b + 1; // a line, or a point
    if (std::min(a, b) <= 1) {
      if (std::min(a, b) == 1)
        c.triangles += 2 * std::max(a, b); // a row of cells, two triangles each
      return c;
    }
    perimeter = inner;
  }
}

float readFloat(const uint8_t*& data, size_t& size) {
  float value = 1.0f;
  if (size >= sizeof value) {
    std::memcpy(&value, data, sizeof value);
    data += sizeof value;
    size -= sizeof value;
  }
  return value;
}

void checkSegments(float level, Spacing spacing, int maxLevel) {
  const int n = effectiveSegments(level, spacing, maxLevel);
  const int low = spacing == Spacing::FractionalEven ? 2 : 1;
  // An odd limit rounds up to the next even count under fractional_even.
  const int high = maxLevel + (spacing == Spacing::FractionalEven && maxLevel % 2 != 0);
  FUZZ_CHECK(n >= low && n <= high);
  if (spacing == Spacing::FractionalOdd)
    FUZZ_CHECK(n % 2 == 1);
  if (spacing == Spacing::FractionalEven)
    FUZZ_CHECK(n % 2 == 0);
  // Rounding goes up, by less than one step of the spacing's parity.
  const int step = spacing == Spacing::Equal ? 1 : 2;
  const float highest = static_cast<float>(maxLevel - (spacing == Spacing::FractionalOdd));
  if (!std::isnan(level) && level >= static_cast<float>(low) && level <= highest)
    FUZZ_CHECK(static_cast<float>(n) >= level &&
               static_cast<float>(n) - level < static_cast<float>(step));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5)
    return 0;
  TessSettings s;
  s.domain = static_cast<Domain>(data[0] % 3);
  s.spacing = static_cast<Spacing>(data[1] % 3);
  s.pointMode = data[2] & 1;
  const int maxLevel = 2 + ((data[3] | data[4] << 8) % 4095);
  data += 5;
  size -= 5;
  for (float& level : s.inner)
    level = readFloat(data, size);
  for (float& level : s.outer)
    level = readFloat(data, size);
  const float a = readFloat(data, size), b = readFloat(data, size);

  for (float level : {a, b, s.inner[0], s.outer[0]})
    checkSegments(level, s.spacing, maxLevel);
  if (!std::isnan(a) && !std::isnan(b))
    FUZZ_CHECK(effectiveSegments(std::min(a, b), s.spacing, maxLevel) <=
               effectiveSegments(std::max(a, b), s.spacing, maxLevel));

  const int relevant = s.domain == Domain::Triangles ? 3 : s.domain == Domain::Quads ? 4 : 2;
  bool discard = false;
  for (int i = 0; i < relevant; ++i)
    discard = discard || std::isnan(s.outer[i]) || s.outer[i] <= 0.0f;
  FUZZ_CHECK(patchDiscarded(s) == discard);

  const long long predicted = predictPrimitives(s, maxLevel);
  FUZZ_CHECK(predicted >= 0);
  if (discard) {
    FUZZ_CHECK(predicted == 0);
    return 0;
  }
  const EffectiveLevels e = effectiveLevels(s, maxLevel);
  switch (s.domain) {
  case Domain::Triangles: {
    FUZZ_CHECK(e.inner[1] == 0 && e.outer[3] == 0);
    // An inner count of 1 survives only when every outer count is 1.
    FUZZ_CHECK(e.inner[0] > 1 || (e.outer[0] == 1 && e.outer[1] == 1 && e.outer[2] == 1));
    const RingCount rings = triangleRings(e);
    FUZZ_CHECK(predicted == (s.pointMode ? rings.vertices : rings.triangles));
    break;
  }
  case Domain::Quads: {
    const bool one = e.inner[0] == 1 && e.inner[1] == 1 && e.outer[0] == 1 && e.outer[1] == 1 &&
                     e.outer[2] == 1 && e.outer[3] == 1;
    FUZZ_CHECK(one || (e.inner[0] > 1 && e.inner[1] > 1));
    const RingCount rings = quadRings(e);
    FUZZ_CHECK(predicted == (s.pointMode ? rings.vertices : rings.triangles));
    break;
  }
  case Domain::Isolines:
    FUZZ_CHECK(e.inner[0] == 0 && e.inner[1] == 0 && e.outer[2] == 0 && e.outer[3] == 0);
    // The line count is rounded as equal spacing whatever the spacing.
    FUZZ_CHECK(e.outer[0] == effectiveSegments(s.outer[0], Spacing::Equal, maxLevel));
    FUZZ_CHECK(predicted ==
               static_cast<long long>(e.outer[0]) * (e.outer[1] + (s.pointMode ? 1 : 0)));
    break;
  }
  return 0;
}
