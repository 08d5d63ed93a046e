// The counting rules on small patches counted by hand.
#include "tessview/core/rules.h"
#include "settings_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace tessview;

namespace {

const int kMax = 64;

} // namespace

TEST(TessviewRules, EffectiveSegmentsClampAndRoundBySpacing) {
  const float nan = std::nanf("");
  struct Row {
    float level;
    Spacing spacing;
    int max;
    int expected;
  } rows[] = {
      {1.0f, Spacing::Equal, kMax, 1},           {1.5f, Spacing::Equal, kMax, 2},
      {3.0f, Spacing::Equal, kMax, 3},           {0.2f, Spacing::Equal, kMax, 1},
      {-3.0f, Spacing::Equal, kMax, 1},          {nan, Spacing::Equal, kMax, 1},
      {100.0f, Spacing::Equal, kMax, 64},        {63.1f, Spacing::Equal, kMax, 64},
      {1.0f, Spacing::FractionalOdd, kMax, 1},   {1.5f, Spacing::FractionalOdd, kMax, 3},
      {2.0f, Spacing::FractionalOdd, kMax, 3},   {3.0f, Spacing::FractionalOdd, kMax, 3},
      {3.3f, Spacing::FractionalOdd, kMax, 5},   {64.0f, Spacing::FractionalOdd, kMax, 63},
      {62.5f, Spacing::FractionalOdd, kMax, 63}, {nan, Spacing::FractionalOdd, kMax, 1},
      {1.0f, Spacing::FractionalEven, kMax, 2},  {0.5f, Spacing::FractionalEven, kMax, 2},
      {2.5f, Spacing::FractionalEven, kMax, 4},  {4.0f, Spacing::FractionalEven, kMax, 4},
      {4.9f, Spacing::FractionalEven, kMax, 6},  {100.0f, Spacing::FractionalEven, kMax, 64},
      {nan, Spacing::FractionalEven, kMax, 2},   {20.0f, Spacing::Equal, 16, 16},
      {20.0f, Spacing::FractionalOdd, 16, 15},   {20.0f, Spacing::FractionalEven, 16, 16},
  };
  for (const Row& row : rows)
    EXPECT_EQ(effectiveSegments(row.level, row.spacing, row.max), row.expected)
        << "level " << row.level << ", " << spacingName(row.spacing) << ", max " << row.max;
}

TEST(TessviewRules, DiscardOnlyForRelevantOuterLevels) {
  const float nan = std::nanf("");
  struct Row {
    Domain domain;
    float outer[4];
    bool discarded;
  } rows[] = {
      {Domain::Triangles, {1, 1, 1, 1}, false},  {Domain::Triangles, {0, 1, 1, 1}, true},
      {Domain::Triangles, {1, 1, -2, 1}, true},  {Domain::Triangles, {1, nan, 1, 1}, true},
      {Domain::Triangles, {1, 1, 1, 0}, false},  {Domain::Quads, {1, 1, 1, 0}, true},
      {Domain::Quads, {1, 1, 1, nan}, true},     {Domain::Quads, {0.01f, 1, 1, 1}, false},
      {Domain::Isolines, {1, 0, 1, 1}, true},    {Domain::Isolines, {nan, 1, 1, 1}, true},
      {Domain::Isolines, {1, 1, 0, nan}, false},
  };
  for (const Row& row : rows) {
    TessSettings s;
    s.domain = row.domain;
    for (int i = 0; i < 4; ++i)
      s.outer[i] = row.outer[i];
    // Inner levels never discard: they are clamped.
    s.inner[0] = -1.0f;
    s.inner[1] = nan;
    EXPECT_EQ(patchDiscarded(s), row.discarded) << describe(s);
    if (row.discarded) {
      EXPECT_EQ(predictPrimitives(s, kMax), 0) << describe(s);
    }
  }
}

TEST(TessviewRules, EffectiveLevelsApplyTheDomainsSpecialCases) {
  const Domain T = Domain::Triangles, Q = Domain::Quads, I = Domain::Isolines;
  const Spacing E = Spacing::Equal, O = Spacing::FractionalOdd, V = Spacing::FractionalEven;
  struct Row {
    TessSettings settings;
    EffectiveLevels expected;
  } rows[] = {
      // One triangle: nothing above 1 anywhere.
      {makeSettings(T, E, false, 1, 1, 1, 1, 1, 1), {{1, 0}, {1, 1, 1, 0}}},
      // An inner 1 beside a larger outer level is 1 + epsilon.
      {makeSettings(T, E, false, 1, 1, 1, 1.5f, 1, 1), {{2, 0}, {1, 2, 1, 0}}},
      {makeSettings(T, O, false, 1, 1, 1, 1, 1.5f, 1), {{3, 0}, {1, 1, 3, 0}}},
      // Fractional even never goes below 2.
      {makeSettings(T, V, false, 1, 1, 1, 1, 1, 1), {{2, 0}, {2, 2, 2, 0}}},
      // One quad; then each inner 1 raised on its own when anything exceeds 1.
      {makeSettings(Q, E, false, 1, 1, 1, 1, 1, 1), {{1, 1}, {1, 1, 1, 1}}},
      {makeSettings(Q, E, false, 1, 3, 1, 1, 1, 1), {{2, 3}, {1, 1, 1, 1}}},
      {makeSettings(Q, O, false, 1, 1, 1, 1, 1, 2), {{3, 3}, {1, 1, 1, 3}}},
      // Isolines: the line count ignores the spacing.
      {makeSettings(I, O, false, 5, 5, 2, 2, 5, 5), {{0, 0}, {2, 3, 0, 0}}},
      {makeSettings(I, V, false, 1, 1, 2.5f, 2.5f, 1, 1), {{0, 0}, {3, 4, 0, 0}}},
  };
  for (const Row& row : rows) {
    const EffectiveLevels e = effectiveLevels(row.settings, kMax);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(e.inner[i], row.expected.inner[i]) << describe(row.settings) << ": inner " << i;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(e.outer[i], row.expected.outer[i]) << describe(row.settings) << ": outer " << i;
  }
}

// Each count below was made by drawing the patch on paper.
TEST(TessviewRules, PredictedCountsOfSmallPatches) {
  const Domain T = Domain::Triangles, Q = Domain::Quads, I = Domain::Isolines;
  const Spacing E = Spacing::Equal, O = Spacing::FractionalOdd, V = Spacing::FractionalEven;
  struct Row {
    TessSettings settings;
    long long expected;
  } rows[] = {
      // The patch itself: one triangle with its three corners.
      {makeSettings(T, E, false, 1, 1, 1, 1, 1, 1), 1},
      {makeSettings(T, E, true, 1, 1, 1, 1, 1, 1), 3},
      // Inner 2, outer 2: each edge halved, the inner ring collapses to the
      // centre, which fans to the six boundary vertices: 6 triangles, 7 points.
      {makeSettings(T, E, false, 2, 2, 2, 2, 2, 2), 6},
      {makeSettings(T, E, true, 2, 2, 2, 2, 2, 2), 7},
      // Fractional even rounds every 1 up to 2: the same picture.
      {makeSettings(T, V, false, 1, 1, 1, 1, 1, 1), 6},
      // Inner 3, outer 3: 9 boundary segments stitched to a 3-segment inner
      // triangle (9 + 3 = 12 triangles) plus the inner triangle: 13; 9 + 3
      // vertices.
      {makeSettings(T, E, false, 3, 3, 3, 3, 3, 3), 13},
      {makeSettings(T, E, true, 3, 3, 3, 3, 3, 3), 12},
      // Inner 1, outer 2 1 1: the inner level acts as 2, a centre point that
      // fans to the 4 boundary vertices: 4 triangles, 5 points.
      {makeSettings(T, E, false, 1, 1, 2, 1, 1, 1), 4},
      {makeSettings(T, E, true, 1, 1, 2, 1, 1, 1), 5},
      // Inner 4, outer 1 1 1: rings of 2 segments per edge (6 vertices) and
      // a centre. Outer strip 3 + 6 = 9, inner strip 6 fan triangles: 15.
      {makeSettings(T, E, false, 4, 4, 1, 1, 1, 1), 15},
      // The square itself as two triangles, four corners.
      {makeSettings(Q, E, false, 1, 1, 1, 1, 1, 1), 2},
      {makeSettings(Q, E, true, 1, 1, 1, 1, 1, 1), 4},
      // Inner 2 2, outer 2: a 2x2 grid of cells, two triangles each; 9 points.
      {makeSettings(Q, E, false, 2, 2, 2, 2, 2, 2), 8},
      {makeSettings(Q, E, true, 2, 2, 2, 2, 2, 2), 9},
      // Inner 3 1 (acting as 3 2), outer 1: the inner rectangle collapses to
      // a line of 2 vertices; the 4 boundary segments and the line's two
      // sides are stitched: 4 + 2 = 6 triangles, 6 points.
      {makeSettings(Q, E, false, 3, 1, 1, 1, 1, 1), 6},
      {makeSettings(Q, E, true, 3, 1, 1, 1, 1, 1), 6},
      // Inner 3.5 2 odd (5 3), outer 1 2 3 4 odd (1 3 3 5): 4x2 interior
      // grid vertices, 12 boundary ones: 2*8 + 12 - 2 = 26.
      {makeSettings(Q, O, false, 3.5f, 2, 1, 2, 3, 4), 26},
      // Isolines 3 x 4: three lines of four segments; five points each.
      {makeSettings(I, E, false, 1, 1, 3, 4, 1, 1), 12},
      {makeSettings(I, E, true, 1, 1, 3, 4, 1, 1), 15},
      // Isolines 2.5 x 2.5, odd: 3 lines (equal), 3 segments (odd): 9.
      {makeSettings(I, O, false, 1, 1, 2.5f, 2.5f, 1, 1), 9},
      // Isolines 1 x 1, even: one line of 2 segments, 3 points.
      {makeSettings(I, V, true, 1, 1, 1, 1, 1, 1), 3},
  };
  for (const Row& row : rows)
    EXPECT_EQ(predictPrimitives(row.settings, kMax), row.expected) << describe(row.settings);
}

TEST(TessviewRules, PrimitiveNames) {
  EXPECT_STREQ(primitiveName(makeSettings(Domain::Quads, Spacing::Equal, false, 1, 1, 1, 1, 1, 1)),
               "triangles");
  EXPECT_STREQ(
      primitiveName(makeSettings(Domain::Isolines, Spacing::Equal, false, 1, 1, 1, 1, 1, 1)),
      "lines");
  EXPECT_STREQ(
      primitiveName(makeSettings(Domain::Isolines, Spacing::Equal, true, 1, 1, 1, 1, 1, 1)),
      "points");
}
