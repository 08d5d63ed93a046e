#pragma once
// The driver a check ran on, read once from GL: GL_VENDOR, GL_RENDERER,
// GL_VERSION, GL_SHADING_LANGUAGE_VERSION and the tessellation limits. Needs
// a current context; an absent string reads as empty.

#include <string>

namespace tessview {

// For a Vulkan check (vulkan_check.h) the same fields hold the device:
// vendor the driver's name, renderer the device's, version the driver's
// information, glsl the SPIR-V version, the limits the device's.
struct DriverInfo {
  std::string api = "gl"; // "gl" or "vulkan"
  std::string vendor, renderer, version, glsl;
  int maxTessGenLevel = 0;  // GL_MAX_TESS_GEN_LEVEL
  int maxPatchVertices = 0; // GL_MAX_PATCH_VERTICES
};

DriverInfo readDriverInfo();

} // namespace tessview
