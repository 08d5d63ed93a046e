// --report FILE.html: the page, one self-contained file. Its HTML, CSS and
// script come from tessview/report/ (embedded by CMake); the check's small
// parts go in as JSON the script reads first, with every '<' written \u003c
// so no text taken from the user (file names, stage paths, finding lines)
// can end the script element; the script puts all of it in as text. The
// patches' columns follow, in base64, for the script to decode when it
// needs them.
#include "tessview/modes/report.h"
#include "tessview/modes/report_json.h"

#include "tessview/core/color_scale.h"
#include "tessview/core/title.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

using nlohmann::json;

namespace tessview {

extern const char kReportPageHtml[];
extern const char kReportPageCss[];
extern const char kReportPageJs[];

namespace {

// The page's large columns (a value a patch, six for the levels, or a
// point of an outline) go in as integers in base64, each column in its own
// element "p<picture>-<name>" the script decodes when it first needs it
// (a typed array is quick to read, where a million JSON numbers take the
// browser half a second to parse). Each column takes the narrowest width
// of its values, little-endian: data-type "i8", "i16" or "i32".
void appendBase64(std::string& out, const uint8_t* bytes, size_t n) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const size_t at = out.size();
  out.resize(at + (n + 2) / 3 * 4);
  char* o = &out[at];
  size_t i = 0;
  for (; i + 2 < n; i += 3, o += 4) {
    const uint32_t v = static_cast<uint32_t>(bytes[i]) << 16 |
                       static_cast<uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
    o[0] = digits[v >> 18 & 63];
    o[1] = digits[v >> 12 & 63];
    o[2] = digits[v >> 6 & 63];
    o[3] = digits[v & 63];
  }
  if (i < n) {
    const uint32_t v = static_cast<uint32_t>(bytes[i]) << 16 |
                       (i + 1 < n ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0u);
    o[0] = digits[v >> 18 & 63];
    o[1] = digits[v >> 12 & 63];
    o[2] = i + 1 < n ? digits[v >> 6 & 63] : '=';
    o[3] = '=';
  }
}

std::string dataUri(const std::vector<uint8_t>& png) {
  if (png.empty())
    return "";
  std::string out = "data:image/png;base64,";
  appendBase64(out, png.data(), png.size());
  return out;
}

void appendColumn(std::string& out, size_t picture, const char* name,
                  const std::vector<int32_t>& values) {
  int32_t low = 0, high = 0;
  for (const int32_t v : values) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
  const size_t width = low >= INT8_MIN && high <= INT8_MAX     ? 1
                       : low >= INT16_MIN && high <= INT16_MAX ? 2
                                                               : 4;
  std::vector<uint8_t> bytes(values.size() * width);
  for (size_t i = 0; i < values.size(); ++i) {
    const uint32_t v = static_cast<uint32_t>(values[i]);
    for (size_t b = 0; b < width; ++b)
      bytes[i * width + b] = static_cast<uint8_t>(v >> (8 * b));
  }
  out += "<script type=\"text/plain\" id=\"p";
  out += std::to_string(picture);
  out += '-';
  out += name;
  out += "\" data-type=\"";
  out += width == 1 ? "i8" : width == 2 ? "i16" : "i32";
  out += "\">";
  appendBase64(out, bytes.data(), bytes.size());
  out += "</script>\n";
}

// JSON inside a script element: '<' only occurs in strings, where \u003c
// reads back as it, so no text taken from the user can end the element.
void appendScriptJson(std::string& out, const std::string& json) {
  for (size_t at = 0; at < json.size();) {
    const size_t next = std::min(json.find('<', at), json.size());
    out.append(json, at, next - at);
    if (next < json.size())
      out += "\\u003c";
    at = next + 1;
  }
}

// A column of texts: each value's index in its list of distinct texts,
// which goes in as the JSON array "p<picture>-<name>-texts". key tells
// the values apart, text says them.
template <class Key, class Text>
void appendTextColumn(std::string& out, size_t picture, const char* name, size_t n, Key key,
                      Text text) {
  std::unordered_map<decltype(key(0)), int32_t> indices;
  json texts = json::array();
  std::vector<int32_t> column(n);
  for (size_t i = 0; i < n; ++i) {
    // Neighbours mostly share their value: no look-up for a repeat.
    if (i > 0 && key(i) == key(i - 1)) {
      column[i] = column[i - 1];
      continue;
    }
    const auto [at, added] = indices.emplace(key(i), static_cast<int32_t>(indices.size()));
    if (added)
      texts.push_back(text(i));
    column[i] = at->second;
  }
  appendColumn(out, picture, name, column);
  out += "<script type=\"application/json\" id=\"p";
  out += std::to_string(picture);
  out += '-';
  out += name;
  out += "-texts\">";
  appendScriptJson(out, texts.dump(-1, ' ', false, json::error_handler_t::replace));
  out += "</script>\n";
}

template <class Value>
std::vector<int32_t> columnOf(size_t n, Value value) {
  std::vector<int32_t> column(n);
  for (size_t i = 0; i < n; ++i)
    column[i] = static_cast<int32_t>(value(i));
  return column;
}

// A pixel in tenths, which is all the marks need (0 for no number).
int32_t tenths(float pixel) {
  const double t = std::round(static_cast<double>(pixel) * 10.0);
  if (std::isnan(t))
    return 0;
  return static_cast<int32_t>(std::min(std::max(t, -2147483647.0), 2147483647.0));
}

// One picture's columns:
//   patch, discardedBy, atMaximum, rounded      a value a patch (the traces');
//   written (texts), segments                   six a patch, inner 0-1 then outer 0-3,
//                                               the written levels as the lines have them;
//   subdivType (texts), subdivDepth, transitionEdges   the subdiv scene's, as the JSON report's;
//   outlineSizes, outlines                      each outline's number of coordinates, and
//                                               all the outlines' x, y in tenths of a pixel;
//   largest, striped                            each patch's largest count (0: discarded) and
//                                               whether it is striped (color_scale.h), for
//                                               the picture coloured by levels.
void appendColumns(std::string& out, size_t picture, const CheckResult& r, bool levels) {
  const std::vector<LevelTrace>& traces = r.traces;
  const size_t n = traces.size();
  appendColumn(out, picture, "patch", columnOf(n, [&](size_t i) { return traces[i].patch; }));
  appendTextColumn(
      out, picture, "written", 6 * n,
      [&](size_t i) {
        uint32_t bits;
        std::memcpy(&bits, &traces[i / 6].written[i % 6], sizeof bits);
        return bits;
      },
      [&](size_t i) { return levelText(traces[i / 6].written[i % 6]); });
  appendColumn(out, picture, "segments",
               columnOf(6 * n, [&](size_t i) { return traces[i / 6].segments[i % 6]; }));
  appendColumn(out, picture, "discardedBy",
               columnOf(n, [&](size_t i) { return traces[i].discardedBy; }));
  appendColumn(out, picture, "atMaximum",
               columnOf(n, [&](size_t i) { return traces[i].atMaximum; }));
  appendColumn(out, picture, "rounded", columnOf(n, [&](size_t i) { return traces[i].rounded; }));
  const std::vector<SubdivPatchInfo>& subdiv = r.scene.subdivPatches;
  if (!subdiv.empty()) {
    const auto info = [&](size_t i) {
      const int p = traces[i].patch;
      return p >= 0 && static_cast<size_t>(p) < subdiv.size() ? subdiv[static_cast<size_t>(p)]
                                                              : SubdivPatchInfo();
    };
    appendTextColumn(
        out, picture, "subdivType", n, [&](size_t i) { return static_cast<int>(info(i).type); },
        [&](size_t i) { return subdivPatchTypeName(info(i).type); });
    appendColumn(out, picture, "subdivDepth", columnOf(n, [&](size_t i) { return info(i).depth; }));
    appendColumn(out, picture, "transitionEdges",
                 columnOf(n, [&](size_t i) { return info(i).transitionEdges; }));
  }
  const auto& outlines = r.outlines;
  appendColumn(out, picture, "outlineSizes",
               columnOf(outlines.size(), [&](size_t i) { return 2 * outlines[i].size(); }));
  std::vector<int32_t> points;
  for (const auto& outline : outlines)
    for (const std::array<float, 2>& point : outline) {
      points.push_back(tenths(point[0]));
      points.push_back(tenths(point[1]));
    }
  appendColumn(out, picture, "outlines", points);
  if (!levels)
    return;
  const int maxLevel = r.driver.maxTessGenLevel;
  std::vector<int32_t> largest(n), striped(n);
  for (size_t i = 0; i < n; ++i) {
    const LevelColoring c = colorOfTrace(r.layout.settings, traces[i], maxLevel);
    largest[i] = c.largest;
    striped[i] = c.atMaximum;
  }
  appendColumn(out, picture, "largest", largest);
  appendColumn(out, picture, "striped", striped);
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
// the patches' outlines, besides its columns: the scale's colour of every
// count 1..maxLevel, the marks' colours and the legend.
json levelsHead(const CheckResult& r) {
  const int maxLevel = r.driver.maxTessGenLevel;
  json scale = json::array();
  for (int count = 1; count <= maxLevel; ++count)
    scale.push_back(hexColor(levelColor(count, maxLevel)));
  json legend = json::array();
  for (const LegendEntry& e : levelLegend(maxLevel)) {
    static const char* const kinds[] = {"level", "maximum", "discarded"};
    legend.push_back({{"kind", kinds[e.kind]}, {"colour", hexColor(e.color)}, {"text", e.text}});
  }
  return {{"scale", scale},
          {"discarded", hexColor(kDiscardedColor)},
          {"stripe", hexColor(kStripeColor)},
          {"legend", legend}};
}

// One picture's small parts, which the page shows first: the counts,
// program and so on as the JSON report has them, the findings, and how
// many patches and outlines its columns hold.
json pictureHead(const CheckedPicture& picture) {
  const CheckResult& r = picture.result;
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
  return {{"name", picture.name},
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
          {"findings", findings},
          {"patches", r.traces.size()},
          {"outlines", r.outlines.size()},
          {"subdiv", !r.scene.subdivPatches.empty()},
          {"levels", picture.error.empty() ? levelsHead(r) : json(nullptr)}};
}

} // namespace

// The page's template with each marker "@NAME@" replaced by its part, in
// one pass, so that nothing put in is searched for markers.
std::string reportHtml(const std::vector<CheckedPicture>& pictures) {
  json heads = json::array();
  for (const CheckedPicture& picture : pictures)
    heads.push_back(pictureHead(picture));
  const std::string data =
      json({{"pictures", heads}}).dump(-1, ' ', false, json::error_handler_t::replace);
  const std::string html = kReportPageHtml;
  size_t patches = 0;
  for (const CheckedPicture& picture : pictures)
    patches += picture.result.traces.size();
  std::string page;
  page.reserve(html.size() + std::strlen(kReportPageCss) + std::strlen(kReportPageJs) +
               data.size() + 64 * patches);
  for (size_t at = 0;;) {
    const size_t marker = html.find('@', at);
    const size_t end = marker == std::string::npos ? marker : html.find('@', marker + 1);
    if (end == std::string::npos) {
      page.append(html, at, std::string::npos);
      return page;
    }
    page.append(html, at, marker - at);
    const std::string name = html.substr(marker + 1, end - marker - 1);
    if (name == "STYLE")
      page += kReportPageCss;
    else if (name == "SCRIPT")
      page += kReportPageJs;
    else if (name == "DATA")
      appendScriptJson(page, data);
    else if (name == "COLUMNS")
      for (size_t i = 0; i < pictures.size(); ++i)
        appendColumns(page, i, pictures[i].result, pictures[i].error.empty());
    else
      page.append(html, marker, end + 1 - marker);
    at = end + 1;
  }
}

} // namespace tessview
