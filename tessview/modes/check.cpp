#include "tessview/modes/check.h"

#include "tessview/gl/active_uniforms.h"
#include "tessview/core/culling.h"
#include "tessview/core/coordinate_check.h"
#include "tessview/core/uniform_contract.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tessview {

namespace {

// Each patch's corners (a Bezier patch's corner control points 0, 3, 15,
// 12) through mvp, in pixels from the picture's top left.
std::vector<std::vector<std::array<float, 2>>>
patchOutlines(const Scene& scene, const tesskit::Matrix4& mvp, int width, int height) {
  const bool bezier = scene.verticesPerPatch == 16;
  const std::vector<int> corners =
      bezier ? std::vector<int>{0, 3, 15, 12} : std::vector<int>{0, 1, 2, 3};
  const size_t n = bezier ? 4 : std::min<size_t>(4, static_cast<size_t>(scene.verticesPerPatch));
  std::vector<std::vector<std::array<float, 2>>> outlines(static_cast<size_t>(scene.patchCount()));
  for (size_t p = 0; p < outlines.size(); ++p)
    for (size_t c = 0; c < n; ++c) {
      const float* at = scene
                            .vertices[p * static_cast<size_t>(scene.verticesPerPatch) +
                                      static_cast<size_t>(corners[c])]
                            .position;
      const tesskit::Vector4 clip = mvp * tesskit::Vector4(at[0], at[1], at[2], 1.0f);
      if (clip.w <= 0.0f)
        continue;
      outlines[p].push_back({(clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(width),
                             (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(height)});
    }
  return outlines;
}

bool anyPatchInView(const Scene& scene, const tesskit::Matrix4& mvp, float heightScale) {
  for (int p = 0; p < scene.patchCount(); ++p)
    if (patchInView(scene, p, mvp, heightScale))
      return true;
  return false;
}

// The rules' count with every level rounded to 16.16 fixed point, as Mesa's
// drivers take them: a level a rounding above a count (24.000005 under
// fractional_even, 26 segments by GL's rules) is that count (24) there.
// The driver may count either.
long long predictedInFixedPoint(const TessSettings& layout, std::vector<PatchLevels> levels,
                                int maxLevel) {
  auto fixed = [](float& level) { level = std::round(level * 65536.0f) / 65536.0f; };
  for (PatchLevels& patch : levels) {
    std::for_each(std::begin(patch.inner), std::end(patch.inner), fixed);
    std::for_each(std::begin(patch.outer), std::end(patch.outer), fixed);
  }
  return predictPatches(layout, levels, maxLevel);
}

} // namespace

bool runCheck(SceneDrawing& drawing, const FrameState& state, const Options& options,
              const DrawCounts& counts, int maxLevel, CheckResult& result, std::string& error,
              std::vector<CapturedVertex>* vertices) {
  CheckCapture capture;
  if (!drawing.captureForCheck(state, maxLevel, counts.counted, capture.frame, error))
    return false;
  capture.scene = &drawing.scene();
  capture.driver = readDriverInfo();
  capture.layout = drawing.layout();
  capture.vertexLayout = drawing.vertexLayout();
  capture.counts = counts;
  capture.unsetUniforms = unsetUniforms(activeUniforms(drawing.programId()));
  capture.primitiveIdRestartsEvery = drawing.primitiveIdRestartsEvery();
  capture.patchesDrawn = drawing.patchCount();
  capture.sharedEdges = &drawing.sharedEdges();
  capture.evaluateSurfaces = [&](const std::vector<int>& patches,
                                 std::vector<EvaluatedSurface>& surfaces, std::string& why) {
    return drawing.evaluateSurfaces(state, patches, maxLevel, surfaces, why);
  };
  if (!runInspectors(capture, state, options, maxLevel, result, error))
    return false;
  if (vertices)
    *vertices = std::move(capture.frame.vertices);
  return true;
}

bool runInspectors(const CheckCapture& capture, const FrameState& state, const Options& options,
                   int maxLevel, CheckResult& result, std::string& error) {
  const CapturedFrame& frame = capture.frame;
  const DrawCounts& counts = capture.counts;
  const Scene& scene = *capture.scene;
  result.driver = capture.driver;
  result.scene = {scene.kind, scene.patchCount(), options.lod, options.cull, scene.subdivPatches};
  result.layout = capture.layout;
  result.counts = counts;
  result.inspectors = options.inspectors;
  result.predicted = frame.predicted;
  result.width = static_cast<int>(state.viewport[0]);
  result.height = static_cast<int>(state.viewport[1]);
  result.outlines = patchOutlines(scene, state.mvp, result.width, result.height);
  const unsigned on = options.inspectors;
  const std::vector<PatchLevels>& levels = frame.levels;
  const TessSettings& layout = capture.layout.settings;
  if ((on & kInspectorCounts) && counts.counted != frame.predicted &&
      counts.counted != predictedInFixedPoint(layout, levels, maxLevel))
    result.findings.push_back(countFinding(counts.counted, frame.predicted));

  result.traces.reserve(levels.size());
  for (const PatchLevels& patch : levels)
    result.traces.push_back(traceLevels(layout, patch, maxLevel));
  result.summary = summarizeLevels(result.traces);
  result.unsetUniforms = capture.unsetUniforms;
  // A picture of nothing is a finding of its own: it comes first, as the
  // others follow from it. A view that shows no patch at all (a camera
  // inside or beyond the scene) is no fault of stages that culled them all.
  const int patches = result.summary.patches;
  if (patches > 0 && result.summary.discarded == patches) {
    if (anyPatchInView(scene, state.mvp, state.heightScale))
      result.findings.insert(result.findings.begin(), nothingDrawn(patches));
  } else if (counts.counted == 0)
    result.findings.insert(result.findings.begin(), nothingDrawn(0));
  if (counts.oneDrawAliases)
    result.findings.push_back(oneDrawAliases(kPartVertices));
  if (const int batch = capture.primitiveIdRestartsEvery)
    result.findings.push_back(primitiveIdRestarts(batch, capture.patchesDrawn));
  // The vertices serve the coordinates and cracks inspectors alone.
  if (!(on & (kInspectorCoordinates | kInspectorCracks)))
    return true;

  const std::vector<CapturedVertex>& vertices = frame.vertices;
  // Where the capture itself went wrong, the check cannot run (a finding
  // would blame the driver's tessellation for it): with every primitive the
  // rules count in the picture, fewer vertices captured than they count
  // means the capture lost some. With fewer primitives in the picture too,
  // the missing vertices are the driver's, and findings.
  const TessSettings& points = capture.vertexLayout;
  const VertexTally tally = tallyVertices(points, levels, vertices, maxLevel);
  const long long total = tally.capturedTotal, expected = tally.expectedTotal;
  if (counts.counted == frame.predicted && total < expected) {
    error = "the vertex capture kept " + std::to_string(total) + " of the " +
            std::to_string(expected) +
            " vertices the rules count, while the picture has every "
            "primitive they count";
    return false;
  }
  if (on & kInspectorCoordinates)
    for (const CoordinateMismatch& m : checkCoordinates(points, levels, vertices, maxLevel))
      result.findings.push_back(coordinatesFinding(m));
  if (!(on & kInspectorCracks))
    return true;

  CrackCheck check;
  check.layout = layout;
  check.maxLevel = maxLevel;
  check.viewport[0] = static_cast<int>(state.viewport[0]);
  check.viewport[1] = static_cast<int>(state.viewport[1]);
  check.tolerancePixels = options.tolerance;
  check.mvp = state.mvp;
  check.sharedEdges = capture.sharedEdges;
  std::vector<Crack> cracks;
  if (!findCracks(scene, levels, vertices, check, cracks, error))
    return false;
  for (const Crack& crack : cracks)
    result.findings.push_back(crackFinding(crack));

  // The proxy first; where a stage discarded a patch whose proxy is in
  // view, the surface its stages evaluate decides.
  int& offScreen = result.summary.offScreen;
  std::vector<VisibleCull> culls = findVisibleCulls(scene, result.traces, state.settings.outer,
                                                    state.mvp, state.heightScale, offScreen);
  if (!culls.empty() && capture.evaluateSurfaces) {
    std::vector<int> asked;
    for (const VisibleCull& cull : culls)
      asked.push_back(cull.patch);
    std::vector<EvaluatedSurface> surfaces;
    if (!capture.evaluateSurfaces(asked, surfaces, error))
      return false;
    culls = surfaceCulls(culls, surfaces, offScreen);
  }
  for (const VisibleCull& cull : culls)
    result.findings.push_back(cullFinding(cull));
  return true;
}

std::string checkText(const CheckResult& result, const std::string& prefix) {
  std::string text;
  for (const Finding& finding : result.findings)
    text += prefix + findingLine(finding) + "\n";
  const std::string cracks = crackSummary(result.cracks());
  if (!cracks.empty())
    text += prefix + cracks + "\n";
  if (result.inspectors & kInspectorLevels)
    text += prefix + levelSummaryText(result.summary) + "\n";
  const size_t findings = result.findings.size();
  return text + prefix + "check: " + std::to_string(findings) +
         (findings == 1 ? " finding\n" : " findings\n");
}

} // namespace tessview
