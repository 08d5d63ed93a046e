#pragma once
// --check: the inspectors options.inspectors chooses (--inspect) that apply
// to the drawn scene, and their findings; an inspector left out does none of
// its work (no crack pairing without cracks). Needs the scene drawn with the program (SceneDrawing) and a
// current context with a complete framebuffer bound.
//
// Findings, one line each:
//   count: driver N, predicted M
//   coordinates: patch P: N vertices, expected M
//   coordinates: patch P: (u, v, w) not in the reference set
//   crack: patch 3 outer[1] (5 segments) / patch 4 outer[3] (4 segments), gap 2.5 px
// and one line that is no finding, with the levels inspector:
//   levels: N patches, N at the maximum, N rounded, N discarded

#include "cracks.h"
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
  std::vector<LevelTrace> traces;   // every patch's levels, written to used
  LevelSummary summary;
};

// False, with error set (one line), when a check could not run (a capture
// that does not build or fails): the caller ends with status 1.
bool runCheck(SceneDrawing& drawing, const FrameState& state, const Options& options,
              const DrawCounts& counts, int maxLevel, CheckResult& result, std::string& error);

} // namespace tessview
