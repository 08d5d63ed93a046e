#include "tessview/modes/report.h"
#include "tessview/modes/report_json.h"

#include <tesskit/util/atomic_file.h>

#include <nlohmann/json.hpp>

#include <charconv>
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

// A subdiv patch as OpenSubdiv made it; transitionEdges holds SubdivEdge
// bits (1 the edge v = 0, 2 u = 1, 4 v = 1, 8 u = 0).
json subdivPatch(const SubdivPatchInfo& info) {
  return {{"type", subdivPatchTypeName(info.type)},
          {"depth", info.depth},
          {"transitionEdges", info.transitionEdges}};
}

} // namespace

json reportJsonHead(const CheckResult& result) {
  const DriverInfo& driver = result.driver;
  const DrawCounts& counts = result.counts;
  const ProgramLayout& layout = result.layout;
  json report;
  report["driver"] = {
      {"api", driver.api},
      {"vendor", driver.vendor},
      {"renderer", driver.renderer},
      {"version", driver.version},
      {"glsl", driver.glsl},
      {"parts", counts.parts},
      {"partsNote", counts.partsNote.empty() ? json(nullptr) : json(counts.partsNote)}};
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
  return report;
}

json reportJsonValue(const CheckResult& result, bool withPatches) {
  json report = reportJsonHead(result);
  static const std::vector<LevelTrace> none;
  json patches = json::array();
  for (const LevelTrace& t : withPatches ? result.traces : none) {
    json written = {
        {"inner", {level(t.written[0]), level(t.written[1])}},
        {"outer",
         {level(t.written[2]), level(t.written[3]), level(t.written[4]), level(t.written[5])}}};
    json segments = {{"inner", {t.segments[0], t.segments[1]}},
                     {"outer", {t.segments[2], t.segments[3], t.segments[4], t.segments[5]}}};
    json patch = {{"patch", t.patch},
                  {"written", written},
                  {"segments", segments},
                  {"discardedBy", t.discardedBy < 0 ? json(nullptr) : json(t.discardedBy)},
                  {"atMaximum", t.atMaximum},
                  {"rounded", t.rounded}};
    const std::vector<SubdivPatchInfo>& subdiv = result.scene.subdivPatches;
    if (t.patch >= 0 && static_cast<size_t>(t.patch) < subdiv.size())
      patch["subdiv"] = subdivPatch(subdiv[static_cast<size_t>(t.patch)]);
    patches.push_back(patch);
  }
  report["patches"] = patches;
  // Without the levels inspector (--inspect), no levels summary.
  report["levels"] = !(result.inspectors & kInspectorLevels)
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
    json sidePatches = json::array(), outer = json::array(), levels = json::array(),
         segments = json::array(), discarded = json::array();
    for (const CrackSide& side : c.sides) {
      sidePatches.push_back(side.patch);
      outer.push_back(side.edge);
      levels.push_back(level(side.level));
      segments.push_back(side.segments);
      discarded.push_back(side.discarded);
    }
    const json place =
        c.placed ? json({c.scenePosition.x, c.scenePosition.y, c.scenePosition.z}) : json(nullptr);
    cracks.push_back({{"patches", sidePatches},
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
  return report;
}

namespace {

// The JSON report's patches written directly, as reportJsonValue(...).dump(2)
// writes them (its keys in order, two spaces a level), with no JSON value
// made for each patch: a large check has a million.
class PatchesWriter {
public:
  explicit PatchesWriter(std::string& out) : out_(out) {}

  // "[...]" for the member "patches" of the top object.
  void write(const CheckResult& result) {
    const std::vector<SubdivPatchInfo>& subdiv = result.scene.subdivPatches;
    if (result.traces.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    for (const LevelTrace& t : result.traces) {
      if (&t != &result.traces.front())
        out_ += ',';
      out_ += "\n    {\n      \"atMaximum\": ";
      out_ += t.atMaximum ? "true" : "false";
      out_ += ",\n      \"discardedBy\": ";
      if (t.discardedBy < 0)
        out_ += "null";
      else
        integer(t.discardedBy);
      out_ += ",\n      \"patch\": ";
      integer(t.patch);
      out_ += ",\n      \"rounded\": ";
      out_ += t.rounded ? "true" : "false";
      out_ += ",\n      \"segments\": {\n        \"inner\": [";
      for (int i = 0; i < 6; ++i) {
        out_ += i == 0 || i == 2 ? "\n          " : ",\n          ";
        integer(t.segments[i]);
        if (i == 1)
          out_ += "\n        ],\n        \"outer\": [";
      }
      out_ += "\n        ]\n      },";
      if (t.patch >= 0 && static_cast<size_t>(t.patch) < subdiv.size()) {
        const SubdivPatchInfo& info = subdiv[static_cast<size_t>(t.patch)];
        out_ += "\n      \"subdiv\": {\n        \"depth\": ";
        integer(info.depth);
        out_ += ",\n        \"transitionEdges\": ";
        integer(info.transitionEdges);
        out_ += ",\n        \"type\": ";
        out_ += json(subdivPatchTypeName(info.type)).dump();
        out_ += "\n      },";
      }
      out_ += "\n      \"written\": {\n        \"inner\": [";
      for (int i = 0; i < 6; ++i) {
        out_ += i == 0 || i == 2 ? "\n          " : ",\n          ";
        levelNumber(t.written[i]);
        if (i == 1)
          out_ += "\n        ],\n        \"outer\": [";
      }
      out_ += "\n        ]\n      }\n    }";
    }
    out_ += "\n  ]";
  }

private:
  void integer(long long value) {
    char text[24];
    out_.append(text, std::to_chars(text, text + sizeof text, value).ptr);
  }

  // A level as level() makes it, dumped by nlohmann-json; neighbouring
  // patches mostly share their levels, so the last text is kept.
  void levelNumber(float value) {
    if (!has_ || std::memcmp(&value, &last_, sizeof value) != 0) {
      last_ = value;
      lastText_ = level(value).dump();
      has_ = true;
    }
    out_ += lastText_;
  }

  std::string& out_;
  bool has_ = false;
  float last_ = 0.0f;
  std::string lastText_;
};

} // namespace

// The report as nlohmann-json writes it, but for its patches: they are
// written in its place by PatchesWriter. The marker is the top object's
// member "patches", the only text '\n  "patches": ' can be (every newline
// in a string is escaped).
std::string reportJson(const CheckResult& result) {
  json report = reportJsonValue(result, false);
  report["patches"] = json::array();
  const std::string text = report.dump(2);
  const char* const marker = "\n  \"patches\": ";
  const size_t at = text.find(marker) + std::strlen(marker);
  std::string out;
  // About 450 bytes a patch, 110 more in the subdiv scene: room enough
  // that the text is never moved as it grows.
  const size_t perPatch = result.scene.subdivPatches.empty() ? 480 : 600;
  out.reserve(text.size() + perPatch * result.traces.size());
  out.append(text, 0, at);
  PatchesWriter(out).write(result);
  out.append(text, at + 2, std::string::npos); // after "[]"
  out += '\n';
  return out;
}

namespace {

bool endsWith(const std::string& text, const char* end) {
  const size_t n = std::strlen(end);
  return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

std::string xmlText(const std::string& text) {
  std::string out;
  for (char c : text)
    switch (c) {
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '&':
      out += "&amp;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&apos;";
      break;
    default:
      // XML 1.0 has no control characters but tab and the line ends.
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
        out += ' ';
      else
        out += c;
    }
  return out;
}

// The inspector a finding belongs to, and whether it is an error (a
// picture that shows nothing checkable, or a driver's fault) rather than a
// failure of the stages.
const char* inspectorOf(FindingKind kind) {
  switch (kind) {
  case FindingKind::Count:
  case FindingKind::NothingDrawn:
  case FindingKind::Driver:
    return "counts";
  case FindingKind::Coordinates:
    return "coordinates";
  case FindingKind::Crack:
  case FindingKind::Cull:
    return "cracks";
  case FindingKind::Api:
    return "api";
  }
  return "counts";
}

bool isError(FindingKind kind) {
  return kind == FindingKind::NothingDrawn || kind == FindingKind::Driver;
}

} // namespace

std::string reportJunit(const std::vector<CheckedPicture>& pictures) {
  struct InspectorEntry {
    const char* name;
    unsigned bit;
  };
  const InspectorEntry inspectors[] = {{"counts", kInspectorCounts},
                                       {"coordinates", kInspectorCoordinates},
                                       {"cracks", kInspectorCracks},
                                       {"levels", kInspectorLevels},
                                       {"api", 0}}; // --api both: the two APIs compared
  std::string suites;
  long long tests = 0, failures = 0, errors = 0;
  for (const CheckedPicture& picture : pictures) {
    const std::string suite = "tessview --check " + picture.name;
    std::string cases;
    long long suiteTests = 0, suiteFailures = 0, suiteErrors = 0;
    if (!picture.error.empty()) {
      suiteTests = suiteErrors = 1;
      cases += "    <testcase classname=\"" + xmlText(suite) +
               "\" name=\"check\">\n"
               "      <error type=\"check\" message=\"" +
               xmlText("the check cannot run: " + picture.error) + "\"/>\n    </testcase>\n";
    }
    for (const InspectorEntry& inspector : inspectors) {
      const bool ran = inspector.bit ? (picture.result.inspectors & inspector.bit) != 0
                                     : picture.result.compared;
      if (!picture.error.empty() || !ran)
        continue;
      ++suiteTests;
      std::string body;
      for (const Finding& finding : picture.result.findings) {
        if (std::strcmp(inspectorOf(finding.kind), inspector.name) != 0)
          continue;
        const bool error = isError(finding.kind);
        (error ? suiteErrors : suiteFailures) += 1;
        const std::string line = xmlText(findingLine(finding));
        body += std::string("      <") + (error ? "error" : "failure") + " type=\"" +
                findingKindName(finding.kind) + "\" message=\"" + line + "\">" + line + "</" +
                (error ? "error" : "failure") + ">\n";
      }
      cases += "    <testcase classname=\"" + xmlText(suite) + "\" name=\"" + inspector.name +
               "\"" + (body.empty() ? "/>\n" : ">\n" + body + "    </testcase>\n");
    }
    suites += "  <testsuite name=\"" + xmlText(suite) + "\" tests=\"" + std::to_string(suiteTests) +
              "\" failures=\"" + std::to_string(suiteFailures) + "\" errors=\"" +
              std::to_string(suiteErrors) + "\" skipped=\"0\">\n" + cases + "  </testsuite>\n";
    tests += suiteTests;
    failures += suiteFailures;
    errors += suiteErrors;
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"tessview\" tests=\"" +
         std::to_string(tests) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
         std::to_string(errors) + "\">\n" + suites + "</testsuites>\n";
}

bool wantsPage(const std::vector<std::string>& paths) {
  for (const std::string& path : paths)
    if (endsWith(path, ".html"))
      return true;
  return false;
}

bool writeReports(const std::vector<std::string>& paths,
                  const std::vector<CheckedPicture>& pictures, std::string& failed,
                  std::string& reason) {
  for (const std::string& path : paths) {
    // A check that could not run has no JSON report, as before: only the
    // page and the JUnit XML say so.
    if (!pictures.front().error.empty() && !endsWith(path, ".html") && !endsWith(path, ".xml"))
      continue;
    const std::string text = endsWith(path, ".html")  ? reportHtml(pictures)
                             : endsWith(path, ".xml") ? reportJunit(pictures)
                                                      : reportJson(pictures.front().result);
    int error = 0;
    if (!tesskit::writeFileAtomically(path.c_str(), text.data(), text.size(), &error)) {
      failed = path;
      reason = std::strerror(error);
      return false;
    }
  }
  return true;
}

} // namespace tessview
