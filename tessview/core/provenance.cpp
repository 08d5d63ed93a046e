#include "tessview/core/provenance.h"

#include <cmath>

namespace tessview {

LevelTrace traceLevels(const TessSettings& layout, const PatchLevels& levels, int maxLevel) {
  LevelTrace trace;
  trace.patch = levels.patch;
  TessSettings s = layout;
  for (int i = 0; i < 2; ++i)
    s.inner[i] = trace.written[i] = levels.inner[i];
  for (int i = 0; i < 4; ++i)
    s.outer[i] = trace.written[2 + i] = levels.outer[i];
  const UsedLevels used = usedLevels(s.domain);
  for (int i = 0; i < used.outer; ++i)
    if (!(s.outer[i] > 0.0f)) { // also NaN
      trace.discardedBy = i;
      return trace;
    }
  const EffectiveLevels e = effectiveLevels(s, maxLevel);
  const int counts[6] = {e.inner[0], e.inner[1], e.outer[0], e.outer[1], e.outer[2], e.outer[3]};
  for (int k = 0; k < 6; ++k) {
    const bool inner = k < 2;
    const int index = inner ? k : k - 2;
    if (index >= (inner ? used.inner : used.outer))
      continue;
    trace.segments[k] = counts[k];
    // Isolines count their lines as equal spacing does.
    const Spacing spacing = s.domain == Domain::Isolines && k == 2 ? Spacing::Equal : s.spacing;
    const float level = trace.written[k];
    const int top = spacing == Spacing::FractionalOdd ? maxLevel - 1 : maxLevel;
    if (level > static_cast<float>(top))
      trace.atMaximum = true;
    else if (std::isnan(level) || static_cast<float>(counts[k]) != level)
      trace.rounded = true; // NaN counts as the lower bound
  }
  return trace;
}

LevelSummary summarizeLevels(const std::vector<LevelTrace>& traces) {
  LevelSummary summary;
  for (const LevelTrace& t : traces) {
    ++summary.patches;
    summary.atMaximum += t.atMaximum ? 1 : 0;
    summary.rounded += t.rounded ? 1 : 0;
    summary.discarded += t.discardedBy >= 0 ? 1 : 0;
  }
  return summary;
}

std::string levelSummaryText(const LevelSummary& s) {
  return "levels: " + std::to_string(s.patches) + (s.patches == 1 ? " patch, " : " patches, ") +
         std::to_string(s.atMaximum) + " at the maximum, " + std::to_string(s.rounded) +
         " rounded, " + std::to_string(s.discarded) + " discarded" +
         (s.discarded > 0 ? " (" + std::to_string(s.offScreen) + " off screen)" : "");
}

} // namespace tessview
