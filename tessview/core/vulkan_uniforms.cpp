/*
 * Fills the Vulkan uniform block from a frame's state and tells which declared uniforms get no
 * value from it or from the heightmap. The table of names and offsets is taken from the same
 * struct that is filled, so the check and the data cannot disagree on the layout.
 */
#include "tessview/core/vulkan_uniforms.h"

#include "embedded_glsl.h"

#include <algorithm>

namespace tessview {

const char* const kVulkanUniformBlock = kGlsl_vulkan_uniforms;

const std::vector<VulkanUniformMember>& vulkanUniformMembers() {
  // Built on the first call and kept, so the returned reference stays valid. A struct field
  // without an entry here is reported as unfilled.
  static const std::vector<VulkanUniformMember> members = {
      {"mvp", offsetof(VulkanUniforms, mvp)},
      {"modelView", offsetof(VulkanUniforms, modelView)},
      {"normalMatrix", offsetof(VulkanUniforms, normalMatrix)},
      {"eye", offsetof(VulkanUniforms, eye)},
      {"heightScale", offsetof(VulkanUniforms, heightScale)},
      {"viewport", offsetof(VulkanUniforms, viewport)},
      {"tessInner", offsetof(VulkanUniforms, tessInner)},
      {"tessOuter", offsetof(VulkanUniforms, tessOuter)},
      {"time", offsetof(VulkanUniforms, time)},
      {"fittedDistance", offsetof(VulkanUniforms, fittedDistance)},
      {"edgePixels", offsetof(VulkanUniforms, edgePixels)}};
  return members;
}

std::vector<std::string>
unfilledVulkanUniforms(const std::vector<DeclaredVulkanUniform>& declared) {
  using Kind = DeclaredVulkanUniform::Kind;
  const auto filled = [](const DeclaredVulkanUniform& u) {
    if (u.kind == Kind::PushConstant || u.set != 0)
      return false;
    if (u.kind == Kind::Sampler)
      return u.binding == 1;
    const std::vector<VulkanUniformMember>& members = vulkanUniformMembers();
    // Name and offset must belong to the same member: "heightScale" at 188 is filled, at 192 it is
    // not. Without names, offset 188 alone is enough.
    return u.binding == 0 && std::any_of(members.begin(), members.end(), [&](const auto& m) {
             return (!u.named || u.member == m.name) && u.offset == m.offset;
           });
  };
  std::vector<std::string> names;
  for (const DeclaredVulkanUniform& u : declared)
    if (!filled(u) && std::find(names.begin(), names.end(), u.name) == names.end())
      names.push_back(u.name);
  return names;
}

VulkanUniforms vulkanUniforms(const FrameState& state) {
  // Value initialisation zeroes the padding and the unused float, which nothing below writes.
  VulkanUniforms block{};
  const float* mvp = state.mvp;
  const float* modelView = state.modelView;
  const float* normal = state.normalMatrix;
  for (int column = 0; column < 4; ++column)
    for (int row = 0; row < 4; ++row) {
      // The source is row-major: row 0, column 3 moves from index 3 to index 12.
      block.mvp[4 * column + row] = mvp[4 * row + column];
      block.modelView[4 * column + row] = modelView[4 * row + column];
    }
  // Each std140 mat3 column takes four floats, so row 2, column 1 goes from index 7 to index 6,
  // and indices 3, 7 and 11 stay 0.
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
