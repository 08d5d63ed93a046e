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
  const unsigned on = options.inspectors;
  if ((on & kInspectCounts) && counts.counted != inspection.predicted)
    result.findings.push_back("count: driver " + std::to_string(counts.counted) + ", predicted " +
                              std::to_string(inspection.predicted));

  const std::vector<PatchLevels>& levels = inspection.levels;
  const TessSettings& layout = drawing.layout().settings;
  if (on & kInspectLevels) {
    for (const PatchLevels& patch : levels)
      result.traces.push_back(traceLevels(layout, patch, maxLevel));
    result.summary = summarizeLevels(result.traces);
  }
  // The vertices serve the coordinates and cracks inspectors alone.
  if (!(on & (kInspectCoordinates | kInspectCracks)))
    return true;

  const std::vector<CapturedVertex>& vertices = inspection.vertices;
  // Where the capture itself went wrong, the check cannot run (a finding
  // would blame the driver's tessellation for it): with every primitive the
  // rules count in the picture, fewer vertices captured than they count
  // means the capture lost some; the right number in all but spread over the
  // patches otherwise means the records' patch numbers (gl_PrimitiveID) are
  // wrong, as Mesa's are after 65536 tessellated vertices in one draw.
  const TessSettings& points = drawing.vertexLayout();
  const VertexTally tally = tallyVertices(points, levels, vertices, maxLevel);
  const long long total = tally.capturedTotal, expected = tally.expectedTotal;
  if (counts.counted == inspection.predicted && total < expected) {
    error = "the vertex capture kept " + std::to_string(total) + " of the " +
            std::to_string(expected) + " vertices the rules count, while the picture has every "
            "primitive they count";
    return false;
  }
  if (total == expected && tally.captured != tally.expected) {
    error = "the driver numbered the patches of some of the " + std::to_string(total) +
            " vertices wrongly (gl_PrimitiveID), so they cannot be told apart";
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
  if (!findCracks(drawing.scene(), levels, vertices, check, result.cracks, error))
    return false;
  for (const Crack& crack : result.cracks)
    result.findings.push_back(crackLine(crack));
  return true;
}

} // namespace tessview
