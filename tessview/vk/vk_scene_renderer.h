#pragma once
// Draws a scene's patches with a Vulkan program into an offscreen colour and
// depth image, counts what the tessellator made, reads the picture back,
// and captures what the pure core's inspectors take: every distinct vertex
// (coordinate_check.h CapturedVertex) and every patch's levels as its
// control stage wrote them (rules.h PatchLevels), discarded patches
// included, by storage-buffer writes from the evaluation stage
// (vulkan_capture_stages.h says why), and for the cull inspector some
// patches' evaluated surfaces (culling.h), written by a geometry stage.
//
// The input contract (the user's stages as the built-in ones): vertex
// inputs `position` (location 0, vec3), `normal` (1, vec3) and `uv` (2,
// vec2) from core/scene.h's SceneVertex; the values GL's uniforms carry in
// one std140 block at set 0, binding 0 (vulkan_uniforms.h); the heightmap as
// `sampler2D` at set 0, binding 1. Every other descriptor and push constant
// the stages declare (useResources) reads zeros: a zero-filled buffer, a
// 1 x 1 zero image, a zero push-constant block. Clip space is GL's: y up (a negative
// viewport height) and z from -1 to 1 (VK_EXT_depth_clip_control), so a
// GL stage's gl_Position means the same here, and rows come back top first.
// The tessellation domain's origin is lower-left, as GL's, unless asked
// otherwise (Vulkan's default, upper-left, reverses the winding in (u, v)).
//
// Owns its buffers, images, pipeline objects and queries, destroyed with it
// (before its context); not copyable. Needs a VulkanContext made with
// create() that outlives it.

#include "tessview/core/draw_parts.h"
#include "tessview/core/coordinate_check.h"
#include "tessview/core/culling.h"
#include "tessview/core/frame_state.h"
#include "tessview/core/rules.h"
#include "tessview/core/scene.h"
#include "tessview/core/stage_sources.h"
#include "tessview/vk/vk_context.h"
#include "tessview/vk/vk_stages.h"
#include "tessview/core/vulkan_resources.h"

#include <string>
#include <utility>
#include <vector>

namespace tessview {

struct VulkanDrawOptions {
  bool fill = true;             // false: wireframe (fillModeNonSolid)
  bool upperLeftOrigin = false; // the tessellation domain's origin
};

// What the device counted over a draw: primitives generated
// (VK_EXT_primitives_generated_query; -1 without it), and the pipeline
// statistics of tessellation control patches and evaluation invocations;
// the frame's time on the CPU, in milliseconds, from recording the draw to
// the device done (the picture's copy included, the pipeline's creation
// not: GL's --stats times its draw and glFinish, its program made before);
// and the draws' time on the device, between two timestamps around them (-1
// when the device keeps no time on its graphics queue).
struct VulkanCounts {
  long long primitives = -1;
  long long patches = 0;
  long long evaluations = 0;
  double cpuMs = -1.0;
  double gpuMs = -1.0;
};

class VulkanSceneRenderer {
public:
  explicit VulkanSceneRenderer(VulkanContext& context) : vk(context) {}
  ~VulkanSceneRenderer();
  VulkanSceneRenderer(const VulkanSceneRenderer&) = delete;
  VulkanSceneRenderer& operator=(const VulkanSceneRenderer&) = delete;

  // The offscreen images of width x height pixels, the uniform and record
  // buffers, the heightmap (1 x 1, height 0) and the queries.
  bool create(int width, int height, std::string& error);
  // The pipeline layout for every draw and capture after it: the contract's
  // set 0 (create() makes that alone) and whatever else layout holds, its
  // descriptors written. False with error set when the device cannot hold
  // it (more sets than maxBoundDescriptorSets, a push-constant block past
  // maxPushConstantsSize) or a call fails.
  bool useResources(const VulkanResourceLayout& layout, std::string& error);
  // The heightmap at set 0, binding 1: width x height values (rows top
  // first, as heightmap_file.h reads them), v = 0 at the bottom row as on
  // GL; replaces the one before.
  bool setHeightmap(int width, int height, const std::vector<float>& values, std::string& error);
  // Uploads the scene's vertices, replacing any before.
  bool upload(const Scene& scene, std::string& error);
  int patchCount() const { return patches; }
  // The parts draws are made in (draw_parts.h); empty: one draw of all.
  void setParts(std::vector<DrawPart> drawn) { parts_ = std::move(drawn); }
  std::vector<DrawPart> parts() const;

  // Draws every patch with the stages (SPIR-V of a vertex, control,
  // evaluation and fragment stage, a geometry stage optional), depth-tested,
  // on kBackground, in the parts set. False with error set when the pipeline
  // cannot be made or a call fails. Misuse the driver does not refuse (a
  // patch size above maxTessellationPatchSize, say) only the validation
  // layer reports.
  bool draw(const std::vector<SpirvStage>& stages, const FrameState& state,
            const VulkanDrawOptions& options, VulkanCounts& counts, std::string& error);
  // The last picture: width x height RGBA pixels, top row first.
  bool readPixels(std::vector<unsigned char>& rgba, std::string& error);
  int width() const { return width_; }
  int height() const { return height_; }

  // Draws the patches once with the GLSL stages' capture program (the vertex
  // and control stages numbered, the evaluation stage in point mode writing
  // a record a vertex; no rasterization), in the parts set: every distinct
  // vertex in the order the device wrote them. One pass after a draw() of
  // the same state (its evaluation invocations size the records), a second
  // when the records outgrow that room. False with error set when the
  // stages cannot be wrapped or compiled, or a record names no patch drawn.
  bool captureCoordinates(const std::vector<StageSource>& stages, const FrameState& state,
                          const VulkanDrawOptions& options, std::vector<CapturedVertex>& vertices,
                          std::string& error);
  // Every patch's levels as the GLSL control stage wrote them, one a patch
  // in patch order, discarded patches included. False with error set as
  // above, or when a patch has no record.
  bool captureLevels(const std::vector<StageSource>& stages, const FrameState& state,
                     std::vector<PatchLevels>& levels, std::string& error);
  // The surfaces the GLSL stages make of the patches asked for (increasing
  // numbers) with the levels set to kSurfaceCaptureLevel (surface_stages.h),
  // drawn alone (readsPrimitiveId, stages that read gl_PrimitiveID: from
  // patch 0 in one draw), each primitive recorded by a geometry stage of
  // ours; layout: the program's domain and point mode. The parts set are
  // kept for the picture. False with error set as captureCoordinates.
  bool captureSurfaces(const std::vector<StageSource>& stages, bool readsPrimitiveId,
                       const FrameState& state, const VulkanDrawOptions& options,
                       const TessSettings& layout, int maxLevel, const std::vector<int>& patches,
                       std::vector<EvaluatedSurface>& surfaces, std::string& error);

private:
  struct Buffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    void* mapped = nullptr;
    VkDeviceSize size = 0;
  };
  struct Image {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
  };
  bool makeBuffer(VkDeviceSize size, VkBufferUsageFlags usage, Buffer& buffer, std::string& error);
  void destroy(Buffer& buffer);
  bool makeImage(VkFormat format, uint32_t w, uint32_t h, VkImageUsageFlags usage,
                 VkImageAspectFlags aspect, Image& image, std::string& error,
                 const VulkanImageShape& shape = VulkanImageShape());
  void destroy(Image& image);
  void destroyLayout();
  void writeDescriptor(VkDescriptorSet set, const VulkanBinding& binding, uint32_t element,
                       const VkDescriptorBufferInfo* buffer, const VkDescriptorImageInfo* image);
  bool makeZeroImages(const VulkanResourceLayout& layout, std::string& error);
  bool makeRecords(long long records, std::string& error);
  bool makePipeline(const std::vector<SpirvStage>& stages, const VulkanDrawOptions& options,
                    bool rasterize, VkPipeline& pipeline, std::string& error);
  bool run(const std::vector<SpirvStage>& stages, const FrameState& state,
           const VulkanDrawOptions& options, bool rasterize, VulkanCounts& counts,
           std::string& error);
  bool runPipeline(VkPipeline pipeline, const FrameState& state, bool rasterize,
                   VulkanCounts& counts, std::string& error);
  bool captureWith(VkPipeline pipeline, const FrameState& state,
                   std::vector<CapturedVertex>& vertices, std::string& error);

  VulkanContext& vk;
  int width_ = 0, height_ = 0;
  Image color, depth, heightmap;
  VkSampler sampler = VK_NULL_HANDLE;
  VkSampler nearest = VK_NULL_HANDLE; // the zero images' (integer ones filter no other way)
  VkRenderPass renderPass = VK_NULL_HANDLE;
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  Buffer vertices, uniforms, records, pixels;
  Buffer constants; // what vertex inputs beyond the contract's read (upload)
  // The layout useResources made: a set layout and a set for each of its sets.
  VulkanResourceLayout resources;
  std::vector<VkDescriptorSetLayout> setLayouts;
  VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
  VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
  std::vector<VkDescriptorSet> descriptors;
  // The zero buffer behind every buffer descriptor tessview does not fill
  // (zeroed again before each draw, as stages may write to storage ones),
  // and a zero image of each shape the stages sample.
  Buffer zeros;
  std::vector<std::pair<VulkanImageShape, Image>> zeroImages;
  VkQueryPool statistics = VK_NULL_HANDLE, generated = VK_NULL_HANDLE, timestamps = VK_NULL_HANDLE;
  int verticesPerPatch = 3;
  int patches = 0;
  long long lastEvaluations = 0; // the last picture's evaluation invocations
  std::vector<DrawPart> parts_;
};

} // namespace tessview
