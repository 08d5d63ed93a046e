// tessview's command line over arbitrary arguments (the input split at zero
// bytes). Properties: a refusal is one "tessview: " line; an accepted command
// line holds only values the program can use (scenes with their own domain),
// and writing it back out as options parses to the same result.
#include "fuzz_check.h"
#include "tessview/core/decimal.h"
#include "tessview/core/options.h"
#include "tessview/core/scenes.h"
#include "tessview/core/sweep.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace tessview;

namespace {

bool parse(const std::vector<std::string>& args, Options& options, std::string& error) {
  std::vector<const char*> argv = {"tessview"};
  for (const std::string& arg : args)
    argv.push_back(arg.c_str());
  return parseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

std::string exact(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

std::string levelList(const float* levels, int count) {
  std::string list;
  for (int i = 0; i < count; ++i)
    list += (i ? "," : "") + exact(levels[i]);
  return list;
}

// The options written back as a command line: every value, each option only
// where it belongs.
std::vector<std::string> commandLine(const Options& o) {
  std::vector<std::string> args;
  const bool draws = o.mode != RunMode::Export;
  const bool batch = o.mode == RunMode::Render || o.mode == RunMode::Sweep;
  if (batch && !o.output.empty())
    args.insert(args.end(), {"--render", o.output});
  // A sweep's axes as lists of their values, which read back the same.
  for (const SweepAxis& axis : o.sweeps) {
    std::string axisText = std::string(sweepKeyName(axis.key)) + "=";
    for (size_t i = 0; i < axis.values.size(); ++i)
      axisText += (i ? "," : "") + axis.values[i].text;
    args.insert(args.end(), {"--sweep", axisText});
  }
  if (!o.renderDir.empty())
    args.insert(args.end(), {"--render-dir", o.renderDir});
  if (!o.contactSheet.empty())
    args.insert(args.end(), {"--contact-sheet", o.contactSheet});
  if (o.check)
    args.push_back("--check");
  for (const std::string& report : o.reports)
    args.insert(args.end(), {"--report", report});
  if (o.check)
    args.insert(args.end(), {"--tolerance", exact(o.tolerance)});
  if (!o.exportDir.empty())
    args.insert(args.end(), {"--export-stages", o.exportDir});
  args.insert(args.end(), {"--scene", sceneName(o.scene), "--domain", domainName(o.settings.domain),
                           "--spacing", spacingName(o.settings.spacing), "--inner",
                           levelList(o.settings.inner, 2), "--outer",
                           levelList(o.settings.outer, 4), "--lod", levelRuleName(o.lod)});
  if (draws)
    args.insert(args.end(), {"--size", std::to_string(o.width) + "x" + std::to_string(o.height)});
  if (o.settings.pointMode)
    args.push_back("--points");
  if (draws)
    args.insert(args.end(), {"--color", colorModeName(o.color)});
  if (o.dots)
    args.push_back("--dots");
  if (o.fill)
    args.push_back("--fill");
  if (o.cull)
    args.push_back("--cull");
  if (o.lod == LevelRule::Screen)
    args.insert(args.end(), {"--edge-pixels", exact(o.edgePixels)});
  const SceneDescriptor& scene = sceneDescriptor(o.scene);
  if (scene.grid)
    args.insert(args.end(), {"--grid", std::to_string(o.grid)});
  if (scene.input == SceneInput::Heightmap && draws) {
    args.insert(args.end(), {"--height", exact(o.terrainHeight)});
    if (!o.heightmap.empty())
      args.insert(args.end(), {"--heightmap", o.heightmap});
  }
  if (scene.surfaces) {
    args.insert(args.end(), {"--surface", surfaceName(o.surface)});
    if (o.surface == Surface::Phong)
      args.insert(args.end(), {"--phong-alpha", exact(o.phongAlpha)});
  }
  if (scene.input == SceneInput::Mesh && !o.mesh.empty())
    args.insert(args.end(), {"--mesh", o.mesh});
  if (scene.input == SceneInput::BezierPatches && !o.patches.empty())
    args.insert(args.end(), {"--patches", o.patches});
  if (scene.cage && o.cage)
    args.push_back("--cage");
  if (batch) {
    args.insert(args.end(),
                {"--camera",
                 exact(o.camera.yaw) + "," + exact(o.camera.pitch) + "," + exact(o.camera.distance),
                 "--time", exact(o.time)});
    if (o.stats)
      args.push_back("--stats");
  }
  if (o.animate)
    args.push_back("--animate");
  if (!o.shaderDir.empty())
    args.insert(args.end(), {"--shaders", o.shaderDir});
  if (!o.composite.empty())
    args.insert(args.end(), {"--composite", o.composite});
  return args;
}

bool sameSweeps(const std::vector<SweepAxis>& a, const std::vector<SweepAxis>& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].key != b[i].key || a[i].values.size() != b[i].values.size())
      return false;
    for (size_t v = 0; v < a[i].values.size(); ++v) {
      const SweepValue &x = a[i].values[v], &y = b[i].values[v];
      if (x.text != y.text || x.level != y.level || x.spacing != y.spacing || x.domain != y.domain)
        return false;
    }
  }
  return true;
}

// A sweep holds distinct values an axis, each text reading back as its
// level, and its pictures' names are safe file names.
void checkSweep(const Options& o) {
  FUZZ_CHECK(!o.renderDir.empty() && o.output.empty() && o.reports.empty());
  FUZZ_CHECK(o.exportDir.empty());
  const size_t count = sweepCount(o.sweeps);
  FUZZ_CHECK(count >= 1 && count <= kMaxSweepPictures);
  for (const SweepAxis& axis : o.sweeps) {
    std::set<std::string> texts;
    for (const SweepValue& v : axis.values) {
      FUZZ_CHECK(texts.insert(v.text).second);
      if (axis.key != SweepKey::Spacing && axis.key != SweepKey::Domain) {
        float level = -1.0f;
        FUZZ_CHECK(readDecimal(v.text, level) && level == v.level);
        FUZZ_CHECK(std::isfinite(v.level) && v.level >= 0.0f && !std::signbit(v.level));
      }
    }
  }
  for (size_t picture : {size_t(0), count - 1}) {
    const std::string name = sweepFileName(o.sweeps, picture);
    FUZZ_CHECK(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                      "0123456789._=-") == std::string::npos);
  }
}

bool sameLevels(const float* a, const float* b, int count) {
  for (int i = 0; i < count; ++i)
    if (a[i] != b[i])
      return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  if (args.size() > 64)
    return 0;

  Options options;
  std::string error;
  if (!parse(args, options, error)) {
    FUZZ_CHECK(error.rfind("tessview: ", 0) == 0);
    FUZZ_CHECK(error.find('\n') == std::string::npos);
    FUZZ_CHECK(error.find("accepted") != std::string::npos ||
               error.find("--help") != std::string::npos);
    return 0;
  }
  if (options.mode == RunMode::Help)
    return 0;

  // Only the window keeps levels of 1 or above; batch mode and the export take 0.
  const float lowest = options.mode == RunMode::Interactive ? 1.0f : 0.0f;
  for (float level : options.settings.inner)
    FUZZ_CHECK(std::isfinite(level) && level >= lowest && !std::signbit(level));
  for (float level : options.settings.outer)
    FUZZ_CHECK(std::isfinite(level) && level >= lowest && !std::signbit(level));
  FUZZ_CHECK(options.width >= 1 && options.width <= (1 << 20));
  FUZZ_CHECK(options.height >= 1 && options.height <= (1 << 20));
  FUZZ_CHECK(options.shaderDir.empty() || options.composite.empty());
  FUZZ_CHECK((options.mode == RunMode::Sweep) == !options.sweeps.empty());
  if (options.mode == RunMode::Sweep)
    checkSweep(options);
  else
    FUZZ_CHECK((options.mode == RunMode::Render) == (!options.output.empty() || options.check));
  FUZZ_CHECK(options.reports.empty() || options.check);
  FUZZ_CHECK(options.grid >= 1 && options.grid <= kMaxGrid);
  FUZZ_CHECK(std::fabs(options.camera.pitch) <= kMaxPitch && options.camera.distance > 0.0f);
  FUZZ_CHECK(std::isfinite(options.camera.yaw) && std::isfinite(options.time));
  FUZZ_CHECK(options.edgePixels > 0.0f && options.phongAlpha >= 0.0f && options.phongAlpha <= 1.0f);
  if (sceneDomain(options.scene) >= 0)
    FUZZ_CHECK(static_cast<int>(options.settings.domain) == sceneDomain(options.scene));

  Options again;
  FUZZ_CHECK(parse(commandLine(options), again, error));
  FUZZ_CHECK(again.mode == options.mode && again.output == options.output);
  FUZZ_CHECK(again.settings.domain == options.settings.domain);
  FUZZ_CHECK(again.settings.spacing == options.settings.spacing);
  FUZZ_CHECK(again.settings.pointMode == options.settings.pointMode);
  FUZZ_CHECK(sameLevels(again.settings.inner, options.settings.inner, 2));
  FUZZ_CHECK(sameLevels(again.settings.outer, options.settings.outer, 4));
  FUZZ_CHECK(again.fill == options.fill);
  FUZZ_CHECK(again.width == options.width && again.height == options.height);
  FUZZ_CHECK(again.shaderDir == options.shaderDir && again.composite == options.composite);
  FUZZ_CHECK(again.scene == options.scene && again.grid == options.grid);
  FUZZ_CHECK(again.lod == options.lod && again.edgePixels == options.edgePixels);
  FUZZ_CHECK(again.cull == options.cull && again.surface == options.surface);
  FUZZ_CHECK(again.phongAlpha == options.phongAlpha &&
             again.terrainHeight == options.terrainHeight);
  FUZZ_CHECK(again.heightmap == options.heightmap && again.mesh == options.mesh);
  FUZZ_CHECK(again.patches == options.patches && again.cage == options.cage);
  FUZZ_CHECK(again.camera.yaw == options.camera.yaw && again.camera.pitch == options.camera.pitch);
  FUZZ_CHECK(again.camera.distance == options.camera.distance && again.time == options.time);
  FUZZ_CHECK(again.stats == options.stats && again.animate == options.animate);
  FUZZ_CHECK(again.exportDir == options.exportDir);
  FUZZ_CHECK(again.check == options.check && again.reports == options.reports);
  FUZZ_CHECK(again.tolerance == options.tolerance);
  FUZZ_CHECK(again.dots == options.dots && again.color == options.color);
  FUZZ_CHECK(sameSweeps(again.sweeps, options.sweeps));
  FUZZ_CHECK(again.renderDir == options.renderDir && again.contactSheet == options.contactSheet);
  return 0;
}
