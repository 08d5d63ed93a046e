#pragma once
// The driver a check ran on, read once from GL: GL_VENDOR, GL_RENDERER,
// GL_VERSION, GL_SHADING_LANGUAGE_VERSION and the tessellation limits. Needs
// a current context; an absent string reads as empty.

#include <string>

namespace tessview {

struct DriverInfo {
  std::string vendor, renderer, version, glsl;
  int maxTessGenLevel = 0;   // GL_MAX_TESS_GEN_LEVEL
  int maxPatchVertices = 0;  // GL_MAX_PATCH_VERTICES
};

DriverInfo readDriverInfo();

} // namespace tessview
