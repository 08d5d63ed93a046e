#pragma once
// Catmull-Clark subdivision surfaces as bicubic Bezier patches. A polygon
// mesh (faces of any size) is refined feature-adaptively by OpenSubdiv to a
// given depth: faces far from extraordinary vertices become regular bicubic
// B-spline patches at once, and refinement goes on only around extraordinary
// vertices, where the patches left at the last level are end caps. The end
// caps are OpenSubdiv's B-spline-basis ones (16 points, evaluated like a
// regular patch; an approximation of the limit surface near the
// extraordinary vertex). Every patch is handed on as 16 Bezier points, as
// bezierScene takes them. Pure: no GL, no files; no output of its own.
//
// Transition edges and watertightness. A patch at depth d may border patches
// at depth d + 1 along an edge (its transition edge): there, two finer
// patches' edges meet one coarse edge, each covering one half of the coarse
// edge's parameter (the coarse curve at t in [0, 1/2] and [1/2, 1] is exactly
// the two finer curves). Tessellated independently, the coarse edge's
// vertices lie elsewhere than the finer ones': a T-junction, a crack. To stay
// watertight the coarse edge must be tessellated as the two halves it is:
// its outer level covers both (twice the finer patches' level on that edge,
// as an even number under fractional spacing), and the evaluation stage
// remaps the parameter along that edge so that the vertex at t lands where
// the finer patch puts its own (each half evaluated as its half, for
// instance t in [0, 1/2] against the first finer patch's level). A stage
// that gives the coarse edge the level of one half only leaves every other
// finer vertex unmatched. SubdivPatchInfo::transitionEdges tells a stage
// which edges need this, kSubdivEdgeOuterLevel which outer level each is.

#include <cstdint>
#include <string>
#include <vector>

namespace tessview {

// A polygon mesh: positions (x, y, z each), and faces as their sizes
// (3 or more each) and their vertex indices, face after face, in the
// faces' own winding.
struct SubdivCage {
  std::vector<float> positions;
  std::vector<int> faceSizes;
  std::vector<int> faceVertices;
};

constexpr int kMinSubdivLevel = 1;
constexpr int kMaxSubdivLevel = 6;
constexpr int kDefaultSubdivLevel = 3;

enum class SubdivPatchType : uint8_t { Regular, EndCap };
// "regular", "end cap".
const char* subdivPatchTypeName(SubdivPatchType type);

// A patch's four edges, as bits of SubdivPatchInfo's masks (OpenSubdiv's
// order): the edge v = 0 (row 0 of the points), u = 1, v = 1, u = 0.
enum SubdivEdge : uint8_t {
  kSubdivEdgeV0 = 1,
  kSubdivEdgeU1 = 2,
  kSubdivEdgeV1 = 4,
  kSubdivEdgeU0 = 8,
};
// The gl_TessLevelOuter index (quads domain) of the edge at bit i of a mask:
// v = 0 is outer 1, u = 1 outer 2, v = 1 outer 3, u = 0 outer 0.
constexpr int kSubdivEdgeOuterLevel[4] = {1, 2, 3, 0};

struct SubdivPatchInfo {
  SubdivPatchType type = SubdivPatchType::Regular;
  int depth = 0;               // the refinement level the patch was made at
  uint8_t transitionEdges = 0; // SubdivEdge bits: edges with finer neighbours
  uint8_t boundaryEdges = 0;   // SubdivEdge bits: edges on the mesh's border
};

struct SubdivPatches {
  // 16 points (x, y, z) a patch, row v = 0 first, u from 0 to 3 in a row.
  std::vector<float> controlPoints;
  std::vector<SubdivPatchInfo> patches; // one a patch, in the same order
};

// Refines the cage to level (kMinSubdivLevel to kMaxSubdivLevel) and turns
// its patch table into Bezier patches. Boundary edges are smooth, boundary
// corners (two edges) sharp. False, with error set to one line (the reason
// and what is accepted) and patches left as they were, when the level is out
// of range, the cage has no face, a face has fewer than 3 vertices or an
// index beyond the positions, a position is not finite, or OpenSubdiv cannot
// take the topology.
bool buildSubdivPatches(const SubdivCage& cage, int level, SubdivPatches& patches,
                        std::string& error);

} // namespace tessview
