// --report FILE.html: the page, one self-contained file. Its HTML, CSS and
// script come from tessview/report/ (embedded by CMake); the check's data
// goes in as JSON the script reads, with every '<' written \u003c so no
// text taken from the user (file names, stage paths, finding lines) can end
// the script element; the script puts all of it in as text.
#include "report.h"
#include "report_json.h"

#include "color_scale.h"
#include "title.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

using nlohmann::json;

namespace tessview {

extern const char kReportPageHtml[];
extern const char kReportPageCss[];
extern const char kReportPageJs[];

namespace {

std::string dataUri(const std::vector<uint8_t>& png) {
  if (png.empty())
    return "";
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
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

// The page's large columns (a value a patch, or a point of its outline)
// go in as JSON text written directly, with no JSON value made for each.
void appendInt(std::string& out, long long value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

// A pixel to a tenth, which is all the marks need: "12.3", "-4", "0.5".
void appendTenth(std::string& out, float value) {
  const long long tenths = std::llround(static_cast<double>(value) * 10.0);
  if (tenths < 0)
    out += '-';
  const long long size = tenths < 0 ? -tenths : tenths;
  appendInt(out, size / 10);
  if (size % 10) {
    out += '.';
    out += static_cast<char>('0' + size % 10);
  }
}

// "key":[item(0),item(1),...], after a comma unless first.
template <class Item>
void appendColumn(std::string& out, const char* key, size_t n, Item item, bool first = false) {
  if (!first)
    out += ',';
  out += '"';
  out += key;
  out += "\":[";
  for (size_t i = 0; i < n; ++i) {
    if (i)
      out += ',';
    item(i);
  }
  out += ']';
}

// The patches' columns: traces as {"patch":[...],"written":[...],...},
// written six a patch in the fewest digits (as the lines have them); in the
// subdiv scene also each patch's "subdivType", "subdivDepth" and
// "transitionEdges" (the JSON report's).
std::string tracesText(const std::vector<LevelTrace>& traces,
                       const std::vector<SubdivPatchInfo>& subdiv) {
  std::string out;
  out.reserve(traces.size() * 48);
  out += '{';
  const size_t n = traces.size();
  appendColumn(
      out, "patch", n, [&](size_t i) { appendInt(out, traces[i].patch); }, true);
  // Neighbouring patches mostly share their levels: keep the last text.
  float last = 0.0f;
  std::string lastText = levelText(last);
  appendColumn(out, "written", 6 * n, [&](size_t i) {
    const float level = traces[i / 6].written[i % 6];
    if (std::memcmp(&level, &last, sizeof level) != 0) {
      last = level;
      lastText = levelText(level);
    }
    out += '"';
    out += lastText;
    out += '"';
  });
  appendColumn(out, "segments", 6 * n,
               [&](size_t i) { appendInt(out, traces[i / 6].segments[i % 6]); });
  appendColumn(out, "discardedBy", n, [&](size_t i) { appendInt(out, traces[i].discardedBy); });
  appendColumn(out, "atMaximum", n, [&](size_t i) { out += traces[i].atMaximum ? '1' : '0'; });
  appendColumn(out, "rounded", n, [&](size_t i) { out += traces[i].rounded ? '1' : '0'; });
  if (!subdiv.empty()) {
    const auto info = [&](size_t i) {
      const int p = traces[i].patch;
      return p >= 0 && static_cast<size_t>(p) < subdiv.size() ? subdiv[static_cast<size_t>(p)]
                                                              : SubdivPatchInfo();
    };
    appendColumn(out, "subdivType", n, [&](size_t i) {
      out += '"';
      out += subdivPatchTypeName(info(i).type);
      out += '"';
    });
    appendColumn(out, "subdivDepth", n, [&](size_t i) { appendInt(out, info(i).depth); });
    appendColumn(out, "transitionEdges", n,
                 [&](size_t i) { appendInt(out, info(i).transitionEdges); });
  }
  out += '}';
  return out;
}

// Each patch's outline as [x0,y0,x1,y1,...] in pixels.
std::string outlinesText(const std::vector<std::vector<std::array<float, 2>>>& outlines) {
  std::string out;
  out.reserve(outlines.size() * 64);
  out += '[';
  for (size_t i = 0; i < outlines.size(); ++i) {
    if (i)
      out += ',';
    out += '[';
    for (size_t k = 0; k < outlines[i].size(); ++k) {
      if (k)
        out += ',';
      appendTenth(out, outlines[i][k][0]);
      out += ',';
      appendTenth(out, outlines[i][k][1]);
    }
    out += ']';
  }
  out += ']';
  return out;
}

// "#rrggbb".
std::string hexColor(const Color& c) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "#";
  for (const float channel : {c.r, c.g, c.b}) {
    const long v = std::lround(std::min(std::max(channel, 0.0f), 1.0f) * 255.0f);
    out += digits[v >> 4];
    out += digits[v & 15];
  }
  return out;
}

// What the page needs to paint the picture coloured by levels itself, from
// the patches' outlines: the scale's colour of every count 1..maxLevel,
// the marks' colours, the legend, and each patch's largest count (0:
// discarded) and whether it is striped (color_scale.h).
std::string levelsText(const CheckResult& r) {
  const int maxLevel = r.driver.maxTessGenLevel;
  json scale = json::array();
  for (int count = 1; count <= maxLevel; ++count)
    scale.push_back(hexColor(levelColor(count, maxLevel)));
  json legend = json::array();
  for (const LegendEntry& e : levelLegend(maxLevel)) {
    static const char* const kinds[] = {"level", "maximum", "discarded"};
    legend.push_back({{"kind", kinds[e.kind]}, {"colour", hexColor(e.color)}, {"text", e.text}});
  }
  const json small = {{"scale", scale},
                      {"discarded", hexColor(kDiscardedColor)},
                      {"stripe", hexColor(kStripeColor)},
                      {"legend", legend}};
  std::vector<LevelColoring> by;
  by.reserve(r.traces.size());
  for (const LevelTrace& trace : r.traces)
    by.push_back(colorOfTrace(r.layout.settings, trace, maxLevel));
  std::string out = small.dump();
  out.pop_back(); // its closing brace
  appendColumn(out, "largest", by.size(), [&](size_t i) { appendInt(out, by[i].largest); });
  appendColumn(out, "striped", by.size(), [&](size_t i) { out += by[i].atMaximum ? '1' : '0'; });
  out += '}';
  return out;
}

// One picture's data as JSON text: its small parts through nlohmann-json,
// its columns written directly.
std::string pictureData(const CheckedPicture& picture) {
  const CheckResult& r = picture.result;
  // The counts, program and so on as the JSON report has them.
  const json head = picture.error.empty() ? reportJsonHead(r) : json::object();
  const auto part = [&](const char* key) {
    return head.contains(key) ? head[key] : json::object();
  };
  json findings = json::array();
  for (const Finding& f : r.findings) {
    const bool placed = f.kind == FindingKind::Crack && f.crack.placed;
    findings.push_back(
        {{"kind", findingKindName(f.kind)},
         {"line", findingLine(f)},
         {"patches", f.patches()},
         {"outers", outerPair(f)},
         {"pixel", placed ? json({f.crack.pixel[0], f.crack.pixel[1]}) : json(nullptr)}});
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
  const json small = {{"name", picture.name},
                      {"error", picture.error},
                      {"stages", picture.stages},
                      {"width", r.width},
                      {"height", r.height},
                      {"marked", dataUri(picture.marked)},
                      {"driver", part("driver")},
                      {"limits", part("limits")},
                      {"program", part("program")},
                      {"scene", part("scene")},
                      {"counts", part("counts")},
                      {"cracksLine", lineStarting("cracks: ")},
                      {"levelsLine", lineStarting("levels: ")},
                      {"checkLine", lineStarting("check: ")},
                      {"unsetUniforms", r.unsetUniforms},
                      {"findings", findings}};
  std::string out = small.dump(-1, ' ', false, json::error_handler_t::replace);
  out.pop_back(); // its closing brace
  out += ",\"traces\":" + tracesText(r.traces, r.scene.subdivPatches);
  out += ",\"outlines\":" + outlinesText(r.outlines);
  if (picture.error.empty())
    out += ",\"levels\":" + levelsText(r);
  out += '}';
  return out;
}

void replace(std::string& page, const std::string& marker, const std::string& with) {
  const size_t at = page.find(marker);
  if (at != std::string::npos)
    page.replace(at, marker.size(), with);
}

} // namespace

std::string reportHtml(const std::vector<CheckedPicture>& pictures) {
  std::string text = "{\"pictures\":[";
  for (const CheckedPicture& picture : pictures) {
    if (&picture != &pictures.front())
      text += ',';
    text += pictureData(picture);
  }
  text += "]}";
  // JSON inside a script element: '<' only occurs in strings, where \u003c
  // reads back as it.
  std::string safe;
  safe.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t next = std::min(text.find('<', at), text.size());
    safe.append(text, at, next - at);
    if (next < text.size())
      safe += "\\u003c";
    at = next + 1;
  }
  std::string page = kReportPageHtml;
  // The data last: the markers cannot occur in what was put in before it.
  replace(page, "@STYLE@", kReportPageCss);
  replace(page, "@SCRIPT@", kReportPageJs);
  replace(page, "@DATA@", safe);
  return page;
}

} // namespace tessview
