#pragma once
// Batch mode and --check on Vulkan (--api vulkan): the scene drawn headless
// on the first Vulkan device that tessellates (vk_context.h), the picture
// written as on GL, and the same inspectors (check.h runInspectors) over
// Vulkan's captures (vk_scene_renderer.h). Stages: the built-in ones in
// their Vulkan form (vulkan_stage_text.h), or the user's as GLSL for Vulkan
// (--shaders, --composite) or SPIR-V (*.spv in --shaders). The captures wrap
// a stage's text: a SPIR-V stage's is SPIRV-Cross's GLSL of it, while the
// picture is drawn from the SPIR-V as given. Uniforms the stages read that
// tessview does not fill are named as on GL (vulkan_uniforms.h).
//
// With TESSVIEW_VULKAN_VALIDATION=1 in the environment the validation layer
// is on, each message goes to standard error as "vulkan validation: TEXT",
// and any message makes the status 1.

#include "tessview/core/api_compare.h"
#include "tessview/modes/check.h"
#include "tessview/core/options.h"
#include "tessview/modes/report.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessview {

// As runBatch (modes.h), on Vulkan: 0, 3 with a finding, 2 for bad usage,
// 1 for no Vulkan device ("tessview: no Vulkan device: REASON") or any
// other failure.
int runVulkanBatch(const Options& options);

// One picture checked on Vulkan, the result in checked (or why it could
// not run); prints nothing. The status as above. With compared, also what
// --api both compares (api_compare.h): the primitives, every distinct
// vertex, and the facing picture.
int checkOnVulkan(const Options& options, CheckedPicture& checked, ApiRun* compared = nullptr);

// --sweep's pictures on Vulkan: one device and renderer for them all, made
// by the first prepare; each picture's scene and stages made by its own
// (options then hold the picture's settings). Move-only in effect: owns the
// device through its run.
class VulkanPictures {
public:
  VulkanPictures();
  ~VulkanPictures();
  VulkanPictures(const VulkanPictures&) = delete;
  VulkanPictures& operator=(const VulkanPictures&) = delete;

  // The scene and the stages compiled (and the device, the first time). 0,
  // or the status as runVulkanBatch with the reason printed.
  int prepare(const Options& options);
  // The picture prepared, drawn and written to options.output (when not
  // empty), its lines printed after prefix as batch mode prints them, its
  // RGB rows (top first) to rgb when given, and with --check the check's
  // result to checked when given. The status as runVulkanBatch.
  int draw(const Options& options, const std::string& prefix, std::vector<uint8_t>* rgb,
           CheckedPicture* checked);

private:
  struct Run;
  std::unique_ptr<Run> run;
};

} // namespace tessview
