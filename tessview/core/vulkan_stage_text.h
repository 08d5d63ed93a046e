#pragma once
// The built-in stages in the Vulkan form of the input contract
// (vk_scene_renderer.h), made from their GL text: "#version 450", the
// contract's uniforms as the one block at set 0, binding 0
// (vulkan_uniforms.h), the heightmap at set 0, binding 1, and every
// interface variable at an explicit location: position, normal, uv at 0, 1,
// 2, the fragment colour at 0, and every other name at the same location in
// every stage of the program (one a name, in the order they first appear).
// Pure text; no Vulkan. Meant for the built-in stages, whose declarations
// stand one a line at the start of it; a user's Vulkan stages are their own.

#include "tessview/core/stage_sources.h"

#include <vector>

namespace tessview {

std::vector<StageSource> vulkanFormOfStages(const std::vector<StageSource>& glStages);

// A stage written for both APIs (#version 450, the contract's block), as GL
// compiles it: each `set = N` taken out of its layout qualifier, since GL
// has no descriptor sets (the binding stays), and a qualifier left empty
// taken out whole. Nothing else changes: the same lines, the same columns
// after the qualifier's end aside. Text without `set =` comes back as it is.
std::string glFormOfVulkanStage(const std::string& text);

} // namespace tessview
