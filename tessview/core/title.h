#pragma once
// The explorer's window title. Pure: no GL.
//
//   quads, fractional_odd, inner 3.5 2, outer 1 2 3 4: 26 triangles (rules: 26) [GL: inner 5 3,
//   outer 1 3 3 5]
//
// Domain, spacing, the levels as set (only those the
// domain uses: triangles inner 1 and outer 1-3; quads all; isolines outer 1
// and 2), what the driver counted and what the counting rules predict
// (triangles, lines or points). When
// GL uses a segment count other than a level as set (rounding by the
// spacing, clamping to 1 and GL_MAX_TESS_GEN_LEVEL, the domain's special
// cases), a bracket gives GL's segment counts for the same levels; for a
// patch GL discards it says "[GL: discarded]".

#include "tessview/core/rules.h"
#include "tessview/core/tess_settings.h"

#include <string>
#include <vector>

namespace tessview {

// A level as set, in the fewest digits that read back as the same float.
std::string levelText(float level);

// A predicted count below 0 (none could be made) reads "rules: n/a".
std::string titleText(const TessSettings& settings, long long counted, long long predicted,
                      int maxLevel);

// The title of a scene of many patches, its name first:
//
//   grid, quads, equal, inner 2-4.5 2-4.5, outer 1-5 2 1-5 2: 96 triangles (rules: 96) [GL: inner
//   2-5 2-5, outer 1-5 2 1-5 2]
//
// Each level the domain uses as the range it takes over the patches (one
// number when every patch has the same), from the levels as the patches'
// control stage wrote them; GL's segment counts as ranges over the patches
// it does not discard, and how many it discards. With no patch levels given
// (none known), the set levels stand for every patch. "patch" as the scene
// name gives titleText's form.
std::string sceneTitleText(const char* scene, const TessSettings& settings,
                           const std::vector<PatchLevels>& patches, long long counted,
                           long long predicted, int maxLevel);

} // namespace tessview
