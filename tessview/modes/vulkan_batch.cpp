#include "tessview/modes/vulkan_batch.h"

#include "tessview/modes/batch.h"
#include "tessview/modes/modes.h"
#include "tessview/gl/program_build.h"
#include "tessview/modes/scene_loading.h"

#include "tessview/core/draw_parts.h"
#include "tessview/core/patch_view.h"
#include "png_file.h"
#include "tessview/vk/vk_context.h"
#include "tessview/vk/vk_scene_renderer.h"
#include "tessview/core/uniform_contract.h"
#include "tessview/vk/vk_stages.h"
#include "tessview/core/vulkan_stage_text.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tessview {

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The *.spv files of a folder, sorted; none when it has none.
std::vector<std::string> spirvFiles(const std::string& dir) {
  std::vector<std::string> files;
  if (DIR* folder = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(folder))
      if (endsWith(entry->d_name, ".spv"))
        files.push_back(dir + "/" + entry->d_name);
    ::closedir(folder);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// TESSVIEW_VULKAN_VALIDATION=1: the validation layer on.
bool validationOn() {
  const char* on = std::getenv("TESSVIEW_VULKAN_VALIDATION");
  return on && std::string(on) == "1";
}

// One Vulkan run: the device, the scene on it, the stages as text (SPIR-V
// files' in SPIRV-Cross's GLSL, for the captures) and as SPIR-V, the
// program's layout and the uniforms tessview does not fill.
struct VulkanRun {
  VulkanContext context;
  std::unique_ptr<VulkanSceneRenderer> renderer;
  Scene scene;
  Heightmap heightmap;
  std::vector<std::string> files;
  std::vector<StageSource> sources;
  std::vector<SpirvStage> stages;
  VulkanProgramLayout layout;
  bool setLevels = false; // the built-in stages take the set levels, as on GL
  std::vector<std::string> unsetUniforms;
  VulkanResourceLayout resources; // every descriptor the stages declare
  int maxLevel = 64;
};

// Everything before the draw; 0 or the exit status, the reason printed.
// A run started before keeps its device and renderer (--sweep draws every
// picture on them); its stages and scene are made again. With notify, the
// scene's notice (scene_input.h) goes to standard error, the first time.
int start(const Options& options, VulkanRun& run, std::string& error, bool notify) {
  const bool builtin = options.shaderDir.empty() && options.composite.empty();
  bool broken = false;
  run.files.clear();
  run.sources.clear();
  run.stages.clear();
  std::string notice;
  if (!loadScene(options, run.scene, run.heightmap, error, &broken, &notice))
    return broken ? 1 : 2;
  if (notify && !notice.empty() && !run.renderer)
    std::fprintf(stderr, "%s\n", notice.c_str());
  if (builtin) {
    const SceneStageChoice choice = stageChoice(options, options.settings);
    run.sources = vulkanFormOfStages(builtinStages(choice));
    run.setLevels = takesSetLevels(choice);
  } else if (!options.shaderDir.empty() && !(run.files = spirvFiles(options.shaderDir)).empty()) {
    if (mixedStageKinds(options.shaderDir, error)) {
      error = "tessview: --shaders: " + error;
      return 2;
    }
    for (const std::string& file : run.files) {
      SpirvStage stage;
      StageSource text;
      if (!readSpirvFile(file, stage, error) || !decompileStage(stage, text, error)) {
        error = "tessview: " + error;
        return 1;
      }
      run.stages.push_back(stage);
      run.sources.push_back(text);
    }
  } else {
    bool usage = false;
    if (!userStages(options, run.files, run.sources, error, usage)) {
      error = "tessview: " + error;
      return usage ? 2 : 1;
    }
  }
  if (run.stages.empty() && !compileStages(run.sources, run.stages, error)) {
    while (!error.empty() && error.back() == '\n') // its lines end with one; the caller adds one
      error.pop_back();
    return 1;
  }
  std::vector<DeclaredVulkanUniform> uniforms;
  std::vector<VulkanResource> resources;
  size_t pushConstantBytes = 0;
  // A descriptor tessview cannot give, or one on its own bindings, is
  // refused here, before any pipeline is made for it.
  if (!readProgramLayout(run.stages, run.layout, error) ||
      !declaredUniforms(run.stages, uniforms, error) ||
      !declaredResources(run.stages, resources, pushConstantBytes, error) ||
      !planVulkanResources(resources, pushConstantBytes, run.resources, error)) {
    error = "tessview: " + error;
    return 1;
  }
  run.unsetUniforms = unfilledVulkanUniforms(uniforms);
  const Domain domain = run.layout.layout.settings.domain;
  if (!builtin && sceneDomain(options.scene) < 0 && run.layout.layout.tessellates &&
      domain != run.scene.domain) {
    Options declared = options;
    declared.settings.domain = domain;
    Heightmap unused;
    if (!loadScene(declared, run.scene, unused, error))
      return 1;
  }
  if (!run.renderer && !run.context.create(validationOn(), error)) {
    error = "tessview: no Vulkan device: " + error;
    return 1;
  }
  run.maxLevel = static_cast<int>(run.context.limits().maxTessellationGenerationLevel);
  // Past the device's patch size lavapipe's draw corrupts memory: refused
  // before any pipeline is made, as GL's compiler refuses such a stage.
  const int maxPatch = static_cast<int>(run.context.limits().maxTessellationPatchSize);
  if (run.layout.outputVertices > maxPatch) {
    error = "tessview: the control stage's output patch of " +
            std::to_string(run.layout.outputVertices) +
            " vertices is above the device's maxTessellationPatchSize of " +
            std::to_string(maxPatch);
    return 1;
  }
  const bool made = run.renderer != nullptr;
  if (!made)
    run.renderer = std::make_unique<VulkanSceneRenderer>(run.context);
  if ((!made && !run.renderer->create(options.width, options.height, error)) ||
      !run.renderer->upload(run.scene, error) ||
      !run.renderer->useResources(run.resources, error) ||
      (run.heightmap.width > 0 &&
       !run.renderer->setHeightmap(run.heightmap.width, run.heightmap.height, run.heightmap.values,
                                   error))) {
    error = "tessview: " + error;
    return 1;
  }
  return 0;
}

// Every patch's levels: the set ones for built-in stages that take them
// (as on GL), else the capture's.
bool patchLevels(VulkanRun& run, const FrameState& state, std::vector<PatchLevels>& levels,
                 std::string& error) {
  if (!run.setLevels)
    return run.renderer->captureLevels(run.sources, state, levels, error);
  levels.clear();
  for (int p = 0; p < run.scene.patchCount(); ++p)
    levels.push_back(levelsOf(state.settings, p));
  return true;
}

// The device's counts as the GL side reports them.
DrawCounts drawCounts(const VulkanCounts& counts, size_t parts) {
  DrawCounts out;
  out.counted = counts.primitives;
  out.countedBy = "VK_QUERY_TYPE_PRIMITIVES_GENERATED_EXT";
  out.patches = counts.patches;
  out.evaluationInvocations = counts.evaluations;
  out.gpuMs = counts.gpuMs;
  out.parts = std::max<size_t>(parts, 1);
  out.partsNote = partsLine(parts);
  return out;
}

DriverInfo deviceInfo(const VulkanContext& context) {
  DriverInfo info;
  info.api = "vulkan";
  info.vendor = context.driverName();
  info.renderer = context.deviceName();
  info.version = context.driverInfo();
  info.glsl = "SPIR-V 1.5";
  info.maxTessGenLevel = static_cast<int>(context.limits().maxTessellationGenerationLevel);
  info.maxPatchVertices = static_cast<int>(context.limits().maxTessellationPatchSize);
  return info;
}

// The picture as RGB rows, top first.
std::vector<uint8_t> rgbOf(const std::vector<unsigned char>& rgba) {
  std::vector<uint8_t> rgb(rgba.size() / 4 * 3);
  for (size_t i = 0, j = 0; i + 3 < rgba.size(); i += 4, j += 3)
    std::copy_n(&rgba[i], 3, &rgb[j]);
  return rgb;
}

// --api both's facing picture (api_compare.h): the stages with
// kFacingFragmentStage for their fragment stage, drawn as the picture was.
bool drawFacing(VulkanRun& run, const FrameState& state, const VulkanDrawOptions& options,
                std::vector<unsigned char>& rgba, std::string& error) {
  std::vector<SpirvStage> facing;
  for (const SpirvStage& stage : run.stages)
    if (stage.stage != tesskit::kCompositeFragment)
      facing.push_back(stage);
  facing.emplace_back();
  VulkanCounts counts;
  return compileStage(
             {tesskit::kCompositeFragment, "tessview's facing stage", 1, kFacingFragmentStage},
             facing.back(), error) &&
         run.renderer->draw(facing, state, options, counts, error) &&
         run.renderer->readPixels(rgba, error);
}

// Draws, writes the picture and, with --check, checks it. The status as
// runVulkanBatch; lines go to stdout only when print, each after prefix,
// and the picture's RGB rows to rgb when given.
int drawAndCheck(const Options& options, VulkanRun& run, CheckedPicture& checked, bool print,
                 ApiRun* compared, const std::string& prefix = "",
                 std::vector<uint8_t>* rgbOut = nullptr) {
  std::string error;
  const FrameState state =
      frameState(options, run.scene, options.settings, viewOfCamera(options.camera), options.width,
                 options.height, options.time);
  VulkanDrawOptions drawOptions;
  drawOptions.fill = options.fill;
  drawOptions.upperLeftOrigin = options.origin == DomainOrigin::UpperLeft;
  // checked.error holds the reason alone (the reports say that the check
  // cannot run); the line printed says it for a check that stopped.
  const auto failed = [&](const std::string& reason, bool check = false) {
    checked.error = reason;
    if (print)
      std::fprintf(stderr, "tessview: %s%s\n", check ? "the check cannot run: " : "",
                   reason.c_str());
    return 1;
  };
  std::vector<PatchLevels> levels;
  if (!patchLevels(run, state, levels, error))
    return failed(error, true);
  const TessSettings& layout = run.layout.layout.settings;
  // lavapipe batches as llvmpipe does (vk_context.h): the same parts.
  const bool batches = run.context.mesaBatches();
  const bool readsId = readsPrimitiveId(run.stages);
  BatchedDraw drawn;
  if (batches)
    drawn = batchedDraw(tessellatedVertices(layout, levels, run.maxLevel),
                        run.scene.verticesPerPatch, readsId);
  run.renderer->setParts(drawn.parts);
  VulkanCounts vkCounts;
  if (!run.renderer->draw(run.stages, state, drawOptions, vkCounts, error))
    return failed(error);
  DrawCounts counts = drawCounts(vkCounts, run.renderer->parts().size());
  counts.oneDrawAliases = drawn.oneDrawAliases;
  const double cpuMs = vkCounts.cpuMs;
  std::vector<unsigned char> rgba;
  if (!run.renderer->readPixels(rgba, error))
    return failed(error);
  const long long predicted = predictPatches(layout, levels, run.maxLevel);
  CheckResult& result = checked.result;
  if (options.check) {
    CheckCapture capture;
    capture.scene = &run.scene;
    capture.driver = deviceInfo(run.context);
    capture.layout = run.layout.layout;
    capture.vertexLayout = layout;
    capture.vertexLayout.pointMode = true;
    capture.counts = counts;
    capture.frame.levels = levels;
    capture.frame.predicted = predicted;
    capture.unsetUniforms = run.unsetUniforms;
    if ((options.inspectors & (kInspectorCoordinates | kInspectorCracks)) &&
        !run.renderer->captureCoordinates(run.sources, state, drawOptions, capture.frame.vertices,
                                          error))
      return failed(error, true);
    const std::vector<SharedPatchEdge> edges = findSharedPatchEdges(run.scene);
    capture.sharedEdges = &edges;
    capture.patchesDrawn = run.scene.patchCount();
    if (batches)
      capture.primitiveIdRestartsEvery =
          primitiveIdRestartsEvery(run.scene.patchCount(), run.scene.verticesPerPatch, readsId);
    capture.evaluateSurfaces = [&](const std::vector<int>& patches,
                                   std::vector<EvaluatedSurface>& surfaces, std::string& why) {
      return run.renderer->captureSurfaces(run.sources, readsId, state, drawOptions, layout,
                                           run.maxLevel, patches, surfaces, why);
    };
    if (!runInspectors(capture, state, options, run.maxLevel, result, error))
      return failed(error, true);
    if (compared) {
      compared->primitives = counts.counted;
      compared->vertices = std::move(capture.frame.vertices);
      std::vector<unsigned char> facingRgba;
      if (!drawFacing(run, state, drawOptions, facingRgba, error))
        return failed(error);
      compared->facing = facingPixels(rgbOf(facingRgba));
    }
  }
  if (!options.output.empty()) {
    std::string reason;
    const std::vector<uint8_t> rgb = rgbOf(rgba);
    if (!writePngFile(options.output, options.width, options.height, 3, rgb.data(), &reason))
      return failed("cannot write '" + options.output + "': " + reason);
  }
  // A page's picture: the stages' own (tessview marks nothing on Vulkan's).
  if (options.check && wantsPage(options.reports)) {
    const std::vector<uint8_t> rgb = rgbOf(rgba);
    if (!encodePng(options.width, options.height, 3, rgb.data(), checked.marked))
      checked.marked.clear();
  }
  if (rgbOut)
    *rgbOut = rgbOf(rgba);
  for (const std::string& message : run.context.messages())
    std::fprintf(stderr, "vulkan validation: %s\n", message.c_str());
  if (!run.context.messages().empty()) {
    run.context.clearMessages();
    return 1;
  }
  if (!print)
    return options.check && !result.findings.empty() ? 3 : 0;
  const char* const p = prefix.c_str();
  if (options.check)
    return printCheck(options, cpuMs, result, prefix);
  std::printf("%sprimitives: %lld, predicted: %lld\n", p, counts.counted, predicted);
  if (!counts.partsNote.empty())
    std::printf("%s%s\n", p, counts.partsNote.c_str());
  if (options.stats)
    printStats(p, counts, cpuMs);
  return 0;
}

} // namespace

int checkOnVulkan(const Options& options, CheckedPicture& checked, ApiRun* compared) {
  VulkanRun run;
  std::string error;
  if (const int status = start(options, run, error, false)) {
    const std::string prefix = "tessview: ";
    checked.error =
        error.compare(0, prefix.size(), prefix) == 0 ? error.substr(prefix.size()) : error;
    return status;
  }
  return drawAndCheck(options, run, checked, false, compared);
}

struct VulkanPictures::Run : VulkanRun {};

VulkanPictures::VulkanPictures() : run(std::make_unique<Run>()) {}
VulkanPictures::~VulkanPictures() = default;

int VulkanPictures::prepare(const Options& options) {
  std::string error;
  const int status = start(options, *run, error, true);
  if (status)
    std::fprintf(stderr, "%s\n", error.c_str());
  return status;
}

int VulkanPictures::draw(const Options& options, const std::string& prefix,
                         std::vector<uint8_t>* rgb, CheckedPicture* checked) {
  CheckedPicture unused;
  CheckedPicture& picture = checked ? *checked : unused;
  picture.stages = run->files;
  return drawAndCheck(options, *run, picture, true, nullptr, prefix, rgb);
}

int runVulkanBatch(const Options& options) {
  VulkanRun run;
  std::string error;
  CheckedPicture picture;
  picture.name = options.output.empty() ? std::string("the scene ") + sceneName(options.scene)
                                        : options.output;
  if (const int status = start(options, run, error, true)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    picture.stages = run.files;
    return status == 1 ? reportCannotRun(options, picture, error) : status;
  }
  for (const std::string& name : run.unsetUniforms)
    std::fprintf(stderr, "%s\n", unsetUniformLine(name).c_str());
  // main ends the process with _Exit; with validation on, the layer sees
  // the teardown.
  if (!validationOn())
    run.context.keepUntilExit();
  picture.stages = run.files;
  const int status = drawAndCheck(options, run, picture, true, nullptr);
  if (!options.check || options.reports.empty() || (status == 1 && picture.error.empty()))
    return status;
  std::string failed, reason;
  if (!writeReports(options.reports, {picture}, failed, reason)) {
    std::fprintf(stderr, "tessview: cannot write '%s': %s\n", failed.c_str(), reason.c_str());
    return 1;
  }
  return status;
}

} // namespace tessview
