#pragma once
// The counting rules of GL's tessellation primitive generator: for a patch's
// settings, the segment count GL uses for each level and the number of
// primitives it produces. Pure; needs no GL context. maxLevel is the
// driver's GL_MAX_TESS_GEN_LEVEL (at least 64 on every GL 4 driver; any value
// from 2 to 1 << 24 gives exact results).

#include "tessview/core/tess_settings.h"

#include <vector>

namespace tessview {

// The level GL subdivides by with a spacing: clamped to [1, maxLevel]
// (equal), [1, maxLevel - 1] (fractional_odd) or [2, maxLevel]
// (fractional_even). A NaN level counts as the lower bound.
float clampedLevel(float level, Spacing spacing, int maxLevel);

// The segment count GL uses for one level with a spacing: clampedLevel
// rounded up to the next integer, odd integer or even integer. For an
// outer level that GL would discard (<= 0 or NaN) callers use patchDiscarded
// first.
int effectiveSegments(float level, Spacing spacing, int maxLevel);

// True when GL discards the patch: a relevant outer level <= 0 or NaN
// (triangles: outer 0..2; quads: 0..3; isolines: 0..1).
bool patchDiscarded(const TessSettings& settings);

// The segment counts GL subdivides a patch's edges into, after the domain's
// special cases. Levels the domain ignores are 0.
// - triangles: inner[0], outer[0..2]. An inner count of 1 with any outer
//   count above 1 becomes the count of a level of 1 + epsilon (2 for equal,
//   3 for fractional_odd spacing).
// - quads: inner[0..1], outer[0..3]. Unless every count is 1 (one quad), an
//   inner count of 1 becomes the count of a level of 1 + epsilon.
// - isolines: outer[0] is the number of lines (always rounded as equal
//   spacing), outer[1] the segments of each line (rounded by the spacing).
// Meaningful only when the patch is not discarded.
struct EffectiveLevels {
  int inner[2] = {0, 0};
  int outer[4] = {0, 0, 0, 0};
};
EffectiveLevels effectiveLevels(const TessSettings& settings, int maxLevel);

// The number of primitives GL's primitive generator produces for one patch:
// triangles for the triangle and quad domains, lines for isolines; in point
// mode the distinct vertices. 0 when the patch is discarded.
long long predictPrimitives(const TessSettings& settings, int maxLevel);

// One patch's levels as its control stage wrote them (before GL clamps or
// rounds them; a level that makes GL discard the patch included).
struct PatchLevels {
  int patch = 0;
  float outer[4] = {0, 0, 0, 0};
  float inner[2] = {0, 0};
};

// The settings with the patch's levels in place of theirs.
TessSettings withLevels(TessSettings settings, const PatchLevels& patch);
// Patch number patch with the settings' levels.
PatchLevels levelsOf(const TessSettings& settings, int patch);

// predictPrimitives summed over patches, each with its own levels and the
// domain, spacing and point mode of layout (its levels are not used).
long long predictPatches(const TessSettings& layout, const std::vector<PatchLevels>& patches,
                         int maxLevel);

// The plural noun of what predictPrimitives counts: "triangles", "lines" or
// "points".
const char* primitiveName(const TessSettings& settings);

} // namespace tessview
