#pragma once
// The scenes tessview draws: the patches of each, as plain vertex data that
// the renderer uploads as it is. Pure: no GL, no files (the loaders in io/
// turn mesh and patch files into the plain arrays taken here).
//
// Every scene's patches come in one vertex order, the single patch's:
// counter-clockwise seen from +z, a quad's starting at its corner of least x
// and y ((-0.5,-0.5), (0.5,-0.5), (0.5,0.5), (-0.5,0.5) for the single
// patch), a triangle's as (-0.5,-0.5), (0.5,-0.5), (0,0.5). Each vertex has
// a position, a normal and a uv (0..1 over the scene's square, where it has
// one; 0 elsewhere).
//
// Scenes are fitted: their bounds are centred on the origin, and the largest
// side of the box is 1, like the single patch's square, so one camera
// distance fits them all.

#include "tessview/subdiv/subdiv_patches.h"
#include "tessview/core/tess_settings.h"

#include <string>
#include <vector>

namespace tessview {

enum class SceneKind { Patch, Grid, Terrain, Mesh, Bezier, Subdiv };

// "patch", "grid", "terrain", "mesh", "bezier", "subdiv".
const char* sceneName(SceneKind kind);

// How each patch gets its levels (--lod): the set levels as they are, or
// computed per edge from its distance to the eye, its length on screen, or
// (the common mistake) from the patch's centre.
enum class LevelRule { Fixed, Distance, Screen, Centre };
// "fixed", "distance", "screen", "centre".
const char* levelRuleName(LevelRule rule);

// How triangles are coloured (--color): the stages' own shading, every
// patch by its largest effective level on a fixed scale, or each patch in a
// colour of its own.
enum class ColorMode { Shade, Levels, Patches };
// "shade", "levels", "patches".
const char* colorModeName(ColorMode mode);

// The mesh scene's surface (--surface): flat triangles, PN triangles or
// Phong tessellation.
enum class Surface { Flat, Pn, Phong };
// "flat", "pn", "phong".
const char* surfaceName(Surface surface);

// The mesh scene's corner normals (--normals): the file's (smooth ones where
// it gives none), recomputed smooth across positions, or the faces' own.
enum class MeshNormals { File, Smooth, Flat };
// "file", "smooth", "flat".
const char* meshNormalsName(MeshNormals normals);

struct SceneVertex {
  float position[3];
  float normal[3];
  float uv[2];
};

struct Scene {
  SceneKind kind = SceneKind::Patch;
  Domain domain = Domain::Triangles; // the domain the patches are made for
  int verticesPerPatch = 3;
  std::vector<SceneVertex> vertices; // verticesPerPatch for each patch
  float boundsMin[3] = {0, 0, 0};
  float boundsMax[3] = {0, 0, 0};
  // The subdiv scene's patches as OpenSubdiv made them (type, depth and
  // transition edges), one a patch; empty in the other scenes.
  std::vector<SubdivPatchInfo> subdivPatches;

  int patchCount() const { return static_cast<int>(vertices.size()) / verticesPerPatch; }
  // The radius of the sphere around the bounds' box.
  float radius() const;
};

// The largest --grid.
constexpr int kMaxGrid = 64;

// The single patch of the domain over the square (isolines as quads).
Scene patchScene(Domain domain);

// n x n cells over the single patch's square, sharing edges and corners
// bitwise: one patch a cell for quads and isolines, two for triangles (the
// cell's lower-right then upper-left half). n from 1 to kMaxGrid.
Scene gridScene(Domain domain, int n);

// The terrain's flat grid of n x n quad patches, normals +z, uv across the
// square (u along x, v along y); the evaluation stage displaces it.
Scene terrainScene(int n);

// Triangles given as 3 corners each (position, normal and uv), fitted. Degenerate or non-finite
// triangles are the loader's to drop.
Scene meshScene(std::vector<SceneVertex> corners);

// Bicubic Bezier patches: 16 control points each, in rows of v (u from 0 to 3
// within a row), fitted by the control points (which bound the surface).
Scene bezierScene(const std::vector<float>& controlPoints);

// Centres the vertices' bounds on the origin and scales them so the largest
// side of the box is 1 (a scene of zero size is only moved); sets the bounds.
void fitScene(Scene& scene);

} // namespace tessview
