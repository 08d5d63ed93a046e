#pragma once
// The driver's tessellation coordinates against GL's (tess_coordinates.h),
// patch by patch. Pure; needs no GL context.
//
// For each patch, with the program's domain and spacing and that patch's
// levels:
// - each free subdivision (fractional spacing: where the two short
//   segments sit and how short they are is the implementation's) is read
//   from the driver's own vertices on the edges and inner levels it
//   divides: for every symmetric placement j (freePoints), each pair of
//   the driver's values up to 1 / n apart where short segment j would
//   start gives the short length, and a length of 0 is tried too; a try
//   fits when all its points are among the values, and of several fits
//   (values of another subdivision on the same edge, or lengths that merge
//   differently) the one nearest the driver's vertices both ways is taken
//   (of equally near ones, the one that agrees best with the driver's
//   values), chosen in turn until no choice changes; where
//   none fits, the equal division stands in, so its vertices show;
// - the driver's coordinates and the reference set so placed are each
//   merged by one rule (within kSamePoint, transitively; GL's own
//   coinciding inner and edge vertices become one, as the driver's do),
//   and the numbers of distinct vertices compared; where they differ, they
//   are compared again with points about the drivers' fixed-point step
//   apart as one, as a short segment that short may round either way;
// - every distinct driver vertex must be within kCoordinateTolerance of
//   one of the reference set.

// Findings, one line each, in patch order:
//   coordinates: patch P: N vertices, expected M
//   coordinates: patch P: (u, v, w) not in the reference set
// with two numbers (u, v) for quads and isolines, each in the fewest digits
// that read back as the driver's float.

#include "tessview/core/rules.h"
#include "tessview/core/tess_coordinates.h"
#include "tessview/core/tess_settings.h"

#include <string>
#include <vector>

namespace tessview {

// One vertex as the driver made it: its patch (gl_PrimitiveID), its
// gl_TessCoord and its gl_Position after the program's evaluation stage.
struct CapturedVertex {
  int patch = 0;
  float coord[3] = {0, 0, 0};
  float position[4] = {0, 0, 0, 1};
};

// How far apart two coordinates may be and still be the same, in parameter
// space. The drivers compute coordinates in 16.16 fixed point (llvmpipe's
// and zink's lavapipe's are multiples of 2^-16): each step of 1 / n along
// an edge is rounded, by up to 2^-17, and the rounding adds up over the
// n / 2 steps from either end, to 32 * 2^-17 = 2.4e-4 at GL's maximum level
// of 64; a free subdivision read from its first point carries as much
// again. 5e-4 holds both (measured: up to 2.3e-4), and stays far below the
// spacing of distinct vertices at level 64 (1 / 64 along an edge,
// 2 / (3 * 64) between triangle rings). Short fractional segments may be
// shorter than this: they are told apart by kSamePoint, not by this.
constexpr double kCoordinateTolerance = 5e-4;

// How far apart two coordinates may be and still be one vertex, in the
// driver's set and in the reference set alike: far below the drivers'
// fixed-point step of 2^-16, so only points GL (or the driver) makes
// coincide are merged, and short fractional segments of any length the
// driver can show stay two points in both sets (the vertex count allows
// for the rounding of those about one step long).
constexpr double kSamePoint = 1e-6;

// Captured vertices against the rules, patch by patch: for each patch p of
// levels (PatchLevels::patch from 0 to levels.size() - 1), captured[p] the
// vertices of that patch and expected[p] the distinct vertices the rules
// count for its levels with points (a point-mode layout).
struct VertexTally {
  std::vector<long long> captured, expected;
  long long capturedTotal = 0, expectedTotal = 0;
};
VertexTally tallyVertices(const TessSettings& points, const std::vector<PatchLevels>& levels,
                          const std::vector<CapturedVertex>& vertices, int maxLevel);

// One disagreement of a patch's coordinates with the rules: the number of
// its distinct vertices, or one vertex the reference set lacks.
struct CoordinateMismatch {
  int patch = 0;
  bool stray = false;     // false: vertices against expected; true: coord
  long long vertices = 0; // the driver's distinct vertices
  long long expected = 0; // the rules'
  bool triangles = false; // coord has three numbers (u, v, w), else (u, v)
  float coord[3] = {0, 0, 0};
};

// The findings for every patch of patches (each with its own levels; its
// index is PatchLevels::patch) and for captured vertices of any other patch
// (expected 0). layout gives the domain and spacing. Empty when every
// coordinate agrees.
std::vector<CoordinateMismatch> checkCoordinates(const TessSettings& layout,
                                                 const std::vector<PatchLevels>& patches,
                                                 const std::vector<CapturedVertex>& captured,
                                                 int maxLevel);

// Its finding line (the first two lines above).
std::string coordinateLine(const CoordinateMismatch& mismatch);

} // namespace tessview
