#pragma once
// --api both: one scene drawn with the same stages on GL and on Vulkan, and
// what each API made compared, patch by patch. Pure: the runs' counts,
// captured vertices and their facing pictures come in;
// the differences go out as api findings (findings.h):
//   api: 12 primitives on gl, 13 on vulkan
//   api: patch 3: 12 vertices on gl, 13 on vulkan
//   api: patch 3: vertex 5 at (0.25, 0.5, 0) on gl, (0.25, 0.5, 0.25) on vulkan
//   api: patch 3: vertex (0.25, 0.5, 0) placed at (x, y, z, w) on gl, (...) on vulkan
//   api: triangles wound clockwise on vulkan (upper-left domain origin), counter-clockwise on gl
// A patch's vertices are compared in the order of their coordinates, so the
// order a driver wrote them in does not matter; each patch gives at most one
// finding, its first difference.
//
// The winding comes from facing pictures: each API draws the scene again
// with kFacingFragmentStage in place of the fragment stage, depth-tested,
// so each pixel shows whether the nearest triangle there faces front
// (counter-clockwise on the screen) or back. The nearest surfaces are the
// same on both APIs whatever the winding, so where the windings differ,
// every pixel both cover faces the other way: on a closed surface as on an
// open one, from any camera.

#include "tessview/core/coordinate_check.h"
#include "tessview/core/findings.h"

#include <string>
#include <vector>

namespace tessview {

// What one API made of the scene.
struct ApiRun {
  long long primitives = 0;
  std::vector<CapturedVertex> vertices; // every distinct vertex, any order
  // The facing picture, a value a pixel (facingPixels): kNoFace, kFrontFace
  // or kBackFace.
  std::vector<unsigned char> facing;
};

// The fragment stage of the facing picture, for GL and for Vulkan alike:
// front faces pure red, back faces pure blue.
extern const char* const kFacingFragmentStage;

constexpr unsigned char kNoFace = 0, kFrontFace = 1, kBackFace = 2;

// The facing picture's pixels from its RGB rows: kFrontFace for pure red,
// kBackFace for pure blue, kNoFace for any other colour (the background).
std::vector<unsigned char> facingPixels(const std::vector<unsigned char>& rgb);

// How far apart two APIs' positions may be: the same expressions from two
// compilers may round differently in their last bits.
constexpr double kPositionTolerance = 1e-4;

// The differences of vulkan from gl over patches patches. triangles: the
// domain makes triangles (not isolines, not point mode), so winding counts,
// and the windings differ when more than half the pixels both facing
// pictures cover face opposite ways, and at least 4 of them;
// glClockwise: GL's winding in (u, v), the program's vertex order; origin:
// Vulkan's domain origin's name ("lower-left", "upper-left").
std::vector<Finding> compareApis(const ApiRun& gl, const ApiRun& vulkan, int patches,
                                 bool triangles, bool glClockwise, const std::string& origin);

} // namespace tessview
