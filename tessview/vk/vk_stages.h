#pragma once
// A program's stages for Vulkan as SPIR-V: GLSL for Vulkan (#version 450,
// the input contract of vk_scene_renderer.h) compiled in-process with
// glslang's C API, or SPIR-V files taken as they are; and the program's
// layout read from the SPIR-V's execution modes, its GLSL text and its
// declared uniforms, all with SPIRV-Cross's C API. No Vulkan device needed.

#include "tessview/core/stage_layout.h"
#include "tessview/core/stage_sources.h"
#include "tessview/core/vulkan_resources.h"
#include "tessview/core/vulkan_uniforms.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessview {

struct SpirvStage {
  tesskit::CompositeStage stage = tesskit::kCompositeVertex;
  std::string file; // where the text or the SPIR-V came from
  std::vector<uint32_t> code;
};

// Compiles one GLSL stage for Vulkan 1.2 (SPIR-V 1.5). False, with report
// holding glslang's messages, each as "FILE:LINE: error: ..." at the file's
// own line (the stage's firstLine counted in).
bool compileStage(const StageSource& source, SpirvStage& compiled, std::string& report);

// Reads a SPIR-V file ("NAME.STAGE.spv" or "NAME.spv" with the stage given):
// its stage from the name before ".spv" (tessview.tese.spv: tess
// evaluation). False, with error naming the file, when it cannot be read,
// its name names no stage, or it is not SPIR-V (no magic number, or a size
// that is not whole words).
bool readSpirvFile(const std::string& path, SpirvStage& stage, std::string& error);

// Compiles each GLSL stage (stage order kept); false with report set at the
// first that fails.
bool compileStages(const std::vector<StageSource>& sources, std::vector<SpirvStage>& compiled,
                   std::string& report);

// Whether a stage reads gl_PrimitiveID (gl_PrimitiveIDIn in a geometry
// stage): a variable decorated BuiltIn PrimitiveId, which glslang emits only
// where it is used.
bool readsPrimitiveId(const std::vector<SpirvStage>& stages);

// The program's layout from its stages' execution modes: domain, spacing,
// vertex order and point mode from the evaluation (or control) stage, and
// which optional stages there are; outputVertices from the control stage's
// OutputVertices (0 without one). tessellates is false without an evaluation
// stage, or when SPIRV-Cross cannot read it (error then set).
struct VulkanProgramLayout {
  ProgramLayout layout;
  int outputVertices = 0;
};
bool readProgramLayout(const std::vector<SpirvStage>& stages, VulkanProgramLayout& layout,
                       std::string& error);

// The stage's SPIR-V as GLSL for Vulkan (SPIRV-Cross's GLSL back end,
// #version 450, Vulkan semantics, explicit locations and bindings kept), so
// the captures can wrap a SPIR-V file's stage as they wrap a GLSL file's.
// False, with error naming the file, when SPIRV-Cross cannot read it.
bool decompileStage(const SpirvStage& stage, StageSource& source, std::string& error);

// The uniforms the stages declare, by SPIRV-Cross's reflection: every
// member of every uniform and push-constant block and every sampler and
// sampled image (texture2D), each stage's in turn (vulkan_uniforms.h says which of them tessview
// fills). False, with error naming the file, when SPIRV-Cross cannot read a stage.
bool declaredUniforms(const std::vector<SpirvStage>& stages,
                      std::vector<DeclaredVulkanUniform>& uniforms, std::string& error);

// The descriptors the stages declare, by SPIRV-Cross's reflection, each
// stage's in turn (vulkan_resources.h lays them out), and the largest
// push-constant block's size in bytes (0 without one). False, with error
// naming the file, when SPIRV-Cross cannot read a stage.
bool declaredResources(const std::vector<SpirvStage>& stages,
                       std::vector<VulkanResource>& resources, size_t& pushConstantBytes,
                       std::string& error);

// A vertex stage input at a location beyond the contract's three
// (position, normal, uv): where it starts, how many locations it takes (a
// matrix a column each, an array an element each) and its components' type.
struct VulkanVertexInput {
  enum class Type { Float, Int, Uint, Other };
  int location = 0;
  int locations = 1;
  Type type = Type::Float;
  std::string name;
};

// The vertex stage's inputs beyond the contract's, by SPIRV-Cross's
// reflection (none without a vertex stage). False, with error naming the
// file, when SPIRV-Cross cannot read it.
bool extraVertexInputs(const std::vector<SpirvStage>& stages,
                       std::vector<VulkanVertexInput>& inputs, std::string& error);

} // namespace tessview
