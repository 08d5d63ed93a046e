#pragma once
// GLSL 4.10 core built-in stages for every scene, level rule and surface, as
// text (put together from tessview/shaders/). Pure; needs no GL context.
// The stages are written against the contract of scene_renderer.h
// (attributes position, normal, uv; uniforms mvp, modelView, normalMatrix,
// eye, viewport, tessInner, tessOuter, heightScale, time, fittedDistance,
// edgePixels and sampler2D heightmap on unit 0) and the patch vertex order
// of scene.h, each declaring only what it uses. They are also what users
// export and edit as their own, so each stands alone and says what it does.
//
// Which edge each outer level controls (GL's rules with the stages'
// interpolation):
// - triangles (barycentric, corner i weighted by gl_TessCoord[i]): outer[0]
//   the edge u = 0 (corners 1-2), outer[1] v = 0 (corners 2-0), outer[2]
//   w = 0 (corners 0-1);
// - quads (bilinear: bottom = mix(c0, c1, u), top = mix(c3, c2, u),
//   p = mix(bottom, top, v)): outer[0] u = 0 (corners 0-3), outer[1] v = 0
//   (0-1), outer[2] u = 1 (1-2), outer[3] v = 1 (3-2);
// - isolines: outer[0] the number of lines, which are spread along v, so its
//   level is computed from the edge u = 0 (corners 0-3); outer[1] the
//   segments of each line, which run along u, from the edge v = 0 (0-1);
// - Bezier patches are quads whose corners are control points 0, 3, 15, 12.
//
// Level rules, in the control stage. fixed: tessInner and tessOuter as set.
// The others compute each outer level the domain uses, clamp it to at least
// 1 and nothing else (GL's maximum and rounding then apply as for set
// levels), and set every inner level to the mean of the used outer levels:
// - distance: the edge's set outer level x fittedDistance / the distance from
//   the edge's midpoint to eye. The midpoint is symmetric in the edge's two
//   corners and the arithmetic is `precise`, so the two patches sharing an
//   edge give it the same bits. The terrain's midpoint is on its surface:
//   the flat midpoint raised by the heightmap at the midpoint's uv.
// - screen: the edge's length on screen in pixels (both corners through mvp,
//   divided by w, times viewport / 2) / edgePixels; the terrain's corners
//   raised to its surface. A corner behind the eye counts as just in front.
// - centre: every level as for distance, but from the patch's centre (the
//   mean of its corners; the terrain's raised at their mean uv). Neighbours
//   then disagree on their shared edge and the surface cracks: the common
//   mistake, kept to be seen.
// Isolines do not meet across patches, so their levels make no such promise.
//
// Culling (cull): a patch whose surface lies wholly beyond one clip plane
// gets outer levels of 0, which makes GL discard it. The surface lies in
// the convex hull of points the test takes: the corners (flat surfaces), the
// corners at height 0 and at heightScale (terrain), the 10 control points of
// the PN triangle, the 6 of the Phong triangle (a quadratic triangle), or
// the 16 control points (Bezier).
//
// Evaluation, by scene (every stage declares ccw and the settings' spacing
// and point mode):
// - patch, grid: the settings' domain, interpolated (barycentric, or
//   bilinear for quads and isolines), one bright flat colour. With the fixed
//   rule and no culling these are exactly builtinSources(settings).
// - terrain (quads): bilinear position and uv, raised along +z by
//   texture(heightmap, uv).r * heightScale; the normal from central
//   differences of the heightmap one texel apart, in scene units.
// - mesh (triangles): flat (barycentric position, interpolated normal); PN
//   triangles (the cubic Bezier triangle of the corners and their normals,
//   with its quadratic normal field, built per patch in the control stage);
//   or Phong tessellation (the barycentric point projected onto the corners'
//   tangent planes, those projections blended by the corners' weights, and
//   the result mixed with the flat point by phongAlpha; interpolated normal).
//   Displaced (a heightmap given): any of these moved along its unit
//   interpolated normal by texture(heightmap, uv).r * heightScale, uv the
//   corners' uvs interpolated as the position is (barycentric); shaded by the
//   undisplaced normal. The corners' uvs come from the file, so where one
//   position has two uvs (a uv seam) the two sides sample different places
//   and the surface cracks there.
// - bezier (quads, 16 control points: the row v = 0 first, u from 0 to 3
//   within a row): bicubic Bernstein evaluation; the normal is the cross
//   product of the partial derivatives, or where one of them vanishes (a row
//   of control points meeting in one point) that of a point 1% of the way
//   towards the patch's middle. Scenes are fitted to a size of 1, which the
//   test for a vanishing normal assumes.
// The terrain, mesh and bezier stages are lit: one fragment stage with a
// fixed directional light in view space (normals through normalMatrix),
// ambient plus diffuse, as kSceneLighting says, by the normal alone: a
// surface seen from behind is shaded as its front. (No gl_FrontFacing: Mesa
// 22's llvmpipe writes out of bounds when a fragment stage reads it while
// polygons are drawn as lines.)

#include "tessview/core/builtin_shaders.h"
#include "tessview/core/scene.h"
#include "tessview/core/tess_settings.h"

#include <vector>

namespace tessview {

struct SceneStageChoice {
  SceneKind scene = SceneKind::Patch;
  // The domain (patch and grid only; the other scenes have their own),
  // spacing and point mode; levels unused.
  TessSettings settings;
  LevelRule lod = LevelRule::Fixed;
  bool cull = false;
  Surface surface = Surface::Flat; // the mesh scene's
  float phongAlpha = 0.75f;        // Surface::Phong's blend: 0 flat, 1 fully projected
  bool displaced = false;          // the mesh's surface displaced by the heightmap (--heightmap)
};

// The vertex, control, evaluation and fragment stages of the choice.
StageSources sceneSources(const SceneStageChoice& choice);

// A plain line program for a Bezier control cage: a vertex stage (position
// through mvp) and a fragment stage of one colour; no tessellation stages
// (control and evaluation are empty). Drawn with GL_LINES.
StageSources cageSources();

// The cage of a bezier scene as line segments (pairs of vertices, copied from
// the scene): for each patch, the 3 segments of each of its 4 rows of control
// points, then the 3 of each of its 4 columns. Empty for other scenes.
std::vector<SceneVertex> bezierCageLines(const Scene& scene);

// The lit fragment stage's light, as it writes it: the colour is
// surface * (ambient + (1 - ambient) * max(dot(n, normalize(towardsLight)), 0))
// for the unit view-space normal n.
struct SceneLighting {
  float towardsLight[3]; // view space, not normalised
  float surface[3];
  float ambient;
};
extern const SceneLighting kSceneLighting;

} // namespace tessview
