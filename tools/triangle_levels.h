#pragma once
// What the GL primitive generator makes of the demo's two levels for its
// triangle patch (equal spacing), from tessview's counting rules: used to
// know whether a level key changes the picture at all. Pure; no GL call.

#include "tessview/core/rules.h"

// The segment counts of the demo's patch: inner level, and the outer level
// on all three edges. The levels the tools reach stay far below any driver's
// clamp, so none is applied.
inline tessview::EffectiveLevels demoTriangleLevels(int innerLevel, int outerLevel) {
  tessview::TessSettings settings;
  settings.inner[0] = static_cast<float>(innerLevel);
  for (int i = 0; i < 3; ++i)
    settings.outer[i] = static_cast<float>(outerLevel);
  return tessview::effectiveLevels(settings, 1 << 24);
}

// True when the two pairs of levels give the same triangles (an inner level
// of 1 with an outer level above 1 draws as inner level 2).
inline bool sameTessellation(int innerA, int outerA, int innerB, int outerB) {
  const tessview::EffectiveLevels a = demoTriangleLevels(innerA, outerA);
  const tessview::EffectiveLevels b = demoTriangleLevels(innerB, outerB);
  return a.inner[0] == b.inner[0] && a.outer[0] == b.outer[0];
}
