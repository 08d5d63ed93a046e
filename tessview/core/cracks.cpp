#include "cracks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <unordered_map>

namespace tessview {

namespace {

// The edge each outer level controls: its corners a and b, the coordinate
// that is fixed on it and its value there, and the one that runs from a (0)
// to b (1).
struct EdgeShape {
  int a, b;
  int fixed;
  float on;
  int along;
};
const EdgeShape kTriangleEdges[3] = {{1, 2, 0, 0.0f, 2}, {2, 0, 1, 0.0f, 0}, {0, 1, 2, 0.0f, 1}};
const EdgeShape kQuadEdges[4] = {
    {0, 3, 0, 0.0f, 1}, {0, 1, 1, 0.0f, 0}, {1, 2, 0, 1.0f, 1}, {3, 2, 1, 1.0f, 0}};
// A Bezier patch's corners among its 16 control points.
const int kBezierCorners[4] = {0, 3, 15, 12};

int edgeCount(Domain domain) { return domain == Domain::Triangles ? 3 : 4; }
const EdgeShape* edgeShapes(Domain domain) {
  return domain == Domain::Triangles ? kTriangleEdges : kQuadEdges;
}

// Where a vertex lies along an edge of its patch; false when it is not on
// that edge (or its coordinate is not finite, which no order can place).
bool placeOnEdge(Domain domain, int edge, const float coord[3], float& along) {
  const EdgeShape& shape = edgeShapes(domain)[edge];
  along = coord[shape.along];
  return coord[shape.fixed] == shape.on && std::isfinite(coord[0]) && std::isfinite(coord[1]) &&
         std::isfinite(coord[2]);
}

// Two corner positions as bits, the lesser first, so that an edge has one
// key in either direction.
struct EdgeKey {
  uint32_t bits[6];
  bool operator==(const EdgeKey& other) const {
    return std::memcmp(bits, other.bits, sizeof bits) == 0;
  }
};
struct EdgeKeyHash {
  size_t operator()(const EdgeKey& key) const {
    uint64_t h = 1469598103934665603ull; // FNV-1a over the six words
    for (uint32_t word : key.bits) {
      h ^= word;
      h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
  }
};

void positionBits(const SceneVertex& v, uint32_t out[3]) { std::memcpy(out, v.position, 12); }

struct EdgeUse {
  int patch;
  int edge;
  bool forward; // runs from the key's lesser corner to its greater
};

// A point of the picture, in pixels from its centre; false for a vertex at
// or behind the eye, or one that is not finite.
bool pixelOf(const CapturedVertex& v, const CrackCheck& check, double& x, double& y) {
  const double w = v.position[3];
  if (!(w > 0.0))
    return false;
  x = v.position[0] / w * 0.5 * check.viewport[0];
  y = v.position[1] / w * 0.5 * check.viewport[1];
  return std::isfinite(x) && std::isfinite(y);
}

bool pixelDistance(const CapturedVertex& a, const CapturedVertex& b, const CrackCheck& check,
                   double& distance) {
  double ax, ay, bx, by;
  if (!pixelOf(a, check, ax, ay) || !pixelOf(b, check, bx, by))
    return false;
  distance = std::hypot(ax - bx, ay - by);
  return true;
}

// The distance in pixels from a vertex to the line through the other side's
// vertices; -1 when the vertex, or every point of that line, is out of the
// picture.
double distanceToLine(const CapturedVertex& v, const std::vector<const CapturedVertex*>& line,
                      const CrackCheck& check) {
  double px, py;
  if (!pixelOf(v, check, px, py))
    return -1.0;
  double best = -1.0;
  auto take = [&](double d) {
    if (best < 0.0 || d < best)
      best = d;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    double ax, ay;
    if (!pixelOf(*line[i], check, ax, ay))
      continue;
    take(std::hypot(px - ax, py - ay));
    double bx, by;
    if (i + 1 == line.size() || !pixelOf(*line[i + 1], check, bx, by))
      continue;
    const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    if (length2 == 0.0)
      continue;
    // Beside the segment (not beyond its ends): the distance from its line.
    const double along = (px - ax) * dx + (py - ay) * dy;
    if (along > 0.0 && along < length2)
      take(std::fabs((px - ax) * dy - (py - ay) * dx) / std::sqrt(length2));
  }
  return best;
}

bool samePosition(const CapturedVertex& a, const CapturedVertex& b, const CrackCheck& check) {
  double distance;
  if (check.tolerancePixels > 0.0f && pixelDistance(a, b, check, distance))
    return distance <= check.tolerancePixels;
  return std::memcmp(a.position, b.position, sizeof a.position) == 0;
}

// One side's vertices on its edge, in order from its corner a, each
// coordinate once.
std::vector<const CapturedVertex*> sideVertices(Domain domain, int edge,
                                                const std::vector<const CapturedVertex*>& onEdge) {
  std::vector<std::pair<float, const CapturedVertex*>> placed;
  for (const CapturedVertex* v : onEdge) {
    float along;
    placeOnEdge(domain, edge, v->coord, along);
    placed.push_back({along, v});
  }
  // By place, then coordinate: duplicates come together, the first kept.
  std::stable_sort(placed.begin(), placed.end(), [](const auto& x, const auto& y) {
    return std::tie(x.first, x.second->coord[0], x.second->coord[1], x.second->coord[2]) <
           std::tie(y.first, y.second->coord[0], y.second->coord[1], y.second->coord[2]);
  });
  std::vector<const CapturedVertex*> side;
  for (const auto& p : placed)
    if (side.empty() || std::memcmp(side.back()->coord, p.second->coord, sizeof p.second->coord))
      side.push_back(p.second);
  return side;
}

// At most 3 significant digits, without an exponent, and to the nearest
// thousandth of a pixel at the finest (a picture shows nothing finer, and
// float rounding alone leaves gaps of millionths): 2.5, 0.25, 12, 1230,
// 0.001, 0.
std::string formatGap(double gap) {
  gap = std::round(gap * 1000.0) / 1000.0;
  if (!(gap > 0.0))
    return "0";
  const int decimals = 2 - static_cast<int>(std::floor(std::log10(gap)));
  char text[64];
  if (decimals <= 0) {
    const double unit = std::pow(10.0, -decimals);
    std::snprintf(text, sizeof text, "%.0f", std::round(gap / unit) * unit);
    return text;
  }
  std::snprintf(text, sizeof text, "%.*f", decimals, gap);
  std::string s = text;
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.')
    s.pop_back();
  return s;
}

std::string segmentsText(const Crack& crack, int side) {
  if (crack.discarded[side])
    return "discarded";
  const int n = crack.segments[side];
  return std::to_string(n) + (n == 1 ? " segment" : " segments");
}

} // namespace

std::vector<SharedPatchEdge> findSharedPatchEdges(const Scene& scene) {
  std::vector<SharedPatchEdge> shared;
  if (scene.domain == Domain::Isolines || scene.verticesPerPatch <= 0)
    return shared;
  const bool bezier = scene.kind == SceneKind::Bezier;
  const int edges = edgeCount(scene.domain);
  const EdgeShape* shapes = edgeShapes(scene.domain);
  const int patches = scene.patchCount();

  std::unordered_map<EdgeKey, std::vector<EdgeUse>, EdgeKeyHash> uses;
  uses.reserve(static_cast<size_t>(patches) * edges);
  for (int p = 0; p < patches; ++p)
    for (int e = 0; e < edges; ++e) {
      auto corner = [&](int c) -> const SceneVertex& {
        return scene.vertices[p * scene.verticesPerPatch + (bezier ? kBezierCorners[c] : c)];
      };
      uint32_t a[3], b[3];
      positionBits(corner(shapes[e].a), a);
      positionBits(corner(shapes[e].b), b);
      const int order = std::memcmp(a, b, sizeof a);
      if (order == 0)
        continue; // an edge of zero length
      EdgeKey key;
      std::memcpy(key.bits, order < 0 ? a : b, sizeof a);
      std::memcpy(key.bits + 3, order < 0 ? b : a, sizeof a);
      uses[key].push_back({p, e, order < 0});
    }

  for (const auto& entry : uses) {
    const std::vector<EdgeUse>& list = entry.second;
    for (size_t i = 0; i < list.size(); ++i)
      for (size_t j = i + 1; j < list.size(); ++j) {
        // A patch's uses come in the order of its edges.
        const EdgeUse& first = list[i].patch <= list[j].patch ? list[i] : list[j];
        const EdgeUse& second = list[i].patch <= list[j].patch ? list[j] : list[i];
        shared.push_back({{first.patch, second.patch},
                          {first.edge, second.edge},
                          first.forward != second.forward});
      }
  }
  std::sort(shared.begin(), shared.end(), [](const SharedPatchEdge& x, const SharedPatchEdge& y) {
    return std::tie(x.patch[0], x.edge[0], x.patch[1], x.edge[1]) <
           std::tie(y.patch[0], y.edge[0], y.patch[1], y.edge[1]);
  });
  return shared;
}

bool findCracks(const Scene& scene, const std::vector<PatchLevels>& levels,
                const std::vector<CapturedVertex>& vertices, const CrackCheck& check,
                std::vector<Crack>& cracks, std::string& error) {
  cracks.clear();
  const Domain domain = check.layout.domain;
  if (domain == Domain::Isolines || scene.domain == Domain::Isolines)
    return true;
  if (domain != scene.domain) {
    error = std::string("the program tessellates ") + domainName(domain) +
            " but the scene's patches are " + domainName(scene.domain);
    return false;
  }
  const int patches = scene.patchCount();
  if (static_cast<int>(levels.size()) != patches) {
    error = std::to_string(levels.size()) + " level records for " + std::to_string(patches) +
            " patches";
    return false;
  }
  const int edges = edgeCount(domain);
  // The vertices on each patch edge.
  std::vector<std::vector<const CapturedVertex*>> onEdge(static_cast<size_t>(patches) * edges);
  for (const CapturedVertex& v : vertices) {
    if (v.patch < 0 || v.patch >= patches) {
      error = "a captured vertex names patch " + std::to_string(v.patch) + " of " +
              std::to_string(patches);
      return false;
    }
    for (int e = 0; e < edges; ++e) {
      float along;
      if (placeOnEdge(domain, e, v.coord, along))
        onEdge[static_cast<size_t>(v.patch) * edges + e].push_back(&v);
    }
  }

  for (const SharedPatchEdge& shared : findSharedPatchEdges(scene)) {
    Crack crack{};
    for (int s = 0; s < 2; ++s) {
      const int patch = shared.patch[s], edge = shared.edge[s];
      crack.patch[s] = patch;
      crack.edge[s] = edge;
      crack.level[s] = levels[patch].outer[edge];
      const TessSettings settings = withLevels(check.layout, levels[patch]);
      crack.discarded[s] = patchDiscarded(settings);
      crack.segments[s] =
          crack.discarded[s] ? 0 : effectiveLevels(settings, check.maxLevel).outer[edge];
    }
    if (crack.discarded[0] && crack.discarded[1])
      continue;
    if (crack.discarded[0] || crack.discarded[1]) {
      cracks.push_back(crack);
      continue;
    }
    bool cracked = crack.segments[0] != crack.segments[1];
    std::vector<const CapturedVertex*> side[2];
    for (int s = 0; s < 2; ++s)
      side[s] = sideVertices(domain, shared.edge[s],
                             onEdge[static_cast<size_t>(shared.patch[s]) * edges + shared.edge[s]]);
    if (shared.reversed)
      std::reverse(side[1].begin(), side[1].end());

    double gap = 0.0;
    if (side[0].size() == side[1].size()) {
      for (size_t i = 0; i < side[0].size(); ++i) {
        cracked = cracked || !samePosition(*side[0][i], *side[1][i], check);
        double distance;
        if (pixelDistance(*side[0][i], *side[1][i], check, distance))
          gap = std::max(gap, distance);
      }
    } else {
      cracked = true;
      for (int s = 0; s < 2; ++s)
        for (const CapturedVertex* v : side[s])
          gap = std::max(gap, distanceToLine(*v, side[1 - s], check));
    }
    if (cracked) {
      crack.gapPixels = static_cast<float>(gap);
      cracks.push_back(crack);
    }
  }
  return true;
}

std::string crackLine(const Crack& crack) {
  std::string line = "crack:";
  for (int s = 0; s < 2; ++s)
    line += std::string(s ? " /" : "") + " patch " + std::to_string(crack.patch[s]) + " outer[" +
            std::to_string(crack.edge[s]) + "] (" + segmentsText(crack, s) + ")";
  if (crack.discarded[0] || crack.discarded[1])
    return line + ", a hole";
  return line + ", gap " + formatGap(crack.gapPixels) + " px";
}

} // namespace tessview
