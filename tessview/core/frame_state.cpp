#include "tessview/core/frame_state.h"

#include <cstring>

namespace tessview {

const float kBackground[3] = {0.05f, 0.05f, 0.08f};

bool sameFrameState(const FrameState& a, const FrameState& b) {
  return a.mvp == b.mvp && a.modelView == b.modelView && a.normalMatrix == b.normalMatrix &&
         a.eye == b.eye && a.viewport[0] == b.viewport[0] && a.viewport[1] == b.viewport[1] &&
         a.sceneLeft == b.sceneLeft &&
         std::memcmp(&a.settings, &b.settings, sizeof a.settings) == 0 &&
         a.heightScale == b.heightScale && a.time == b.time &&
         a.fittedDistance == b.fittedDistance && a.edgePixels == b.edgePixels;
}

} // namespace tessview
