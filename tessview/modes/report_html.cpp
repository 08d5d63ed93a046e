// --report FILE.html: the page, one self-contained file. Its HTML, CSS and
// script come from tessview/report/ (embedded by CMake); the check's data
// goes in as JSON the script reads, with every '<' written \u003c so no
// text taken from the user (file names, stage paths, finding lines) can end
// the script element; the script puts all of it in as text.
#include "report.h"
#include "report_json.h"

#include "title.h"

#include <nlohmann/json.hpp>

#include <cmath>

using nlohmann::json;

namespace tessview {

extern const char kReportPageHtml[];
extern const char kReportPageCss[];
extern const char kReportPageJs[];

namespace {

std::string dataUri(const std::vector<uint8_t>& png) {
  if (png.empty())
    return "";
  static const char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out = "data:image/png;base64,";
  out.reserve(out.size() + (png.size() + 2) / 3 * 4);
  for (size_t i = 0; i < png.size(); i += 3) {
    const uint32_t n = static_cast<uint32_t>(png[i]) << 16 |
                       (i + 1 < png.size() ? static_cast<uint32_t>(png[i + 1]) << 8 : 0u) |
                       (i + 2 < png.size() ? static_cast<uint32_t>(png[i + 2]) : 0u);
    out += digits[n >> 18 & 63];
    out += digits[n >> 12 & 63];
    out += i + 1 < png.size() ? digits[n >> 6 & 63] : '=';
    out += i + 2 < png.size() ? digits[n & 63] : '=';
  }
  return out;
}

// A pixel to a tenth, which is all the marks need.
json tenth(float value) { return std::round(value * 10.0f) / 10.0f; }

json pictureData(const CheckedPicture& picture) {
  const CheckResult& r = picture.result;
  // The counts, program and so on as the JSON report has them.
  const json report = picture.error.empty() ? reportJsonValue(r) : json::object();
  const auto part = [&](const char* key) {
    return report.contains(key) ? report[key] : json::object();
  };
  json findings = json::array();
  for (const Finding& f : r.findings) {
    const bool placed = f.kind == FindingKind::Crack && f.crack.placed;
    findings.push_back({{"kind", findingKindName(f.kind)},
                        {"line", findingLine(f)},
                        {"patches", f.patches()},
                        {"outers", outerPair(f)},
                        {"pixel", placed ? json({f.crack.pixel[0], f.crack.pixel[1]})
                                         : json(nullptr)}});
  }
  json written = json::array(), segments = json::array(), discardedBy = json::array(),
       atMaximum = json::array(), rounded = json::array(), patches = json::array();
  for (const LevelTrace& t : r.traces) {
    patches.push_back(t.patch);
    for (int i = 0; i < 6; ++i) {
      written.push_back(levelText(t.written[i])); // in the fewest digits, as the lines
      segments.push_back(t.segments[i]);
    }
    discardedBy.push_back(t.discardedBy);
    atMaximum.push_back(t.atMaximum ? 1 : 0);
    rounded.push_back(t.rounded ? 1 : 0);
  }
  json outlines = json::array();
  for (const auto& outline : r.outlines) {
    json points = json::array();
    for (const auto& point : outline) {
      points.push_back(tenth(point[0]));
      points.push_back(tenth(point[1]));
    }
    outlines.push_back(points);
  }
  const std::string text = picture.error.empty() ? checkText(r, "") : "";
  const auto lineStarting = [&](const std::string& start) {
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end - at);
      if (line.rfind(start, 0) == 0)
        return line;
      at = end + 1;
    }
    return std::string();
  };
  json driver = part("driver");
  json counts = part("counts");
  return {{"name", picture.name},
          {"error", picture.error},
          {"stages", picture.stages},
          {"width", r.width},
          {"height", r.height},
          {"marked", dataUri(picture.marked)},
          {"levels", dataUri(picture.levels)},
          {"driver", driver},
          {"limits", part("limits")},
          {"program", part("program")},
          {"scene", part("scene")},
          {"counts", counts},
          {"cracksLine", lineStarting("cracks: ")},
          {"levelsLine", lineStarting("levels: ")},
          {"checkLine", lineStarting("check: ")},
          {"unsetUniforms", r.unsetUniforms},
          {"findings", findings},
          {"traces",
           {{"patch", patches},
            {"written", written},
            {"segments", segments},
            {"discardedBy", discardedBy},
            {"atMaximum", atMaximum},
            {"rounded", rounded}}},
          {"outlines", outlines}};
}

void replace(std::string& page, const std::string& marker, const std::string& with) {
  const size_t at = page.find(marker);
  if (at != std::string::npos)
    page.replace(at, marker.size(), with);
}

} // namespace

std::string reportHtml(const std::vector<CheckedPicture>& pictures) {
  json data = {{"pictures", json::array()}};
  for (const CheckedPicture& picture : pictures)
    data["pictures"].push_back(pictureData(picture));
  // JSON inside a script element: '<' only occurs in strings, where \u003c
  // reads back as it.
  std::string text = data.dump(-1, ' ', false, json::error_handler_t::replace);
  std::string safe;
  safe.reserve(text.size());
  for (char c : text)
    if (c == '<')
      safe += "\\u003c";
    else
      safe += c;
  std::string page = kReportPageHtml;
  // The data last: the markers cannot occur in what was put in before it.
  replace(page, "@STYLE@", kReportPageCss);
  replace(page, "@SCRIPT@", kReportPageJs);
  replace(page, "@DATA@", safe);
  return page;
}

} // namespace tessview
