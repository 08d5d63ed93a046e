#pragma once
// Which patches a view shows, for the check of culling: a patch's proxy
// surface (what the scene knows of where its surface lies before any stage
// runs) clipped against the view frustum in clip space. Pure: no GL.
//
// The proxy of a patch:
//   triangles and quads (the single patch, grids, meshes): its corners'
//     triangle or quad;
//   the terrain: the box between its corners at height 0 and at the height
//     scale (the heightmap raises the grid along +z by at most that);
//   a Bezier patch: its control net (the surface lies within the net's hull).
// Clipping keeps what lies within -w <= x, y, z <= w; the proxy is in view
// when something of it is left.
//
// The proxy is only where the surface lies before the stages run: an
// evaluation stage may displace it anywhere (a heightmap, a displacement
// along normals). So where a stage discarded a patch whose proxy is in
// view, the surface the program's own stages evaluate for it decides
// (surfaceCulls); a patch whose proxy is out of view stays off screen.

#include "tessview/core/provenance.h"
#include "tessview/core/scene.h"

#include <tesskit/math/matrix4.h>
#include <tesskit/math/vector.h>

#include <string>
#include <vector>

namespace tessview {

// Whether any part of a convex polygon (clip-space vertices, in order
// around it) lies within the view frustum. An empty polygon is not.
bool polygonInView(const std::vector<tesskit::Vector4>& polygon);

// Whether any part of a polyline (clip-space points in order) lies within the
// view frustum: a point alone counts when it lies within.
bool polylineInView(const std::vector<tesskit::Vector4>& points);

// The proxy surface of a patch as scene-space polygons (see above).
std::vector<std::vector<tesskit::Vector3>> proxySurface(const Scene& scene, int patch,
                                                        float heightScale);

// Whether the patch's proxy surface is in view through mvp.
bool patchInView(const Scene& scene, int patch, const tesskit::Matrix4& mvp, float heightScale);

// A patch GL discarded while its proxy is in view: its surface would show.
struct VisibleCull {
  int patch;
  int outer;   // the first outer level that made GL discard it
  float level; // that level, as written
};

// The patches GL discarded (traces, one a patch, in patch order) whose
// proxy is in view, except those discarded by levels as set (setOuter, the
// levels the user asked for: no stage chose to cull them). offScreen: the
// number of discarded patches whose proxy is out of view.
std::vector<VisibleCull> findVisibleCulls(const Scene& scene, const std::vector<LevelTrace>& traces,
                                          const float setOuter[4], const tesskit::Matrix4& mvp,
                                          float heightScale, int& offScreen);

// The surface the program's own stages evaluate for one patch
// (surface_stages.h): its primitives in clip space, vertex after vertex,
// corners a primitive (3 for triangles, 2 for lines, 1 for points).
struct EvaluatedSurface {
  int patch = -1;
  int corners = 3;
  std::vector<tesskit::Vector4> vertices;
};

// Whether any primitive of the surface lies within the view frustum.
bool surfaceInView(const EvaluatedSurface& surface);

// Of culls (findVisibleCulls: their proxy is in view), those whose
// evaluated surface is in view too; the others, whose surface lies out of
// view (or which surfaces lacks), are added to offScreen. A stage that
// bounds a patch by where its evaluation stage puts it may cull a patch
// whose proxy is in view: the surface decides.
std::vector<VisibleCull> surfaceCulls(const std::vector<VisibleCull>& culls,
                                      const std::vector<EvaluatedSurface>& surfaces,
                                      int& offScreen);

// "cull: patch 4 discarded by outer[1] = 0, but in view" (the level in the
// fewest digits that read back as it, levelText).
std::string cullLine(const VisibleCull& cull);

} // namespace tessview
