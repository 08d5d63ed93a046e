#pragma once
// The tessellation coordinates GL's primitive generator makes for one patch,
// beside the counts of rules.h: the reference set that the driver's
// gl_TessCoord values are checked against (coordinate_check.h). Pure; needs
// no GL context.
//
// Every vertex is placed by points of the patch's subdivisions: each outer
// edge and the inner levels divide [0, 1] into n segments (n from
// effectiveLevels, so GL's clamping, rounding and raising of an inner level
// of 1 hold here too), with points 0 = t[0] <= t[1] <= ... <= t[n] = 1.
//
// What GL fixes, and is given exactly:
// - equal spacing: t[i] = i / n; so is a fractional subdivision of 1 or 2
//   segments, or one whose clamped level f equals n;
// - the corners, and u + v + w = 1 for triangles; the vertices of an outer
//   edge come from that edge's own level and spacing alone, the same on
//   every edge of that level;
// - isolines: lines at v = j / n for the first outer level (always equal
//   spacing), each with the points of the second outer level along u;
// - quads: inside the outer edges the grid (t[i] of the first inner level
//   along u, t[j] of the second along v). GL's prose names the first inner
//   level for the u = 0 and u = 1 edges, but its domain figure labels it on
//   the edges along u, and the drivers (llvmpipe, zink) subdivide u by it:
//   that reading is taken;
// - triangles: the inner rings by GL's construction, where each ring's
//   corner is the meeting point of the perpendiculars through the inner
//   subdivision's points: ring k has the side where coordinate X is least
//   at X = 2 t[k] / 3, and its point i at X + 1 = t[i] - t[k] / 3,
//   X + 2 = 1 - t[i] - t[k] / 3 (coordinates taken cyclically); ring 0 is
//   the outer edge X = 0;
// - an inner level raised to 1 + epsilon under fractional_odd (3 segments):
//   GL makes the two short segments' length approach 0 as n - f approaches
//   2, so they are taken as 0: t = 0, 0, 1, 1, and those inner vertices lie
//   on the corners (triangles) or on the outer edges (quads), distinct from
//   the edges' own vertices as GL says.
//
// What GL leaves to the implementation, and is a constraint (a free
// subdivision: fractional spacing, n >= 3 and f < n): n - 2 segments of one
// length L and two of a length s <= L ("typically shorter"), at segments j
// and n - 1 - j, so the points are symmetric (t[n - i] = 1 - t[i]). Where
// they sit (j) and how short they are (s) is the implementation's, the
// same for every edge with the same f, the inner levels' subdivisions
// included; everything placed by the points then follows exactly.
//
// Any j and any s in [0, L] are accepted (coordinate_check.h reads them
// from the driver's vertices); the driver's coordinates are compared
// within kCoordinateTolerance.
//
// Left unchecked: how s depends on n - f (GL: it shrinks as n - f grows,
// which one patch cannot show); that patches with the same levels are
// subdivided alike; the third coordinate of quads and isolines; the order
// of vertices and primitives.

#include "tessview/core/rules.h"
#include "tessview/core/tess_settings.h"

#include <vector>

namespace tessview {

// How GL divides one edge (or the inner levels' edges) into segments.
struct Subdivision {
  Spacing spacing = Spacing::Equal;
  int segments = 1;    // n
  float level = 1.0f;  // f: clampedLevel, or 1 + epsilon for a raised inner level
  bool raised = false; // an inner level of 1 that GL treats as 1 + epsilon
  bool free = false;   // the implementation places the two short segments
};

// The points of a subdivision that is not free: i / n, or 0, 0, 1, 1 for
// an inner level raised from 1 under fractional_odd.
std::vector<double> fixedPoints(const Subdivision& subdivision);

// The points of a free subdivision (n >= 3) whose short segments are
// segments j and n - 1 - j (0 <= j <= (n - 2) / 2), of length s in
// [0, 1 / n] (so s <= L); s outside that range is taken to its nearest end.
// Symmetric exactly.
std::vector<double> freePoints(int segments, int shortSegment, double shortLength);

// The highest j freePoints takes for n segments: (n - 2) / 2.
int lastShortSegment(int segments);

struct SubdivisionPoint {
  int subdivision = 0; // index into ReferenceSet::subdivisions
  int index = 0;       // the point, 0..segments
};

// One vertex, placed by two points a and b of the subdivisions:
// - triangles: on ring a (a = 0: the outer edge), on the side where
//   coordinate `side` is least, at point b: coordinate side = 2a / 3,
//   side + 1 = b - a / 3, side + 2 = 1 - b - a / 3;
// - quads and isolines: (u, v) = (a, b).
struct ReferenceVertex {
  SubdivisionPoint a, b;
  int side = 0;
};

struct ReferenceSet {
  Domain domain = Domain::Triangles;
  std::vector<Subdivision> subdivisions; // one for each distinct (spacing, segments, level)
  // The subdivision of each level the domain uses; -1 for the others.
  int outer[4] = {-1, -1, -1, -1};
  int inner[2] = {-1, -1};
  // Every distinct vertex once: as many as predictPrimitives counts in
  // point mode, GL's coinciding inner and edge vertices included. Empty
  // for a patch GL discards.
  std::vector<ReferenceVertex> vertices;
};

// The reference set of one patch (its point mode does not matter).
ReferenceSet referenceSet(const TessSettings& settings, int maxLevel);

struct TessCoord {
  double u = 0, v = 0, w = 0; // w is 0 for quads and isolines
};

// The coordinates of every vertex of the set, given the points of each of
// its subdivisions (fixedPoints, or freePoints as the implementation placed
// them), in the order of the vertices.
std::vector<TessCoord> placeVertices(const ReferenceSet& set,
                                     const std::vector<std::vector<double>>& points);

} // namespace tessview
