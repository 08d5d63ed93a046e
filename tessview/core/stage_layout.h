#pragma once
// What a program's tessellation stages declare (domain, spacing, vertex
// order, point mode) and which optional stages it has, as either API reports
// it: GL from GL_TESS_GEN_* (gl/program_layout.h), Vulkan from the SPIR-V's
// execution modes (vk/vk_stages.h). Pure.

#include "tessview/core/tess_settings.h"

namespace tessview {

struct ProgramLayout {
  bool tessellates = false; // false: no evaluation stage (or no answer)
  TessSettings settings;    // domain, spacing and point mode; levels unused
  bool clockwise = false;
  bool hasControlStage = false;
  bool hasGeometryStage = false;
};

} // namespace tessview
