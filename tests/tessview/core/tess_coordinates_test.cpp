// GL's reference tessellation coordinates and their comparison with a
// driver's, without GL: counts against the rules, hand-computed sets, the
// properties GL's text fixes, and faults the comparison must find.
#include "tessview/core/coordinate_check.h"
#include "tessview/core/rules.h"
#include "settings_cases.h"
#include "tessview/core/tess_coordinates.h"
#include "tessview/core/title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace tessview;

namespace {

const int kMax = 64;
const Domain kDomains[] = {Domain::Triangles, Domain::Quads, Domain::Isolines};
const Spacing kSpacings[] = {Spacing::Equal, Spacing::FractionalEven, Spacing::FractionalOdd};

std::string name(const TessSettings& s, int maxLevel) {
  return describe(s) + ", max " + std::to_string(maxLevel);
}

// Levels for every domain and spacing: one level everywhere, and rows of
// their own (GL's special cases among them).
std::vector<TessSettings> levelRows(Domain domain, Spacing spacing, int maxLevel) {
  const float m = static_cast<float>(maxLevel);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<TessSettings> rows;
  for (float l : {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.3f, 4.0f, 4.9f, 7.0f, m - 1.5f, m - 1.0f,
                  m - 0.5f, m, m + 1.0f, 1000.0f})
    rows.push_back(makeSettings(domain, spacing, false, l, l, l, l, l, l));
  const float more[][6] = {
      {3.3f, 2.0f, 1.0f, 2.5f, 7.0f, 4.9f},  {2.5f, 7.0f, m, 1.0f, 100.0f, 3.0f},
      {m - 0.1f, 1.5f, 2.0f, 3.3f, 1.0f, m}, {4.9f, 3.0f, 1.0f, 1.0f, 1.0f, 1.0f},
      {1.0f, 1.0f, 2.0f, 1.0f, 1.0f, 1.0f},  {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.5f},
      {1.0f, 5.0f, 1.0f, 1.0f, 1.0f, 1.0f},  {7.0f, 1.0f, 3.0f, 1.0f, 1.0f, 1.0f},
      {1.0f, 3.5f, 1.0f, 1.0f, 1.0f, 1.0f},  {0.0f, -2.0f, 3.0f, 2.0f, 1.0f, 4.0f},
      {1.0f, 3.5f, 2.5f, 1.0f, 2.5f, 1.0f}, // quads' inner vertices amid edges'
      {nan, 2.5f, 3.0f, 3.0f, 3.0f, 3.0f},   {3.0f, 3.0f, 0.0f, 3.0f, 3.0f, 3.0f},
      {3.0f, 3.0f, 3.0f, 3.0f, 3.0f, nan},   {5.5f, 2.5f, 3.3f, 4.0f, 6.2f, 7.0f},
  };
  for (const float* r : more)
    rows.push_back(makeSettings(domain, spacing, false, r[0], r[1], r[2], r[3], r[4], r[5]));
  return rows;
}

// Where a pretend driver puts the short segments of every free
// subdivision: at segment j (or the last allowed, for few segments), of a
// length of the given fraction of 1 / n.
struct Placement {
  int shortSegment = 1;
  double shortFraction = 0.4;
};

std::vector<std::vector<double>> placedPoints(const ReferenceSet& set, Placement p) {
  std::vector<std::vector<double>> points;
  for (const Subdivision& s : set.subdivisions)
    points.push_back(s.free ? freePoints(s.segments,
                                         std::min(p.shortSegment, lastShortSegment(s.segments)),
                                         p.shortFraction / s.segments)
                            : fixedPoints(s));
  return points;
}

// A driver's records for one patch, made from the reference set with the
// placement.
std::vector<CapturedVertex> driverVertices(const TessSettings& s, int patch, Placement p) {
  const ReferenceSet set = referenceSet(s, kMax);
  std::vector<CapturedVertex> vertices;
  for (const TessCoord& c : placeVertices(set, placedPoints(set, p))) {
    CapturedVertex v;
    v.patch = patch;
    v.coord[0] = static_cast<float>(c.u);
    v.coord[1] = static_cast<float>(c.v);
    v.coord[2] = static_cast<float>(c.w);
    vertices.push_back(v);
  }
  return vertices;
}

std::vector<CoordinateMismatch> check(const TessSettings& s, const std::vector<CapturedVertex>& v) {
  return checkCoordinates(s, {levelsOf(s, 0)}, v, kMax);
}

// The findings, the first few of them in full.
std::string joined(const std::vector<CoordinateMismatch>& findings) {
  std::vector<std::string> lines;
  for (const CoordinateMismatch& m : findings)
    lines.push_back(coordinateLine(m));
  std::string text;
  for (size_t i = 0; i < lines.size() && i < 5; ++i)
    text += lines[i] + "\n";
  if (lines.size() > 5)
    text += "(" + std::to_string(lines.size()) + " findings)\n";
  return text;
}

// The coordinates of a set, sorted, each rounded to 1e-9 so that exact
// values compare equal.
std::vector<std::vector<double>> sortedCoords(const std::vector<TessCoord>& coords) {
  std::vector<std::vector<double>> out;
  for (const TessCoord& c : coords)
    out.push_back(
        {std::round(c.u * 1e9) / 1e9, std::round(c.v * 1e9) / 1e9, std::round(c.w * 1e9) / 1e9});
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace

TEST(TessviewTessCoordinates, VertexCountIsTheRulesPointModeCount) {
  for (int maxLevel : {kMax, 15})
    for (Domain domain : kDomains)
      for (Spacing spacing : kSpacings)
        for (TessSettings s : levelRows(domain, spacing, maxLevel)) {
          s.pointMode = true;
          const ReferenceSet set = referenceSet(s, maxLevel);
          EXPECT_EQ(static_cast<long long>(set.vertices.size()), predictPrimitives(s, maxLevel))
              << name(s, maxLevel);
          for (const ReferenceVertex& v : set.vertices)
            for (const SubdivisionPoint& p : {v.a, v.b}) {
              ASSERT_LT(p.subdivision, static_cast<int>(set.subdivisions.size()));
              ASSERT_LE(p.index, set.subdivisions[static_cast<size_t>(p.subdivision)].segments)
                  << name(s, maxLevel);
            }
        }
}

TEST(TessviewTessCoordinates, SubdivisionsAreFixedOrFreeAsGlSays) {
  const Spacing E = Spacing::Equal, V = Spacing::FractionalEven, O = Spacing::FractionalOdd;
  struct Row {
    Spacing spacing;
    float level;
    int segments;
    bool free;
  } rows[] = {
      {E, 2.5f, 3, false}, {E, 7.0f, 7, false},  {V, 1.5f, 2, false},    {V, 2.5f, 4, true},
      {V, 4.0f, 4, false}, {V, 63.0f, 64, true}, {V, 100.0f, 64, false}, {O, 1.5f, 3, true},
      {O, 3.0f, 3, false}, {O, 3.3f, 5, true},   {O, 64.0f, 63, false},  {O, 62.5f, 63, true},
      {O, 0.5f, 1, false},
  };
  for (const Row& row : rows) {
    // The isolines' second outer level takes the spacing (the first is equal).
    const TessSettings s =
        makeSettings(Domain::Isolines, row.spacing, false, 1, 1, 1, row.level, 1, 1);
    const ReferenceSet set = referenceSet(s, kMax);
    const Subdivision& along = set.subdivisions[static_cast<size_t>(set.outer[1])];
    EXPECT_EQ(along.segments, row.segments) << name(s, kMax);
    EXPECT_EQ(along.free, row.free) << name(s, kMax);
    if (!row.free) {
      const std::vector<double> t = fixedPoints(along);
      for (size_t i = 0; i <= static_cast<size_t>(along.segments); ++i)
        EXPECT_DOUBLE_EQ(t[i], static_cast<double>(i) / along.segments) << name(s, kMax);
    }
  }

  // An inner level of 1 raised to 1 + epsilon: 3 segments under
  // fractional_odd whose two short ones have GL's limit length 0.
  const ReferenceSet raised =
      referenceSet(makeSettings(Domain::Triangles, O, false, 1, 1, 2, 1, 1, 1), kMax);
  const Subdivision& inner = raised.subdivisions[static_cast<size_t>(raised.inner[0])];
  EXPECT_TRUE(inner.raised);
  EXPECT_FALSE(inner.free);
  EXPECT_EQ(fixedPoints(inner), (std::vector<double>{0, 0, 1, 1}));

  // Edges and inner levels of one clamped level share one subdivision.
  const ReferenceSet shared =
      referenceSet(makeSettings(Domain::Triangles, O, false, 3.5f, 1, 3.5f, 2.5f, 3.5f, 1), kMax);
  EXPECT_EQ(shared.outer[0], shared.inner[0]);
  EXPECT_EQ(shared.outer[2], shared.inner[0]);
  EXPECT_NE(shared.outer[1], shared.inner[0]);
  const ReferenceSet clamped =
      referenceSet(makeSettings(Domain::Quads, E, false, 100, 64, 200, 64, 1, 1), kMax);
  EXPECT_EQ(clamped.inner[0], clamped.inner[1]);
  EXPECT_EQ(clamped.outer[0], clamped.inner[0]);
}

TEST(TessviewTessCoordinates, FreePointsHaveTwoEqualShortSegmentsPlacedSymmetrically) {
  for (int n : {3, 4, 5, 8, 63, 64})
    for (int j = 0; j <= lastShortSegment(n); ++j)
      for (double fraction : {0.0, 0.3, 1.0}) {
        SCOPED_TRACE("n " + std::to_string(n) + ", j " + std::to_string(j) + ", s " +
                     std::to_string(fraction) + " / n");
        const double s = fraction / n, l = (1 - 2 * s) / (n - 2);
        const std::vector<double> t = freePoints(n, j, s);
        ASSERT_EQ(t.size(), static_cast<size_t>(n) + 1);
        EXPECT_EQ(t[0], 0.0);
        auto at = [&t](int i) { return t[static_cast<size_t>(i)]; };
        EXPECT_EQ(at(n), 1.0);
        for (int i = 0; i <= n / 2; ++i)
          EXPECT_EQ(at(n - i), 1.0 - at(i));
        for (int m = 0; m < n; ++m)
          EXPECT_NEAR(at(m + 1) - at(m), m == j || m == n - 1 - j ? s : l, 1e-12) << m;
      }
  // Lengths beyond [0, 1 / n] and placements beyond the middle are taken
  // to the nearest allowed.
  EXPECT_EQ(freePoints(5, 1, 0.5), freePoints(5, 1, 0.2));
  EXPECT_EQ(freePoints(5, 7, 0.1), freePoints(5, 1, 0.1));
}

TEST(TessviewTessCoordinates, HandComputedSets) {
  const double third = 1.0 / 3, two = 2.0 / 3;
  struct Row {
    TessSettings settings;
    std::vector<TessCoord> expected;
  } rows[] = {
      {makeSettings(Domain::Quads, Spacing::Equal, false, 2, 2, 2, 2, 2, 2),
       {{0, 0}, {0, 0.5}, {0, 1}, {0.5, 0}, {0.5, 0.5}, {0.5, 1}, {1, 0}, {1, 0.5}, {1, 1}}},
      // The inner ring's corners where the perpendiculars through the inner
      // subdivision's first points meet: (1 - 4/9, 2/9, 2/9).
      {makeSettings(Domain::Triangles, Spacing::Equal, false, 3, 1, 3, 3, 3, 1),
       {{1, 0, 0},
        {0, 1, 0},
        {0, 0, 1},
        {0, third, two},
        {0, two, third},
        {third, 0, two},
        {two, 0, third},
        {third, two, 0},
        {two, third, 0},
        {5.0 / 9, 2.0 / 9, 2.0 / 9},
        {2.0 / 9, 5.0 / 9, 2.0 / 9},
        {2.0 / 9, 2.0 / 9, 5.0 / 9}}},
      // Two lines (v = 0, 1/2), three segments each.
      {makeSettings(Domain::Isolines, Spacing::Equal, false, 1, 1, 2, 3, 1, 1),
       {{0, 0}, {third, 0}, {two, 0}, {1, 0}, {0, 0.5}, {third, 0.5}, {two, 0.5}, {1, 0.5}}},
      // The first inner level, raised from 1, divides u into 0, 0, 1, 1:
      // the inner vertices lie on the u = 0 and u = 1 edges, beside the
      // edges' own corners; the second divides v into thirds.
      {makeSettings(Domain::Quads, Spacing::FractionalOdd, false, 1, 3, 1, 1, 1, 1),
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, third}, {0, two}, {1, third}, {1, two}}},
      // Triangles with a raised inner level under fractional_odd: the inner
      // ring's three vertices on the corners, beside the corners.
      {makeSettings(Domain::Triangles, Spacing::FractionalOdd, false, 1, 1, 1, 1, 1, 1),
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {makeSettings(Domain::Triangles, Spacing::FractionalOdd, false, 1, 1, 3, 1, 1, 1),
       {{1, 0, 0},
        {0, 1, 0},
        {0, 0, 1},
        {0, third, two},
        {0, two, third},
        {1, 0, 0},
        {0, 1, 0},
        {0, 0, 1}}},
  };
  for (const Row& row : rows) {
    const ReferenceSet set = referenceSet(row.settings, kMax);
    std::vector<std::vector<double>> points;
    for (const Subdivision& s : set.subdivisions) {
      EXPECT_FALSE(s.free) << name(row.settings, kMax);
      points.push_back(fixedPoints(s));
    }
    EXPECT_EQ(sortedCoords(placeVertices(set, points)), sortedCoords(row.expected))
        << name(row.settings, kMax);
  }
}

// What GL's text fixes for every set: coordinates in [0, 1] (triangles
// summing to 1); each outer edge's distinct vertices are its own
// subdivision's points, symmetric; the whole set has the domain's
// symmetries where the levels have them.
TEST(TessviewTessCoordinates, EdgesAndSymmetriesOfEverySet) {
  for (Domain domain : kDomains)
    for (Spacing spacing : kSpacings)
      for (const TessSettings& s : levelRows(domain, spacing, kMax)) {
        SCOPED_TRACE(name(s, kMax));
        const ReferenceSet set = referenceSet(s, kMax);
        if (set.vertices.empty())
          continue;
        const std::vector<std::vector<double>> points = placedPoints(set, Placement());
        const std::vector<TessCoord> coords = placeVertices(set, points);
        for (const TessCoord& c : coords) {
          for (double x : {c.u, c.v, c.w}) {
            EXPECT_GE(x, -1e-12);
            EXPECT_LE(x, 1 + 1e-12);
          }
          if (domain == Domain::Triangles)
            EXPECT_NEAR(c.u + c.v + c.w, 1.0, 1e-12);
          else
            EXPECT_EQ(c.w, 0.0);
        }
        // Edge e of triangles is coordinate e = 0, along coordinate e + 1;
        // quads: u = 0, v = 0, u = 1, v = 1.
        // (Inner levels raised from 1 under fractional_odd put inner
        // vertices on the edges too; HandComputedSets has those.)
        const bool innerOnEdges =
            std::any_of(set.subdivisions.begin(), set.subdivisions.end(),
                        [](const Subdivision& sub) { return sub.raised && sub.segments == 3; });
        const int edges = innerOnEdges                  ? 0
                          : domain == Domain::Triangles ? 3
                          : domain == Domain::Quads     ? 4
                                                        : 0;
        for (int e = 0; e < edges; ++e) {
          std::vector<double> along;
          for (const TessCoord& c : coords) {
            const double x[3] = {c.u, c.v, c.w};
            const int fixed = domain == Domain::Triangles ? e : e % 2;
            const double at = domain == Domain::Quads && e >= 2 ? 1.0 : 0.0;
            if (x[fixed] == at)
              along.push_back(domain == Domain::Triangles ? x[(e + 1) % 3] : x[1 - fixed]);
          }
          std::sort(along.begin(), along.end());
          along.erase(std::unique(along.begin(), along.end()), along.end());
          std::vector<double> expected = points[static_cast<size_t>(set.outer[e])];
          expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
          ASSERT_EQ(along.size(), expected.size()) << "edge " << e;
          for (size_t i = 0; i < along.size(); ++i) {
            EXPECT_NEAR(along[i], expected[i], 1e-12) << "edge " << e;
            EXPECT_NEAR(along[i], 1 - along[along.size() - 1 - i], 1e-12) << "edge " << e;
          }
        }
        // Levels alike all round give a set alike under the domain's turns
        // and mirrors.
        const std::vector<std::vector<double>> sorted = sortedCoords(coords);
        auto mapped = [&](auto f) {
          std::vector<TessCoord> out;
          for (const TessCoord& c : coords)
            out.push_back(f(c));
          return sortedCoords(out);
        };
        const bool allAlike =
            s.outer[0] == s.outer[1] && s.outer[1] == s.outer[2] &&
            (domain != Domain::Quads || (s.outer[2] == s.outer[3] && s.inner[0] == s.inner[1]));
        if (domain == Domain::Triangles && allAlike) {
          EXPECT_EQ(mapped([](TessCoord c) { return TessCoord{c.v, c.w, c.u}; }), sorted);
          EXPECT_EQ(mapped([](TessCoord c) { return TessCoord{c.v, c.u, c.w}; }), sorted);
        }
        if (domain == Domain::Quads && allAlike) {
          EXPECT_EQ(mapped([](TessCoord c) { return TessCoord{c.v, c.u, 0}; }), sorted);
        }
        if (domain == Domain::Quads && s.outer[0] == s.outer[2]) {
          EXPECT_EQ(mapped([](TessCoord c) { return TessCoord{1 - c.u, c.v, 0}; }), sorted);
        }
        if (domain == Domain::Quads && s.outer[1] == s.outer[3]) {
          EXPECT_EQ(mapped([](TessCoord c) { return TessCoord{c.u, 1 - c.v, 0}; }), sorted);
        }
        if (domain == Domain::Isolines) {
          EXPECT_EQ(mapped([](TessCoord c) { return TessCoord{1 - c.u, c.v, 0}; }), sorted);
        }
      }
}

// A driver that places the short segments of fractional spacing its own
// way, alike for alike levels, agrees with the reference set: the
// comparison finds its placement.
TEST(TessviewCoordinateCheck, AnyPlacementGlAllowsAgrees) {
  const Placement placements[] = {{0, 0.4}, {1, 0.25}, {3, 0.9}, {31, 0.6}, {1, 1.0}};
  for (Domain domain : kDomains)
    for (Spacing spacing : kSpacings)
      for (const TessSettings& s : levelRows(domain, spacing, kMax))
        for (Placement p : placements)
          EXPECT_EQ(joined(check(s, driverVertices(s, 0, p))), "")
              << name(s, kMax) << ", short segment " << p.shortSegment << ", length "
              << p.shortFraction << " / n";
}

TEST(TessviewCoordinateCheck, FindingsNameThePatchAndTheVertex) {
  const TessSettings tri = makeSettings(Domain::Triangles, Spacing::Equal, false, 3, 1, 3, 3, 3, 1);
  const TessSettings quad = makeSettings(Domain::Quads, Spacing::Equal, false, 2, 2, 2, 2, 2, 2);
  // A vertex of the u = 0 edge moved; another given twice, which is one
  // vertex all the same.
  std::vector<CapturedVertex> t = driverVertices(tri, 4, Placement());
  ASSERT_EQ(t[1].coord[1], 1.0f / 3);
  t[1].coord[1] = 0.25f;
  t[1].coord[2] = 0.75f;
  t.push_back(t[5]);
  EXPECT_EQ(joined(checkCoordinates(tri, {levelsOf(tri, 4)}, t, kMax)),
            "coordinates: patch 4: (0, 0.25, 0.75) not in the reference set\n");

  // One vertex moved and one missing.
  std::vector<CapturedVertex> q = driverVertices(quad, 7, Placement());
  ASSERT_EQ(q[0].coord[1], 0.5f);
  q[0].coord[0] = 0.1f;
  q.pop_back();
  EXPECT_EQ(joined(checkCoordinates(quad, {levelsOf(quad, 7)}, q, kMax)),
            "coordinates: patch 7: 8 vertices, expected 9\n"
            "coordinates: patch 7: (0.1, 0.5) not in the reference set\n");

  // A patch the levels do not list expects nothing; one listed but missing
  // expects all of its vertices.
  EXPECT_EQ(joined(checkCoordinates(quad, {levelsOf(quad, 1)}, {q[1]}, kMax)),
            "coordinates: patch 1: 0 vertices, expected 9\n"
            "coordinates: patch 7: 1 vertices, expected 0\n"
            "coordinates: patch 7: (0, 1) not in the reference set\n");
}

// Drivers that break what GL fixes are caught, each by at least one
// finding.
TEST(TessviewCoordinateCheck, WhatGlFixesIsChecked) {
  using V = std::vector<CapturedVertex>;
  struct Row {
    const char* what;
    TessSettings settings;
    V (*driver)(const TessSettings&);
  } rows[] = {
      {"short segments of unequal lengths",
       makeSettings(Domain::Isolines, Spacing::FractionalOdd, false, 1, 1, 1, 3.5f, 1, 1),
       [](const TessSettings& s) {
         V v = driverVertices(s, 0, {1, 0.5});
         for (CapturedVertex& c : v) // the second short segment made longer
           if (c.coord[0] > 0.5f && c.coord[0] < 0.9f)
             c.coord[0] += 0.01f;
         return v;
       }},
      {"edges of one level placing their short segments apart",
       makeSettings(Domain::Quads, Spacing::FractionalEven, false, 2, 2, 5.5f, 2, 5.5f, 2),
       [](const TessSettings& s) {
         V v = driverVertices(s, 0, {0, 0.5});
         const V other = driverVertices(s, 0, {2, 0.5});
         for (size_t i = 0; i < v.size(); ++i)
           if (v[i].coord[0] == 1.0f)
             v[i] = other[i];
         return v;
       }},
      {"an inner level subdivided apart from an edge of its level",
       makeSettings(Domain::Triangles, Spacing::FractionalOdd, false, 3.5f, 1, 3.5f, 1, 1, 1),
       [](const TessSettings& s) {
         V v = driverVertices(s, 0, {1, 0.5});
         const V other = driverVertices(s, 0, {0, 0.5});
         for (size_t i = 0; i < v.size(); ++i)
           if (v[i].coord[0] != 0.0f)
             v[i] = other[i];
         return v;
       }},
      {"an edge of exact equal spacing with a fractional look",
       makeSettings(Domain::Triangles, Spacing::FractionalEven, false, 4, 1, 4, 4, 4, 1),
       [](const TessSettings& s) {
         TessSettings other = s;
         other.outer[0] = 3.5f;
         return driverVertices(other, 0, {1, 0.5});
       }},
      {"the inner ring off GL's perpendiculars",
       makeSettings(Domain::Triangles, Spacing::Equal, false, 4, 1, 1, 1, 1, 1),
       [](const TessSettings& s) {
         V v = driverVertices(s, 0, Placement());
         for (CapturedVertex& c : v) // each side's points spaced as on the edge
           if (c.coord[0] > 0.0f && c.coord[1] > 0.0f && c.coord[2] > 0.0f) {
             const float least = std::min({c.coord[0], c.coord[1], c.coord[2]});
             for (float& x : c.coord)
               x = x == least ? x : (x - least) * (1 - least) / (1 - 3 * least) + least;
           }
         return v;
       }},
      {"the inner levels of quads the other way round",
       makeSettings(Domain::Quads, Spacing::Equal, false, 2, 3, 1, 1, 1, 1),
       [](const TessSettings& s) {
         TessSettings other = s;
         std::swap(other.inner[0], other.inner[1]);
         return driverVertices(other, 0, Placement());
       }},
      {"inner vertices of a raised level moved off the edge",
       makeSettings(Domain::Quads, Spacing::FractionalOdd, false, 1, 3.5f, 1, 1, 1, 1),
       [](const TessSettings& s) {
         V v = driverVertices(s, 0, Placement());
         for (CapturedVertex& c : v)
           if (c.coord[1] > 0.0f && c.coord[1] < 1.0f)
             c.coord[0] = c.coord[0] == 0.0f ? 0.01f : 0.99f;
         return v;
       }},
      {"isolines with a line at v = 1",
       makeSettings(Domain::Isolines, Spacing::Equal, false, 1, 1, 2, 2, 1, 1),
       [](const TessSettings& s) {
         V v = driverVertices(s, 0, Placement());
         for (CapturedVertex& c : v)
           c.coord[1] *= 2.0f;
         return v;
       }},
  };
  for (const Row& row : rows) {
    const V driven = row.driver(row.settings);
    EXPECT_FALSE(check(row.settings, driven).empty())
        << row.what << ": " << name(row.settings, kMax);
    EXPECT_EQ(joined(check(row.settings, driverVertices(row.settings, 0, {1, 0.5}))), "")
        << row.what << ", as GL has it";
  }
}

namespace {

// The records of a driver that rounds to 16.16 fixed point, as llvmpipe and
// zink do.
std::vector<CapturedVertex> fixedPoint(std::vector<CapturedVertex> v) {
  for (CapturedVertex& c : v)
    for (float& x : c.coord)
      x = std::round(x * 65536.0f) / 65536.0f;
  return v;
}

// One isoline (v = 0) through the points.
std::vector<CapturedVertex> isoline(const std::vector<double>& points) {
  std::vector<CapturedVertex> v;
  for (double t : points) {
    CapturedVertex c;
    c.coord[0] = static_cast<float>(t);
    v.push_back(c);
  }
  return v;
}

// Points with the segment lengths given, in order.
std::vector<double> fromSegments(const std::vector<double>& lengths) {
  std::vector<double> t = {0.0};
  for (double l : lengths)
    t.push_back(t.back() + l);
  t.back() = 1.0;
  return t;
}

} // namespace

// Short segments of any length a driver can show, around the tolerance
// and far below it, placed anywhere GL allows, agree: both sets merge
// points alike, and the short length is the driver's own.
TEST(TessviewCoordinateCheck, ShortSegmentsNearTheToleranceAgree) {
  const double tolerance = kCoordinateTolerance;
  for (Domain domain : kDomains)
    for (float level : {4.03f, 24.03f, 62.02f})
      for (double shortLength : {0.0, 2.0 / 65536, 0.5 * tolerance, 0.9 * tolerance, tolerance,
                                 1.1 * tolerance, 1.3 * tolerance, 2.5 * tolerance})
        for (int j : {0, 1, 9, 31}) {
          const TessSettings s =
              makeSettings(domain, Spacing::FractionalEven, false, 3.5f, 2,
                           domain == Domain::Isolines ? 1 : level, level, level, level);
          const ReferenceSet set = referenceSet(s, kMax);
          const int n = set.subdivisions[static_cast<size_t>(set.outer[1])].segments;
          const Placement p{j, shortLength * n};
          EXPECT_EQ(joined(check(s, fixedPoint(driverVertices(s, 0, p)))), "")
              << name(s, kMax) << ", short segment " << j << " of length " << shortLength;
        }
}

// Drivers that break what GL fixes for fractional spacing, or move, lose or
// add a vertex, are caught.
TEST(TessviewCoordinateCheck, ABrokenDriverSetIsCaught) {
  using V = std::vector<CapturedVertex>;
  const double moved = 1.5 * kCoordinateTolerance;
  const TessSettings line = makeSettings(Domain::Isolines, Spacing::FractionalOdd, false, 1, 1, 1,
                                         5.5f, 1, 1); // 7 segments
  const double s = 0.05, l = (1 - 2 * s) / 5;
  const TessSettings quads =
      makeSettings(Domain::Quads, Spacing::FractionalEven, false, 5.5f, 3.3f, 5.5f, 4, 5.5f, 7);
  const TessSettings tri =
      makeSettings(Domain::Triangles, Spacing::FractionalOdd, false, 5.5f, 1, 3.3f, 5.5f, 7, 1);
  const TessSettings equal = makeSettings(Domain::Quads, Spacing::Equal, false, 4, 4, 4, 4, 4, 4);
  auto interior = [](V& v) -> CapturedVertex& {
    return *std::find_if(v.begin(), v.end(), [](const CapturedVertex& c) {
      return c.coord[0] > 0.3f && c.coord[0] < 0.7f && c.coord[1] > 0.3f && c.coord[1] < 0.7f;
    });
  };
  struct Row {
    const char* what;
    TessSettings settings;
    V driven;
  } rows[] = {
      {"the short segments placed asymmetrically", line,
       isoline(fromSegments({l, s, l, l, s, l, l}))},
      {"short segments of unequal lengths", line,
       isoline(fromSegments({l - 0.001, s, l, l, l, s + 0.002, l - 0.001}))},
      {"a line's vertex moved by 1.5 times the tolerance", line,
       [&] {
         V v = isoline(fromSegments({l, s, l, l, l, s, l}));
         v[3].coord[0] += static_cast<float>(moved);
         return v;
       }()},
      {"an inner vertex of equal spacing moved", equal,
       [&] {
         V v = driverVertices(equal, 0, Placement());
         interior(v).coord[1] -= static_cast<float>(moved);
         return v;
       }()},
      {"an inner vertex of fractional quads moved", quads,
       [&] {
         V v = driverVertices(quads, 0, Placement());
         interior(v).coord[0] += static_cast<float>(moved);
         return v;
       }()},
      {"an inner vertex of fractional triangles moved", tri,
       [&] {
         V v = driverVertices(tri, 0, Placement());
         CapturedVertex& c = *std::find_if(v.begin(), v.end(), [](const CapturedVertex& x) {
           return x.coord[0] > 0.2f && x.coord[1] > 0.2f && x.coord[2] > 0.2f;
         });
         c.coord[0] += static_cast<float>(moved);
         c.coord[1] -= static_cast<float>(moved);
         return v;
       }()},
      {"a vertex missing", quads,
       [&] {
         V v = driverVertices(quads, 0, Placement());
         v.erase(v.begin() + static_cast<long>(v.size() / 2));
         return v;
       }()},
      {"an extra vertex", tri,
       [&] {
         V v = driverVertices(tri, 0, Placement());
         CapturedVertex c = v.back();
         c.coord[0] = 0.25f;
         c.coord[1] = 0.25f;
         c.coord[2] = 0.5f;
         v.push_back(c);
         return v;
       }()},
  };
  EXPECT_EQ(joined(check(line, isoline(fromSegments({l, s, l, l, l, s, l})))), "");
  for (const Row& row : rows) {
    EXPECT_FALSE(check(row.settings, row.driven).empty())
        << row.what << ": " << name(row.settings, kMax);
    EXPECT_EQ(joined(check(row.settings, driverVertices(row.settings, 0, {1, 0.5}))), "")
        << row.what << ", as GL has it";
  }
}
