#include "tessview/core/cracks.h"

#include "tessview/core/culling.h"
#include "tessview/core/scenes.h"
#include "tessview/core/title.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_map>

namespace tessview {

using tesskit::Matrix4;
using tesskit::Vector3;
using tesskit::Vector4;

namespace {

// The edge each outer level controls: the coordinate that is fixed on it and
// its value there, the one that runs from its start (0) to its end (1), and
// the corners a and b the built-in stages put at its start and end.
struct EdgeShape {
  int a, b;
  int fixed;
  float on;
  int along;
};
const EdgeShape kTriangleEdges[3] = {{1, 2, 0, 0.0f, 2}, {2, 0, 1, 0.0f, 0}, {0, 1, 2, 0.0f, 1}};
const EdgeShape kQuadEdges[4] = {
    {0, 3, 0, 0.0f, 1}, {0, 1, 1, 0.0f, 0}, {1, 2, 0, 1.0f, 1}, {3, 2, 1, 1.0f, 0}};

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

// Positions as numbers: -0 and +0 are one, and every key holds +0.
float normalised(float x) { return x == 0.0f ? 0.0f : x; }

uint32_t bitsOf(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// A hash over normalised floats.
size_t hashOf(const float* values, int count) {
  uint64_t h = 1469598103934665603ull; // FNV-1a
  for (int i = 0; i < count; ++i) {
    h ^= bitsOf(values[i]);
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

// A position in clip space, normalised; finite or not usable.
struct Point {
  float v[4];
  bool operator==(const Point& o) const {
    return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2] && v[3] == o.v[3];
  }
  bool operator<(const Point& o) const {
    return std::tie(v[0], v[1], v[2], v[3]) < std::tie(o.v[0], o.v[1], o.v[2], o.v[3]);
  }
};
struct PointHash {
  size_t operator()(const Point& p) const { return hashOf(p.v, 4); }
};

bool pointOf(const CapturedVertex& vertex, Point& point) {
  for (int k = 0; k < 4; ++k) {
    if (!std::isfinite(vertex.position[k]))
      return false;
    point.v[k] = normalised(vertex.position[k]);
  }
  return true;
}

// An edge by its two ends, the lesser first, so that it has one key in
// either direction.
struct EdgeKey {
  Point ends[2];
  bool operator==(const EdgeKey& o) const { return ends[0] == o.ends[0] && ends[1] == o.ends[1]; }
};

// Scene corner positions as keys, for the scene's own shared edges.
struct CornerKey {
  float v[6];
  bool operator==(const CornerKey& o) const { return std::equal(v, v + 6, o.v); }
};
struct CornerKeyHash {
  size_t operator()(const CornerKey& key) const { return hashOf(key.v, 6); }
};

struct EdgeUse {
  int patch;
  int edge;
  bool forward; // runs from the key's lesser end to its greater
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

using Side = std::vector<const CapturedVertex*>;

// A run of vertices that some array holds: an edge's, or a whole Side.
struct SideView {
  const CapturedVertex* const* data = nullptr;
  size_t count = 0;
  SideView() = default;
  SideView(const CapturedVertex* const* d, size_t n) : data(d), count(n) {}
  SideView(const Side& side) : data(side.data()), count(side.size()) {} // NOLINT: a view of it
  size_t size() const { return count; }
  bool empty() const { return count == 0; }
  const CapturedVertex* operator[](size_t i) const { return data[i]; }
  const CapturedVertex* front() const { return data[0]; }
  const CapturedVertex* back() const { return data[count - 1]; }
  const CapturedVertex* const* begin() const { return data; }
  const CapturedVertex* const* end() const { return data + count; }
};

// The distance in pixels from a vertex to the line through the other side's
// vertices; -1 when the vertex, or every point of that line, is out of the
// picture.
double distanceToLine(const CapturedVertex& v, SideView line, const CrackCheck& check) {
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
  return a.position[0] == b.position[0] && a.position[1] == b.position[1] &&
         a.position[2] == b.position[2] && a.position[3] == b.position[3];
}

// One side's vertices on its edge (a run of an array, sorted in place), in
// order from its start, each coordinate once: the number kept at the run's
// start.
size_t sideVertices(Domain domain, int edge, const CapturedVertex** first, size_t count) {
  const int along = edgeShapes(domain)[edge].along;
  // By place, then coordinate: duplicates come together, the first captured
  // (the lowest address) first, and kept.
  std::sort(first, first + count, [along](const CapturedVertex* x, const CapturedVertex* y) {
    return std::tie(x->coord[along], x->coord[0], x->coord[1], x->coord[2], x) <
           std::tie(y->coord[along], y->coord[0], y->coord[1], y->coord[2], y);
  });
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i)
    if (kept == 0 || std::memcmp(first[kept - 1]->coord, first[i]->coord, sizeof first[i]->coord))
      first[kept++] = first[i];
  return kept;
}

// What the two sides of an edge, in order along it, show against each other.
struct Comparison {
  bool differ = false;
  double gap = 0.0;
  const CapturedVertex* at = nullptr; // where the gap is largest
};

Comparison compareSides(SideView one, SideView other, const CrackCheck& check) {
  Comparison c;
  double worst = -1.0;
  auto note = [&](const CapturedVertex* v, double distance) {
    c.gap = std::max(c.gap, distance);
    if (distance > worst) {
      worst = distance;
      c.at = v;
    }
  };
  if (one.size() == other.size()) {
    for (size_t i = 0; i < one.size(); ++i) {
      c.differ = c.differ || !samePosition(*one[i], *other[i], check);
      double distance;
      if (pixelDistance(*one[i], *other[i], check, distance))
        note(one[i], distance);
    }
  } else {
    c.differ = true;
    for (const SideView* s : {&one, &other})
      for (const CapturedVertex* v : *s) {
        const double distance = distanceToLine(*v, s == &one ? other : one, check);
        if (distance >= 0.0)
          note(v, distance);
      }
  }
  if (!(c.gap > 0.0)) {
    // No gap to point at: the middle of the side with more vertices.
    const SideView longer = other.size() > one.size() ? other : one;
    c.at = longer.empty() ? nullptr : longer[longer.size() / 2];
  }
  return c;
}

// From clip space to the scene, and to the picture.
struct Placing {
  Matrix4 inverse;
  bool invertible;
  const CrackCheck& check;

  explicit Placing(const CrackCheck& c) : inverse(c.mvp), invertible(inverse.invert()), check(c) {}

  Vector3 scene(const CapturedVertex& v) const {
    const Vector4 clip(v.position[0], v.position[1], v.position[2], v.position[3]);
    const Vector4 p = invertible ? inverse * clip : clip;
    return p.w != 0.0f ? Vector3(p.x / p.w, p.y / p.w, p.z / p.w) : Vector3(p.x, p.y, p.z);
  }

  std::vector<Vector3> path(SideView side) const {
    std::vector<Vector3> points;
    for (const CapturedVertex* v : side)
      points.push_back(scene(*v));
    return points;
  }

  void place(const CapturedVertex* v, Crack& crack) const {
    double x, y;
    if (!v || !pixelOf(*v, check, x, y))
      return;
    crack.placed = true;
    crack.pixel[0] = static_cast<int>(std::lround(x + 0.5 * check.viewport[0]));
    crack.pixel[1] = static_cast<int>(std::lround(0.5 * check.viewport[1] - y));
    crack.scenePosition = scene(*v);
  }
};

bool inView(SideView side) {
  std::vector<Vector4> points;
  points.reserve(side.size());
  for (const CapturedVertex* v : side)
    points.push_back(Vector4(v->position[0], v->position[1], v->position[2], v->position[3]));
  return polylineInView(points);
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

std::string sideText(const CrackSide& side) {
  std::string text = "patch " + std::to_string(side.patch) + " outer[" + std::to_string(side.edge) +
                     "] = " + levelText(side.level) + " (";
  if (side.discarded)
    return text + "discarded)";
  const int n = side.segments;
  return text + std::to_string(n) + (n == 1 ? " segment)" : " segments)");
}

} // namespace

namespace {

// Whether a corner of the crack's first side and one of another side are at
// one position with different uvs.
bool onUvSeam(const Scene& scene, Domain domain, const Crack& crack) {
  const int* cornerVertex = sceneDescriptor(scene.kind).corners;
  auto vertex = [&](const CrackSide& side, int end) -> const SceneVertex& {
    const EdgeShape& shape = edgeShapes(domain)[side.edge];
    return scene.vertices[static_cast<size_t>(side.patch * scene.verticesPerPatch +
                                              cornerVertex[end == 0 ? shape.a : shape.b])];
  };
  for (int i = 0; i < 2; ++i) {
    const SceneVertex& a = vertex(crack.sides[0], i);
    for (size_t s = 1; s < crack.sides.size(); ++s)
      for (int j = 0; j < 2; ++j) {
        const SceneVertex& b = vertex(crack.sides[s], j);
        if (std::equal(a.position, a.position + 3, b.position) && !std::equal(a.uv, a.uv + 2, b.uv))
          return true;
      }
  }
  return false;
}

} // namespace

bool Crack::hole() const {
  for (const CrackSide& side : sides)
    if (side.discarded)
      return true;
  return false;
}

std::vector<SharedPatchEdge> findSharedPatchEdges(const Scene& scene) {
  std::vector<SharedPatchEdge> shared;
  if (scene.domain == Domain::Isolines || scene.verticesPerPatch <= 0)
    return shared;
  const int* cornerVertex = sceneDescriptor(scene.kind).corners;
  const int edges = edgeCount(scene.domain);
  const EdgeShape* shapes = edgeShapes(scene.domain);
  const int patches = scene.patchCount();

  // Every edge by its corners (the lesser first) and a hash of them, in
  // order of patch and edge: sorted by the hash, then that order, the edges
  // at the same corners come together, each patch's in the order of its
  // edges.
  struct Use {
    size_t hash;
    size_t order;
    CornerKey key;
    EdgeUse use;
  };
  std::vector<Use> uses;
  uses.reserve(static_cast<size_t>(patches * edges));
  for (int p = 0; p < patches; ++p)
    for (int e = 0; e < edges; ++e) {
      auto corner = [&](int c) {
        const float* q =
            scene.vertices[static_cast<size_t>(p * scene.verticesPerPatch + cornerVertex[c])]
                .position;
        return Point{{normalised(q[0]), normalised(q[1]), normalised(q[2]), 1.0f}};
      };
      const Point a = corner(shapes[e].a), b = corner(shapes[e].b);
      if (a == b)
        continue; // an edge of zero length
      const bool forward = a < b;
      const Point& low = forward ? a : b;
      const Point& high = forward ? b : a;
      const CornerKey key{{low.v[0], low.v[1], low.v[2], high.v[0], high.v[1], high.v[2]}};
      uses.push_back({CornerKeyHash()(key), uses.size(), key, {p, e, forward}});
    }
  std::sort(uses.begin(), uses.end(), [](const Use& x, const Use& y) {
    return std::tie(x.hash, x.order) < std::tie(y.hash, y.order);
  });

  for (size_t from = 0; from < uses.size();) {
    size_t to = from + 1;
    while (to < uses.size() && uses[to].hash == uses[from].hash)
      ++to;
    for (size_t i = from; i < to; ++i)
      for (size_t j = i + 1; j < to; ++j) {
        if (!(uses[i].key == uses[j].key))
          continue;
        // A patch's uses come in the order of its edges.
        const EdgeUse& x = uses[i].use;
        const EdgeUse& y = uses[j].use;
        const EdgeUse& first = x.patch <= y.patch ? x : y;
        const EdgeUse& second = x.patch <= y.patch ? y : x;
        shared.push_back({{first.patch, second.patch},
                          {first.edge, second.edge},
                          first.forward != second.forward});
      }
    from = to;
  }
  std::sort(shared.begin(), shared.end(), [](const SharedPatchEdge& x, const SharedPatchEdge& y) {
    return std::tie(x.patch[0], x.edge[0], x.patch[1], x.edge[1]) <
           std::tie(y.patch[0], y.edge[0], y.patch[1], y.edge[1]);
  });
  return shared;
}

namespace {

// A kept patch's edge as the capture made it.
struct CapturedEdge {
  int patch = 0, edge = 0;
  SideView vertices;  // from the edge's start to its end (in edgeVertices)
  bool ended = false; // its first and last vertices are the domain's corners, at usable positions
  Point start{}, end{};
  bool met = false; // compared with another side already
};

// Everything findCracks works over.
class CrackFinder {
public:
  CrackFinder(const Scene& checked, const std::vector<PatchLevels>& patchLevels,
              const std::vector<CapturedVertex>& vertices, const CrackCheck& crackCheck)
      : scene(checked), levels(patchLevels), check(crackCheck), domain(crackCheck.layout.domain),
        edges(edgeCount(domain)), placing(crackCheck) {
    const int patches = scene.patchCount();
    discarded.resize(static_cast<size_t>(patches));
    mapped.assign(static_cast<size_t>(patches), 0);
    mappings.resize(static_cast<size_t>(patches));
    segments.assign(static_cast<size_t>(patches * edges), 0);
    for (int p = 0; p < patches; ++p) {
      const TessSettings own = withLevels(check.layout, levels[static_cast<size_t>(p)]);
      discarded[static_cast<size_t>(p)] = patchDiscarded(own);
      if (discarded[static_cast<size_t>(p)])
        continue;
      const EffectiveLevels e = effectiveLevels(own, check.maxLevel);
      std::copy(e.outer, e.outer + edges, &segments[slot(p, 0)]);
    }
    // Each patch edge's vertices, a run of one array (patch by patch, edge
    // by edge), in the order captured.
    std::vector<size_t> starts(static_cast<size_t>(patches * edges) + 1, 0);
    for (const CapturedVertex& v : vertices)
      for (int e = 0; e < edges; ++e) {
        float along;
        if (placeOnEdge(domain, e, v.coord, along))
          ++starts[slot(v.patch, e) + 1];
      }
    for (size_t i = 1; i < starts.size(); ++i)
      starts[i] += starts[i - 1];
    edgeVertices.resize(starts.back());
    std::vector<size_t> filled(starts.begin(), starts.end() - 1);
    for (const CapturedVertex& v : vertices)
      for (int e = 0; e < edges; ++e) {
        float along;
        if (placeOnEdge(domain, e, v.coord, along))
          edgeVertices[filled[slot(v.patch, e)]++] = &v;
      }
    captured.resize(static_cast<size_t>(patches * edges));
    for (int p = 0; p < patches; ++p)
      for (int e = 0; e < edges; ++e) {
        CapturedEdge& c = at(p, e);
        c.patch = p;
        c.edge = e;
        const size_t i = slot(p, e);
        const CapturedVertex** run = edgeVertices.data() + starts[i];
        c.vertices = SideView(run, sideVertices(domain, e, run, starts[i + 1] - starts[i]));
        if (discarded[static_cast<size_t>(p)] || c.vertices.size() < 2)
          continue;
        const EdgeShape& shape = edgeShapes(domain)[e];
        c.ended = c.vertices.front()->coord[shape.along] == 0.0f &&
                  c.vertices.back()->coord[shape.along] == 1.0f &&
                  pointOf(*c.vertices.front(), c.start) && pointOf(*c.vertices.back(), c.end) &&
                  !(c.start == c.end);
      }
  }

  void run(std::vector<Crack>& cracks) {
    pairByEnds(cracks);
    pairByScene(cracks);
    findTJunctions(cracks);
    pairByMapping(cracks);
    std::sort(cracks.begin(), cracks.end(), [](const Crack& x, const Crack& y) {
      return std::tie(x.sides[0].patch, x.sides[0].edge, x.sides[1].patch, x.sides[1].edge) <
             std::tie(y.sides[0].patch, y.sides[0].edge, y.sides[1].patch, y.sides[1].edge);
    });
    for (Crack& crack : cracks)
      crack.uvSeam = onUvSeam(scene, domain, crack);
  }

private:
  // The index of a patch edge in the arrays kept patch by patch, edge by edge.
  size_t slot(int patch, int edge) const { return static_cast<size_t>(patch * edges + edge); }

  CapturedEdge& at(int patch, int edge) { return captured[slot(patch, edge)]; }

  // The scene corner whose clip position is the vertex's, or -1.
  int cornerAt(int patch, const CapturedVertex* v) const {
    const int corners = domain == Domain::Triangles ? 3 : 4;
    const int* cornerVertex = sceneDescriptor(scene.kind).corners;
    for (int c = 0; c < corners; ++c) {
      const float* q =
          scene.vertices[static_cast<size_t>(patch * scene.verticesPerPatch + cornerVertex[c])]
              .position;
      const Vector4 clip = check.mvp * Vector4(q[0], q[1], q[2], 1.0f);
      const float* p = v->position;
      const float limit = 1e-5f * (1.0f + std::fabs(clip.w));
      if (std::fabs(clip.x - p[0]) <= limit && std::fabs(clip.y - p[1]) <= limit &&
          std::fabs(clip.z - p[2]) <= limit && std::fabs(clip.w - p[3]) <= limit)
        return c;
    }
    return -1;
  }

  CrackSide sideOf(int patch, int edge) const {
    CrackSide side;
    side.patch = patch;
    side.edge = edge;
    side.level = levels[static_cast<size_t>(patch)].outer[edge];
    side.discarded = discarded[static_cast<size_t>(patch)];
    const SideView vertices = captured[slot(patch, edge)].vertices;
    if (side.discarded) {
      side.corners[0] = edgeShapes(domain)[edge].a;
      side.corners[1] = edgeShapes(domain)[edge].b;
    } else if (!vertices.empty()) {
      side.corners[0] = cornerAt(patch, vertices.front());
      side.corners[1] = cornerAt(patch, vertices.back());
    }
    side.segments = segmentsOf(patch, edge);
    return side;
  }

  // GL's segment count for a patch edge; 0 for a discarded patch.
  int segmentsOf(int patch, int edge) const { return segments[slot(patch, edge)]; }

  // Both sides (in order along the first) compared: a crack where they
  // differ.
  void compare(const std::vector<const CapturedEdge*>& sides, SideView one, SideView other,
               std::vector<Crack>& cracks) {
    Crack crack;
    int otherSegments = 0;
    for (const CapturedEdge* e : sides) {
      crack.sides.push_back(sideOf(e->patch, e->edge));
      if (e != sides.front())
        otherSegments += crack.sides.back().segments;
    }
    const Comparison c = compareSides(one, other, check);
    if (!c.differ && otherSegments == crack.sides.front().segments)
      return;
    crack.gapPixels = static_cast<float>(c.gap);
    placing.place(c.at, crack);
    for (const CapturedEdge* e : sides)
      crack.paths.push_back(placing.path(e->vertices));
    cracks.push_back(crack);
  }

  void comparePair(CapturedEdge& first, CapturedEdge& second, bool reversed,
                   std::vector<Crack>& cracks) {
    first.met = second.met = true;
    // Most pairs match: the same segments and the same positions in order
    // are no crack, found without building one.
    const size_t n = first.vertices.size();
    if (n == second.vertices.size() &&
        segmentsOf(first.patch, first.edge) == segmentsOf(second.patch, second.edge)) {
      size_t i = 0;
      while (i < n &&
             samePosition(*first.vertices[i], *second.vertices[reversed ? n - 1 - i : i], check))
        ++i;
      if (i == n)
        return;
    }
    Side other(second.vertices.begin(), second.vertices.end());
    if (reversed)
      std::reverse(other.begin(), other.end());
    compare({&first, &second}, first.vertices, other, cracks);
  }

  // Kept edges whose evaluated ends meet.
  void pairByEnds(std::vector<Crack>& cracks) {
    // The ended edges by a hash of their ends (the lesser first): edges at
    // the same ends come together, each pair of them found among the few of
    // one hash.
    struct Use {
      size_t hash;
      size_t edge; // in captured
    };
    auto keyOf = [](const CapturedEdge& c) {
      const bool forward = c.start < c.end;
      return EdgeKey{{forward ? c.start : c.end, forward ? c.end : c.start}};
    };
    std::vector<Use> uses;
    for (size_t i = 0; i < captured.size(); ++i)
      if (captured[i].ended) {
        const EdgeKey key = keyOf(captured[i]);
        uses.push_back({hashOf(key.ends[0].v, 4) * 31 + hashOf(key.ends[1].v, 4), i});
      }
    std::sort(uses.begin(), uses.end(), [](const Use& x, const Use& y) { return x.hash < y.hash; });
    std::vector<std::tuple<int, int, int, int, bool>> pairs;
    pairs.reserve(uses.size() / 2);
    for (size_t from = 0; from < uses.size();) {
      size_t to = from + 1;
      while (to < uses.size() && uses[to].hash == uses[from].hash)
        ++to;
      for (size_t i = from; i < to; ++i)
        for (size_t j = i + 1; j < to; ++j) {
          const CapturedEdge& x = captured[uses[i].edge];
          const CapturedEdge& y = captured[uses[j].edge];
          if (!(keyOf(x) == keyOf(y)))
            continue;
          const bool xFirst = std::tie(x.patch, x.edge) < std::tie(y.patch, y.edge);
          const CapturedEdge& first = xFirst ? x : y;
          const CapturedEdge& second = xFirst ? y : x;
          pairs.emplace_back(first.patch, first.edge, second.patch, second.edge,
                             (first.start < first.end) != (second.start < second.end));
        }
      from = to;
    }
    std::sort(pairs.begin(), pairs.end());
    for (const auto& p : pairs)
      comparePair(at(std::get<0>(p), std::get<1>(p)), at(std::get<2>(p), std::get<3>(p)),
                  std::get<4>(p), cracks);
  }

  // The scene's shared edges: holes beside discarded patches, and kept
  // sides whose ends met no other.
  void pairByScene(std::vector<Crack>& cracks) {
    std::vector<SharedPatchEdge> found;
    if (!check.sharedEdges)
      found = findSharedPatchEdges(scene);
    for (const SharedPatchEdge& shared : check.sharedEdges ? *check.sharedEdges : found) {
      CapturedEdge& first = at(shared.patch[0], shared.edge[0]);
      CapturedEdge& second = at(shared.patch[1], shared.edge[1]);
      const bool gone[2] = {discarded[static_cast<size_t>(shared.patch[0])],
                            discarded[static_cast<size_t>(shared.patch[1])]};
      if (gone[0] && gone[1])
        continue;
      if (gone[0] || gone[1]) {
        // The kept side as its stages map the scene's corners.
        const int k = gone[0] ? 1 : 0;
        Mapped own;
        const int keptEdge =
            mapEdge(shared.patch[k], shared.edge[k], own) ? own.edge : shared.edge[k];
        const CapturedEdge& kept = at(shared.patch[k], keptEdge);
        if (kept.met || !inView(kept.vertices))
          continue;
        Crack crack;
        crack.sides = {sideOf(shared.patch[0], k == 0 ? keptEdge : shared.edge[0]),
                       sideOf(shared.patch[1], k == 1 ? keptEdge : shared.edge[1])};
        if (!kept.vertices.empty())
          placing.place(kept.vertices[kept.vertices.size() / 2], crack);
        crack.paths.resize(2);
        crack.paths[gone[0] ? 1 : 0] = placing.path(kept.vertices);
        cracks.push_back(crack);
        continue;
      }
      if (first.met || second.met || !endsNear(first, second, shared.reversed))
        continue;
      comparePair(first, second, shared.reversed, cracks);
    }
  }

  // The scene's shared edges that neither the ends nor a T-junction paired:
  // the two sides as the stages map the scene's corners, the patch edges
  // that really join the shared corners, however far apart the stages put
  // them (a displacement that differs on the two sides, as across a uv
  // seam).
  void pairByMapping(std::vector<Crack>& cracks) {
    std::vector<SharedPatchEdge> found;
    if (!check.sharedEdges)
      found = findSharedPatchEdges(scene);
    for (const SharedPatchEdge& shared : check.sharedEdges ? *check.sharedEdges : found) {
      if (discarded[static_cast<size_t>(shared.patch[0])] ||
          discarded[static_cast<size_t>(shared.patch[1])])
        continue;
      Mapped one, two;
      if (!mapEdge(shared.patch[0], shared.edge[0], one) ||
          !mapEdge(shared.patch[1], shared.edge[1], two))
        continue;
      CapturedEdge& a = at(shared.patch[0], one.edge);
      CapturedEdge& b = at(shared.patch[1], two.edge);
      if (a.met || b.met)
        continue;
      comparePair(a, b, shared.reversed != (one.forward != two.forward), cracks);
    }
  }

  // A scene edge (the corners of a patch's built-in edge) as the stages map
  // it: the patch edge whose ends are those corners, and whether it runs
  // the same way.
  struct Mapped {
    int edge = 0;
    bool forward = true;
  };

  // Which domain corner each scene corner of a kept patch went to: of the
  // mappings a valid stage can have (any order of a triangle's corners; a
  // quad's turned or mirrored), the one that puts the evaluated corners
  // nearest the scene's. A displacement along the surface's normals keeps
  // that one the nearest however large it is. False where a corner was not
  // captured.
  bool cornerMapping(int patch, std::array<int, 4>& mapping) {
    if (mapped[static_cast<size_t>(patch)] == 0) {
      mapped[static_cast<size_t>(patch)] = -1;
      const int corners = domain == Domain::Triangles ? 3 : 4;
      Vector3 evaluated[4];
      bool have[4] = {false, false, false, false};
      for (int e = 0; e < edges; ++e) {
        const CapturedEdge& c = at(patch, e);
        if (!c.ended)
          continue;
        const EdgeShape& shape = edgeShapes(domain)[e];
        evaluated[shape.a] = placing.scene(*c.vertices.front());
        evaluated[shape.b] = placing.scene(*c.vertices.back());
        have[shape.a] = have[shape.b] = true;
      }
      if (std::all_of(have, have + corners, [](bool h) { return h; })) {
        const int* cornerVertex = sceneDescriptor(scene.kind).corners;
        Vector3 sceneCorner[4];
        for (int c = 0; c < corners; ++c) {
          const float* q =
              scene.vertices[static_cast<size_t>(patch * scene.verticesPerPatch + cornerVertex[c])]
                  .position;
          sceneCorner[c] = Vector3(q[0], q[1], q[2]);
        }
        // Triangles: every order of the corners; quads: the square's turns
        // and mirrorings (corners 0, 1, 2, 3 around it).
        static const int kTriangleOrders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1},
                                                  {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
        float best = 0.0f;
        for (int m = 0; m < (corners == 3 ? 6 : 8); ++m) {
          std::array<int, 4> candidate{};
          for (int c = 0; c < corners; ++c)
            candidate[static_cast<size_t>(c)] = corners == 3 ? kTriangleOrders[m][c]
                                                : m < 4      ? (c + m) % 4
                                                             : (m - c + 4) % 4;
          float cost = 0.0f;
          for (int c = 0; c < corners; ++c) {
            const Vector3 d = evaluated[candidate[static_cast<size_t>(c)]] - sceneCorner[c];
            cost += dot(d, d);
          }
          if (!std::isfinite(cost))
            continue;
          if (mapped[static_cast<size_t>(patch)] < 0 || cost < best) {
            best = cost;
            mappings[static_cast<size_t>(patch)] = candidate;
            mapped[static_cast<size_t>(patch)] = 1;
          }
        }
      }
    }
    mapping = mappings[static_cast<size_t>(patch)];
    return mapped[static_cast<size_t>(patch)] > 0;
  }

  bool mapEdge(int patch, int sceneEdge, Mapped& out) {
    std::array<int, 4> mapping;
    if (!cornerMapping(patch, mapping))
      return false;
    const EdgeShape& shape = edgeShapes(domain)[sceneEdge];
    const int a = mapping[static_cast<size_t>(shape.a)], b = mapping[static_cast<size_t>(shape.b)];
    for (int e = 0; e < edges; ++e) {
      const EdgeShape& other = edgeShapes(domain)[e];
      if ((other.a == a && other.b == b) || (other.a == b && other.b == a)) {
        out.edge = e;
        out.forward = other.a == a;
        return true;
      }
    }
    return false;
  }

  // Whether two sides the scene pairs have their ends near each other (each
  // within a quarter of the first side's length of its partner): where the
  // stage moved one side's ends, as a displacement of its own; not where it
  // maps the scene's corners otherwise, and these are other edges.
  bool endsNear(const CapturedEdge& first, const CapturedEdge& second, bool reversed) const {
    if (first.vertices.size() < 2 || second.vertices.size() < 2)
      return false;
    const Vector3 a = placing.scene(*first.vertices.front());
    const Vector3 b = placing.scene(*first.vertices.back());
    const Vector3 c = placing.scene(*(reversed ? second.vertices.back() : second.vertices.front()));
    const Vector3 d = placing.scene(*(reversed ? second.vertices.front() : second.vertices.back()));
    const float limit = dot(b - a, b - a) / 16.0f;
    return dot(c - a, c - a) <= limit && dot(d - b, d - b) <= limit;
  }

  // A kept edge that met no other, against chains of others along it.
  void findTJunctions(std::vector<Crack>& cracks) {
    std::unordered_map<Point, std::vector<CapturedEdge*>, PointHash> byEnd;
    for (CapturedEdge& c : captured)
      if (c.ended && !c.met) {
        byEnd[c.start].push_back(&c);
        byEnd[c.end].push_back(&c);
      }
    for (CapturedEdge& e : captured) {
      if (!e.ended || e.met)
        continue;
      const Vector3 a = placing.scene(*e.vertices.front());
      const Vector3 ab = placing.scene(*e.vertices.back()) - a;
      const float length2 = dot(ab, ab);
      if (!(length2 > 0.0f) || !std::isfinite(length2))
        continue;
      const float near = 0.1f * std::sqrt(length2);
      // Walk from e's start to its end along edges of other patches, each
      // joint further along e and near its line.
      std::vector<CapturedEdge*> chain;
      std::vector<bool> backwards;
      Point here = e.start;
      float reached = 0.0f;
      bool arrived = false;
      while (!arrived && chain.size() < captured.size()) {
        CapturedEdge* best = nullptr;
        float bestOff = 0.0f, bestAlong = 0.0f;
        for (CapturedEdge* f : byEnd[here]) {
          if (f == &e || f->met || f->patch == e.patch ||
              std::find(chain.begin(), chain.end(), f) != chain.end())
            continue;
          const bool back = !(f->start == here);
          const Point& next = back ? f->start : f->end;
          if (next == e.end) {
            best = f;
            arrived = true;
            break;
          }
          const Vector3 q = placing.scene(*(back ? f->vertices.front() : f->vertices.back())) - a;
          const float along = dot(q, ab) / length2;
          const Vector3 off = q - ab * along;
          const float distance = std::sqrt(dot(off, off));
          if (!(along > reached) || !(along < 1.0f) || !(distance <= near))
            continue;
          if (!best || distance < bestOff) {
            best = f;
            bestOff = distance;
            bestAlong = along;
          }
        }
        if (!best)
          break;
        const bool back = !(best->start == here);
        chain.push_back(best);
        backwards.push_back(back);
        here = back ? best->start : best->end;
        reached = bestAlong;
      }
      if (!arrived || chain.size() < 2)
        continue;
      e.met = true;
      std::vector<const CapturedEdge*> sides = {&e};
      Side along;
      for (size_t i = 0; i < chain.size(); ++i) {
        chain[i]->met = true;
        sides.push_back(chain[i]);
        Side part(chain[i]->vertices.begin(), chain[i]->vertices.end());
        if (backwards[i])
          std::reverse(part.begin(), part.end());
        // The joint once: it ends one edge and starts the next.
        along.insert(along.end(), part.begin() + (along.empty() ? 0 : 1), part.end());
      }
      compare(sides, e.vertices, along, cracks);
    }
  }

  const Scene& scene;
  const std::vector<PatchLevels>& levels;
  const CrackCheck& check;
  const Domain domain;
  const int edges;
  const Placing placing;
  std::vector<bool> discarded;
  std::vector<int> segments;                       // segmentsOf, patch by patch, edge by edge
  std::vector<const CapturedVertex*> edgeVertices; // every edge's run
  std::vector<CapturedEdge> captured;              // patch by patch, edge by edge
  // Each patch's corner mapping (cornerMapping): 0 not yet sought, 1 found,
  // -1 none.
  std::vector<int> mapped;
  std::vector<std::array<int, 4>> mappings;
};

} // namespace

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
  for (const CapturedVertex& v : vertices)
    if (v.patch < 0 || v.patch >= patches) {
      error = "a captured vertex names patch " + std::to_string(v.patch) + " of " +
              std::to_string(patches);
      return false;
    }
  CrackFinder(scene, levels, vertices, check).run(cracks);
  return true;
}

std::string crackLine(const Crack& crack) {
  std::string line = "crack:";
  for (size_t i = 0; i < crack.sides.size(); ++i)
    line += std::string(i == 0 ? " " : i == 1 ? " / " : " + ") + sideText(crack.sides[i]);
  if (crack.hole())
    line += ", a hole";
  else
    line += std::string(crack.tJunction() ? ", a T-junction" : "") + ", gap " +
            formatGap(crack.gapPixels) + " px";
  if (crack.placed)
    line += " at (" + std::to_string(crack.pixel[0]) + ", " + std::to_string(crack.pixel[1]) + ")";
  if (crack.uvSeam)
    line += ", uv seam";
  return line;
}

std::string crackOuters(const Crack& crack) {
  std::string key;
  for (size_t i = 0; i < crack.sides.size(); ++i)
    key += std::string(i == 0   ? ""
                       : i == 1 ? "/"
                                : "+") +
           "outer[" + std::to_string(crack.sides[i].edge) + "]";
  return key;
}

std::string crackSummary(const std::vector<Crack>& cracks) {
  if (cracks.empty())
    return "";
  std::map<std::string, int> counts;
  for (const Crack& crack : cracks) {
    ++counts[crackOuters(crack)];
  }
  std::vector<std::pair<std::string, int>> kinds(counts.begin(), counts.end());
  std::stable_sort(kinds.begin(), kinds.end(),
                   [](const auto& x, const auto& y) { return x.second > y.second; });
  std::string line = "cracks: " + std::to_string(cracks.size());
  for (const auto& kind : kinds)
    line += ", " + kind.first + " " + std::to_string(kind.second);
  return line;
}

} // namespace tessview
