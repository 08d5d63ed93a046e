#include "vulkan_batch.h"

#include "batch.h"
#include "modes.h"
#include "program_build.h"
#include "scene_input.h"

#include "draw_parts.h"
#include "patch_view.h"
#include "png_file.h"
#include "vk_context.h"
#include "vk_scene_renderer.h"
#include "vk_stages.h"
#include "vulkan_stage_text.h"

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

// One Vulkan run: the device, the scene on it, the stages as text (none for
// SPIR-V files) and as SPIR-V, and the program's layout.
struct VulkanRun {
  VulkanContext context;
  std::unique_ptr<VulkanSceneRenderer> renderer;
  Scene scene;
  Heightmap heightmap;
  std::vector<std::string> files;
  std::vector<StageSource> sources;
  std::vector<SpirvStage> stages;
  VulkanProgramLayout layout;
  int maxLevel = 64;
};

// Everything before the draw; 0 or the exit status, the reason printed.
int start(const Options& options, VulkanRun& run, std::string& error) {
  const bool builtin = options.shaderDir.empty() && options.composite.empty();
  bool broken = false;
  if (!loadSceneInput(options, run.scene, run.heightmap, error, &broken))
    return broken ? 1 : 2;
  if (builtin) {
    run.sources = vulkanFormOfStages(builtinStages(stageChoice(options, options.settings)));
  } else if (!options.shaderDir.empty() && !(run.files = spirvFiles(options.shaderDir)).empty()) {
    for (const std::string& file : run.files) {
      SpirvStage stage;
      if (!readSpirvFile(file, stage, error))
        return 1;
      run.stages.push_back(stage);
    }
  } else {
    bool usage = false;
    if (!userStages(options, run.files, run.sources, error, usage)) {
      error = "tessview: " + error;
      return usage ? 2 : 1;
    }
  }
  if (!run.sources.empty() && !compileStages(run.sources, run.stages, error))
    return 1;
  if (!readProgramLayout(run.stages, run.layout, error)) {
    error = "tessview: " + error;
    return 1;
  }
  const Domain domain = run.layout.layout.settings.domain;
  if (!builtin && sceneDomain(options.scene) < 0 && run.layout.layout.tessellates &&
      domain != run.scene.domain) {
    Options declared = options;
    declared.settings.domain = domain;
    Heightmap unused;
    if (!loadSceneInput(declared, run.scene, unused, error))
      return 1;
  }
  const bool validation = std::getenv("TESSVIEW_VULKAN_VALIDATION") != nullptr &&
                          std::string(std::getenv("TESSVIEW_VULKAN_VALIDATION")) == "1";
  if (!run.context.create(validation, error)) {
    error = "tessview: no Vulkan device: " + error;
    return 1;
  }
  run.maxLevel = static_cast<int>(run.context.limits().maxTessellationGenerationLevel);
  run.renderer = std::make_unique<VulkanSceneRenderer>(run.context);
  if (!run.renderer->create(options.width, options.height, error) ||
      !run.renderer->upload(run.scene, error) ||
      (run.heightmap.width > 0 &&
       !run.renderer->setHeightmap(run.heightmap.width, run.heightmap.height, run.heightmap.values,
                                   error))) {
    error = "tessview: " + error;
    return 1;
  }
  return 0;
}

// Every patch's levels: the capture's with GLSL stages, the set ones for
// SPIR-V without a control stage's text (then captured is false).
bool patchLevels(VulkanRun& run, const FrameState& state, std::vector<PatchLevels>& levels,
                 bool& captured, std::string& error) {
  captured = !run.sources.empty();
  if (captured)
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

// Draws, writes the picture and, with --check, inspects. The status as
// runVulkanBatch; lines go to stdout only when print.
int drawAndCheck(const Options& options, VulkanRun& run, CheckedPicture& checked, bool print,
                 ApiRun* compared) {
  std::string error;
  const FrameState state =
      frameState(options, run.scene, options.settings, viewOfCamera(options.camera), options.width,
                 options.height, options.time);
  VulkanDrawOptions drawOptions;
  drawOptions.fill = options.fill;
  drawOptions.upperLeftOrigin = options.origin == DomainOrigin::UpperLeft;
  const auto failed = [&](const std::string& reason) {
    checked.error = reason;
    std::fprintf(stderr, "tessview: %s\n", reason.c_str());
    return 1;
  };
  if (options.check && run.sources.empty())
    return failed("the check cannot run: --check on SPIR-V stages needs their GLSL (the "
                  "captures wrap each stage's text, which SPIR-V files do not have)");
  std::vector<PatchLevels> levels;
  bool captured = false;
  if (!patchLevels(run, state, levels, captured, error))
    return failed("the check cannot run: " + error);
  const TessSettings& layout = run.layout.layout.settings;
  // lavapipe tessellates in Mesa's draw module, as llvmpipe does: the same
  // batches, so the same parts (draw_parts.h).
  const bool mesa = run.context.driverName() == "llvmpipe";
  std::vector<DrawPart> parts;
  if (mesa)
    parts =
        drawParts(tessellatedVertices(layout, levels, run.maxLevel), run.scene.verticesPerPatch);
  if (parts.size() > 1)
    run.renderer->setParts(parts);
  VulkanCounts vkCounts;
  if (!run.renderer->draw(run.stages, state, drawOptions, vkCounts, error))
    return failed(error);
  const DrawCounts counts = drawCounts(vkCounts, parts.size() > 1 ? parts.size() : 1);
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
    capture.inspection.levels = levels;
    capture.inspection.predicted = predicted;
    if ((options.inspectors & (kInspectCoordinates | kInspectCracks)) &&
        !run.renderer->captureCoordinates(run.sources, state, drawOptions,
                                          capture.inspection.vertices, error))
      return failed("the check cannot run: " + error);
    const std::vector<SharedPatchEdge> edges = findSharedPatchEdges(run.scene);
    capture.sharedEdges = &edges;
    capture.patchesDrawn = run.scene.patchCount();
    capture.evaluateSurfaces = [&](const std::vector<int>& patches,
                                   std::vector<EvaluatedSurface>& surfaces, std::string& why) {
      return run.renderer->captureSurfaces(run.sources, state, drawOptions, layout, run.maxLevel,
                                           patches, surfaces, why);
    };
    if (!inspectCapture(capture, state, options, run.maxLevel, result, error))
      return failed("the check cannot run: " + error);
    if (compared) {
      compared->primitives = counts.counted;
      compared->vertices = std::move(capture.inspection.vertices);
      VulkanDrawOptions culled = drawOptions;
      culled.cullBack = true;
      std::vector<unsigned char> culledRgba;
      if (!run.renderer->draw(run.stages, state, culled, vkCounts, error) ||
          !run.renderer->readPixels(culledRgba, error))
        return failed(error);
      countFrontPixels(rgbOf(rgba), rgbOf(culledRgba), *compared);
    }
  }
  if (!options.output.empty()) {
    std::string reason;
    const std::vector<uint8_t> rgb = rgbOf(rgba);
    if (!writePngFile(options.output, options.width, options.height, 3, rgb.data(), &reason))
      return failed("cannot write '" + options.output + "': " + reason);
  }
  for (const std::string& message : run.context.messages())
    std::fprintf(stderr, "vulkan validation: %s\n", message.c_str());
  if (!run.context.messages().empty())
    return 1;
  if (!print)
    return options.check && !result.findings.empty() ? 3 : 0;
  if (options.check)
    return printCheck(options, -1.0, result, "");
  std::printf("primitives: %lld, predicted: %lld\n", counts.counted, predicted);
  if (!counts.partsNote.empty())
    std::printf("%s\n", counts.partsNote.c_str());
  (void)captured;
  return 0;
}

} // namespace

int checkOnVulkan(const Options& options, CheckedPicture& checked, ApiRun* compared) {
  VulkanRun run;
  std::string error;
  if (const int status = start(options, run, error)) {
    checked.error = error;
    std::fprintf(stderr, "%s\n", error.c_str());
    return status;
  }
  return drawAndCheck(options, run, checked, false, compared);
}

int runVulkanBatch(const Options& options) {
  VulkanRun run;
  std::string error;
  if (const int status = start(options, run, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return status;
  }
  CheckedPicture picture;
  picture.name = options.output.empty() ? std::string("the scene ") + sceneName(options.scene)
                                        : options.output;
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
