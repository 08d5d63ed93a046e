#pragma once
// GLSL 4.10 core stages of tessview's own passes (overlay_passes.h), as
// text (from tessview/shaders/overlay.glsl). Pure; needs no GL context.
//
// The passes draw the scene again with a second program: the drawn
// program's own vertex and control stages, its evaluation stage with two
// additions, and the geometry and fragment stages here. The additions pass
// each vertex's gl_TessCoord and its patch's index (numbered from
// gl_VertexID, capture_stages.h: the vertex and control stages are numbered
// there too) on to the geometry stage, which cannot see them otherwise:
// - before the first declaration: `out vec3 tessview_coord;`,
//   `flat out int tessview_patch;` and the patch number's input, then a
//   #line so that messages keep the file's line numbers;
// - first in main: the two assignments, on main's own line.
// main stays main, so nothing else of the stage changes.
//
// The geometry stage takes what the evaluation stage makes (triangles,
// isolines' lines or point mode's points) and emits, by tessview_shape:
// - Fill: the triangle itself;
// - Wire: each of its edges as a quad tessview_width pixels wide;
// - Dots: a square tessview_width pixels on a side at each vertex;
// - OuterEdges: those of its edges that lie on an outer edge of the domain,
//   each wide as Wire, in tessview_edgeColours[outer index]: triangles
//   outer[i] where coordinate i is 0; quads outer[0] u = 0, [1] v = 0,
//   [2] u = 1, [3] v = 1; isolines outer[1] on the first line, v = 0 (a
//   coordinate within 1e-5 of the edge counts, as a triangle's third
//   coordinate is computed). Points make none.
// in the colour of tessview_colouring:
// - One: tessview_colour;
// - PerPatch: texel tessview_patch of the buffer texture
//   tessview_patchColours (RGBA8; alpha 0 draws the patch striped with
//   tessview_stripeColour, diagonal stripes 4 pixels wide);
// - Shade: a grey of the primitive's own brightness, 0.55 to 0.95 by the
//   golden-ratio fraction of gl_PrimitiveIDIn (the tessellated primitives
//   counted over the draw), so that neighbours differ; drawn with a
//   multiplying blend it shades each triangle of a fill apart.
// tessview_viewport is the picture's size in pixels. A primitive with a
// vertex at or behind the eye (clip w <= 0) makes no wide edge or dot.
// Depth: with tessview_onTop everything is emitted at the near plane, in
// front of all that is drawn; otherwise a triangle's wide edges and dots lie
// on its own plane (so that they are depth-tested as the triangle itself
// is), and lines' and points' at their vertices' depths.
//
// The line program draws line segments given in the scene's space
// (`in vec3 position` through `uniform mat4 mvp`), each as a wide quad in
// tessview_colour, with the same fragment stage.

#include "tessview/core/tess_settings.h"

#include <string>

namespace tessview {

enum class OverlayShape { Fill = 0, Wire = 1, Dots = 2, OuterEdges = 3 };
enum class OverlayColoring { One = 0, PerPatch = 1, Shade = 2 };

// The evaluation stage with the additions above. False, with error set
// (one line), when the text has no declaration or no plain definition of
// main (`void main()` or `void main(void)`).
// controlStage: the program has one, which passes the patch number on.
bool overlayEvaluationStage(const std::string& source, bool controlStage,
                            std::string& withAdditions, std::string& error);

// The geometry stage for what a program with this domain and point mode
// tessellates into.
std::string overlayGeometryStage(Domain domain, bool pointMode);

std::string overlayFragmentStage();

// The line program's vertex and geometry stages (its fragment stage is
// overlayFragmentStage).
std::string overlayLineVertexStage();
std::string overlayLineGeometryStage();

} // namespace tessview
