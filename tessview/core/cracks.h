#pragma once
// Cracks between patches: the edges that two patches of a scene share, and
// the comparison of what the tessellator and the program's own evaluation
// stage made of each side of them, from each patch's levels and the
// tessellated vertices captured on the driver. Pure: no GL.
//
// GL fixes which outer level controls which edge of the domain, and where
// its vertices lie:
//   triangles: outer[0] on u = 0 (from (0, 1, 0) to (0, 0, 1), at w along
//     it), outer[1] on v = 0 (from w = 1 to u = 1, at u), outer[2] on
//     w = 0 (from u = 1 to v = 1, at v);
//   quads: outer[0] on u = 0 (at v), outer[1] on v = 0 (at u), outer[2] on
//     u = 1 (at v), outer[3] on v = 1 (at u), each from its end of least
//     coordinate.
// A vertex lies on an edge when its fixed coordinate is exactly 0 (or 1),
// as GL's tessellator puts the outer edges' vertices. Which corner of the
// scene's patch lands at which corner of the domain is the evaluation
// stage's choice: so an edge's ends are where the stage put the captured
// vertices at the domain's corners, and two patch edges meet where their
// ends do (as numbers: -0 and +0 are one). Isolines make lines, which do
// not meet across patches: they share no edge.
//
// The built-in stages' interpolation (scene_shaders.h) maps corners as
//   triangles (corner i weighted by coord[i]): outer[0] corners 1 -> 2,
//     outer[1] 2 -> 0, outer[2] 0 -> 1;
//   quads and Bezier patches (whose corners are control points 0, 3, 15,
//     12): outer[0] 0 -> 3, outer[1] 0 -> 1, outer[2] 1 -> 2, outer[3] 3 -> 2.
// That mapping names the edges of the scene's own corners
// (findSharedPatchEdges), which stand in where the stage left nothing to
// compare: beside a patch GL discarded, which left no vertices, and where
// the sides' ends do not meet at all.
//
// The vertices come as the coordinate capture records them (CapturedVertex,
// coordinate_check.h): each with its patch, its gl_TessCoord and its
// gl_Position in clip space, all patches drawn with one mvp.

#include "tessview/core/coordinate_check.h"
#include "tessview/core/rules.h"
#include "tessview/core/scene.h"
#include "tessview/core/tess_settings.h"

#include <tesskit/math/matrix4.h>
#include <tesskit/math/vector.h>

#include <string>
#include <vector>

namespace tessview {

// An edge two patches share in the scene: its two corners (by the built-in
// mapping above) at the same positions, in either direction. A patch closed
// on itself (a Bezier patch rolled into a tube) shares an edge with itself:
// the seam of two of its edges. Edges of zero length (both corners at one
// point, as at a Bezier pole) open no crack and are left out.
struct SharedPatchEdge {
  int patch[2];  // patch[0] <= patch[1]; edge[0] < edge[1] for a seam
  int edge[2];   // the outer level index controlling the edge in each patch
  bool reversed; // patch[1]'s edge runs from patch[0]'s corner b to its a
};

// Every pair of patch edges at the same corners (an edge of three or more
// patches gives each pair of them), in order of patch[0], edge[0], then
// patch[1]. None for isolines and the single patch.
std::vector<SharedPatchEdge> findSharedPatchEdges(const Scene& scene);

struct CrackCheck {
  // The domain and spacing the linked program tessellates with (its levels
  // are not used): a patch's segment counts follow them.
  TessSettings layout;
  int maxLevel = 64;        // GL_MAX_TESS_GEN_LEVEL
  int viewport[2] = {1, 1}; // the picture in pixels
  // 0: the two sides' vertices must be at the same positions (the whole
  // gl_Position, as numbers). Above 0: they must lie within this many
  // pixels of each other in the picture, after the perspective divide.
  float tolerancePixels = 0.0f;
  // The drawing's mvp: its inverse takes clip positions back to the scene,
  // where T-junctions are found and cracks placed.
  tesskit::Matrix4 mvp = tesskit::Matrix4(1.0f);
  // The scene's findSharedPatchEdges, where the caller keeps them from check
  // to check (they depend on the scene alone); null: found for this check.
  const std::vector<SharedPatchEdge>* sharedEdges = nullptr;
};

// One side of a crack: a patch edge.
struct CrackSide {
  int patch = 0;
  int edge = 0;           // the outer level index controlling it
  float level = 0.0f;     // that outer level, as the control stage wrote it
  int segments = 0;       // GL's segment count for it; 0 for a discarded patch
  bool discarded = false; // GL discards the patch: a hole beside the other
  // The scene's corners (0 to 3; a Bezier patch's corner control points
  // 0, 3, 15, 12 in that order) where the stage put the edge's start and
  // end, -1 where it put none there; a discarded side's by the built-in
  // mapping.
  int corners[2] = {-1, -1};
};

// One crack: the data of a finding line and of a report.
struct Crack {
  // sides[0] is one patch edge; sides[1] the edge across it, or, at a
  // T-junction, sides[1..] the edges along it, in order from its start.
  std::vector<CrackSide> sides;
  float gapPixels = 0.0f; // the largest gap in the picture; 0 beside a hole
  // Where the gap is largest (beside a hole: the middle of the kept side),
  // in pixels from the picture's top left and in the scene's space; placed
  // is false when that vertex is at or behind the eye.
  bool placed = false;
  int pixel[2] = {0, 0};
  tesskit::Vector3 scenePosition = tesskit::Vector3(0.0f, 0.0f, 0.0f);
  // Where to draw a side whose corners are unknown: its vertices along its
  // edge in the scene's space, one polyline a side in the order of sides
  // (none for a discarded side).
  std::vector<std::vector<tesskit::Vector3>> paths;
  // The edge is a uv seam: a corner of sides[0] and one of another side
  // (by the built-in mapping) are at one position with different uvs, so a
  // stage sampling a map at uv displaces the two sides apart.
  bool uvSeam = false;

  bool tJunction() const { return sides.size() > 2; }
  bool hole() const;
};

// Compares the sides of every edge the patches share, in order of
// sides[0]'s patch and edge, then sides[1]'s:
// - edges whose ends meet (see above; each pair of them where three or more
//   do) are compared; so are the edges the scene shares (findSharedPatchEdges)
//   where neither side's ends meet any other (a stage that moved one side,
//   as a displacement does across a uv seam): each side the patch edge its
//   stages put at those scene corners, the mapping of a patch's corners
//   taken as the valid one (any order of a triangle's, a quad's turns and
//   mirrorings) that puts its evaluated corners nearest the scene's, or,
//   where a corner was not captured, the sides whose ends lie within a
//   quarter of the edge's length of each other;
// - segment counts that differ (the controlling outer level through the
//   spacing's rounding and clamping, effectiveLevels) are a crack;
// - the vertices captured on the edge, in order along it, are paired with
//   the other side's in the same order (a vertex captured more than once, as
//   a capture of triangles lists it for each, or as GL's point mode can
//   repeat a corner, is taken once, by its coordinate); a pair whose
//   positions differ (as numbers, or beyond the tolerance) is a crack, and
//   so is a vertex without a partner (the sides hold different numbers);
// - a T-junction: an edge that meets no other whole, while a chain of two
//   or more other patches' edges, end to end, runs from one of its ends to
//   the other near its line (each joint within a tenth of its length of it,
//   and further along), is compared vertex by vertex with the chain as one
//   side. It is a crack unless every vertex has its partner: even on a flat
//   surface, where the gap is 0, any displacement opens it;
// - beside a patch GL discards (patchDiscarded with its levels), the kept
//   patch's edge (the scene's shared edge) leaves a hole where any of it is
//   in view; two discarded sides are none.
// The gap is the largest distance in pixels between paired vertices, or,
// without pairs, of a vertex from the other side's line along the edge (the
// width of the crack a T-junction opens). Vertices at or behind the eye
// (clip w <= 0) are not in the picture: they are compared as numbers and
// add no gap.
// levels holds one record a patch, levels[i] for patch i. False, with error
// set (one line), when it holds another number of records, a vertex names
// a patch the scene lacks, or the program tessellates triangles where the
// scene's patches are quads (or the reverse). A program making isolines, or
// a scene of them, gives no cracks.
bool findCracks(const Scene& scene, const std::vector<PatchLevels>& levels,
                const std::vector<CapturedVertex>& vertices, const CrackCheck& check,
                std::vector<Crack>& cracks, std::string& error);

// The finding line of a crack, the levels as written (in the fewest digits
// that read back as them, levelText), the gap with at most 3 significant
// digits, no exponent and to the nearest thousandth of a pixel (0.25, 12,
// 1230, 0.002, 0), a count of 1 as "(1 segment)", and the place when known:
//   crack: patch 0 outer[2] = 31.963 (32 segments) / patch 1 outer[0] = 32 (32 segments), gap 0.071
//   px at (212, 87) crack: patch 3 outer[1] = 5 (5 segments) / patch 4 outer[3] = 0 (discarded), a
//   hole at (40, 12) crack: patch 0 outer[2] = 3 (3 segments) / patch 1 outer[0] = 3 (3 segments) +
//   patch 2 outer[1] = 3 (3 segments), a T-junction, gap 0 px at (80, 60)
// and ", uv seam" at the end on a uv seam:
//   crack: patch 6 outer[1] = 4 (4 segments) / patch 15 outer[2] = 4 (4 segments), gap 9.5 px at
//   (301, 240), uv seam
std::string crackLine(const Crack& crack);

// The outer indices of its sides: "outer[2]/outer[0]",
// "outer[2]/outer[0]+outer[1]".
std::string crackOuters(const Crack& crack);

// The cracks counted by the outer indices of their sides, most first (then
// by the indices' text), e.g. "cracks: 50, outer[3]/outer[1] 50" or
// "cracks: 3, outer[2]/outer[0] 2, outer[2]/outer[0]+outer[1] 1"; empty
// without cracks.
std::string crackSummary(const std::vector<Crack>& cracks);

} // namespace tessview
