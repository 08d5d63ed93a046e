#pragma once
// The descriptor sets and push constants a Vulkan program's pipeline layout
// is made of: every set and binding any stage declares, each filled by
// tessview's own resource where the input contract puts one (the uniform
// block at set 0, binding 0, the heightmap at set 0, binding 1, the
// captures' storage buffer at set 0, binding 2) and by zeros elsewhere, as
// GL's unset uniforms read 0. Pure: vk_stages.h reflects the declarations
// from SPIR-V, vk_scene_renderer.h makes the Vulkan objects.

#include <cstddef>
#include <string>
#include <vector>

namespace tessview {

enum class VulkanResourceKind {
  UniformBuffer,
  StorageBuffer,
  CombinedImageSampler,
  SampledImage,
  Sampler,
  // Kinds tessview cannot give: a declaration of one is refused.
  StorageImage,
  InputAttachment,
  TexelBuffer,
  AccelerationStructure,
};

// What a sampled image's shader type asks of the image behind it.
struct VulkanImageShape {
  enum class Dim { D1, D2, D3, Cube };
  enum class Type { Float, Int, Uint };
  Dim dim = Dim::D2;
  Type type = Type::Float;
  bool arrayed = false;
  bool multisampled = false;
  bool depth = false; // a shadow sampler's
  bool operator==(const VulkanImageShape& o) const {
    return dim == o.dim && type == o.type && arrayed == o.arrayed &&
           multisampled == o.multisampled && depth == o.depth;
  }
};

// One descriptor a stage declares.
struct VulkanResource {
  VulkanResourceKind kind = VulkanResourceKind::UniformBuffer;
  int set = 0, binding = 0;
  unsigned count = 1;     // an array's elements; 0 for an array of unknown size
  size_t size = 0;        // a block's declared bytes
  VulkanImageShape image; // images and combined image samplers
  std::string name;       // the block's or the variable's
  std::string file;       // the stage's
};

// Where a binding's descriptors come from.
enum class VulkanBindingSource { Uniforms, Heightmap, Records, Zero };

struct VulkanBinding {
  int binding = 0;
  VulkanResourceKind kind = VulkanResourceKind::UniformBuffer;
  unsigned count = 1;
  size_t size = 0; // buffers: the largest declared
  VulkanImageShape image;
  VulkanBindingSource source = VulkanBindingSource::Zero;
};

// sets[n] holds set n's bindings in binding order (a set no stage declares,
// below one that is, has none). Set 0 always holds the contract's three.
struct VulkanResourceLayout {
  std::vector<std::vector<VulkanBinding>> sets;
  size_t pushConstantBytes = 0; // a multiple of 4; 0 without a push-constant block
  size_t uniformBytes = 0;      // the contract's buffer: kVulkanUniformRoom or the block's size
};

// The layout for the stages' declarations and their largest push-constant
// block (bytes). False, with error one line naming the file, the resource
// and its set and binding, when a declaration is of a kind tessview cannot
// give (a storage image, an input attachment, a texel buffer, a
// multisampled or shadow image, a cube map array, an array of unknown size), takes a binding
// of tessview's own for something else, or differs from another stage's at
// the same set and binding.
bool planVulkanResources(const std::vector<VulkanResource>& declared, size_t pushConstantBytes,
                         VulkanResourceLayout& layout, std::string& error);

} // namespace tessview
