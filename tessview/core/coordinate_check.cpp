#include "coordinate_check.h"

#include "title.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace tessview {

namespace {

const double kTolerance = kCoordinateTolerance;

bool near(const TessCoord& a, const TessCoord& b) {
  return std::fabs(a.u - b.u) <= kTolerance && std::fabs(a.v - b.v) <= kTolerance &&
         std::fabs(a.w - b.w) <= kTolerance;
}

// The first of each group of coordinates equal within the tolerance, as
// indices in increasing u.
std::vector<size_t> distinct(const std::vector<TessCoord>& coords) {
  std::vector<size_t> order(coords.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return coords[a].u < coords[b].u; });
  std::vector<size_t> firsts;
  for (size_t i : order) {
    bool merged = false;
    for (size_t r = firsts.size(); r-- > 0 && coords[firsts[r]].u >= coords[i].u - kTolerance;)
      if (near(coords[firsts[r]], coords[i])) {
        merged = true;
        break;
      }
    if (!merged)
      firsts.push_back(i);
  }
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

void sortDistinct(std::vector<double>& values) {
  std::sort(values.begin(), values.end());
  std::vector<double> kept;
  for (double x : values)
    if (kept.empty() || x - kept.back() > kTolerance)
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
                            ? *std::min_element(c, c + 3) <= kTolerance
                            : std::min({c[0], c[1], 1.0 - c[0], 1.0 - c[1]}) <= kTolerance;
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

// The free subdivisions of n segments whose inner points are all among the
// values (sorted, distinct): each of the driver's values up to 1/2 taken as
// the first point, which is the short length s (j = 0) or the long length L
// (j > 0).
std::vector<std::vector<double>> fittingPoints(int n, const std::vector<double>& values) {
  auto present = [&](double x) {
    auto it = std::lower_bound(values.begin(), values.end(), x - kTolerance);
    return it != values.end() && *it <= x + kTolerance;
  };
  std::vector<std::vector<double>> fits;
  for (double first : values) {
    if (first <= kTolerance || first > 0.5 + kTolerance)
      continue;
    for (int j = 0; j <= lastShortSegment(n); ++j) {
      const bool shortFirst = j == 0;
      if (shortFirst ? first > 1.0 / n + kTolerance
                     : first < 1.0 / n - kTolerance || first > 1.0 / (n - 2) + kTolerance)
        continue;
      const double s = shortFirst ? first : (1.0 - (n - 2) * first) / 2.0;
      const std::vector<double> t = freePoints(n, j, s);
      bool fitting = true;
      for (int i = 1; i < n && fitting; ++i)
        fitting = present(t[i]);
      for (const std::vector<double>& old : fits) {
        bool same = true;
        for (int i = 0; i <= n && same; ++i)
          same = std::fabs(old[i] - t[i]) <= kTolerance;
        fitting = fitting && !same;
      }
      if (fitting)
        fits.push_back(t);
    }
  }
  return fits;
}

// How many of the driver's distinct vertices are in the set placed by the
// points.
size_t agreement(const ReferenceSet& set, const std::vector<std::vector<double>>& points,
                 const std::vector<TessCoord>& coords, const std::vector<size_t>& firsts) {
  const CoordinateSet reference(placeVertices(set, points));
  size_t agreeing = 0;
  for (size_t i : firsts)
    agreeing += reference.contains(coords[i]) ? 1 : 0;
  return agreeing;
}

std::string coordinateText(Domain domain, const CapturedVertex& v) {
  std::string text = "(" + levelText(v.coord[0]) + ", " + levelText(v.coord[1]);
  if (domain == Domain::Triangles)
    text += ", " + levelText(v.coord[2]);
  return text + ")";
}

void checkPatch(int patch, const TessSettings& settings,
                const std::vector<const CapturedVertex*>& captured, int maxLevel,
                std::vector<std::string>& findings) {
  std::vector<TessCoord> coords;
  for (const CapturedVertex* v : captured)
    coords.push_back({v->coord[0], v->coord[1],
                      settings.domain == Domain::Triangles ? v->coord[2] : 0.0});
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
      if (fits[k].empty())
        fits[k] = fittingPoints(s.segments, pointValues(set, static_cast<int>(k), coords, inside));
    points[k] = fits[k].empty() ? fixedPoints(s) : fits[k][0];
  }
  // Where several fit (values of other subdivisions mixed in), the one that
  // the most vertices agree with, the others as chosen so far; twice round,
  // so that each choice sees the others' best.
  for (int round = 0; round < 2; ++round)
    for (size_t k = 0; k < fits.size(); ++k) {
      if (fits[k].size() < 2)
        continue;
      size_t best = 0, bestAgreement = 0;
      for (size_t f = 0; f < fits[k].size(); ++f) {
        points[k] = fits[k][f];
        const size_t agreeing = agreement(set, points, coords, firsts);
        if (agreeing > bestAgreement) {
          best = f;
          bestAgreement = agreeing;
        }
      }
      points[k] = fits[k][best];
    }

  const CoordinateSet reference(placeVertices(set, points));
  const std::string prefix = "coordinates: patch " + std::to_string(patch) + ": ";
  if (firsts.size() != reference.size())
    findings.push_back(prefix + std::to_string(firsts.size()) + " vertices, expected " +
                       std::to_string(reference.size()));
  for (size_t i : firsts)
    if (!reference.contains(coords[i]))
      findings.push_back(prefix + coordinateText(settings.domain, *captured[i]) +
                         " not in the reference set");
}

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

std::vector<std::string> checkCoordinates(const TessSettings& layout,
                                          const std::vector<PatchLevels>& patches,
                                          const std::vector<CapturedVertex>& captured,
                                          int maxLevel) {
  std::map<int, const PatchLevels*> levels;
  std::map<int, std::vector<const CapturedVertex*>> byPatch;
  for (const PatchLevels& p : patches) {
    levels[p.patch] = &p;
    byPatch[p.patch];
  }
  for (const CapturedVertex& v : captured)
    byPatch[v.patch].push_back(&v);

  std::vector<std::string> findings;
  for (const auto& entry : byPatch) {
    TessSettings settings = layout;
    const auto found = levels.find(entry.first);
    if (found == levels.end()) {
      std::fill(settings.outer, settings.outer + 4, 0.0f); // none expected
    } else {
      settings = withLevels(layout, *found->second);
    }
    checkPatch(entry.first, settings, entry.second, maxLevel, findings);
  }
  return findings;
}

} // namespace tessview
