#include "tessview/modes/sweep.h"

#include "tessview/modes/batch.h"
#include "tessview/core/color_scale.h"
#include "tessview/modes/modes.h"
#include "tessview/gl/program_build.h"
#include "tessview/modes/scene_loading.h"
#include "tessview/gl/text_overlay.h"
#include "tessview/modes/vulkan_batch.h"

#include "png_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

namespace tessview {

namespace {

// DIR made when missing: one level, mode 0777 less the umask.
bool makeFolder(const std::string& dir, std::string& reason) {
  if (::mkdir(dir.c_str(), 0777) == 0)
    return true;
  const int failed = errno;
  struct stat status;
  if (failed == EEXIST && ::stat(dir.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    return true;
  reason = failed == EEXIST ? "it exists and is not a folder" : std::strerror(failed);
  return false;
}

// The stages' text, as the key a program is built once for.
std::string stagesKey(const std::vector<StageSource>& stages) {
  std::string key;
  for (const StageSource& stage : stages)
    key += std::to_string(static_cast<int>(stage.stage)) + ":" + stage.text + '\0';
  return key;
}

// The scene drawn in one domain, and the program set on it.
struct DomainDrawing {
  Domain domain;
  std::unique_ptr<SceneDrawing> drawing;
  const tesskit::ShaderProgram* program = nullptr;
};

uint8_t channel(float value) { return static_cast<uint8_t>(std::lround(value * 255.0f)); }

// Copies a picture (RGB rows, top first) into the sheet at (x, y).
void place(std::vector<uint8_t>& sheet, long long sheetWidth, const std::vector<uint8_t>& rgb,
           int width, int height, long long x, long long y) {
  const size_t row = static_cast<size_t>(width) * 3;
  for (int r = 0; r < height; ++r)
    std::memcpy(&sheet[static_cast<size_t>(((y + r) * sheetWidth + x) * 3)],
                &rgb[row * static_cast<size_t>(r)], row);
}

// Draws every cell's label (its lines, light on dark) into the sheet under
// its picture, through a target of the label's size.
bool drawLabels(const Options& options, const SheetLayout& layout, std::vector<uint8_t>& sheet,
                std::string& error) {
  Framebuffer target;
  if (!target.create(layout.cellWidth, layout.labelHeight)) {
    error = "the driver cannot make a " + std::to_string(layout.cellWidth) + "x" +
            std::to_string(layout.labelHeight) + " framebuffer for the labels";
    return false;
  }
  TextOverlay text;
  const Color ink = {0.92f, 0.92f, 0.92f};
  const size_t count = sweepCount(options.sweeps);
  for (size_t i = 0; i < count; ++i) {
    glClearColor(0.12f, 0.12f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!text.begin(layout.cellWidth, layout.labelHeight)) {
      error = "the labels cannot be drawn: " + text.getLog();
      return false;
    }
    std::vector<std::string> lines = sweepLabel(options.sweeps, i);
    for (size_t k = 0; k < lines.size(); ++k) {
      // "KEY=VALUE"; where that does not fit the cell, the value alone, and
      // where that does not either, its end after "..": the ends tell values
      // apart (fractional_even, fractional_odd), and clipping would cut them.
      const float room = static_cast<float>(layout.cellWidth - 2 * kSheetPadding);
      const auto fits = [&](const std::string& line) {
        float width = 0, height = 0;
        text.textSize(line, width, height);
        return width <= room;
      };
      if (!fits(lines[k]))
        lines[k].erase(0, lines[k].find('=') + 1);
      for (std::string value = lines[k]; !fits(lines[k]) && value.size() > 1;) {
        value.erase(0, 1);
        lines[k] = ".." + value;
      }
      text.addText(kSheetPadding, static_cast<float>(kSheetPadding + k * kSheetLineHeight), ink,
                   lines[k]);
    }
    text.draw();
    place(sheet, layout.width, readRgbTopFirst(layout.cellWidth, layout.labelHeight),
          layout.cellWidth, layout.labelHeight, sheetCellX(layout, i),
          sheetCellY(layout, i) + options.height);
  }
  return true;
}

// --sweep's pictures on GL: each program built once for its stages, the
// scene uploaded once a domain, in the batch start's context.
struct GlPictures {
  const Options& options;
  BatchStart& start;
  bool builtin;
  const std::vector<StageSource>& userSources;
  std::vector<std::pair<std::string, std::unique_ptr<tesskit::ShaderProgram>>> programs;
  std::vector<DomainDrawing> drawings;
  DomainDrawing* drawn = nullptr; // the prepared picture's

  // The program and scene for settings; 0, or 1 with the reason printed.
  int prepare(const TessSettings& settings) {
    std::string error;
    const SceneStageChoice choice = stageChoice(options, settings);
    const std::vector<StageSource> stages = builtin ? builtinStages(choice) : userSources;

    // The program, built once for its stages.
    const std::string key = stagesKey(stages);
    tesskit::ShaderProgram* program = nullptr;
    for (const auto& entry : programs)
      if (entry.first == key)
        program = entry.second.get();
    if (!program) {
      std::string report;
      std::unique_ptr<tesskit::ShaderProgram> built = buildProgram(stages, report);
      if (!built) {
        std::fprintf(stderr, "%s", report.c_str());
        return 1;
      }
      program = built.get();
      programs.emplace_back(key, std::move(built));
    }

    // The scene, uploaded once for its domain.
    drawn = nullptr;
    for (DomainDrawing& entry : drawings)
      if (entry.domain == settings.domain)
        drawn = &entry;
    if (!drawn) {
      Scene scene = start.scene;
      if (settings.domain != options.settings.domain) {
        Options inDomain = options;
        inDomain.settings.domain = settings.domain;
        Heightmap unused;
        if (!loadScene(inDomain, scene, unused, error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
          return 1;
        }
      }
      if (!builtin && !sceneOfProgramDomain(options, *program, scene, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
      DomainDrawing entry{settings.domain, std::make_unique<SceneDrawing>()};
      if (!entry.drawing->create(scene, start.heightmap.width, start.heightmap.height,
                                 start.heightmap.values, error)) {
        std::fprintf(stderr, "tessview: %s\n", error.c_str());
        return 1;
      }
      drawings.push_back(std::move(entry));
      drawn = &drawings.back();
    }
    if (drawn->program != program) {
      drawn->drawing->setProgram(program, stages, builtin && takesSetLevels(choice));
      drawn->program = program;
    }
    return 0;
  }
};

} // namespace

int runSweep(const Options& options) {
  // On Vulkan the pictures are drawn on the device, which reads the user's
  // stages itself (vulkan_batch.h); GL's context then serves only the
  // sheet's labels.
  const bool onVulkan = options.api == Api::Vulkan;
  const bool builtin = options.shaderDir.empty() && options.composite.empty();
  std::vector<StageSource> userSources;
  std::string error;
  if (!builtin && !onVulkan) {
    std::vector<std::string> files;
    bool usage = false;
    if (!userStages(options, files, userSources, error, usage)) {
      std::fprintf(stderr, "tessview: %s\n", error.c_str());
      return usage ? 2 : 1;
    }
  }
  const std::string dir =
      options.renderDir.back() == '/' ? options.renderDir : options.renderDir + "/";
  const size_t count = sweepCount(options.sweeps);
  if (!options.contactSheet.empty()) {
    // The sheet must not take the place of one of the pictures.
    namespace fs = std::filesystem;
    const auto resolved = [](const std::string& path) {
      std::error_code ignored;
      return fs::weakly_canonical(fs::absolute(path, ignored), ignored).lexically_normal();
    };
    const fs::path sheetPath = resolved(options.contactSheet);
    for (size_t i = 0; i < count; ++i)
      if (resolved(dir + sweepFileName(options.sweeps, i)) == sheetPath) {
        std::fprintf(stderr,
                     "tessview: --contact-sheet '%s' is the sweep's picture '%s' (accepted: a "
                     "file apart from the pictures)\n",
                     options.contactSheet.c_str(), sweepFileName(options.sweeps, i).c_str());
        return 2;
      }
  }
  const bool sheet = !options.contactSheet.empty();
  BatchStart start;
  VulkanPictures vulkan;
  if (!onVulkan)
    if (const int status = startBatch(options, start))
      return status;

  const SheetLayout layout = sheetLayout(options.sweeps, options.width, options.height);
  std::vector<uint8_t> sheetPixels;
  if (sheet)
    sheetPixels.assign(static_cast<size_t>(layout.width * layout.height * 3), 0);

  GlPictures onGl{options, start, builtin, userSources, {}, {}, nullptr};
  bool found = false;
  std::vector<size_t> flagged; // the pictures with findings
  // --check --report: every picture's check, for reports of them all.
  const bool reports = options.check && !options.reports.empty();
  std::vector<CheckedPicture> checked;
  bool failedCheck = false;
  for (size_t i = 0; i < count; ++i) {
    const TessSettings settings = sweepSettings(options.sweeps, i, options.settings);
    Options picture = options;
    picture.settings = settings;
    picture.output = dir + sweepFileName(options.sweeps, i);
    if (const int status = onVulkan ? vulkan.prepare(picture) : onGl.prepare(settings))
      return status;

    // DIR is made once the first picture's program builds, so a failed
    // build leaves nothing behind.
    std::string reason;
    if (i == 0 && !makeFolder(options.renderDir, reason)) {
      std::fprintf(stderr, "tessview: cannot make the folder '%s': %s\n", options.renderDir.c_str(),
                   reason.c_str());
      return 1;
    }
    const std::string& path = picture.output;
    std::vector<uint8_t> rgb;
    CheckedPicture* const result = reports ? &checked.emplace_back() : nullptr;
    if (result)
      result->name = path;
    const int status = onVulkan ? vulkan.draw(picture, path + ": ", sheet ? &rgb : nullptr, result)
                                : drawPicture(options, settings, *onGl.drawn->drawing, path,
                                              path + ": ", sheet ? &rgb : nullptr, result);
    if (status == 1 && !(result && !result->error.empty()))
      return 1;
    if (status == 1)
      failedCheck = true;
    found = found || status == 3;
    if (status == 3)
      flagged.push_back(i);
    if (sheet)
      place(sheetPixels, layout.width, rgb, options.width, options.height, sheetCellX(layout, i),
            sheetCellY(layout, i));
  }

  if (sheet) {
    // The labels are drawn by GL's text overlay, on Vulkan too.
    OffscreenContext labelContext;
    if (onVulkan && !labelContext.create(error)) {
      std::fprintf(stderr, "tessview: no OpenGL 4.1 context for the contact sheet's labels: %s\n",
                   error.c_str());
      return 1;
    }
    if (onVulkan)
      labelContext.keepUntilExit();
    if (!drawLabels(options, layout, sheetPixels, error)) {
      std::fprintf(stderr, "tessview: %s\n", error.c_str());
      return 1;
    }
    const uint8_t red[3] = {channel(kCrackColor.r), channel(kCrackColor.g), channel(kCrackColor.b)};
    for (size_t i : flagged)
      frameSheetCell(sheetPixels, layout, i, red);
    std::string reason;
    if (!writePngFile(options.contactSheet, static_cast<int>(layout.width),
                      static_cast<int>(layout.height), 3, sheetPixels.data(), &reason)) {
      std::fprintf(stderr, "tessview: cannot write '%s': %s\n", options.contactSheet.c_str(),
                   reason.c_str());
      return 1;
    }
    std::printf("%s: contact sheet, %d x %d pictures\n", options.contactSheet.c_str(),
                layout.columns, layout.rows);
  }
  if (reports) {
    std::string failed, reason;
    if (!writeReports(options.reports, checked, failed, reason)) {
      std::fprintf(stderr, "tessview: cannot write '%s': %s\n", failed.c_str(), reason.c_str());
      return 1;
    }
  }
  return failedCheck ? 1 : found ? 3 : 0;
}

} // namespace tessview
