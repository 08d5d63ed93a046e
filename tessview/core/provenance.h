#pragma once
// Each patch's levels traced from written to used: the levels as its
// control stage wrote them (as GL received them), each clamped and rounded
// for the spacing into the segment count GL used, and whether GL discarded
// the patch and by which level. Pure: the rules of rules.h, no GL.

#include "tessview/core/rules.h"
#include "tessview/core/tess_settings.h"

#include <string>
#include <vector>

namespace tessview {

struct LevelTrace {
  int patch = 0;
  // inner[0], inner[1], outer[0] .. outer[3]: as written, and GL's segment
  // counts (0 for a level the domain does not use, and all 0 for a patch GL
  // discards).
  float written[6] = {0, 0, 0, 0, 0, 0};
  int segments[6] = {0, 0, 0, 0, 0, 0};
  int discardedBy = -1;   // the outer level index that made GL discard the patch
  bool atMaximum = false; // a used level clamped by GL_MAX_TESS_GEN_LEVEL
  // A used level GL raised to the next count its spacing allows (the next
  // integer for equal spacing, the next odd or even one for the fractional
  // spacings), or to its lower bound.
  bool rounded = false;
};

// The trace of one patch with the domain and spacing of layout.
LevelTrace traceLevels(const TessSettings& layout, const PatchLevels& levels, int maxLevel);

struct LevelSummary {
  int patches = 0;
  int atMaximum = 0;
  int rounded = 0;
  int discarded = 0;
  int offScreen = 0; // of the discarded, those out of view (culling.h)
};
LevelSummary summarizeLevels(const std::vector<LevelTrace>& traces);

// "levels: 16 patches, 2 at the maximum, 5 rounded, 0 discarded", and with
// discarded patches "levels: 36 patches, 0 at the maximum, 0 rounded,
// 12 discarded (10 off screen)".
std::string levelSummaryText(const LevelSummary& summary);

} // namespace tessview
