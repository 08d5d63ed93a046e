#include "tessview/core/api_compare.h"

#include "tessview/core/sweep.h"

#include <algorithm>
#include <cmath>

namespace tessview {

namespace {

bool coordLess(const CapturedVertex& a, const CapturedVertex& b) {
  return std::lexicographical_compare(a.coord, a.coord + 3, b.coord, b.coord + 3);
}

template <size_t N>
std::string tuple(const float (&values)[N]) {
  std::string text = "(";
  for (size_t i = 0; i < N; ++i)
    text += (i ? ", " : "") + shortestText(values[i]);
  return text + ")";
}

template <size_t N>
bool near(const float (&a)[N], const float (&b)[N], double tolerance, bool relative) {
  for (size_t i = 0; i < N; ++i) {
    const double scale = relative ? std::max(1.0, double(std::fabs(a[i]))) : 1.0;
    if (std::fabs(double(a[i]) - double(b[i])) > tolerance * scale)
      return false;
  }
  return true;
}

// Each patch's vertices, sorted by coordinate.
std::vector<std::vector<CapturedVertex>> byPatch(const std::vector<CapturedVertex>& vertices,
                                                 int patches) {
  std::vector<std::vector<CapturedVertex>> out(static_cast<size_t>(std::max(patches, 0)));
  for (const CapturedVertex& v : vertices)
    if (v.patch >= 0 && v.patch < patches)
      out[static_cast<size_t>(v.patch)].push_back(v);
  for (std::vector<CapturedVertex>& patch : out)
    std::sort(patch.begin(), patch.end(), coordLess);
  return out;
}

// The first of the vertices (sorted by coordinate) whose u may be within
// the tolerance of u.
size_t lowestNear(const std::vector<CapturedVertex>& vertices, float u) {
  return static_cast<size_t>(
      std::lower_bound(vertices.begin(), vertices.end(), double(u) - kCoordinateTolerance,
                       [](const CapturedVertex& v, double x) { return double(v.coord[0]) < x; }) -
      vertices.begin());
}

// The patch's first difference, or "".
std::string patchDifference(const std::vector<CapturedVertex>& gl,
                            const std::vector<CapturedVertex>& vk) {
  if (gl.size() != vk.size())
    return std::to_string(gl.size()) + " vertices on gl, " + std::to_string(vk.size()) +
           " on vulkan";
  // Each gl vertex pairs with the first unpaired Vulkan one near it: two
  // coordinates a rounding apart may sort the other way round.
  std::vector<bool> paired(vk.size(), false);
  for (size_t i = 0; i < gl.size(); ++i) {
    const CapturedVertex* match = nullptr;
    for (size_t k = lowestNear(vk, gl[i].coord[0]);
         k < vk.size() && vk[k].coord[0] <= gl[i].coord[0] + kCoordinateTolerance; ++k)
      if (!paired[k] && near(gl[i].coord, vk[k].coord, kCoordinateTolerance, false)) {
        paired[k] = true;
        match = &vk[k];
        break;
      }
    if (!match)
      return "vertex " + std::to_string(i) + " at " + tuple(gl[i].coord) + " on gl, " +
             tuple(vk[i].coord) + " on vulkan";
    if (!near(gl[i].position, match->position, kPositionTolerance, true))
      return "vertex " + tuple(gl[i].coord) + " placed at " + tuple(gl[i].position) + " on gl, " +
             tuple(match->position) + " on vulkan";
  }
  return "";
}

// Whether more than half the pixels both pictures cover face opposite ways,
// and at least kFewestOppositePixels of them: a winding reversed turns every
// pixel, while one or two pixels can differ where the two rasterizers meet
// an edge (a 1x1 picture says nothing of the winding); false when they
// share none.
constexpr long long kFewestOppositePixels = 4;
bool facingOpposite(const ApiRun& gl, const ApiRun& vulkan) {
  long long both = 0, opposite = 0;
  for (size_t i = 0; i < std::min(gl.facing.size(), vulkan.facing.size()); ++i) {
    if (gl.facing[i] == kNoFace || vulkan.facing[i] == kNoFace)
      continue;
    ++both;
    opposite += gl.facing[i] != vulkan.facing[i];
  }
  return opposite >= kFewestOppositePixels && opposite * 2 > both;
}

} // namespace

std::vector<Finding> compareApis(const ApiRun& gl, const ApiRun& vulkan, int patches,
                                 bool triangles, bool glClockwise, const std::string& origin) {
  std::vector<Finding> findings;
  if (gl.primitives != vulkan.primitives)
    findings.push_back(apiFinding(std::to_string(gl.primitives) + " primitives on gl, " +
                                  std::to_string(vulkan.primitives) + " on vulkan"));
  const auto glPatches = byPatch(gl.vertices, patches);
  const auto vkPatches = byPatch(vulkan.vertices, patches);
  for (int p = 0; p < patches; ++p) {
    const std::string difference =
        patchDifference(glPatches[static_cast<size_t>(p)], vkPatches[static_cast<size_t>(p)]);
    if (!difference.empty())
      findings.push_back(apiFinding("patch " + std::to_string(p) + ": " + difference, p));
  }
  if (triangles && facingOpposite(gl, vulkan)) {
    const char* const vkWinding = glClockwise ? "counter-clockwise" : "clockwise";
    const char* const glWinding = glClockwise ? "clockwise" : "counter-clockwise";
    findings.push_back(apiFinding(std::string("triangles wound ") + vkWinding + " on vulkan (" +
                                  origin + " domain origin), " + glWinding + " on gl"));
  }
  return findings;
}

const char* const kFacingFragmentStage =
    "#version 410 core\n"
    "layout(location = 0) out vec4 tessview_facing;\n"
    "void main() {\n"
    "  tessview_facing = gl_FrontFacing ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0);\n"
    "}\n";

std::vector<unsigned char> facingPixels(const std::vector<unsigned char>& rgb) {
  std::vector<unsigned char> facing(rgb.size() / 3, kNoFace);
  for (size_t i = 0; i < facing.size(); ++i) {
    const unsigned char* p = &rgb[3 * i];
    if (p[0] == 255 && p[1] == 0 && p[2] == 0)
      facing[i] = kFrontFace;
    else if (p[0] == 0 && p[1] == 0 && p[2] == 255)
      facing[i] = kBackFace;
  }
  return facing;
}

} // namespace tessview
