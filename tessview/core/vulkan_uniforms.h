#pragma once
// The uniform block Vulkan stages receive at set 0, binding 0: the values GL
// stages get as uniforms (gl/scene_renderer.h), in one std140 block whose
// layout the struct below fixes and the compiler checks. Pure.
//
//   layout(std140, set = 0, binding = 0) uniform TessviewUniforms {
//     mat4 mvp;             //   0
//     mat4 modelView;       //  64
//     mat3 normalMatrix;    // 128 (three vec4 columns)
//     vec3 eye;             // 176
//     float heightScale;    // 188
//     vec2 viewport;        // 192
//     vec2 tessInner;       // 200
//     vec4 tessOuter;       // 208
//     float time;           // 224
//     float fittedDistance; // 228
//     float edgePixels;     // 232
//   };                      // 240 bytes
//
// The block has no instance name, so stages read `mvp`, `tessOuter` and the
// others by the names GL's uniforms have. Matrices are column-major, as GLSL
// reads them. The heightmap is `layout(set = 0, binding = 1) uniform
// sampler2D heightmap;`.

#include "tessview/core/frame_state.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

namespace tessview {

struct VulkanUniforms {
  float mvp[16];
  float modelView[16];
  float normalMatrix[12];
  float eye[3];
  float heightScale;
  float viewport[2];
  float tessInner[2];
  float tessOuter[4];
  float time;
  float fittedDistance;
  float edgePixels;
  float unused;
};
static_assert(std::is_standard_layout<VulkanUniforms>::value, "std140 block as plain data");
static_assert(offsetof(VulkanUniforms, modelView) == 64, "std140: mat4 modelView");
static_assert(offsetof(VulkanUniforms, normalMatrix) == 128, "std140: mat3 normalMatrix");
static_assert(offsetof(VulkanUniforms, eye) == 176, "std140: vec3 eye");
static_assert(offsetof(VulkanUniforms, heightScale) == 188, "std140: float after vec3");
static_assert(offsetof(VulkanUniforms, viewport) == 192, "std140: vec2 viewport");
static_assert(offsetof(VulkanUniforms, tessInner) == 200, "std140: vec2 tessInner");
static_assert(offsetof(VulkanUniforms, tessOuter) == 208, "std140: vec4 tessOuter");
static_assert(offsetof(VulkanUniforms, time) == 224, "std140: float time");
static_assert(offsetof(VulkanUniforms, edgePixels) == 232, "std140: float edgePixels");
static_assert(sizeof(VulkanUniforms) == 240, "std140: block size, a multiple of 16");

// The block's values for a frame: the matrices transposed to column-major.
VulkanUniforms vulkanUniforms(const FrameState& state);

// The block's declaration above, for a stage's text.
extern const char* const kVulkanUniformBlock;

// The block's members by name and byte offset, in its order.
struct VulkanUniformMember {
  const char* name;
  size_t offset;
};
const std::vector<VulkanUniformMember>& vulkanUniformMembers();

// A uniform a Vulkan stage declares (vk_stages.h reads them from SPIR-V): a
// member of a uniform or push-constant block at its byte offset, or a
// sampler (or a sampled image, which reads 0 as one). name is what GL would
// call it: "Block.member" in a block with an instance name, "member" in one
// without, the sampler's own name.
struct DeclaredVulkanUniform {
  enum class Kind { BlockMember, PushConstant, Sampler };
  Kind kind = Kind::BlockMember;
  int set = 0, binding = 0;
  std::string member; // the member's own name (blocks only)
  size_t offset = 0;  // the member's (blocks only)
  // False for SPIR-V without member names (stripped of its debug
  // information): then a member is matched by its offset alone.
  bool named = true;
  std::string name;
};

// The names among declared that tessview does not fill, each once, in
// their order: a member of the block at set 0, binding 0 whose name and
// offset are not one of the contract's members', every member of any other
// block and of a push-constant block, and every sampler but the one at set
// 0, binding 1 (the heightmap). The line for each is GL's
// (uniform_contract.h unsetUniformLine): tessview keeps the uniform buffer's
// bytes past the contract's at 0 (kVulkanUniformRoom of them), and gives
// the others zeros (vulkan_resources.h).
std::vector<std::string> unfilledVulkanUniforms(const std::vector<DeclaredVulkanUniform>& declared);

// The uniform buffer's size: the contract's block, then zeros.
constexpr size_t kVulkanUniformRoom = 4096;

} // namespace tessview
