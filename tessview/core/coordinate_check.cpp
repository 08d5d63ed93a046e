#include "tessview/core/coordinate_check.h"

#include "tessview/core/title.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <unordered_map>

namespace tessview {

namespace {

const double kTolerance = kCoordinateTolerance;

// A patch's run of the captured vertices, for range-for.
struct Range {
  const CapturedVertex* const* first;
  size_t count;
  const CapturedVertex* const* begin() const { return first; }
  const CapturedVertex* const* end() const { return first + count; }
};

bool near(const TessCoord& a, const TessCoord& b) {
  return std::fabs(a.u - b.u) <= kTolerance && std::fabs(a.v - b.v) <= kTolerance &&
         std::fabs(a.w - b.w) <= kTolerance;
}

bool same(const TessCoord& a, const TessCoord& b, double within) {
  return std::fabs(a.u - b.u) <= within && std::fabs(a.v - b.v) <= within &&
         std::fabs(a.w - b.w) <= within;
}

// The vertices of a set of coordinates, by the one rule both the driver's
// and the reference set are merged by: coordinates within kSamePoint (or
// `within`) of each other, joined transitively, are one vertex. The result
// (the first of each vertex in increasing u) does not depend on the order
// of coords.
std::vector<size_t> distinct(const std::vector<TessCoord>& coords, double within = kSamePoint) {
  std::vector<size_t> order(coords.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const TessCoord &x = coords[a], &y = coords[b];
    return x.u != y.u ? x.u < y.u : x.v != y.v ? x.v < y.v : x.w != y.w ? x.w < y.w : a < b;
  });
  // Union-find over positions in order; each group's root is its first.
  std::vector<size_t> root(order.size());
  std::iota(root.begin(), root.end(), size_t(0));
  auto find = [&](size_t i) {
    while (root[i] != i)
      i = root[i] = root[root[i]];
    return i;
  };
  for (size_t i = 0; i < order.size(); ++i)
    for (size_t k = i + 1; k < order.size() && coords[order[k]].u <= coords[order[i]].u + within;
         ++k)
      if (same(coords[order[i]], coords[order[k]], within)) {
        const size_t a = find(i), b = find(k);
        root[std::max(a, b)] = std::min(a, b);
      }
  std::vector<size_t> firsts;
  for (size_t i = 0; i < order.size(); ++i)
    if (find(i) == i)
      firsts.push_back(order[i]);
  return firsts;
}

// Distinct coordinates, to look coordinates up in.
class CoordinateSet {
public:
  explicit CoordinateSet(const std::vector<TessCoord>& coords) {
    for (size_t i : distinct(coords))
      sorted.push_back(coords[i]);
  }
  size_t size() const { return sorted.size(); }
  bool contains(const TessCoord& c) const {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), c.u - kTolerance,
                               [](const TessCoord& a, double u) { return a.u < u; });
    for (; it != sorted.end() && it->u <= c.u + kTolerance; ++it)
      if (near(*it, c))
        return true;
    return false;
  }

private:
  std::vector<TessCoord> sorted; // by u
};

// Sorted, and merged by the rule of distinct() on one coordinate.
void sortDistinct(std::vector<double>& values) {
  std::sort(values.begin(), values.end());
  std::vector<double> kept;
  for (double x : values)
    if (kept.empty() || x - kept.back() > kSamePoint)
      kept.push_back(x);
  values.swap(kept);
}

// The driver's values of a subdivision's points: the positions along every
// edge it divides, and for the inner levels the coordinate they divide
// (quads) or the position along each ring's side (triangles, by inverting
// the ring placement of tess_coordinates.h). inside: of the inner levels,
// only vertices off the outer edges count (none of the edges' values mixed
// in, unless GL puts inner vertices on the edges).
std::vector<double> pointValues(const ReferenceSet& set, int k,
                                const std::vector<TessCoord>& coords, bool inside) {
  std::vector<double> values;
  for (const TessCoord& t : coords) {
    const double c[3] = {t.u, t.v, t.w};
    const bool onEdge = set.domain == Domain::Triangles
                            ? *std::min_element(c, c + 3) <= kSamePoint
                            : std::min({c[0], c[1], 1.0 - c[0], 1.0 - c[1]}) <= kSamePoint;
    const bool inner = !inside || !onEdge;
    switch (set.domain) {
    case Domain::Triangles: {
      for (int edge = 0; edge < 3; ++edge)
        if (set.outer[edge] == k && c[edge] <= kTolerance)
          values.push_back(c[(edge + 1) % 3]);
      if (set.inner[0] == k && inner) {
        const int least = static_cast<int>(std::min_element(c, c + 3) - c);
        values.push_back(c[(least + 1) % 3] + c[least] / 2.0);
        values.push_back(c[(least + 2) % 3] + c[least] / 2.0);
      }
      break;
    }
    case Domain::Quads:
      if ((set.outer[0] == k && c[0] <= kTolerance) ||
          (set.outer[2] == k && c[0] >= 1.0 - kTolerance))
        values.push_back(c[1]);
      if ((set.outer[1] == k && c[1] <= kTolerance) ||
          (set.outer[3] == k && c[1] >= 1.0 - kTolerance))
        values.push_back(c[0]);
      if (set.inner[0] == k && inner)
        values.push_back(c[0]);
      if (set.inner[1] == k && inner)
        values.push_back(c[1]);
      break;
    case Domain::Isolines:
      if (set.outer[1] == k)
        values.push_back(c[0]);
      break;
    }
  }
  sortDistinct(values);
  return values;
}

// The free subdivisions of n segments whose points are all among the
// driver's values (sorted, distinct, 0 and 1 among them). For each
// placement j, the short length is read from the driver: each pair of
// values x < y up to 1 / n apart where short segment j would start
// (x = j * L, with L = (1 - 2s) / (n - 2)) gives s = y - x, and s = 0 (the
// segment's ends one point) is tried too.
std::vector<std::vector<double>> fittingPoints(int n, const std::vector<double>& values) {
  auto present = [&](double x) {
    auto it = std::lower_bound(values.begin(), values.end(), x - kTolerance);
    return it != values.end() && *it <= x + kTolerance;
  };
  std::vector<std::vector<double>> fits;
  auto tryPoints = [&](int j, double s) {
    if (s > 1.0 / n + kTolerance)
      return;
    const std::vector<double> t = freePoints(n, j, s);
    for (size_t i = 1; i + 1 < t.size(); ++i)
      if (!present(t[i]))
        return;
    // (Fits within the tolerance of each other may still differ in what
    // they merge, or in the vertices they place from the points; only the
    // same points are one fit.)
    for (const std::vector<double>& old : fits) {
      bool alike = true;
      for (size_t i = 1; i + 1 < t.size() && alike; ++i)
        alike = std::fabs(old[i] - t[i]) <= kSamePoint;
      if (alike)
        return;
    }
    fits.push_back(t);
  };
  for (int j = 0; j <= lastShortSegment(n); ++j)
    for (size_t a = 0; a < values.size() && values[a] <= 0.5 + kTolerance; ++a) {
      const double x = values[a];
      for (size_t b = a + 1; b < values.size() && values[b] <= x + 1.0 / n + kTolerance; ++b) {
        const double s = values[b] - x;
        if (std::fabs(x - j * (1.0 - 2.0 * s) / (n - 2)) <= kTolerance)
          tryPoints(j, s);
      }
      if (std::fabs(x - static_cast<double>(j) / (n - 2)) <= kTolerance)
        tryPoints(j, 0.0);
    }
  return fits;
}

// The drivers' fixed-point step, and how far apart points may be and still
// come out of its rounding as one: a short segment that short may be one
// point or two on the driver (on a triangle's inner rings, which the driver
// places in fixed point ring by ring, it is both in one patch).
const double kStep = 1.0 / 65536;
const double kRoundedTogether = 4 * kStep;

// How far the set placed by the points is from the driver's distinct
// vertices: the driver's not in it and its own not among the driver's (so
// a fit whose inner points stand in for an edge's loses), plus the
// difference of the numbers of vertices once points the rounding may merge
// are one (so a fit that merges what the driver keeps apart loses). merged:
// the driver's vertices so counted.
size_t misfit(const ReferenceSet& set, const std::vector<std::vector<double>>& points,
              const std::vector<TessCoord>& coords, const std::vector<size_t>& firsts,
              const CoordinateSet& driver, size_t merged) {
  const std::vector<TessCoord> placed = placeVertices(set, points);
  const CoordinateSet reference(placed);
  size_t missing = 0;
  for (size_t i : firsts)
    missing += reference.contains(coords[i]) ? 0 : 1;
  for (size_t i : distinct(placed))
    missing += driver.contains(placed[i]) ? 0 : 1;
  const size_t own = distinct(placed, kRoundedTogether).size();
  return missing + std::max(own, merged) - std::min(own, merged);
}

// How well a fit's points (sorted) agree with the driver's values: how
// many of the values (sorted, distinct, with 0 and 1) its points take, each
// value by one point at most within the tolerance, less its inner points
// (all but its ends) that lie at none of the values seen (those the driver
// has there, without 0 and 1), such as inner points moved onto the edges.
long long agreement(const std::vector<double>& points, const std::vector<double>& values,
                    const std::vector<double>& seen) {
  long long taken = 0;
  for (size_t i = 0, j = 0; i < points.size() && j < values.size();) {
    if (i > 0 && points[i] - points[i - 1] <= kSamePoint) {
      ++i; // one point
    } else if (std::fabs(points[i] - values[j]) <= kTolerance) {
      ++taken;
      ++i;
      ++j;
    } else if (points[i] < values[j]) {
      ++i;
    } else {
      ++j;
    }
  }
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    auto it = std::lower_bound(seen.begin(), seen.end(), points[i] - kTolerance);
    if (it == seen.end() || *it > points[i] + kTolerance)
      --taken;
  }
  return taken;
}

// Whether the driver's coordinates and the reference set have as many
// vertices once points the rounding may merge are one. Rounding moves each
// end of a segment by half a step at most: the driver merged within
// kRoundedTogether must have between the reference's counts merged within
// 2 steps more and 2 steps less.
bool alikeUpToRounding(const std::vector<TessCoord>& coords, const std::vector<TessCoord>& placed) {
  const size_t driver = distinct(coords, kRoundedTogether).size();
  return distinct(placed, kRoundedTogether + 2 * kStep).size() <= driver &&
         driver <= distinct(placed, kRoundedTogether - 2 * kStep).size();
}

// One patch's findings, each with patch 0 (the caller numbers them).
std::vector<CoordinateMismatch> patchFindings(const TessSettings& settings,
                                              const CapturedVertex* const* captured, size_t count,
                                              int maxLevel) {
  std::vector<TessCoord> coords;
  coords.reserve(count);
  for (const CapturedVertex* v : Range{captured, count})
    coords.push_back(
        {v->coord[0], v->coord[1], settings.domain == Domain::Triangles ? v->coord[2] : 0.0});
  const std::vector<size_t> firsts = distinct(coords);

  const ReferenceSet set = referenceSet(settings, maxLevel);
  std::vector<std::vector<double>> points(set.subdivisions.size());
  std::vector<std::vector<std::vector<double>>> fits(set.subdivisions.size());
  for (size_t k = 0; k < set.subdivisions.size(); ++k) {
    const Subdivision& s = set.subdivisions[k];
    if (!s.free) {
      points[k] = fixedPoints(s);
      continue;
    }
    for (bool inside : {true, false})
      if (fits[k].empty()) {
        // (Inner levels whose vertices all lie on the edges show nothing
        // inside them.)
        const std::vector<double> seen = pointValues(set, static_cast<int>(k), coords, inside);
        if (seen.empty())
          continue;
        std::vector<double> values = seen;
        values.push_back(0.0);
        values.push_back(1.0);
        sortDistinct(values);
        fits[k] = fittingPoints(s.segments, values);
        // The fits that agree best with the driver's values first.
        std::stable_sort(fits[k].begin(), fits[k].end(),
                         [&](const std::vector<double>& a, const std::vector<double>& b) {
                           return agreement(a, values, seen) > agreement(b, values, seen);
                         });
      }
    points[k] = fits[k].empty() ? fixedPoints(s) : fits[k][0];
  }
  // Where several fit (values of other subdivisions mixed in, or short
  // segments that may or may not be merged), the one nearest the driver's
  // vertices, the others as chosen so far, round after round until no
  // choice changes, so that each choice sees the others' best. Of fits
  // equally near, the one that takes more of the driver's values: a wrong
  // fit of one subdivision can hide another's (inner points merged onto an
  // edge stand in for the edge's own), so that neither alone looks nearer.
  const CoordinateSet driver(coords);
  const size_t merged = distinct(coords, kRoundedTogether).size();
  std::vector<size_t> chosen(fits.size(), 0);
  bool changed = true;
  for (int round = 0; changed && round < 8; ++round) {
    changed = false;
    for (size_t k = 0; k < fits.size(); ++k) {
      if (fits[k].size() < 2)
        continue;
      size_t best = 0, bestMisfit = 0;
      for (size_t f = 0; f < fits[k].size(); ++f) {
        points[k] = fits[k][f];
        const size_t m = misfit(set, points, coords, firsts, driver, merged);
        if (f == 0 || m < bestMisfit) {
          best = f;
          bestMisfit = m;
        }
      }
      points[k] = fits[k][best];
      changed = changed || best != chosen[k];
      chosen[k] = best;
    }
  }

  const std::vector<TessCoord> placed = placeVertices(set, points);
  const CoordinateSet reference(placed);
  std::vector<CoordinateMismatch> findings;
  const bool triangles = settings.domain == Domain::Triangles;
  if (firsts.size() != reference.size() && !alikeUpToRounding(coords, placed)) {
    CoordinateMismatch mismatch;
    mismatch.vertices = static_cast<long long>(firsts.size());
    mismatch.expected = static_cast<long long>(reference.size());
    findings.push_back(mismatch);
  }
  for (size_t i : firsts)
    if (!reference.contains(coords[i])) {
      CoordinateMismatch stray;
      stray.stray = true;
      stray.triangles = triangles;
      std::copy(captured[i]->coord, captured[i]->coord + 3, stray.coord);
      findings.push_back(stray);
    }
  return findings;
}

// Patches with the same settings and the same coordinates, bit for bit and
// in the same order, have the same findings: most scenes have a few level
// combinations, each tessellated alike in every patch that has it. The key
// is a patch's settings and coordinates as bits.
class FindingMemo {
public:
  const std::vector<CoordinateMismatch>& findings(const TessSettings& settings,
                                                  const CapturedVertex* const* captured,
                                                  size_t count, int maxLevel) {
    key.clear();
    key.push_back(static_cast<uint32_t>(settings.domain));
    key.push_back(static_cast<uint32_t>(settings.spacing));
    key.push_back(settings.pointMode ? 1u : 0u);
    for (float level : settings.inner)
      key.push_back(bitsOf(level));
    for (float level : settings.outer)
      key.push_back(bitsOf(level));
    for (const CapturedVertex* v : Range{captured, count})
      for (float c : v->coord)
        key.push_back(bitsOf(c));
    auto found = known.find(key);
    if (found == known.end())
      found = known.emplace(key, patchFindings(settings, captured, count, maxLevel)).first;
    return found->second;
  }

private:
  static uint32_t bitsOf(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
  }
  struct KeyHash {
    size_t operator()(const std::vector<uint32_t>& words) const {
      uint64_t h = 1469598103934665603ull; // FNV-1a
      for (uint32_t bits : words) {
        h ^= bits;
        h *= 1099511628211ull;
      }
      return static_cast<size_t>(h);
    }
  };
  std::vector<uint32_t> key; // reused from patch to patch
  std::unordered_map<std::vector<uint32_t>, std::vector<CoordinateMismatch>, KeyHash> known;
};

} // namespace

VertexTally tallyVertices(const TessSettings& points, const std::vector<PatchLevels>& levels,
                          const std::vector<CapturedVertex>& vertices, int maxLevel) {
  VertexTally tally;
  tally.captured.assign(levels.size(), 0);
  tally.expected.assign(levels.size(), 0);
  for (const PatchLevels& patch : levels) {
    const long long own = predictPrimitives(withLevels(points, patch), maxLevel);
    tally.expected[static_cast<size_t>(patch.patch)] = own;
    tally.expectedTotal += own;
  }
  for (const CapturedVertex& v : vertices)
    if (v.patch >= 0 && static_cast<size_t>(v.patch) < levels.size())
      ++tally.captured[static_cast<size_t>(v.patch)];
  tally.capturedTotal = static_cast<long long>(vertices.size());
  return tally;
}

std::vector<CoordinateMismatch> checkCoordinates(const TessSettings& layout,
                                                 const std::vector<PatchLevels>& patches,
                                                 const std::vector<CapturedVertex>& captured,
                                                 int maxLevel) {
  // Each patch's levels and run of vertices, in patch order: patches 0 to
  // n - 1 (n records of levels) by index, any other number in a map.
  struct Group {
    bool present = false;
    const PatchLevels* levels = nullptr;
    size_t first = 0, count = 0;
  };
  const size_t n = patches.size();
  std::vector<Group> indexed(n);
  std::map<int, Group> others;
  auto group = [&](int patch) -> Group& {
    Group& g = patch >= 0 && static_cast<size_t>(patch) < n ? indexed[static_cast<size_t>(patch)]
                                                            : others[patch];
    g.present = true;
    return g;
  };
  for (const PatchLevels& p : patches)
    group(p.patch).levels = &p;
  for (const CapturedVertex& v : captured)
    ++group(v.patch).count;
  // Visits the groups present in patch order.
  auto inOrder = [&](auto&& visit) {
    auto it = others.begin();
    for (; it != others.end() && it->first < 0; ++it)
      visit(it->first, it->second);
    for (size_t p = 0; p < n; ++p)
      if (indexed[p].present)
        visit(static_cast<int>(p), indexed[p]);
    for (; it != others.end(); ++it)
      visit(it->first, it->second);
  };
  size_t next = 0;
  inOrder([&](int, Group& g) {
    g.first = next;
    next += g.count;
    g.count = 0;
  });
  std::vector<const CapturedVertex*> byPatch(captured.size());
  for (const CapturedVertex& v : captured) {
    Group& g = group(v.patch);
    byPatch[g.first + g.count++] = &v;
  }

  std::vector<CoordinateMismatch> findings;
  FindingMemo memo;
  inOrder([&](int patch, const Group& g) {
    TessSettings settings = layout;
    if (!g.levels)
      std::fill(settings.outer, settings.outer + 4, 0.0f); // none expected
    else
      settings = withLevels(layout, *g.levels);
    for (CoordinateMismatch finding :
         memo.findings(settings, byPatch.data() + g.first, g.count, maxLevel)) {
      finding.patch = patch;
      findings.push_back(finding);
    }
  });
  return findings;
}

std::string coordinateLine(const CoordinateMismatch& m) {
  std::string line = "coordinates: patch " + std::to_string(m.patch) + ": ";
  if (!m.stray)
    return line + std::to_string(m.vertices) + " vertices, expected " + std::to_string(m.expected);
  line += "(" + levelText(m.coord[0]) + ", " + levelText(m.coord[1]);
  if (m.triangles)
    line += ", " + levelText(m.coord[2]);
  return line + ") not in the reference set";
}

} // namespace tessview
