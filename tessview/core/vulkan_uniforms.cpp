#include "vulkan_uniforms.h"

#include "embedded_glsl.h"

namespace tessview {

const char* const kVulkanUniformBlock = kGlsl_vulkan_uniforms;

VulkanUniforms vulkanUniforms(const FrameState& state) {
  VulkanUniforms block{};
  const float* mvp = state.mvp;
  const float* modelView = state.modelView;
  const float* normal = state.normalMatrix;
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      block.mvp[4 * column + row] = mvp[4 * row + column];
      block.modelView[4 * column + row] = modelView[4 * row + column];
    }
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 3; ++row)
      block.normalMatrix[4 * column + row] = normal[3 * row + column];
  block.eye[0] = state.eye.x;
  block.eye[1] = state.eye.y;
  block.eye[2] = state.eye.z;
  block.heightScale = state.heightScale;
  block.viewport[0] = state.viewport[0];
  block.viewport[1] = state.viewport[1];
  block.tessInner[0] = state.settings.inner[0];
  block.tessInner[1] = state.settings.inner[1];
  for (int i = 0; i < 4; ++i)
    block.tessOuter[i] = state.settings.outer[i];
  block.time = state.time;
  block.fittedDistance = state.fittedDistance;
  block.edgePixels = state.edgePixels;
  return block;
}

} // namespace tessview
