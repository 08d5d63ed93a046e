#include "check.h"

#include "coordinate_check.h"

namespace tessview {

bool runCheck(SceneDrawing& drawing, const FrameState& state, const Options& options,
              const DrawCounts& counts, int maxLevel, CheckResult& result, std::string& error) {
  Inspection inspection;
  if (!drawing.inspect(state, maxLevel, counts.counted, inspection, error))
    return false;
  result.counted = counts.counted;
  result.predicted = inspection.predicted;
  result.predictedKnown = true;
  if (counts.counted != inspection.predicted)
    result.findings.push_back("count: driver " + std::to_string(counts.counted) + ", predicted " +
                              std::to_string(inspection.predicted));

  const std::vector<PatchLevels>& levels = inspection.levels;
  const TessSettings& layout = drawing.layout().settings;
  for (const PatchLevels& patch : levels)
    result.traces.push_back(traceLevels(layout, patch, maxLevel));
  result.summary = summarizeLevels(result.traces);

  const std::vector<CapturedVertex>& vertices = inspection.vertices;
  for (const std::string& finding :
       checkCoordinates(drawing.vertexLayout(), levels, vertices, maxLevel))
    result.findings.push_back(finding);

  CrackCheck check;
  check.layout = layout;
  check.maxLevel = maxLevel;
  check.viewport[0] = static_cast<int>(state.viewport[0]);
  check.viewport[1] = static_cast<int>(state.viewport[1]);
  check.tolerancePixels = options.tolerance;
  if (!findCracks(drawing.scene(), levels, vertices, check, result.cracks, error))
    return false;
  for (const Crack& crack : result.cracks)
    result.findings.push_back(crackLine(crack));
  return true;
}

} // namespace tessview
