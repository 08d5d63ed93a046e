// Batch mode: one offscreen picture of the scene.
#include "tessview/modes/modes.h"
#include "tessview/modes/batch.h"

#include "tessview/gl/framebuffer.h"
#include "tessview/platform/offscreen_context.h"
#include "tessview/core/patch_view.h"
#include "tessview/gl/program_build.h"
#include "tessview/gl/scene_drawing.h"
#include "tessview/modes/scene_loading.h"

#include "tessview/gl/active_uniforms.h"
#include "tessview/modes/check.h"
#include "tessview/platform/driver_crash_guard.h"
#include "tessview/modes/report.h"
#include "tessview/core/uniform_contract.h"
#include "tessview/modes/vulkan_batch.h"
#include "tessview/core/vulkan_stage_text.h"

#include "png_file.h"

#include <tesskit/util/gl_caps.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tessview {

bool mixedStageKinds(const std::string& dir, std::string& error) {
  std::vector<std::string> names;
  if (DIR* folder = ::opendir(dir.c_str())) {
    while (const dirent* entry = ::readdir(folder))
      names.push_back(entry->d_name);
    ::closedir(folder);
  }
  std::sort(names.begin(), names.end());
  const auto spirv = std::find_if(names.begin(), names.end(), [](const std::string& name) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".spv") == 0;
  });
  const auto glsl = std::find_if(names.begin(), names.end(), [](const std::string& name) {
    return stageOfFileName(name) != tesskit::kCompositeStageCount;
  });
  if (spirv == names.end() || glsl == names.end())
    return false;
  error = "'" + dir + "' holds SPIR-V stages (" + *spirv + ") and GLSL ones (" + *glsl +
          ") (accepted: a folder of one kind for --api vulkan or both)";
  return true;
}

bool userStages(const Options& options, std::vector<std::string>& files,
                std::vector<StageSource>& stages, std::string& error, bool& usage) {
  usage = false;
  if (!options.shaderDir.empty() && options.api != Api::Gl &&
      mixedStageKinds(options.shaderDir, error)) {
    usage = true;
    error = "--shaders: " + error;
    return false;
  }
  if (!options.composite.empty()) {
    files = {options.composite};
    if (!readComposite(options.composite, stages, error, usage)) {
      if (usage && error.front() == '\'')
        error = "--composite " + error;
      return false;
    }
  } else if (!findStageFiles(options.shaderDir, files, error)) {
    usage = true;
    error = "--shaders: " + error;
    return false;
  } else if (!readStageFiles(files, stages, error)) {
    return false;
  }
  if (options.api != Api::Vulkan)
    for (StageSource& stage : stages)
      stage.text = glFormOfVulkanStage(stage.text);
  return true;
}

namespace {

// --api both: the scene drawn and checked on Vulkan too, and the api
// findings of how it differs from GL's (api_compare.h) added to result.
// False with error set when the Vulkan side cannot run.
bool compareWithVulkan(const Options& options, SceneDrawing& drawing, const FrameState& state,
                       long long primitives, std::vector<CapturedVertex> vertices,
                       CheckResult& result, std::string& error) {
  ApiRun gl;
  gl.primitives = primitives;
  gl.vertices = std::move(vertices);
  if (!drawing.drawFacing(state, options.fill, error)) {
    error = "the facing picture: " + error;
    return false;
  }
  gl.facing = facingPixels(readRgbTopFirst(options.width, options.height));

  Options onVulkan = options;
  onVulkan.api = Api::Vulkan;
  onVulkan.settings = state.settings; // a sweep's picture's, not the sweep's own
  onVulkan.output.clear();
  onVulkan.reports.clear();
  onVulkan.inspectors |= kInspectorCoordinates;
  CheckedPicture checked;
  ApiRun vulkan;
  const int status = checkOnVulkan(onVulkan, checked, &vulkan);
  if (status == 1 || status == 2) {
    error = "on vulkan: " + checked.error;
    return false;
  }
  const ProgramLayout& layout = result.layout;
  const bool triangles = layout.tessellates && !layout.settings.pointMode &&
                         layout.settings.domain != Domain::Isolines;
  for (Finding& finding : compareApis(gl, vulkan, result.scene.patches, triangles, layout.clockwise,
                                      domainOriginName(options.origin)))
    result.findings.push_back(std::move(finding));
  result.compared = true;
  return true;
}

// The line that says the picture was drawn in parts, when it was.
void printParts(const char* p, const DrawCounts& counts) {
  if (!counts.partsNote.empty())
    std::printf("%s%s\n", p, counts.partsNote.c_str());
}

} // namespace

void printStats(const char* p, const DrawCounts& counts, double cpuMs) {
  const auto count = [](long long n) { return n < 0 ? std::string("n/a") : std::to_string(n); };
  std::printf("%spatches: %s\n", p, count(counts.patches).c_str());
  std::printf("%sevaluation invocations: %s\n", p, count(counts.evaluationInvocations).c_str());
  std::printf("%sgpu time: %.3f ms\n", p, counts.gpuMs);
  std::printf("%scpu frame time: %.3f ms\n", p, cpuMs);
  std::printf("%scounted by: %s\n", p, counts.countedBy);
}

int printCheck(const Options& options, double cpuMs, const CheckResult& result,
               const std::string& prefix) {
  const char* const p = prefix.c_str();
  std::printf("%sprimitives: %lld, predicted: %lld\n", p, result.counts.counted, result.predicted);
  printParts(p, result.counts);
  if (options.stats)
    printStats(p, result.counts, cpuMs);
  std::fputs(checkText(result, prefix).c_str(), stdout);
  return result.findings.empty() ? 0 : 3;
}

int startBatch(const Options& options, BatchStart& start) {
  std::string error;
  bool broken = false;
  std::string notice;
  if (!loadScene(options, start.scene, start.heightmap, error, &broken, &notice)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return broken ? 1 : 2;
  }
  if (!notice.empty())
    std::fprintf(stderr, "%s\n", notice.c_str());
  if (!start.context.create(error)) {
    std::fprintf(stderr, "tessview: no OpenGL 4.1 context: %s\n", error.c_str());
    return 1;
  }
  start.context.keepUntilExit(); // main ends the process with _Exit
  while (glGetError() != GL_NO_ERROR) {
  }
  if (!sizeFitsDriver(options.width, options.height, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  if (!start.target.create(options.width, options.height)) {
    std::fprintf(stderr, "tessview: the driver cannot make a %dx%d framebuffer\n", options.width,
                 options.height);
    return 1;
  }
  return 0;
}

bool sceneOfProgramDomain(const Options& options, const tesskit::ShaderProgram& program,
                          Scene& scene, std::string& error) {
  const ProgramLayout layout = programLayout(program.getProgramId());
  if (sceneDomain(options.scene) >= 0 || !layout.tessellates ||
      layout.settings.domain == scene.domain)
    return true;
  Options declared = options;
  declared.settings.domain = layout.settings.domain;
  Heightmap unused;
  return loadScene(declared, scene, unused, error);
}

int runBatch(const Options& options) {
  if (options.api == Api::Vulkan)
    return runVulkanBatch(options);
  std::vector<std::string> files;
  std::vector<StageSource> stages;
  const SceneStageChoice choice = stageChoice(options, options.settings);
  const bool builtin = options.shaderDir.empty() && options.composite.empty();
  std::string error;
  if (!builtin) {
    bool usage = false;
    if (!userStages(options, files, stages, error, usage)) {
      std::fprintf(stderr, "tessview: %s\n", error.c_str());
      return usage ? 2 : 1;
    }
  } else {
    stages = builtinStages(choice);
  }
  BatchStart start;
  if (const int status = startBatch(options, start))
    return status;

  CheckedPicture picture;
  picture.name = options.output.empty() ? std::string("the scene ") + sceneName(options.scene)
                                        : options.output;
  if (!builtin)
    picture.stages = files;
  std::string report;
  std::unique_ptr<tesskit::ShaderProgram> program = buildProgram(stages, report);
  if (!program) {
    std::fprintf(stderr, "%s", report.c_str());
    return reportCannotRun(options, picture, report);
  }
  for (const std::string& name : unsetUniforms(activeUniforms(program->getProgramId())))
    std::fprintf(stderr, "%s\n", unsetUniformLine(name).c_str());
  if (!builtin && !sceneOfProgramDomain(options, *program, start.scene, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return reportCannotRun(options, picture, error);
  }
  SceneDrawing drawing;
  if (!drawing.create(start.scene, start.heightmap.width, start.heightmap.height,
                      start.heightmap.values, error)) {
    std::fprintf(stderr, "tessview: %s\n", error.c_str());
    return reportCannotRun(options, picture, error);
  }
  drawing.setProgram(program.get(), stages, builtin && takesSetLevels(choice));
  const bool reports = options.check && !options.reports.empty();
  const int status = drawPicture(options, options.settings, drawing, options.output, "", nullptr,
                                 reports ? &picture : nullptr);
  if (!reports || (status == 1 && picture.error.empty()))
    return status;
  std::string failed, reason;
  if (!writeReports(options.reports, {picture}, failed, reason)) {
    std::fprintf(stderr, "tessview: cannot write '%s': %s\n", failed.c_str(), reason.c_str());
    return 1;
  }
  return status;
}

int reportCannotRun(const Options& options, CheckedPicture picture, const std::string& why) {
  if (!options.check || options.reports.empty())
    return 1;
  picture.error = why.rfind("tessview: ", 0) == 0 ? why.substr(10) : why;
  while (!picture.error.empty() && picture.error.back() == '\n')
    picture.error.pop_back();
  std::string failed, reason;
  if (!writeReports(options.reports, {picture}, failed, reason))
    std::fprintf(stderr, "tessview: cannot write '%s': %s\n", failed.c_str(), reason.c_str());
  return 1;
}

int drawPicture(const Options& options, const TessSettings& settings, SceneDrawing& drawing,
                const std::string& path, const std::string& prefix, std::vector<uint8_t>* rgb,
                CheckedPicture* checked) {
  const char* const p = prefix.c_str();
  const Scene& scene = drawing.scene();
  const FrameState state = frameState(options, scene, settings, viewOfCamera(options.camera),
                                      options.width, options.height, options.time);
  if (!options.plain)
    drawing.setView(options.dots, options.color, {}, tesskit::maxTessGenLevel());
  const auto start = std::chrono::steady_clock::now();
  // --check reports every count, the pipeline statistics among them.
  const DrawCounts counts =
      drawing.draw(state, options.fill, options.cage, options.stats || options.check);
  {
    const DriverCrashGuard guard; // a driver may defer its crash on the stages to here
    glFinish();
  }
  const double cpuMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The picture, for --render's file and a page, read once.
  const bool page = options.check && checked && wantsPage(options.reports);
  std::vector<uint8_t> pixels;
  if (!path.empty() || page)
    pixels = readRgbTopFirst(options.width, options.height);
  CheckResult result;
  if (options.check) {
    const int maxLevel = tesskit::maxTessGenLevel();
    std::string error;
    std::vector<CapturedVertex> vertices;
    const bool both = options.api == Api::Both;
    if (!runCheck(drawing, state, options, counts, maxLevel, result, error,
                  both ? &vertices : nullptr) ||
        (both && !compareWithVulkan(options, drawing, state, counts.counted, std::move(vertices),
                                    result, error))) {
      std::fprintf(stderr, "tessview: %sthe check cannot run: %s\n", p, error.c_str());
      if (checked)
        checked->error = error;
      return 1;
    }
    // The picture again, with the cracks and holes found marked in red.
    const std::vector<Crack> cracks = result.cracks();
    if ((!path.empty() || page) && !options.plain && !cracks.empty()) {
      drawing.setView(options.dots, options.color, cracks, maxLevel);
      drawing.draw(state, options.fill, options.cage, false);
      pixels = readRgbTopFirst(options.width, options.height);
    }
    // A page's picture: this one (the page paints the one coloured by
    // levels itself, from the patches' outlines); none when it cannot be
    // encoded.
    if (page && !encodePng(options.width, options.height, 3, pixels.data(), checked->marked))
      checked->marked.clear();
  }
  std::string reason;
  if (!path.empty()) {
    if (!writePngFile(path, options.width, options.height, 3, pixels.data(), &reason)) {
      std::fprintf(stderr, "tessview: cannot write '%s': %s\n", path.c_str(), reason.c_str());
      return 1;
    }
    if (rgb)
      *rgb = std::move(pixels);
  }
  if (options.check) {
    const int status = printCheck(options, cpuMs, result, prefix);
    if (checked)
      checked->result = std::move(result); // a large check's is large
    return status;
  }
  const Prediction& prediction = drawing.predict(state, tesskit::maxTessGenLevel());
  if (!prediction.error.empty()) {
    std::fprintf(stderr, "tessview: %sno prediction: %s\n", p, prediction.error.c_str());
    std::printf("%sprimitives: %lld, predicted: n/a\n", p, counts.counted);
  } else {
    std::printf("%sprimitives: %lld, predicted: %lld\n", p, counts.counted, prediction.primitives);
  }
  printParts(p, counts);
  if (options.stats)
    printStats(p, counts, cpuMs);
  return 0;
}

} // namespace tessview
