#include "tessview/core/vulkan_resources.h"

#include "tessview/core/vulkan_capture_stages.h"
#include "tessview/core/vulkan_uniforms.h"

#include <algorithm>

namespace tessview {

namespace {

using Kind = VulkanResourceKind;

const char* kindName(Kind kind) {
  switch (kind) {
  case Kind::UniformBuffer:
    return "uniform buffer";
  case Kind::StorageBuffer:
    return "storage buffer";
  case Kind::CombinedImageSampler:
    return "combined image sampler";
  case Kind::SampledImage:
    return "sampled image";
  case Kind::Sampler:
    return "sampler";
  case Kind::StorageImage:
    return "storage image";
  case Kind::InputAttachment:
    return "input attachment";
  case Kind::TexelBuffer:
    return "texel buffer";
  case Kind::AccelerationStructure:
    return "acceleration structure";
  }
  return "resource";
}

bool isImage(Kind kind) { return kind == Kind::CombinedImageSampler || kind == Kind::SampledImage; }

// "grid.tesc: storage image img (set 0, binding 3)"
std::string named(const VulkanResource& r) {
  return r.file + ": " + kindName(r.kind) + " " + r.name + " (set " + std::to_string(r.set) +
         ", binding " + std::to_string(r.binding) + ")";
}

// Why tessview cannot give the resource; empty when it can.
std::string cannotGive(const VulkanResource& r) {
  const std::string cannot = "tessview cannot give ";
  switch (r.kind) {
  case Kind::StorageImage:
    return cannot + "a storage image";
  case Kind::InputAttachment:
    return cannot + "an input attachment";
  case Kind::TexelBuffer:
    return cannot + "a texel buffer";
  case Kind::AccelerationStructure:
    return cannot + "an acceleration structure";
  default:
    break;
  }
  if (r.count == 0)
    return cannot + "an array of unknown size";
  if (isImage(r.kind) && r.image.multisampled)
    return cannot + "a multisampled image";
  if (isImage(r.kind) && r.image.depth)
    return cannot + "a shadow (depth) image";
  if (isImage(r.kind) && r.image.dim == VulkanImageShape::Dim::Cube && r.image.arrayed)
    return cannot + "a cube map array";
  return "";
}

// Why the resource cannot take a binding of the contract's; empty when it is
// what the contract puts there.
std::string clashWithContract(const VulkanResource& r) {
  if (r.set != 0)
    return "";
  if (r.binding == 0 && (r.kind != Kind::UniformBuffer || r.count != 1))
    return "set 0, binding 0 is tessview's uniform block (one uniform buffer)";
  if (r.binding == 1 &&
      (r.kind != Kind::CombinedImageSampler || r.count != 1 || !(r.image == VulkanImageShape())))
    return "set 0, binding 1 is tessview's heightmap (one sampler2D)";
  if (r.binding == kVulkanRecordBinding)
    return "set 0, binding 2 is tessview's own (its capture buffer)";
  return "";
}

VulkanBinding contractBinding(int binding, Kind kind, VulkanBindingSource source) {
  VulkanBinding b;
  b.binding = binding;
  b.kind = kind;
  b.source = source;
  return b;
}

} // namespace

bool planVulkanResources(const std::vector<VulkanResource>& declared, size_t pushConstantBytes,
                         VulkanResourceLayout& layout, std::string& error) {
  layout = VulkanResourceLayout();
  layout.pushConstantBytes = (pushConstantBytes + 3) / 4 * 4;
  layout.uniformBytes = kVulkanUniformRoom;
  layout.sets.resize(1);
  layout.sets[0] = {
      contractBinding(0, Kind::UniformBuffer, VulkanBindingSource::Uniforms),
      contractBinding(1, Kind::CombinedImageSampler, VulkanBindingSource::Heightmap),
      contractBinding(kVulkanRecordBinding, Kind::StorageBuffer, VulkanBindingSource::Records)};
  // The first declaration of each set and binding, to tell another stage's
  // that differs from it.
  std::vector<const VulkanResource*> first;
  for (const VulkanResource& r : declared) {
    std::string why = cannotGive(r);
    if (why.empty())
      why = clashWithContract(r);
    const auto same = std::find_if(first.begin(), first.end(), [&](const VulkanResource* f) {
      return f->set == r.set && f->binding == r.binding;
    });
    if (why.empty() && same != first.end() &&
        ((*same)->kind != r.kind || (isImage(r.kind) && !((*same)->image == r.image))))
      why = (*same)->file + " declares " + kindName((*same)->kind) + " " + (*same)->name + " there";
    if (!why.empty()) {
      error = named(r) + ": " + why;
      return false;
    }
    if (same == first.end())
      first.push_back(&r);
    if (r.set == 0 && r.binding == 0)
      layout.uniformBytes = std::max(layout.uniformBytes, r.size);
    if (r.set == 0 && r.binding <= kVulkanRecordBinding)
      continue;
    if (layout.sets.size() <= size_t(r.set))
      layout.sets.resize(size_t(r.set) + 1);
    std::vector<VulkanBinding>& set = layout.sets[size_t(r.set)];
    auto at = std::find_if(set.begin(), set.end(),
                           [&](const VulkanBinding& b) { return b.binding >= r.binding; });
    if (at == set.end() || at->binding != r.binding) {
      VulkanBinding b;
      b.binding = r.binding;
      b.kind = r.kind;
      b.count = 0;
      b.image = r.image;
      at = set.insert(at, b);
    }
    at->count = std::max(at->count, r.count);
    at->size = std::max(at->size, r.size);
  }
  return true;
}

} // namespace tessview
