/*
 * Draws a tessellated scene into an offscreen picture and, with the same machinery, records
 * evaluated vertices, tessellation levels or surfaces into a storage buffer. create makes the
 * targets, buffers and queries, useResources builds the descriptor sets and pipeline layout, and
 * upload supplies the vertices and patch size that makePipeline and runPipeline depend on, so
 * these come before a draw or a capture. Both then meet in runPipeline, which writes the uniforms,
 * submits, waits and reads the counts. Buffers stay mapped, so results are read straight from
 * memory after the wait. Replacing a shared resource first waits for the device to be idle, then
 * rewrites its descriptor.
 */
#include "tessview/vk/vk_scene_renderer.h"

#include "tessview/vk/compile_cache.h"
#include "tessview/platform/driver_crash_guard.h"
#include "tessview/core/draw_parts.h"
#include "tessview/core/rules.h"
#include "tessview/core/surface_stages.h"
#include "tessview/core/vulkan_capture_stages.h"
#include "tessview/core/vulkan_uniforms.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace tessview {

namespace {

// An image's layout changed between a transfer's writes and the stages'
// reads: from nothing to a copy's destination, and from there to sampling.
void changeLayout(VkCommandBuffer commands, VkImage image, const VkImageSubresourceRange& range,
                  VkImageLayout from, VkImageLayout to, VkAccessFlags before, VkAccessFlags after,
                  VkPipelineStageFlags waited, VkPipelineStageFlags waiting) {
  VkImageMemoryBarrier barrier{};
  barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
  // No ownership moves between queue families; the barrier only orders accesses and changes the
  // layout.
  barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = image;
  barrier.subresourceRange = range;
  barrier.oldLayout = from;
  barrier.newLayout = to;
  barrier.srcAccessMask = before;
  barrier.dstAccessMask = after;
  vkCmdPipelineBarrier(commands, waited, waiting, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

void toTransferDestination(VkCommandBuffer commands, VkImage image,
                           const VkImageSubresourceRange& range) {
  // An old layout of UNDEFINED lets the driver throw the contents away. That is fine here because
  // a copy or a clear then writes the whole image, but it rules this helper out for an image whose
  // texels must survive.
  changeLayout(commands, image, range, VK_IMAGE_LAYOUT_UNDEFINED,
               VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0, VK_ACCESS_TRANSFER_WRITE_BIT,
               VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
}

// Expects the image in the layout toTransferDestination left it in. Every graphics stage waits,
// since the user's stages may sample from any of them.
void toShaderRead(VkCommandBuffer commands, VkImage image, const VkImageSubresourceRange& range) {
  changeLayout(commands, image, range, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
               VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT,
               VK_ACCESS_SHADER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
               VK_PIPELINE_STAGE_ALL_GRAPHICS_BIT);
}

// Four bytes a texel: the size of the pixels buffer in create (width * height * 4) and the bytes
// readPixels hands out rest on this format.
constexpr VkFormat kColorFormat = VK_FORMAT_R8G8B8A8_UNORM;
constexpr VkFormat kDepthFormat = VK_FORMAT_D32_SFLOAT;
// Used for the descriptor bindings, the push-constant range and vkCmdPushConstants alike; a push
// must name the same stages as the range it falls in.
constexpr VkShaderStageFlags kGraphicsStages = VK_SHADER_STAGE_ALL_GRAPHICS;
// Vulkan writes the results in the order of the bits, lowest first, so runPipeline finds the
// control stage's patches in values[0] and the evaluation invocations in values[1]. Another flag
// here would need more room there and could shift both.
constexpr VkQueryPipelineStatisticFlags kStatistics =
    VK_QUERY_PIPELINE_STATISTIC_TESSELLATION_CONTROL_SHADER_PATCHES_BIT |
    VK_QUERY_PIPELINE_STATISTIC_TESSELLATION_EVALUATION_SHADER_INVOCATIONS_BIT;

// A stage that is not one of the four named cases is taken for the fragment stage.
VkShaderStageFlagBits vulkanStage(tesskit::CompositeStage stage) {
  switch (stage) {
  case tesskit::kCompositeVertex:
    return VK_SHADER_STAGE_VERTEX_BIT;
  case tesskit::kCompositeTessControl:
    return VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT;
  case tesskit::kCompositeTessEval:
    return VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT;
  case tesskit::kCompositeGeometry:
    return VK_SHADER_STAGE_GEOMETRY_BIT;
  default:
    return VK_SHADER_STAGE_FRAGMENT_BIT;
  }
}

} // namespace

// Also runs after a create that stopped half way: Vulkan ignores null handles in the destroy
// calls. The context must still have its device here, and the wait comes first because nothing may
// be destroyed while the queue uses it.
VulkanSceneRenderer::~VulkanSceneRenderer() {
  VkDevice device = vk.device();
  if (!device || vk.keptUntilExit())
    return;
  vkDeviceWaitIdle(device);
  vkDestroyQueryPool(device, statistics, nullptr);
  vkDestroyQueryPool(device, timestamps, nullptr);
  vkDestroyQueryPool(device, generated, nullptr);
  destroyLayout();
  vkDestroyFramebuffer(device, framebuffer, nullptr);
  vkDestroyRenderPass(device, renderPass, nullptr);
  vkDestroySampler(device, sampler, nullptr);
  vkDestroySampler(device, nearest, nullptr);
  for (Image* image : {&color, &depth, &heightmap})
    destroy(*image);
  for (Buffer* buffer : {&vertices, &constants, &uniforms, &records, &pixels})
    destroy(*buffer);
}

// Makes a buffer with memory of its own and maps it for as long as it lives. Callers write and
// read through buffer.mapped, with no staging copy in between.
bool VulkanSceneRenderer::makeBuffer(VkDeviceSize size, VkBufferUsageFlags usage, Buffer& buffer,
                                     std::string& error) {
  VkBufferCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  info.size = size;
  info.usage = usage;
  if (vkCreateBuffer(vk.device(), &info, nullptr, &buffer.buffer) != VK_SUCCESS) {
    error = "Vulkan: vkCreateBuffer failed";
    return false;
  }
  VkMemoryRequirements needs{};
  vkGetBufferMemoryRequirements(vk.device(), buffer.buffer, &needs);
  // Coherent memory makes the host's writes visible to the device without a flush, which the plain
  // memcpy and memset calls on mapped buffers rely on.
  const int type = vk.memoryType(needs.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                                                           VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  VkMemoryAllocateInfo allocate{};
  allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  allocate.allocationSize = needs.size;
  allocate.memoryTypeIndex = static_cast<uint32_t>(type);
  // type is tested first, so the index cast from -1 never reaches vkAllocateMemory. The order
  // after that is fixed too: memory has to be allocated before it can be bound or mapped.
  if (type < 0 || vkAllocateMemory(vk.device(), &allocate, nullptr, &buffer.memory) != VK_SUCCESS ||
      vkBindBufferMemory(vk.device(), buffer.buffer, buffer.memory, 0) != VK_SUCCESS ||
      vkMapMemory(vk.device(), buffer.memory, 0, size, 0, &buffer.mapped) != VK_SUCCESS) {
    error = "Vulkan: no host-visible memory for a buffer";
    return false;
  }
  // Set last, when the memory is known to be there: makeRecords and useResources compare size with
  // what they need to decide whether the buffer can stay.
  buffer.size = size;
  return true;
}

// Freeing the memory also ends its mapping. Resetting the structure drops the old handles and the
// old pointer, so destroying the same buffer again does nothing.
void VulkanSceneRenderer::destroy(Buffer& buffer) {
  vkDestroyBuffer(vk.device(), buffer.buffer, nullptr);
  vkFreeMemory(vk.device(), buffer.memory, nullptr);
  buffer = Buffer();
}

// Makes an image of one mip level, its memory and a view of all its layers. The shape picks the
// image type and the view type; the texels are undefined until a pass, a copy or a clear writes
// them.
bool VulkanSceneRenderer::makeImage(VkFormat format, uint32_t w, uint32_t h,
                                    VkImageUsageFlags usage, VkImageAspectFlags aspect,
                                    Image& image, std::string& error,
                                    const VulkanImageShape& shape) {
  using Dim = VulkanImageShape::Dim;
  // A cube is a 2D image with six layers, one a face, and Vulkan lets a cube view be made only of
  // an image created with the cube-compatible flag.
  const bool cube = shape.dim == Dim::Cube;
  const uint32_t layers = cube ? 6 : 1;
  VkImageCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
  info.flags = cube ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
  info.imageType = shape.dim == Dim::D1   ? VK_IMAGE_TYPE_1D
                   : shape.dim == Dim::D3 ? VK_IMAGE_TYPE_3D
                                          : VK_IMAGE_TYPE_2D;
  info.format = format;
  info.extent = {w, h, 1};
  info.mipLevels = 1;
  info.arrayLayers = layers;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = usage;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (vkCreateImage(vk.device(), &info, nullptr, &image.image) != VK_SUCCESS) {
    error = "Vulkan: vkCreateImage failed";
    return false;
  }
  VkMemoryRequirements needs{};
  vkGetImageMemoryRequirements(vk.device(), image.image, &needs);
  // Device-local memory is enough, as the host never maps an image: texels get in and out through
  // transfers or the render pass.
  const int type = vk.memoryType(needs.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  VkMemoryAllocateInfo allocate{};
  allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  allocate.allocationSize = needs.size;
  allocate.memoryTypeIndex = static_cast<uint32_t>(type);
  if (type < 0 || vkAllocateMemory(vk.device(), &allocate, nullptr, &image.memory) != VK_SUCCESS ||
      vkBindImageMemory(vk.device(), image.image, image.memory, 0) != VK_SUCCESS) {
    error = "Vulkan: no memory for an image";
    return false;
  }
  VkImageViewCreateInfo view{};
  view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
  view.image = image.image;
  // An arrayed 1D or 2D shape still has a single layer, but its view must be of the array type,
  // because the view type has to match the sampler the stage declares. For 3D and cube shapes
  // arrayed is not looked at.
  switch (shape.dim) {
  case Dim::D1:
    view.viewType = shape.arrayed ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
    break;
  case Dim::D2:
    view.viewType = shape.arrayed ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
    break;
  case Dim::D3:
    view.viewType = VK_IMAGE_VIEW_TYPE_3D;
    break;
  case Dim::Cube:
    view.viewType = VK_IMAGE_VIEW_TYPE_CUBE;
    break;
  }
  view.format = format;
  view.subresourceRange = {aspect, 0, 1, 0, layers};
  if (vkCreateImageView(vk.device(), &view, nullptr, &image.view) != VK_SUCCESS) {
    error = "Vulkan: vkCreateImageView failed";
    return false;
  }
  return true;
}

void VulkanSceneRenderer::destroy(Image& image) {
  vkDestroyImageView(vk.device(), image.view, nullptr);
  vkDestroyImage(vk.device(), image.image, nullptr);
  vkFreeMemory(vk.device(), image.memory, nullptr);
  image = Image();
}

// The order matters. The framebuffer needs the images' views and the render pass; useResources
// allocates the descriptor sets, and makeRecords and setHeightmap write into the first of them, so
// they follow it. On failure what was made stays in the members for the destructor.
bool VulkanSceneRenderer::create(int width, int height, std::string& error) {
  width_ = width;
  height_ = height;
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  // The heightmap made here is never filled. It gives useResources a view to write into the
  // descriptor set, and setHeightmap at the end of this function replaces it before anything is
  // drawn.
  if (!makeImage(kColorFormat, w, h,
                 VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                 VK_IMAGE_ASPECT_COLOR_BIT, color, error) ||
      !makeImage(kDepthFormat, w, h, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                 VK_IMAGE_ASPECT_DEPTH_BIT, depth, error) ||
      !makeImage(VK_FORMAT_R32_SFLOAT, 1, 1,
                 VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                 VK_IMAGE_ASPECT_COLOR_BIT, heightmap, error) ||
      !makeBuffer(kVulkanUniformRoom, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, uniforms, error) ||
      !makeBuffer(VkDeviceSize(w) * h * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT, pixels, error))
    return false;
  // Members a user's block adds past the contract's read 0, as on GL.
  std::memset(uniforms.mapped, 0, kVulkanUniformRoom);

  VkAttachmentDescription attachments[2]{};
  attachments[0].format = kColorFormat;
  attachments[0].samples = VK_SAMPLE_COUNT_1_BIT;
  attachments[0].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  attachments[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  attachments[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  attachments[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  attachments[0].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  // The pass itself leaves the picture in the layout that vkCmdCopyImageToBuffer names in
  // runPipeline, so no barrier changes it in between.
  attachments[0].finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
  // Depth shares the clear at the start and the sample count, but is not stored: nothing reads it
  // after the pass.
  attachments[1] = attachments[0];
  attachments[1].format = kDepthFormat;
  attachments[1].storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  attachments[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  const VkAttachmentReference colorRef{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  const VkAttachmentReference depthRef{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
  VkSubpassDescription subpass{};
  subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  subpass.colorAttachmentCount = 1;
  subpass.pColorAttachments = &colorRef;
  subpass.pDepthStencilAttachment = &depthRef;
  // The picture is copied out after the pass.
  VkSubpassDependency after{};
  after.srcSubpass = 0;
  after.dstSubpass = VK_SUBPASS_EXTERNAL;
  after.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  after.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  after.dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
  after.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
  VkRenderPassCreateInfo pass{};
  pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
  pass.attachmentCount = 2;
  pass.pAttachments = attachments;
  pass.subpassCount = 1;
  pass.pSubpasses = &subpass;
  pass.dependencyCount = 1;
  pass.pDependencies = &after;
  if (vkCreateRenderPass(vk.device(), &pass, nullptr, &renderPass) != VK_SUCCESS) {
    error = "Vulkan: vkCreateRenderPass failed";
    return false;
  }
  // In the order of the attachment descriptions: 0 is colour, 1 is depth. The references above and
  // the clear values in runPipeline use the same indices.
  const VkImageView views[2] = {color.view, depth.view};
  VkFramebufferCreateInfo target{};
  target.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
  target.renderPass = renderPass;
  target.attachmentCount = 2;
  target.pAttachments = views;
  target.width = w;
  target.height = h;
  target.layers = 1;
  VkSamplerCreateInfo samplerInfo{};
  samplerInfo.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
  samplerInfo.magFilter = samplerInfo.minFilter = VK_FILTER_LINEAR;
  samplerInfo.addressModeU = samplerInfo.addressModeV = samplerInfo.addressModeW =
      VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  if (vkCreateFramebuffer(vk.device(), &target, nullptr, &framebuffer) != VK_SUCCESS ||
      vkCreateSampler(vk.device(), &samplerInfo, nullptr, &sampler) != VK_SUCCESS) {
    error = "Vulkan: vkCreateFramebuffer or vkCreateSampler failed";
    return false;
  }

  // The second sampler differs only in its filter. useResources pairs it with the zero images,
  // which may have 32-bit integer formats, and those cannot be filtered linearly.
  samplerInfo.magFilter = samplerInfo.minFilter = VK_FILTER_NEAREST;
  if (vkCreateSampler(vk.device(), &samplerInfo, nullptr, &nearest) != VK_SUCCESS) {
    error = "Vulkan: vkCreateSampler failed";
    return false;
  }
  // Planned from no stages at all, so that sets and a pipeline layout exist before any program is
  // given; a later useResources call replaces them.
  VulkanResourceLayout contract;
  if (!planVulkanResources({}, 0, contract, error) || !useResources(contract, error) ||
      !makeRecords(1, error))
    return false;

  VkQueryPoolCreateInfo queries{};
  queries.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
  queries.queryType = VK_QUERY_TYPE_PIPELINE_STATISTICS;
  queries.queryCount = 1;
  queries.pipelineStatistics = kStatistics;
  if (vkCreateQueryPool(vk.device(), &queries, nullptr, &statistics) != VK_SUCCESS) {
    error = "Vulkan: vkCreateQueryPool failed";
    return false;
  }
  // The pool is made only where the context enabled the extension. Elsewhere generated stays null,
  // which runPipeline tests before it resets, begins or reads the query.
  queries.queryType = VK_QUERY_TYPE_PRIMITIVES_GENERATED_EXT;
  queries.pipelineStatistics = 0;
  if (vk.primitivesGeneratedQuery() &&
      vkCreateQueryPool(vk.device(), &queries, nullptr, &generated) != VK_SUCCESS) {
    error = "Vulkan: vkCreateQueryPool failed";
    return false;
  }
  // The draws' time on the device, where every graphics queue keeps time.
  queries.queryType = VK_QUERY_TYPE_TIMESTAMP;
  // Two timestamps, one before the draws and one after; their difference is the time.
  queries.queryCount = 2;
  if (vk.limits().timestampComputeAndGraphics &&
      vkCreateQueryPool(vk.device(), &queries, nullptr, &timestamps) != VK_SUCCESS) {
    error = "Vulkan: vkCreateQueryPool failed";
    return false;
  }

  // The heightmap: one texel of height 0, until the scene sets its own.
  return setHeightmap(1, 1, {0.0f}, error);
}

// Replaces the heightmap: fills a staging buffer, makes a new image, copies into it and points the
// descriptor at the new view. values must hold width * height floats, top row first.
bool VulkanSceneRenderer::setHeightmap(int width, int height, const std::vector<float>& values,
                                       std::string& error) {
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  Buffer staging;
  if (!makeBuffer(VkDeviceSize(w) * h * sizeof(float), VK_BUFFER_USAGE_TRANSFER_SRC_BIT, staging,
                  error))
    return false;
  // The image's first row is v = 0, the heightmap's bottom row.
  float* rows = static_cast<float*>(staging.mapped);
  // Turns the rows over. With three rows, image row 0 takes values' row 2, row 1 takes row 1 and
  // row 2 takes row 0.
  for (uint32_t row = 0; row < h; ++row)
    std::copy_n(values.data() + size_t(h - 1 - row) * w, w, rows + size_t(row) * w);
  // The old image may still be in use by submitted work, so it is only destroyed once the device
  // is idle.
  vkDeviceWaitIdle(vk.device());
  destroy(heightmap);
  Image image;
  if (!makeImage(VK_FORMAT_R32_SFLOAT, w, h,
                 VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                 VK_IMAGE_ASPECT_COLOR_BIT, image, error)) {
    destroy(staging);
    return false;
  }
  heightmap = image;
  const bool copied = vk.submit(
      [&](VkCommandBuffer commands) {
        // The lambda takes the staging buffer and sizes by reference, which holds because submit
        // records it at once and does not keep it.
        const VkImageSubresourceRange range = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        toTransferDestination(commands, heightmap.image, range);
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {w, h, 1};
        vkCmdCopyBufferToImage(commands, staging.buffer, heightmap.image,
                               VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
        toShaderRead(commands, heightmap.image, range);
      },
      error);
  // The copy has finished or failed by now, as submit waits for the queue, so the staging buffer
  // can go on both paths.
  destroy(staging);
  if (!copied)
    return false;
  // The set still names the view destroyed above, so it must be rewritten before the next draw.
  // useResources writes the same view when it builds new sets.
  const VkDescriptorImageInfo imageInfo{sampler, heightmap.view,
                                        VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  VkWriteDescriptorSet write{};
  write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
  write.dstSet = descriptors[0];
  write.dstBinding = 1;
  write.descriptorCount = 1;
  write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  write.pImageInfo = &imageInfo;
  vkUpdateDescriptorSets(vk.device(), 1, &write, 0, nullptr);
  return true;
}

// Makes sure the capture buffer has room for count records. It only grows: a large enough buffer
// is kept with its old contents, and a new one starts out undefined, so captures clear what they
// rely on before they draw.
bool VulkanSceneRenderer::makeRecords(long long count, std::string& error) {
  // 16 bytes come before the records, the first four of them the count the stages write. If a
  // record had 8 floats, 100 records would need 16 + 100 * 8 * 4 = 3216 bytes.
  const VkDeviceSize size = 16 + VkDeviceSize(count) * kVulkanRecordFloats * sizeof(float);
  if (records.size >= size)
    return true;
  vkDeviceWaitIdle(vk.device());
  destroy(records);
  if (!makeBuffer(size, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, records, error))
    return false;
  // A new buffer means a new handle, so the descriptor is written again. Pipelines are not
  // affected, since the set's layout stays the same; captureWith counts on that when it grows the
  // buffer and draws again.
  const VkDescriptorBufferInfo info{records.buffer, 0, size};
  VkWriteDescriptorSet write{};
  write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
  write.dstSet = descriptors[0];
  write.dstBinding = kVulkanRecordBinding;
  write.descriptorCount = 1;
  write.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
  write.pBufferInfo = &info;
  vkUpdateDescriptorSets(vk.device(), 1, &write, 0, nullptr);
  return true;
}

namespace {

VkDescriptorType descriptorType(VulkanResourceKind kind) {
  switch (kind) {
  case VulkanResourceKind::UniformBuffer:
    return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
  case VulkanResourceKind::StorageBuffer:
    return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
  case VulkanResourceKind::CombinedImageSampler:
    return VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  case VulkanResourceKind::SampledImage:
    return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
  default: // planVulkanResources lets no other kind through
    return VK_DESCRIPTOR_TYPE_SAMPLER;
  }
}

bool isBuffer(VulkanResourceKind kind) {
  return kind == VulkanResourceKind::UniformBuffer || kind == VulkanResourceKind::StorageBuffer;
}

// A zero image's format: four components, all 0, of the type the stage samples.
VkFormat zeroFormat(VulkanImageShape::Type type) {
  switch (type) {
  case VulkanImageShape::Type::Int:
    return VK_FORMAT_R32G32B32A32_SINT;
  case VulkanImageShape::Type::Uint:
    return VK_FORMAT_R32G32B32A32_UINT;
  case VulkanImageShape::Type::Float:
    break;
  }
  return VK_FORMAT_R32G32B32A32_SFLOAT;
}

} // namespace

// Drops all that useResources builds for one set of stages, the zero buffer and zero images
// included, as their number and size follow from the bindings. The caller must have waited for the
// device to be idle. The handles are nulled so that a second call does nothing.
void VulkanSceneRenderer::destroyLayout() {
  VkDevice device = vk.device();
  vkDestroyDescriptorPool(device, descriptorPool, nullptr);
  vkDestroyPipelineLayout(device, pipelineLayout, nullptr);
  for (VkDescriptorSetLayout layout : setLayouts)
    vkDestroyDescriptorSetLayout(device, layout, nullptr);
  descriptorPool = VK_NULL_HANDLE;
  pipelineLayout = VK_NULL_HANDLE;
  setLayouts.clear();
  // The sets are not freed one by one: destroying their pool has already freed them.
  descriptors.clear();
  destroy(zeros);
  for (auto& shaped : zeroImages)
    destroy(shaped.second);
  zeroImages.clear();
}

// Writes one array element of one binding. The caller passes the buffer or the image information
// that fits the binding's kind and null for the other; Vulkan reads only the one the descriptor
// type calls for.
void VulkanSceneRenderer::writeDescriptor(VkDescriptorSet set, const VulkanBinding& binding,
                                          uint32_t element, const VkDescriptorBufferInfo* buffer,
                                          const VkDescriptorImageInfo* image) {
  VkWriteDescriptorSet write{};
  write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
  write.dstSet = set;
  write.dstBinding = uint32_t(binding.binding);
  write.dstArrayElement = element;
  write.descriptorCount = 1;
  write.descriptorType = descriptorType(binding.kind);
  write.pBufferInfo = buffer;
  write.pImageInfo = image;
  vkUpdateDescriptorSets(vk.device(), 1, &write, 0, nullptr);
}

// Makes one image for each different shape among the zero-sourced image bindings, and bindings of
// the same shape share it. All of them are then cleared in one submission and left ready for
// sampling.
bool VulkanSceneRenderer::makeZeroImages(const VulkanResourceLayout& layout, std::string& error) {
  for (const std::vector<VulkanBinding>& set : layout.sets)
    for (const VulkanBinding& b : set) {
      const bool image = b.kind == VulkanResourceKind::CombinedImageSampler ||
                         b.kind == VulkanResourceKind::SampledImage;
      if (b.source != VulkanBindingSource::Zero || !image ||
          std::any_of(zeroImages.begin(), zeroImages.end(),
                      [&](const auto& shaped) { return shaped.first == b.image; }))
        continue;
      // Put into the list before it is made, so that whatever a failed makeImage leaves behind is
      // found by destroyLayout.
      zeroImages.emplace_back(b.image, Image());
      if (!makeImage(zeroFormat(b.image.type), 1, 1,
                     VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                     VK_IMAGE_ASPECT_COLOR_BIT, zeroImages.back().second, error, b.image))
        return false;
    }
  // Without such bindings there is nothing to clear, and no submission is spent on it.
  if (zeroImages.empty())
    return true;
  return vk.submit(
      [&](VkCommandBuffer commands) {
        for (const auto& shaped : zeroImages) {
          // All layers, because a cube has six and the other shapes one.
          const VkImageSubresourceRange all = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0,
                                               VK_REMAINING_ARRAY_LAYERS};
          toTransferDestination(commands, shaped.second.image, all);
          // The clear value is a union of float, signed and unsigned components; all bits zero
          // reads as 0 in each, so one value serves every format zeroFormat returns.
          const VkClearColorValue zero{};
          vkCmdClearColorImage(commands, shaped.second.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                               &zero, 1, &all);
          toShaderRead(commands, shaped.second.image, all);
        }
      },
      error);
}

// Rebuilds the set layouts, pipeline layout, pool, sets and zero resources for a planned layout,
// then writes a descriptor for each binding from the source the plan names. makePipeline builds
// against the resulting pipelineLayout, so this has to run before the stages that need it are
// drawn.
bool VulkanSceneRenderer::useResources(const VulkanResourceLayout& layout, std::string& error) {
  const VkPhysicalDeviceLimits& limits = vk.limits();
  // Both limits are checked before anything is torn down, so a refused layout leaves the current
  // one in use. Sets are numbered from 0: nine sets are reported as set 8.
  if (layout.sets.size() > limits.maxBoundDescriptorSets) {
    error = "Vulkan: the stages use set " + std::to_string(layout.sets.size() - 1) +
            ", past the device's maxBoundDescriptorSets of " +
            std::to_string(limits.maxBoundDescriptorSets);
    return false;
  }
  if (layout.pushConstantBytes > limits.maxPushConstantsSize) {
    error = "Vulkan: a push-constant block of " + std::to_string(layout.pushConstantBytes) +
            " bytes, past the device's maxPushConstantsSize of " +
            std::to_string(limits.maxPushConstantsSize);
    return false;
  }
  vkDeviceWaitIdle(vk.device());
  destroyLayout();
  // Kept for runPipeline, which needs the size of the push-constant block.
  resources = layout;
  // The uniform buffer only grows. Destroying it is allowed here because the sets that named it
  // are gone, and the new sets are written further down, after it has its new handle.
  if (layout.uniformBytes > uniforms.size) {
    destroy(uniforms);
    if (!makeBuffer(layout.uniformBytes, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, uniforms, error))
      return false;
    // Members a user's block adds past the contract's read 0, as on GL.
    std::memset(uniforms.mapped, 0, uniforms.size);
  }

  // A set layout a set; the pool's room for every descriptor; the zero
  // buffer's slots, one a descriptor, each at least the room the contract's
  // buffer has (so a storage block's runtime array has elements to read).
  const VkDeviceSize align =
      std::max(limits.minUniformBufferOffsetAlignment, limits.minStorageBufferOffsetAlignment);
  // The size rounded up to the alignment. If a block has 300 bytes, the contract's room is smaller
  // and align is 256, then (300 + 255) / 256 * 256 gives 512. Vulkan's alignments are powers of
  // two, so the larger of the two limits satisfies the other as well.
  const auto slotBytes = [&](const VulkanBinding& b) {
    return (std::max<VkDeviceSize>(b.size, kVulkanUniformRoom) + align - 1) / align * align;
  };
  VkDeviceSize zeroBytes = 0;
  std::vector<VkDescriptorPoolSize> sizes;
  // A set without bindings still gets a layout, with none in it, so that a set's number stays its
  // index in setLayouts and in descriptors.
  for (const std::vector<VulkanBinding>& set : layout.sets) {
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    for (const VulkanBinding& b : set) {
      const VkDescriptorType type = descriptorType(b.kind);
      bindings.push_back({uint32_t(b.binding), type, b.count, kGraphicsStages, nullptr});
      // One pool entry for each descriptor type, summed over the sets: bindings of 1 and 4
      // descriptors of the same type make one entry of 5.
      const auto size = std::find_if(sizes.begin(), sizes.end(),
                                     [&](const VkDescriptorPoolSize& p) { return p.type == type; });
      if (size == sizes.end())
        sizes.push_back({type, b.count});
      else
        size->descriptorCount += b.count;
      // Adds up the slots that the loop at the end hands out. Both must count the same bindings
      // with the same slotBytes, or a descriptor would reach past the buffer.
      if (b.source == VulkanBindingSource::Zero && isBuffer(b.kind))
        zeroBytes += b.count * slotBytes(b);
    }
    VkDescriptorSetLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    info.bindingCount = uint32_t(bindings.size());
    info.pBindings = bindings.data();
    // The null handle goes in first and is filled in place, so after a failure the layouts made so
    // far, and a null one, are where destroyLayout looks.
    setLayouts.push_back(VK_NULL_HANDLE);
    if (vkCreateDescriptorSetLayout(vk.device(), &info, nullptr, &setLayouts.back()) !=
        VK_SUCCESS) {
      error = "Vulkan: vkCreateDescriptorSetLayout failed";
      return false;
    }
  }
  const VkPushConstantRange push{kGraphicsStages, 0, uint32_t(layout.pushConstantBytes)};
  VkPipelineLayoutCreateInfo layoutInfo{};
  layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
  layoutInfo.setLayoutCount = uint32_t(setLayouts.size());
  layoutInfo.pSetLayouts = setLayouts.data();
  // Vulkan allows no push-constant range of size 0, so the range is left out when the stages have
  // no such block.
  layoutInfo.pushConstantRangeCount = layout.pushConstantBytes > 0 ? 1 : 0;
  layoutInfo.pPushConstantRanges = &push;
  VkDescriptorPoolCreateInfo poolInfo{};
  poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
  poolInfo.maxSets = uint32_t(setLayouts.size());
  poolInfo.poolSizeCount = uint32_t(sizes.size());
  poolInfo.pPoolSizes = sizes.data();
  if (vkCreatePipelineLayout(vk.device(), &layoutInfo, nullptr, &pipelineLayout) != VK_SUCCESS ||
      vkCreateDescriptorPool(vk.device(), &poolInfo, nullptr, &descriptorPool) != VK_SUCCESS) {
    error = "Vulkan: the descriptor sets' layout or pool failed";
    return false;
  }
  descriptors.assign(setLayouts.size(), VK_NULL_HANDLE);
  VkDescriptorSetAllocateInfo allocate{};
  allocate.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
  allocate.descriptorPool = descriptorPool;
  allocate.descriptorSetCount = uint32_t(setLayouts.size());
  allocate.pSetLayouts = setLayouts.data();
  if (vkAllocateDescriptorSets(vk.device(), &allocate, descriptors.data()) != VK_SUCCESS) {
    error = "Vulkan: vkAllocateDescriptorSets failed";
    return false;
  }
  // The zero buffer and images must exist before the loop below writes their handles and views
  // into the sets. A single buffer carries both usages, as uniform and storage bindings take slots
  // from it.
  if ((zeroBytes > 0 &&
       !makeBuffer(zeroBytes,
                   VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, zeros,
                   error)) ||
      !makeZeroImages(layout, error))
    return false;

  // Runs on through all sets and bindings. With slots of 512 bytes, a binding of two descriptors
  // takes offsets 0 and 512, and the next zero buffer starts at 1024.
  VkDeviceSize slot = 0;
  for (size_t n = 0; n < layout.sets.size(); ++n)
    for (const VulkanBinding& b : layout.sets[n]) {
      const VkDescriptorSet set = descriptors[n];
      switch (b.source) {
      case VulkanBindingSource::Uniforms: {
        const VkDescriptorBufferInfo info{uniforms.buffer, 0, uniforms.size};
        writeDescriptor(set, b, 0, &info, nullptr);
        break;
      }
      case VulkanBindingSource::Heightmap: {
        const VkDescriptorImageInfo info{sampler, heightmap.view,
                                         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        writeDescriptor(set, b, 0, nullptr, &info);
        break;
      }
      case VulkanBindingSource::Records:
        // During create there is no record buffer yet; makeRecords writes this descriptor once it
        // has made one.
        if (records.buffer) {
          const VkDescriptorBufferInfo info{records.buffer, 0, records.size};
          writeDescriptor(set, b, 0, &info, nullptr);
        }
        break;
      case VulkanBindingSource::Zero:
        for (uint32_t element = 0; element < b.count; ++element) {
          if (isBuffer(b.kind)) {
            const VkDescriptorBufferInfo info{zeros.buffer, slot, slotBytes(b)};
            slot += slotBytes(b);
            writeDescriptor(set, b, element, &info, nullptr);
            continue;
          }
          // Starts with a sampler and no view, which is all a pure sampler binding needs. For the
          // image kinds the loop looks up the view of the same shape, which makeZeroImages has
          // made.
          VkDescriptorImageInfo info{nearest, VK_NULL_HANDLE,
                                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
          for (const auto& shaped : zeroImages)
            if (shaped.first == b.image && b.kind != VulkanResourceKind::Sampler)
              info.imageView = shaped.second.view;
          writeDescriptor(set, b, element, nullptr, &info);
        }
        break;
      }
    }
  return true;
}

// Replaces the scene's vertices and forgets what belonged to the old scene: the evaluation count
// that sizes captures and the split into parts. A pipeline has the patch size built in, so one
// made before an upload with another verticesPerPatch does not fit the new scene.
bool VulkanSceneRenderer::upload(const Scene& scene, std::string& error) {
  vkDeviceWaitIdle(vk.device());
  destroy(vertices);
  verticesPerPatch = scene.verticesPerPatch;
  patches = scene.patchCount();
  lastEvaluations = 0;
  parts_.clear();
  // Vulkan allows no buffer of size 0, so an empty scene gets room for one vertex, which is left
  // unwritten.
  const VkDeviceSize size = std::max<VkDeviceSize>(1, scene.vertices.size()) * sizeof(SceneVertex);
  if (!makeBuffer(size, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, vertices, error))
    return false;
  if (!scene.vertices.empty())
    std::memcpy(vertices.mapped, scene.vertices.data(),
                scene.vertices.size() * sizeof(SceneVertex));
  // Made on the first upload and kept for later ones, since its contents do not depend on the
  // scene.
  if (!constants.buffer) {
    // GL's value of an attribute no buffer feeds, (0, 0, 0, 1), as floats
    // and then as integers, for vertex inputs beyond the contract's.
    if (!makeBuffer(32, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, constants, error))
      return false;
    const float floats[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const int32_t ints[4] = {0, 0, 0, 1};
    std::memcpy(constants.mapped, floats, sizeof floats);
    // Byte 16 is the offset makePipeline gives to integer attributes; float attributes read from
    // byte 0.
    std::memcpy(static_cast<char*>(constants.mapped) + 16, ints, sizeof ints);
  }
  return true;
}

// An empty parts_ stands for the whole scene in one draw.
std::vector<DrawPart> VulkanSceneRenderer::parts() const {
  if (parts_.empty())
    return {DrawPart{0, patches}};
  return parts_;
}

// Builds a graphics pipeline for the stages against the current pipelineLayout, render pass,
// picture size and patch size. With rasterize false it is a capture pipeline, which stops before
// rasterization. The caller owns the pipeline on success. Errors set made to false and do not
// return early, so that the shader modules are freed at the end in either case.
bool VulkanSceneRenderer::makePipeline(const std::vector<SpirvStage>& stages,
                                       const VulkanDrawOptions& options, bool rasterize,
                                       VkPipeline& pipeline, std::string& error) {
  const DriverCrashGuard guard; // the driver compiles the user's stages here
  std::vector<VkShaderModule> modules;
  std::vector<VkPipelineShaderStageCreateInfo> stageInfos;
  bool made = true;
  for (const SpirvStage& stage : stages) {
    // With rasterization off no fragment is ever shaded, so the fragment stage is neither compiled
    // nor attached.
    if (!rasterize && stage.stage == tesskit::kCompositeFragment)
      continue;
    // codeSize is in bytes while the SPIR-V is held in 32-bit words, hence the factor.
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    info.codeSize = stage.code.size() * sizeof(uint32_t);
    info.pCode = stage.code.data();
    VkShaderModule module = VK_NULL_HANDLE;
    if (vkCreateShaderModule(vk.device(), &info, nullptr, &module) != VK_SUCCESS) {
      error = stage.file + ": vkCreateShaderModule failed";
      made = false;
      break;
    }
    modules.push_back(module);
    VkPipelineShaderStageCreateInfo stageInfo{};
    stageInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stageInfo.stage = vulkanStage(stage.stage);
    stageInfo.module = module;
    stageInfo.pName = "main";
    stageInfos.push_back(stageInfo);
  }

  // The scene's vertices at binding 0; inputs beyond the contract's read
  // the constants at binding 1 (stride 0: every vertex the same), as GL
  // gives an attribute no buffer feeds.
  const VkVertexInputBindingDescription bindings[2] = {
      {0, sizeof(SceneVertex), VK_VERTEX_INPUT_RATE_VERTEX}, {1, 0, VK_VERTEX_INPUT_RATE_VERTEX}};
  std::vector<VkVertexInputAttributeDescription> attributes = {
      {0, 0, VK_FORMAT_R32G32B32_SFLOAT, offsetof(SceneVertex, position)},
      {1, 0, VK_FORMAT_R32G32B32_SFLOAT, offsetof(SceneVertex, normal)},
      {2, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(SceneVertex, uv)}};
  std::vector<VulkanVertexInput> extra;
  if (made && !extraVertexInputs(stages, extra, error))
    made = false;
  for (const VulkanVertexInput& in : extra) {
    if (!made)
      break;
    if (in.type == VulkanVertexInput::Type::Other) {
      const auto vertex = std::find_if(stages.begin(), stages.end(), [](const SpirvStage& st) {
        return st.stage == tesskit::kCompositeVertex;
      });
      error = vertex->file + ": vertex input " + in.name + " (location " +
              std::to_string(in.location) +
              ") is not of 32-bit components, which tessview cannot give";
      made = false;
      break;
    }
    // Signed and unsigned inputs both read the integer half of the constants, where 0, 0, 0, 1 has
    // the same bits for either; only the format has to match the declared type.
    const bool integer = in.type != VulkanVertexInput::Type::Float;
    const VkFormat format = in.type == VulkanVertexInput::Type::Int ? VK_FORMAT_R32G32B32A32_SINT
                            : integer                               ? VK_FORMAT_R32G32B32A32_UINT
                                                                    : VK_FORMAT_R32G32B32A32_SFLOAT;
    // An input over several locations gets an attribute for each, all reading the same four
    // values. A mat4 at location 5 takes locations 5 to 8.
    for (int l = 0; l < in.locations; ++l)
      attributes.push_back({uint32_t(in.location + l), 1, format, integer ? 16u : 0u});
  }
  VkPipelineVertexInputStateCreateInfo input{};
  input.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
  // The first three attributes are the scene's own. Binding 1 is declared only when extra ones
  // follow them.
  input.vertexBindingDescriptionCount = attributes.size() > 3 ? 2 : 1;
  input.pVertexBindingDescriptions = bindings;
  input.vertexAttributeDescriptionCount = uint32_t(attributes.size());
  input.pVertexAttributeDescriptions = attributes.data();
  VkPipelineInputAssemblyStateCreateInfo assembly{};
  assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
  assembly.topology = VK_PRIMITIVE_TOPOLOGY_PATCH_LIST;
  // Decides whether v in the tessellation domain runs from the lower or the upper edge, which also
  // turns the winding of the generated triangles over. It is chained to the tessellation state
  // below.
  VkPipelineTessellationDomainOriginStateCreateInfo origin{};
  origin.sType = VK_STRUCTURE_TYPE_PIPELINE_TESSELLATION_DOMAIN_ORIGIN_STATE_CREATE_INFO;
  origin.domainOrigin = options.upperLeftOrigin ? VK_TESSELLATION_DOMAIN_ORIGIN_UPPER_LEFT
                                                : VK_TESSELLATION_DOMAIN_ORIGIN_LOWER_LEFT;
  VkPipelineTessellationStateCreateInfo tessellation{};
  tessellation.sType = VK_STRUCTURE_TYPE_PIPELINE_TESSELLATION_STATE_CREATE_INFO;
  tessellation.pNext = &origin;
  tessellation.patchControlPoints = static_cast<uint32_t>(verticesPerPatch);
  // GL's clip space: y up (a negative height), z from -1 to 1.
  const VkViewport viewport{0.0f, float(height_), float(width_), -float(height_), 0.0f, 1.0f};
  // For a picture 600 high the viewport above gives row 300 - 300 * y: clip-space y = 1 lands on
  // row 0 and y = -1 on row 600, so the first row in memory is the top of the picture. The size is
  // fixed in the pipeline, not set while recording.
  const VkRect2D scissor{{0, 0}, {uint32_t(width_), uint32_t(height_)}};
  // Maps clip-space z from -1..1 to depth 0..1, so z = -1 becomes 0 and z = 1 becomes 1, the value
  // the depth buffer is cleared to. Without it the half with z below 0 would be clipped.
  VkPipelineViewportDepthClipControlCreateInfoEXT clip{};
  clip.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_DEPTH_CLIP_CONTROL_CREATE_INFO_EXT;
  clip.negativeOneToOne = VK_TRUE;
  VkPipelineViewportStateCreateInfo viewportState{};
  viewportState.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
  viewportState.pNext = &clip;
  viewportState.viewportCount = 1;
  viewportState.pViewports = &viewport;
  viewportState.scissorCount = 1;
  viewportState.pScissors = &scissor;
  VkPipelineRasterizationStateCreateInfo raster{};
  raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
  // A capture ends after the last vertex-processing stage; its results are the records those
  // stages store, not pixels.
  raster.rasterizerDiscardEnable = rasterize ? VK_FALSE : VK_TRUE;
  raster.polygonMode = options.fill ? VK_POLYGON_MODE_FILL : VK_POLYGON_MODE_LINE;
  // Both faces are drawn, so a surface turned away from the viewer, or one whose winding the
  // stages reverse, still shows.
  raster.cullMode = VK_CULL_MODE_NONE;
  raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
  raster.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo multisample{};
  multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  VkPipelineDepthStencilStateCreateInfo depthState{};
  depthState.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
  depthState.depthTestEnable = VK_TRUE;
  depthState.depthWriteEnable = VK_TRUE;
  // GL's depth test (GL_LEQUAL): where triangles meet at one depth (folded
  // over by a raised inner level) the later one shows on both APIs, so
  // --api both's facing pictures agree.
  depthState.depthCompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
  VkPipelineColorBlendAttachmentState blend{};
  blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                         VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
  VkPipelineColorBlendStateCreateInfo blendState{};
  blendState.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
  blendState.attachmentCount = 1;
  blendState.pAttachments = &blend;

  VkGraphicsPipelineCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
  info.stageCount = static_cast<uint32_t>(stageInfos.size());
  info.pStages = stageInfos.data();
  info.pVertexInputState = &input;
  info.pInputAssemblyState = &assembly;
  info.pTessellationState = &tessellation;
  info.pViewportState = &viewportState;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pDepthStencilState = &depthState;
  info.pColorBlendState = &blendState;
  info.layout = pipelineLayout;
  info.renderPass = renderPass;
  if (made) {
    const VkResult result =
        vkCreateGraphicsPipelines(vk.device(), VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
    if (result != VK_SUCCESS) {
      error = "Vulkan: vkCreateGraphicsPipelines failed: " + resultName(result);
      made = false;
    }
  }
  // A finished pipeline no longer needs its modules, so they are freed whether it was made or not.
  for (VkShaderModule module : modules)
    vkDestroyShaderModule(vk.device(), module, nullptr);
  return made;
}

// Makes a pipeline for one use. It can be destroyed straight afterwards because runPipeline
// returns only when the queue has finished with it.
bool VulkanSceneRenderer::run(const std::vector<SpirvStage>& stages, const FrameState& state,
                              const VulkanDrawOptions& options, bool rasterize,
                              VulkanCounts& counts, std::string& error) {
  VkPipeline pipeline = VK_NULL_HANDLE;
  if (!makePipeline(stages, options, rasterize, pipeline, error))
    return false;
  const bool ok = runPipeline(pipeline, state, rasterize, counts, error);
  vkDestroyPipeline(vk.device(), pipeline, nullptr);
  return ok;
}

// Draws the current parts once with a ready pipeline and fills counts. Pictures and captures both
// come through here; rasterize must be the value the pipeline was made with, as it decides whether
// generated primitives are counted. The pipeline stays the caller's, and captureWith runs the same
// one several times.
bool VulkanSceneRenderer::runPipeline(VkPipeline pipeline, const FrameState& state, bool rasterize,
                                      VulkanCounts& counts, std::string& error) {
  const DriverCrashGuard guard; // and draws them here (Mesa's large-draw faults among them)
  // Past the limit lavapipe's draw corrupts memory: the pipeline is made (so
  // the validation layer sees it) but never drawn.
  const uint32_t maxPatch = vk.limits().maxTessellationPatchSize;
  if (uint32_t(verticesPerPatch) > maxPatch) {
    error = "Vulkan: " + std::to_string(verticesPerPatch) +
            " vertices a patch, above the device's maxTessellationPatchSize of " +
            std::to_string(maxPatch);
    return false;
  }
  // Overwrites only the start of the buffer; the bytes after the contract's block keep the zeros
  // written when the buffer was made. Writing here is in order since no earlier submission is
  // still running.
  const VulkanUniforms block = vulkanUniforms(state);
  std::memcpy(uniforms.mapped, &block, sizeof block);
  // A stage can write to a storage block bound to the zero buffer, so it is cleared before each
  // run and one run's writes do not show in the next.
  if (zeros.mapped)
    std::memset(zeros.mapped, 0, zeros.size);
  const std::vector<DrawPart> drawn = parts();
  const auto start = std::chrono::steady_clock::now();
  const bool ok = vk.submit(
      [&](VkCommandBuffer commands) {
        // Queries have to be reset before they are used again, and Vulkan allows the reset only
        // outside a render pass.
        vkCmdResetQueryPool(commands, statistics, 0, 1);
        if (timestamps)
          vkCmdResetQueryPool(commands, timestamps, 0, 2);
        if (generated)
          vkCmdResetQueryPool(commands, generated, 0, 1);
        VkClearValue clears[2]{};
        clears[0].color = {{kBackground[0], kBackground[1], kBackground[2], 1.0f}};
        clears[1].depthStencil = {1.0f, 0};
        VkRenderPassBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        begin.renderPass = renderPass;
        begin.framebuffer = framebuffer;
        begin.renderArea = {{0, 0}, {uint32_t(width_), uint32_t(height_)}};
        begin.clearValueCount = 2;
        begin.pClearValues = clears;
        vkCmdBeginRenderPass(commands, &begin, VK_SUBPASS_CONTENTS_INLINE);
        vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipelineLayout, 0,
                                uint32_t(descriptors.size()), descriptors.data(), 0, nullptr);
        // Push constants have no value until they are set, so the whole block is pushed as zeros
        // in every command buffer.
        if (resources.pushConstantBytes > 0) {
          const std::vector<char> zero(resources.pushConstantBytes, 0);
          vkCmdPushConstants(commands, pipelineLayout, kGraphicsStages, 0, uint32_t(zero.size()),
                             zero.data());
        }
        const VkDeviceSize offset = 0;
        const VkBuffer buffers[2] = {vertices.buffer, constants.buffer};
        const VkDeviceSize offsets[2] = {offset, 0};
        vkCmdBindVertexBuffers(commands, 0, 2, buffers, offsets);
        if (timestamps)
          vkCmdWriteTimestamp(commands, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, timestamps, 0);
        vkCmdBeginQuery(commands, statistics, 0, 0);
        // Counting while rasterization is discarded needs a separate feature,
        // primitivesGeneratedQueryWithRasterizerDiscard, which the context does not enable.
        // Captures therefore go without this query.
        if (generated && rasterize)
          vkCmdBeginQuery(commands, generated, 0, 0);
        // Parts count in patches and the draw in vertices. With 4 vertices a patch, a part of 5
        // patches from patch 10 draws 20 vertices from vertex 40. gl_PrimitiveID starts again at 0
        // in each of these draws.
        for (const DrawPart& part : drawn)
          vkCmdDraw(commands, uint32_t(part.count * verticesPerPatch), 1,
                    uint32_t(part.first * verticesPerPatch), 0);
        if (generated && rasterize)
          vkCmdEndQuery(commands, generated, 0);
        vkCmdEndQuery(commands, statistics, 0);
        if (timestamps)
          vkCmdWriteTimestamp(commands, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, timestamps, 1);
        vkCmdEndRenderPass(commands);
        // A row length and height of 0 mean tightly packed rows, the layout the pixels buffer is
        // sized for. The copy is made after captures too, and they leave just the cleared
        // background, so a picture has to be read before the next capture.
        const VkBufferImageCopy copy{0,         0,
                                     0,         {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1},
                                     {0, 0, 0}, {uint32_t(width_), uint32_t(height_), 1}};
        vkCmdCopyImageToBuffer(commands, color.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                               pixels.buffer, 1, &copy);
      },
      error);
  // Wall-clock time for recording, submitting and waiting together, which is why it includes the
  // device's own time.
  counts.cpuMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!ok)
    return false;
  uint64_t values[2] = {0, 0};
  vkGetQueryPoolResults(vk.device(), statistics, 0, 1, sizeof values, values, sizeof values,
                        VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
  counts.patches = static_cast<long long>(values[0]);
  // -1 means not measured: no timestamps on this device, no result, or a second value below the
  // first, as when the counter wraps between them.
  counts.gpuMs = -1.0;
  uint64_t times[2] = {0, 0};
  if (timestamps &&
      vkGetQueryPoolResults(vk.device(), timestamps, 0, 2, sizeof times, times, sizeof times[0],
                            VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT) == VK_SUCCESS &&
      times[1] >= times[0])
    counts.gpuMs = double(times[1] - times[0]) * double(vk.limits().timestampPeriod) * 1e-6;
  counts.evaluations = static_cast<long long>(values[1]);
  // -1 marks a count that was not taken, so that it cannot be mistaken for a draw that made 0
  // primitives.
  counts.primitives = -1;
  if (generated && rasterize) {
    uint64_t primitives = 0;
    vkGetQueryPoolResults(vk.device(), generated, 0, 1, sizeof primitives, &primitives,
                          sizeof primitives, VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WAIT_BIT);
    counts.primitives = static_cast<long long>(primitives);
  }
  return true;
}

// Draws the picture and remembers its evaluation count, which captureWith uses as its first guess
// for room. Captures go through run or runPipeline instead and leave that number alone.
bool VulkanSceneRenderer::draw(const std::vector<SpirvStage>& stages, const FrameState& state,
                               const VulkanDrawOptions& options, VulkanCounts& counts,
                               std::string& error) {
  if (!run(stages, state, options, true, counts, error))
    return false;
  lastEvaluations = counts.evaluations;
  return true;
}

// Copies out what the last run put into the pixels buffer: four bytes a pixel in RGBA order, top
// row first, with no padding between rows.
bool VulkanSceneRenderer::readPixels(std::vector<unsigned char>& rgba, std::string& error) {
  if (!pixels.mapped) {
    error = "Vulkan: no picture";
    return false;
  }
  const auto* bytes = static_cast<const unsigned char*>(pixels.mapped);
  rgba.assign(bytes, bytes + pixels.size);
  return true;
}

namespace {

// What a capture's stages record.
enum class Capture { Coordinates, Levels, Surfaces };

// The GLSL stages with the vertex and control stages numbered (the control
// stage's levels captured for the levels, and set to kSurfaceCaptureLevel
// for the surfaces), the evaluation stage wrapped for the capture, no
// fragment stage, and no geometry stage but the surface capture's own (of
// primitives of corners vertices); compiled.
bool captureStages(const std::vector<StageSource>& stages, Capture kind, int corners,
                   std::vector<SpirvStage>& compiled, std::string& error) {
  // True for the surface capture too, whose control stage also has its levels handled, with
  // kSurfaceCaptureLevel passed along in place of 1.
  const bool levels = kind != Capture::Coordinates;
  std::vector<StageSource> wrapped;
  bool control = false;
  for (const StageSource& stage : stages) {
    StageSource copy = stage;
    bool ok = true;
    if (stage.stage == tesskit::kCompositeTessControl)
      control = true;
    // The wrapping preprocesses each stage with glslang: kept with the SPIR-V.
    const char* const kinds[] = {"coordinates\n", "levels\n", "surfaces\n"};
    // The key holds all that tells one wrapped text from another here: the capture's kind, the
    // stage and its source. The names in kinds stand in the order of the Capture enumerators,
    // which index them.
    const std::string key = std::string("capture stage\n") + kinds[int(kind)] +
                            std::to_string(int(stage.stage)) + "\n" + stage.text;
    const bool wraps = stage.stage == tesskit::kCompositeVertex ||
                       stage.stage == tesskit::kCompositeTessControl ||
                       stage.stage == tesskit::kCompositeTessEval;
    // A hit skips the wrapping but not the compile at the end, which takes cached and fresh texts
    // together.
    if (wraps && loadCached(key, copy.text)) {
      wrapped.push_back(std::move(copy));
      continue;
    }
    switch (stage.stage) {
    case tesskit::kCompositeVertex:
      ok = vulkanNumberedVertexStage(stage.text, copy.text, error);
      break;
    case tesskit::kCompositeTessControl:
      ok = vulkanNumberedControlStage(stage.text, levels, copy.text, error,
                                      kind == Capture::Surfaces ? kSurfaceCaptureLevel : 1);
      break;
    case tesskit::kCompositeTessEval:
      if (kind == Capture::Levels)
        copy.text = vulkanLevelEvaluationStage();
      else if (kind == Capture::Surfaces)
        ok = vulkanSurfaceEvaluationStage(stage.text, copy.text, error);
      else
        ok = vulkanCoordinateEvaluationStage(stage.text, copy.text, error);
      break;
    // The user's fragment and geometry stages are dropped by skipping the lines that would store
    // and keep them.
    default:
      continue;
    }
    if (!ok) {
      error = stage.file + ": " + error;
      return false;
    }
    // Only reached when the wrapping succeeded, so a failed text is never cached.
    storeCached(key, copy.text);
    wrapped.push_back(std::move(copy));
  }
  // Checked before compiling, so a program without the stage gets this one line and not a compiler
  // or driver error.
  if (!control) {
    error = "a Vulkan program needs a tess control stage";
    return false;
  }
  // Added after the loop, so that it replaces any geometry stage of the user's. It is built from
  // corners alone and does not go through the cache.
  if (kind == Capture::Surfaces)
    wrapped.push_back({tesskit::kCompositeGeometry, "tessview surface capture", 1,
                       vulkanSurfaceGeometryStage(corners)});
  if (!compileStages(wrapped, compiled, error)) {
    // A compile log may end in a newline; one is taken off, as errors here are passed on without
    // it.
    if (!error.empty() && error.back() == '\n')
      error.pop_back();
    return false;
  }
  return true;
}

} // namespace

// Records every evaluated vertex of the scene with its patch, tessellation coordinate and
// position. The pipeline is made once and outlives the retries in captureWith. The corner count is
// 0 because only the surface capture uses it.
bool VulkanSceneRenderer::captureCoordinates(const std::vector<StageSource>& stages,
                                             const FrameState& state,
                                             const VulkanDrawOptions& options,
                                             std::vector<CapturedVertex>& captured,
                                             std::string& error) {
  std::vector<SpirvStage> compiled;
  VkPipeline pipeline = VK_NULL_HANDLE;
  if (!captureStages(stages, Capture::Coordinates, 0, compiled, error) ||
      !makePipeline(compiled, options, false, pipeline, error))
    return false;
  const bool ok = captureWith(pipeline, state, captured, error);
  vkDestroyPipeline(vk.device(), pipeline, nullptr);
  return ok;
}

// Draws until all records fit. The count the stages leave in the header tells how much room was
// wanted: with room for 100 and a count of 130, the buffer is made again for 130 and the same
// pipeline is drawn once more.
bool VulkanSceneRenderer::captureWith(VkPipeline pipeline, const FrameState& state,
                                      std::vector<CapturedVertex>& captured, std::string& error) {
  // A record a vertex: room for as many as the last picture's evaluation
  // invocations (one a distinct vertex), so that one pass mostly does.
  if (!makeRecords(std::max(1LL, lastEvaluations), error))
    return false;
  VulkanCounts counts;
  for (;;) {
    // Only the 16 bytes before the records need clearing. Records beyond the new count may be left
    // from an earlier capture, but they are never read.
    std::memset(records.mapped, 0, 16);
    if (!runPipeline(pipeline, state, false, counts, error))
      return false;
    uint32_t made = 0;
    std::memcpy(&made, records.mapped, sizeof made);
    // The inverse of the size in makeRecords. It is taken from the buffer and not from the count
    // asked for, because a buffer kept from an earlier capture may be larger.
    const long long room = (static_cast<long long>(records.size) - 16) / (kVulkanRecordFloats * 4);
    if (made <= room) {
      const float* data =
          reinterpret_cast<const float*>(static_cast<const char*>(records.mapped) + 16);
      captured.assign(made, CapturedVertex());
      for (uint32_t i = 0; i < made; ++i) {
        const float* record = data + size_t(i) * kVulkanRecordFloats;
        CapturedVertex& vertex = captured[i];
        // A record here holds the patch number in float 0, the tessellation coordinate in 1 to 3
        // and the position in 4 to 7. This order has to agree with what the wrapped evaluation
        // stage writes.
        vertex.patch = static_cast<int>(record[0]);
        std::copy(record + 1, record + 4, vertex.coord);
        std::copy(record + 4, record + 8, vertex.position);
        // Makes sure that patch numbers handed to the caller can be used as indices into the
        // scene's patches.
        if (vertex.patch < 0 || vertex.patch >= patches) {
          error =
              "a captured vertex names patch " + std::to_string(vertex.patch) + ", not one drawn";
          return false;
        }
      }
      return true;
    }
    if (!makeRecords(made, error))
      return false;
  }
}

// Records the levels the control stage sets, one record for each patch at the place of its number,
// so levels[p] is patch p's. The room is known beforehand, and unlike the other captures this one
// needs no second draw.
bool VulkanSceneRenderer::captureLevels(const std::vector<StageSource>& stages,
                                        const FrameState& state, std::vector<PatchLevels>& levels,
                                        std::string& error) {
  std::vector<SpirvStage> compiled;
  if (!captureStages(stages, Capture::Levels, 0, compiled, error) || !makeRecords(patches, error))
    return false;
  // The whole buffer is cleared, not just the header: a patch that wrote nothing then shows 0 in
  // its first float and is caught below, where stale data from an earlier capture could pass for
  // its levels.
  std::memset(records.mapped, 0, records.size);
  VulkanCounts counts;
  if (!run(compiled, state, VulkanDrawOptions(), false, counts, error))
    return false;
  const float* data = reinterpret_cast<const float*>(static_cast<const char*>(records.mapped) + 16);
  levels.assign(size_t(patches), PatchLevels());
  for (int p = 0; p < patches; ++p) {
    const float* record = data + size_t(p) * kVulkanRecordFloats;
    // Float 0 must be the mark 1 and float 1 the patch's own number; the outer levels follow in 2
    // to 5 and the inner ones in 6 and 7. For patch 3 the record starts 3 * kVulkanRecordFloats
    // floats past the header.
    if (record[0] != 1.0f || static_cast<int>(record[1]) != p) {
      error = "the level capture wrote no record for patch " + std::to_string(p);
      return false;
    }
    levels[size_t(p)].patch = p;
    std::copy(record + 2, record + 6, levels[size_t(p)].outer);
    std::copy(record + 6, record + 8, levels[size_t(p)].inner);
  }
  return true;
}

// Evaluates the asked patches at kSurfaceCaptureLevel and returns their primitives' corner
// positions, one EvaluatedSurface a patch in the order asked. It draws with its own parts, put in
// parts_ for the time of the capture. patchesAsked must be ascending, as its last number is taken
// for the highest, and every number must be below patches.
bool VulkanSceneRenderer::captureSurfaces(const std::vector<StageSource>& stages, bool oneDraw,
                                          const FrameState& state, const VulkanDrawOptions& options,
                                          const TessSettings& layout, int maxLevel,
                                          const std::vector<int>& patchesAsked,
                                          std::vector<EvaluatedSurface>& surfaces,
                                          std::string& error) {
  surfaces.clear();
  if (patchesAsked.empty())
    return true;
  // How many vertices a generated primitive has: 1 for points, 2 for isoline segments, 3 for
  // triangles. The geometry stage writes as many records in a row.
  const int corners = layout.pointMode ? 1 : layout.domain == Domain::Isolines ? 2 : 3;
  std::vector<SpirvStage> compiled;
  if (!captureStages(stages, Capture::Surfaces, corners, compiled, error))
    return false;
  // A copy of the layout with the capture's levels in place of the scene's, used to predict how
  // much the draw will produce.
  TessSettings levels = layout;
  std::fill(std::begin(levels.inner), std::end(levels.inner), float(kSurfaceCaptureLevel));
  std::fill(std::begin(levels.outer), std::end(levels.outer), float(kSurfaceCaptureLevel));
  // Stages that read gl_PrimitiveID see the numbers of one draw from patch 0.
  const std::vector<DrawPart> picture = parts_;
  // For patches 2 and 5 in one draw the part is patches 0 to 5, six in all, and the ones not asked
  // for are skipped when the records are read. Otherwise partsOfPatches builds the parts from the
  // asked patches.
  parts_ =
      oneDraw ? std::vector<DrawPart>{{0, patchesAsked.back() + 1}}
              : partsOfPatches(patchesAsked,
                               tessellatedVertices(layout, {levelsOf(levels, 0)}, maxLevel).front(),
                               verticesPerPatch);
  long long drawn = 0;
  for (const DrawPart& part : parts_)
    drawn += part.count;
  // A first estimate: 10 primitives a patch, 6 patches drawn and 3 corners ask for 180 records.
  // The loop below corrects it if more are written.
  bool ok = makeRecords(predictPrimitives(levels, maxLevel) * drawn * corners, error);
  uint32_t made = 0;
  VulkanCounts counts;
  // The same retry as in captureWith, but through run, so a second pass makes its pipeline again.
  // A failure anywhere sets ok to false and ends the loop without returning, because parts_ must
  // be restored first.
  while (ok) {
    std::memset(records.mapped, 0, 16);
    ok = run(compiled, state, options, false, counts, error);
    std::memcpy(&made, records.mapped, sizeof made);
    const long long room = (static_cast<long long>(records.size) - 16) / (kVulkanRecordFloats * 4);
    if (!ok || made <= room)
      break;
    ok = makeRecords(made, error);
  }
  // Put back before the error return, so that the next picture is drawn in its own parts whatever
  // happened here.
  parts_ = picture;
  if (!ok)
    return false;
  // Maps a patch number to its place in surfaces, with -1 for a patch that was not asked for. For
  // patches 2 and 5, slot[2] is 0 and slot[5] is 1.
  std::vector<int> slot(size_t(patches), -1);
  for (int p : patchesAsked) {
    slot[size_t(p)] = static_cast<int>(surfaces.size());
    surfaces.push_back(EvaluatedSurface{p, corners, {}});
  }
  const float* data = reinterpret_cast<const float*>(static_cast<const char*>(records.mapped) + 16);
  // Steps over whole primitives; a tail too short for one is left out. With 7 records and 3
  // corners the groups start at 0 and 3, and record 6 is not read.
  for (uint32_t i = 0; i + uint32_t(corners) <= made; i += uint32_t(corners)) {
    // The first corner's record names the patch for the whole primitive, as its corners lie next
    // to each other. The range is checked before the number is used to index slot.
    const int patch = static_cast<int>(data[size_t(i) * kVulkanRecordFloats]);
    if (patch < 0 || patch >= patches) {
      error = "a captured surface names patch " + std::to_string(patch) + ", not one drawn";
      surfaces.clear();
      return false;
    }
    if (slot[size_t(patch)] < 0)
      continue;
    EvaluatedSurface& surface = surfaces[size_t(slot[size_t(patch)])];
    for (uint32_t k = i; k < i + uint32_t(corners); ++k) {
      // The position takes floats 4 to 7, the same place as in a coordinate record. It is kept
      // with its w, not divided by it.
      const float* p = data + size_t(k) * kVulkanRecordFloats + 4;
      surface.vertices.push_back(tesskit::Vector4(p[0], p[1], p[2], p[3]));
    }
  }
  return true;
}

} // namespace tessview
