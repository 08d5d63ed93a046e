#pragma once
// Where tessview's own passes (overlay_passes.h) put what they draw from
// the scene itself rather than from the tessellator: a patch's corners and
// outline, the cross over a discarded patch, the single patch's u, v, w
// arrows, its edges' label places, cracks as line segments, and a point's
// place in the picture. Pure: no GL.
//
// Edges are named by the outer level that controls them in the built-in
// stages' interpolation (scene_shaders.h), from corner a to corner b:
//   triangles: outer[0] 1 -> 2 (u = 0), outer[1] 2 -> 0 (v = 0),
//              outer[2] 0 -> 1 (w = 0);
//   quads (and Bezier patches, whose corners are control points 0, 3, 15,
//   12): outer[0] 0 -> 3 (u = 0), outer[1] 0 -> 1 (v = 0), outer[2] 1 -> 2
//   (u = 1), outer[3] 3 -> 2 (v = 1);
//   isolines: outer[0], the number of lines spread along v, by the side
//   u = 0 (0 -> 3); outer[1], the segments of each line, by v = 0 (0 -> 1).

#include "tessview/core/coordinate_check.h"
#include "tessview/core/scene.h"
#include "tessview/core/tess_settings.h"

#include <tesskit/math/matrix4.h>
#include <tesskit/math/vector.h>

#include <vector>

namespace tessview {

struct Segment {
  tesskit::Vector3 a, b;
};

// A patch's corners, in scene.h's order: 3 for a triangle patch, 4 for a
// quad or isoline one.
int cornerCount(const Scene& scene);
tesskit::Vector3 cornerPosition(const Scene& scene, int patch, int corner);

// The corners of the edge outer[outer] controls (the table above); outer
// below usedLevels(domain).outer.
void outerEdgeCorners(Domain domain, int outer, int& a, int& b);

// Where the program's own evaluation stage puts the point t of the way along
// the edge outer[outer] (from corner a to b as above, in the domain's
// coordinates: t is w on triangles' outer[0], u on [1], v on [2]; v on quads'
// and isolines' outer[0] and [2], u on [1] and [3]), from the vertices a
// capture recorded for one patch (their gl_TessCoord and gl_Position): the
// clip-space position there, or between the recorded vertices of the edge
// nearest on either side. False when the edge has none at or on each side
// of t. Follows a stage that weights its corners in any order.
bool placeOnOuterEdge(const std::vector<CapturedVertex>& vertices, Domain domain, int outer,
                      float t, tesskit::Vector4& clip);

// The closed loop of a patch's corners.
std::vector<Segment> patchOutline(const Scene& scene, int patch);
// The outline and, inside it, the diagonals (quads) or the lines from each
// corner to the middle of the opposite edge (triangles).
std::vector<Segment> crossOut(const Scene& scene, int patch);

// The arrows of the tessellation coordinates on a patch with these corners,
// each from the corner where its coordinate is 0 along the edge on which it
// rises to 1, a third of the way, set a little inside the patch:
//   quads and isolines: u from corner 0 towards 1, v from 0 towards 3;
//   triangles: u from corner 2 towards 0, v from 0 towards 1, w from 1
//   towards 2.
struct DirectionArrow {
  char letter;     // 'u', 'v' or 'w'
  Segment shaft;   // tail to tip
  Segment head[2]; // the two strokes of the head, from the tip
};
std::vector<DirectionArrow> directionArrows(Domain domain,
                                            const std::vector<tesskit::Vector3>& corners);

// A crack to draw: an edge of a patch, from one of its corners to another,
// or, where path holds points, the line through them (where the program's
// own stages put the edge's vertices).
struct CrackEdge {
  int patch;
  int cornerA;
  int cornerB;
  std::vector<tesskit::Vector3> path;
};
// The straight segments of each edge: between its path's points, or between
// its corners (a curved edge, such as a Bezier patch's, is then drawn as its
// chord). Edges without a path naming a patch or corner the scene lacks are
// left out.
std::vector<Segment> crackSegments(const Scene& scene, const std::vector<CrackEdge>& cracks);

// Where a scene point lands in a width x height picture, in pixels from its
// top-left corner (x right, y down). False for a point at or behind the eye.
bool projectToPixels(const tesskit::Matrix4& mvp, const tesskit::Vector3& point, int width,
                     int height, float& x, float& y);
// The same for a point already in clip space.
bool clipToPixels(const tesskit::Vector4& clip, int width, int height, float& x, float& y);

} // namespace tessview
