#pragma once
// The single patch's corners, as the scene that draws it holds them.

#include "tessview/core/scene.h"

#include <tesskit/math/vector.h>

#include <vector>

inline std::vector<tesskit::Vector3> sceneCorners(tessview::Domain domain) {
  std::vector<tesskit::Vector3> corners;
  for (const tessview::SceneVertex& v : tessview::patchScene(domain).vertices)
    corners.emplace_back(v.position[0], v.position[1], v.position[2]);
  return corners;
}
