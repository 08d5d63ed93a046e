#include "check.h"

#include "active_uniforms.h"
#include "coordinate_check.h"
#include "uniform_contract.h"

namespace tessview {

bool runCheck(SceneDrawing& drawing, const FrameState& state, const Options& options,
              const DrawCounts& counts, int maxLevel, CheckResult& result, std::string& error) {
  Inspection inspection;
  if (!drawing.inspect(state, maxLevel, counts.counted, inspection, error))
    return false;
  result.counted = counts.counted;
  result.predicted = inspection.predicted;
  result.predictedKnown = true;
  const unsigned on = options.inspectors;
  if ((on & kInspectCounts) && counts.counted != inspection.predicted)
    result.findings.push_back("count: driver " + std::to_string(counts.counted) + ", predicted " +
                              std::to_string(inspection.predicted));

  const std::vector<PatchLevels>& levels = inspection.levels;
  const TessSettings& layout = drawing.layout().settings;
  result.traces.reserve(levels.size());
  for (const PatchLevels& patch : levels)
    result.traces.push_back(traceLevels(layout, patch, maxLevel));
  result.summary = summarizeLevels(result.traces);
  result.unsetUniforms = unsetUniforms(activeUniforms(drawing.programId()));
  // A picture of nothing is a finding of its own: it comes first, as the
  // others follow from it.
  const int patches = result.summary.patches;
  if (patches > 0 && result.summary.discarded == patches)
    result.findings.insert(result.findings.begin(), "nothing drawn: all " +
                                                        std::to_string(patches) +
                                                        " patches discarded");
  else if (counts.counted == 0)
    result.findings.insert(result.findings.begin(),
                           "nothing drawn: the driver counted no primitive");
  if (counts.oneDrawAliases)
    result.findings.push_back("driver: the stages read gl_PrimitiveID, so they are drawn in one "
                              "draw, which loses patches on this driver past " +
                              std::to_string(kPartVertices) + " tessellated vertices");
  if (const int batch = drawing.primitiveIdRestartsEvery())
    result.findings.push_back("driver: the stages read gl_PrimitiveID, which this driver "
                              "numbers from 0 again every " + std::to_string(batch) +
                              " patches of one draw (" + std::to_string(drawing.patchCount()) +
                              " patches drawn)");
  // The vertices serve the coordinates and cracks inspectors alone.
  if (!(on & (kInspectCoordinates | kInspectCracks)))
    return true;

  const std::vector<CapturedVertex>& vertices = inspection.vertices;
  // Where the capture itself went wrong, the check cannot run (a finding
  // would blame the driver's tessellation for it): with every primitive the
  // rules count in the picture, fewer vertices captured than they count
  // means the capture lost some. With fewer primitives in the picture too,
  // the missing vertices are the driver's, and findings.
  const TessSettings& points = drawing.vertexLayout();
  const VertexTally tally = tallyVertices(points, levels, vertices, maxLevel);
  const long long total = tally.capturedTotal, expected = tally.expectedTotal;
  if (counts.counted == inspection.predicted && total < expected) {
    error = "the vertex capture kept " + std::to_string(total) + " of the " +
            std::to_string(expected) + " vertices the rules count, while the picture has every "
            "primitive they count";
    return false;
  }
  if (on & kInspectCoordinates)
    for (const std::string& finding : checkCoordinates(points, levels, vertices, maxLevel))
      result.findings.push_back(finding);
  if (!(on & kInspectCracks))
    return true;

  CrackCheck check;
  check.layout = layout;
  check.maxLevel = maxLevel;
  check.viewport[0] = static_cast<int>(state.viewport[0]);
  check.viewport[1] = static_cast<int>(state.viewport[1]);
  check.tolerancePixels = options.tolerance;
  check.mvp = state.mvp;
  check.sharedEdges = &drawing.sharedEdges();
  if (!findCracks(drawing.scene(), levels, vertices, check, result.cracks, error))
    return false;
  for (const Crack& crack : result.cracks)
    result.findings.push_back(crackLine(crack));
  result.crackSummary = crackSummary(result.cracks);

  result.culls = findVisibleCulls(drawing.scene(), result.traces, state.settings.outer, state.mvp,
                                  state.heightScale, result.summary.offScreen);
  for (const VisibleCull& cull : result.culls)
    result.findings.push_back(cullLine(cull));
  return true;
}

} // namespace tessview
