#pragma once
// --api both: one scene drawn with the same stages on GL and on Vulkan, and
// what each API made compared, patch by patch. Pure: the runs' counts,
// captured vertices and a winding measured from their pictures come in;
// the differences go out as api findings (findings.h):
//   api: 12 primitives on gl, 13 on vulkan
//   api: patch 3: 12 vertices on gl, 13 on vulkan
//   api: patch 3: vertex 5 at (0.25, 0.5, 0) on gl, (0.25, 0.5, 0.25) on vulkan
//   api: patch 3: vertex (0.25, 0.5, 0) placed at (x, y, z, w) on gl, (...) on vulkan
//   api: triangles wound clockwise on vulkan (upper-left domain origin), counter-clockwise on gl
// A patch's vertices are compared in the order of their coordinates, so the
// order a driver wrote them in does not matter; each patch gives at most one
// finding, its first difference. The winding from pictures needs open
// surfaces: a closed one culled the wrong way shows its inside, which may
// look the same as its outside.

#include "coordinate_check.h"
#include "findings.h"

#include <string>
#include <vector>

namespace tessview {

// What one API made of the scene.
struct ApiRun {
  long long primitives = 0;
  std::vector<CapturedVertex> vertices; // every distinct vertex, any order
  // The picture's covered pixels, and those of them a second picture with
  // back faces culled (counter-clockwise front faces) left unchanged: most
  // of them when the triangles face the eye counter-clockwise.
  long long covered = 0;
  long long frontKept = 0;
};

// How far apart two APIs' positions may be: the same expressions from two
// compilers may round differently in their last bits.
constexpr double kPositionTolerance = 1e-4;

// The differences of vulkan from gl over patches patches. triangles: the
// domain makes triangles (not isolines, not point mode), so winding counts;
// glClockwise: GL's winding in (u, v), the program's vertex order; origin:
// Vulkan's domain origin's name ("lower-left", "upper-left").
std::vector<Finding> compareApis(const ApiRun& gl, const ApiRun& vulkan, int patches,
                                 bool triangles, bool glClockwise, const std::string& origin);

// The picture's covered pixels (those not kBackground) and those a culled
// picture left the same, as ApiRun counts them; both RGB rows, same size.
void countFrontPixels(const std::vector<unsigned char>& full,
                      const std::vector<unsigned char>& culled, ApiRun& run);

} // namespace tessview
