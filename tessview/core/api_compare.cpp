#include "api_compare.h"

#include "frame_state.h"
#include "sweep.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// The patch's first difference, or "".
std::string patchDifference(const std::vector<CapturedVertex>& gl,
                            const std::vector<CapturedVertex>& vk) {
  if (gl.size() != vk.size())
    return std::to_string(gl.size()) + " vertices on gl, " + std::to_string(vk.size()) +
           " on vulkan";
  for (size_t i = 0; i < gl.size(); ++i) {
    if (!near(gl[i].coord, vk[i].coord, kCoordinateTolerance, false))
      return "vertex " + std::to_string(i) + " at " + tuple(gl[i].coord) + " on gl, " +
             tuple(vk[i].coord) + " on vulkan";
    if (!near(gl[i].position, vk[i].position, kPositionTolerance, true))
      return "vertex " + tuple(gl[i].coord) + " placed at " + tuple(gl[i].position) + " on gl, " +
             tuple(vk[i].position) + " on vulkan";
  }
  return "";
}

bool facesCounterClockwise(const ApiRun& run) { return run.frontKept * 2 > run.covered; }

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
  // Nothing on the screen on either side says nothing of the winding.
  if (triangles && gl.covered > 0 && vulkan.covered > 0 &&
      facesCounterClockwise(gl) != facesCounterClockwise(vulkan)) {
    const char* const vkWinding = glClockwise ? "counter-clockwise" : "clockwise";
    const char* const glWinding = glClockwise ? "clockwise" : "counter-clockwise";
    findings.push_back(apiFinding(std::string("triangles wound ") + vkWinding + " on vulkan (" +
                                  origin + " domain origin), " + glWinding + " on gl"));
  }
  return findings;
}

void countFrontPixels(const std::vector<unsigned char>& full,
                      const std::vector<unsigned char>& culled, ApiRun& run) {
  unsigned char background[3];
  for (int c = 0; c < 3; ++c)
    background[c] = static_cast<unsigned char>(std::lround(kBackground[c] * 255.0f));
  run.covered = run.frontKept = 0;
  const size_t n = std::min(full.size(), culled.size()) / 3 * 3;
  for (size_t i = 0; i < n; i += 3) {
    if (std::memcmp(&full[i], background, 3) == 0)
      continue;
    ++run.covered;
    if (std::memcmp(&full[i], &culled[i], 3) == 0)
      ++run.frontKept;
  }
}

} // namespace tessview
