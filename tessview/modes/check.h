#pragma once
// --check: the inspectors options.inspectors chooses (--inspect) that apply
// to the drawn scene, and their findings; an inspector left out does none of
// its work (no crack pairing without cracks). Needs the scene drawn with the program (SceneDrawing) and a
// current context with a complete framebuffer bound.
//
// Findings, one line each:
//   nothing drawn: all 36 patches discarded
//   nothing drawn: the driver counted no primitive
//   count: driver N, predicted M
//   driver: the stages read gl_PrimitiveID, so they are drawn in one draw, which loses patches on this driver past 65536 tessellated vertices
//   driver: the stages read gl_PrimitiveID, which this driver numbers from 0 again every 1365 patches of one draw (2048 patches drawn)
//   coordinates: patch P: N vertices, expected M
//   coordinates: patch P: (u, v, w) not in the reference set
//   crack: ... (crackLine in cracks.h: a gap, a hole or a T-junction)
//   cull: patch N discarded by outer[i] = 0, but in view
// and lines that are no finding (the levels line with the levels inspector): the cracks counted by kind (crackSummary,
// when there are cracks) and the levels:
//   cracks: 50, outer[3]/outer[1] 50
//   levels: N patches, N at the maximum, N rounded, N discarded (N off screen)

#include "cracks.h"
#include "culling.h"
#include "options.h"
#include "provenance.h"
#include "scene_drawing.h"

#include <string>
#include <vector>

namespace tessview {

struct CheckResult {
  long long counted = 0;
  long long predicted = 0;
  bool predictedKnown = false;
  std::vector<std::string> findings; // in the order above
  std::vector<Crack> cracks;
  std::vector<VisibleCull> culls;
  std::string crackSummary;         // empty without cracks
  std::vector<LevelTrace> traces;   // every patch's levels, written to used
  LevelSummary summary;
  // The program's active uniforms that tessview does not set (uniform_contract.h).
  std::vector<std::string> unsetUniforms;
};

// False, with error set (one line), when a check could not run (a capture
// that does not build or fails): the caller ends with status 1.
bool runCheck(SceneDrawing& drawing, const FrameState& state, const Options& options,
              const DrawCounts& counts, int maxLevel, CheckResult& result, std::string& error);

} // namespace tessview
