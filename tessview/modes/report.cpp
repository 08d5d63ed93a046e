#include "report.h"

#include <tesskit/util/atomic_file.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>

using nlohmann::json;

namespace tessview {

namespace {

// A level as JSON: NaN and the infinities, which JSON has no numbers for,
// as the strings "nan", "inf" and "-inf".
json level(float value) {
  if (std::isnan(value))
    return "nan";
  if (std::isinf(value))
    return value > 0 ? "inf" : "-inf";
  return value;
}

json count(long long value) { return value < 0 ? json(nullptr) : json(value); }

} // namespace

std::string reportJson(const CheckResult& result) {
  const DriverInfo& driver = result.driver;
  const DrawCounts& counts = result.counts;
  const ProgramLayout& layout = result.layout;
  json report;
  report["driver"] = {{"vendor", driver.vendor},
                      {"renderer", driver.renderer},
                      {"version", driver.version},
                      {"glsl", driver.glsl},
                      {"parts", counts.parts},
                      {"partsNote", counts.partsNote.empty() ? json(nullptr)
                                                             : json(counts.partsNote)}};
  report["limits"] = {{"GL_MAX_TESS_GEN_LEVEL", driver.maxTessGenLevel},
                      {"GL_MAX_PATCH_VERTICES", driver.maxPatchVertices}};
  report["scene"] = {{"name", sceneName(result.scene.kind)},
                     {"patches", result.scene.patches},
                     {"lod", levelRuleName(result.scene.lod)},
                     {"cull", result.scene.cull}};
  report["program"] = {{"domain", domainName(layout.settings.domain)},
                       {"spacing", spacingName(layout.settings.spacing)},
                       {"pointMode", layout.settings.pointMode},
                       {"vertexOrder", layout.clockwise ? "cw" : "ccw"},
                       {"controlStage", layout.hasControlStage},
                       {"geometryStage", layout.hasGeometryStage}};
  report["counts"] = {{"driver", counts.counted},
                      {"countedBy", counts.countedBy},
                      {"predicted", result.predicted},
                      {"patches", count(counts.patches)},
                      {"evaluationInvocations", count(counts.evaluationInvocations)}};
  json patches = json::array();
  for (const LevelTrace& t : result.traces) {
    json written = {{"inner", {level(t.written[0]), level(t.written[1])}},
                    {"outer",
                     {level(t.written[2]), level(t.written[3]), level(t.written[4]),
                      level(t.written[5])}}};
    json segments = {{"inner", {t.segments[0], t.segments[1]}},
                     {"outer", {t.segments[2], t.segments[3], t.segments[4], t.segments[5]}}};
    patches.push_back({{"patch", t.patch},
                       {"written", written},
                       {"segments", segments},
                       {"discardedBy", t.discardedBy < 0 ? json(nullptr) : json(t.discardedBy)},
                       {"atMaximum", t.atMaximum},
                       {"rounded", t.rounded}});
  }
  report["patches"] = patches;
  // Without the levels inspector (--inspect), no levels summary.
  report["levels"] = !(result.inspectors & kInspectLevels)
                         ? json(nullptr)
                         : json({{"patches", result.summary.patches},
                                 {"atMaximum", result.summary.atMaximum},
                                 {"rounded", result.summary.rounded},
                                 {"discarded", result.summary.discarded},
                                 {"offScreen", result.summary.offScreen}});
  json cracks = json::array(), culls = json::array(), findings = json::array();
  for (const Finding& finding : result.findings) {
    findings.push_back(findingLine(finding));
    if (finding.kind == FindingKind::Cull)
      culls.push_back({{"patch", finding.cull.patch},
                       {"outer", finding.cull.outer},
                       {"level", level(finding.cull.level)}});
    if (finding.kind != FindingKind::Crack)
      continue;
    const Crack& c = finding.crack;
    json patches = json::array(), outer = json::array(), levels = json::array(),
         segments = json::array(), discarded = json::array();
    for (const CrackSide& side : c.sides) {
      patches.push_back(side.patch);
      outer.push_back(side.edge);
      levels.push_back(level(side.level));
      segments.push_back(side.segments);
      discarded.push_back(side.discarded);
    }
    const json place = c.placed ? json({c.scenePosition.x, c.scenePosition.y, c.scenePosition.z})
                                : json(nullptr);
    cracks.push_back({{"patches", patches},
                      {"outer", outer},
                      {"levels", levels},
                      {"segments", segments},
                      {"discarded", discarded},
                      {"tJunction", c.tJunction()},
                      {"gapPixels", c.gapPixels},
                      {"scenePosition", place},
                      {"pixel", c.placed ? json({c.pixel[0], c.pixel[1]}) : json(nullptr)}});
  }
  report["cracks"] = cracks;
  report["culls"] = culls;
  report["findings"] = findings;
  report["unsetUniforms"] = result.unsetUniforms;
  return report.dump(2) + "\n";
}

bool writeReport(const std::string& path, const std::string& text, std::string& reason) {
  int error = 0;
  if (tesskit::writeFileAtomically(path.c_str(), text.data(), text.size(), &error))
    return true;
  reason = std::strerror(error);
  return false;
}

} // namespace tessview
