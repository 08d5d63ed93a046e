#include "tessview/core/sweep.h"

#include "tessview/core/decimal.h"
#include "tessview/core/named_values.h"
#include "tessview/core/quoted.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace tessview {

namespace {

// The levels and choices each key sets, as bits: inner 0-1, outer 2-5,
// spacing 6, domain 7.
struct KeyRow {
  SweepKey key;
  const char* name;
  unsigned sets;
};

const KeyRow kKeys[] = {
    {SweepKey::Inner, "inner", 0x3},      {SweepKey::Inner1, "inner1", 0x1},
    {SweepKey::Inner2, "inner2", 0x2},    {SweepKey::Outer, "outer", 0x3c},
    {SweepKey::Outer1, "outer1", 0x4},    {SweepKey::Outer2, "outer2", 0x8},
    {SweepKey::Outer3, "outer3", 0x10},   {SweepKey::Outer4, "outer4", 0x20},
    {SweepKey::Spacing, "spacing", 0x40}, {SweepKey::Domain, "domain", 0x80},
};

const char* const kAccepted =
    "KEY=START:END:STEP or KEY=A,B,... with KEY one of inner, inner1, inner2, outer, outer1 to "
    "outer4 (levels), spacing or domain (names)";

// A ten-thousandth of a step: how near a range's end a value must come.
constexpr double kEndTolerance = 1e-4;

const KeyRow& keyRow(SweepKey key) { return kKeys[static_cast<int>(key)]; }

bool isLevelKey(SweepKey key) { return key != SweepKey::Spacing && key != SweepKey::Domain; }

bool fail(std::string& error, const std::string& message) {
  error = message;
  return false;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? at : at - start));
    if (at == std::string::npos)
      return parts;
    start = at + 1;
  }
}

// A number of an axis, 0 or above: the float it gives a level, and the
// value as a double, for a range's arithmetic. what: "level", "start", ...
bool readNumber(const std::string& named, const std::string& what, const std::string& text,
                double& exact, float& level, std::string& error) {
  const std::string which = named + ": the " + what + " " + quoted(text);
  const std::string accepted = what == "step" ? "a step above 0" : "numbers 0 or above";
  if (!isDecimal(text))
    return fail(error, which + " is not a decimal number (accepted: " + accepted +
                           " written as digits with an optional sign, point and exponent, "
                           "e.g. 2, 2.5, .5 or 1e3)");
  float value = 0.0f;
  const bool inRange = readDecimal(text, value);
  if (text[0] == '-' && (!inRange || value < 0.0f))
    return fail(error, which + " is negative (accepted: " + accepted + ")");
  if (!inRange)
    return fail(error, which + " is too large (accepted: " + accepted + ", up to about 3.4e38)");
  level = value == 0.0f ? 0.0f : value; // -0 becomes 0
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  double wide = 0.0;
  const auto read = std::from_chars(first, text.data() + text.size(), wide);
  exact = read.ec == std::errc() && wide > 0.0 ? wide : level;
  return true;
}

bool parseRange(const std::string& named, const std::string& text, SweepAxis& axis,
                std::string& error) {
  const std::vector<std::string> parts = split(text, ':');
  if (parts.size() != 3)
    return fail(error, named + " is not a range (accepted: " + std::string(kAccepted) + ")");
  double start = 0, end = 0, step = 0;
  float startLevel = 0, endLevel = 0, stepLevel = 0;
  if (!readNumber(named, "start", parts[0], start, startLevel, error) ||
      !readNumber(named, "end", parts[1], end, endLevel, error) ||
      !readNumber(named, "step", parts[2], step, stepLevel, error))
    return false;
  if (!(step > 0.0))
    return fail(error, named + ": the step " + quoted(parts[2]) +
                           " is not above 0 (accepted: a step above 0)");
  if (end < start)
    return fail(error, named + ": the end " + quoted(parts[1]) + " is below the start " +
                           quoted(parts[0]) +
                           " (accepted: START:END:STEP with END at or above "
                           "START)");
  const double span = (end - start) / step;
  if (!(span < static_cast<double>(kMaxSweepPictures)))
    return fail(error, named + " has more than " + std::to_string(kMaxSweepPictures) +
                           " values (accepted: at most " + std::to_string(kMaxSweepPictures) +
                           " pictures in a sweep)");
  const long count = static_cast<long>(std::floor(span + kEndTolerance)) + 1;
  for (long i = 0; i < count; ++i) {
    double value = start + static_cast<double>(i) * step;
    if (std::fabs(value - end) <= kEndTolerance * step)
      value = end;
    SweepValue v;
    v.level = static_cast<float>(value);
    if (!axis.values.empty() && axis.values.back().level == v.level)
      return fail(error, named + ": the values near " + shortestText(v.level) +
                             " are too close together for a float to tell apart (accepted: a "
                             "larger step)");
    v.text = shortestText(v.level);
    axis.values.push_back(v);
  }
  return true;
}

template <typename Enum, int Count>
bool parseChoice(const std::string& named, const std::string& text, const Enum (&values)[Count],
                 const char* (*name)(Enum), Enum& out, std::string& error) {
  std::string accepted;
  if (findByName(text, values, name, out, accepted))
    return true;
  return fail(error, named + ": unknown value " + quoted(text) + " (accepted: " + accepted + ")");
}

const Spacing kSpacings[] = {Spacing::Equal, Spacing::FractionalEven, Spacing::FractionalOdd};
const Domain kDomains[] = {Domain::Triangles, Domain::Quads, Domain::Isolines};

bool sameValue(SweepKey key, const SweepValue& a, const SweepValue& b) {
  return key == SweepKey::Spacing  ? a.spacing == b.spacing
         : key == SweepKey::Domain ? a.domain == b.domain
                                   : a.level == b.level;
}

bool parseList(const std::string& named, const std::string& text, SweepAxis& axis,
               std::string& error) {
  for (const std::string& item : split(text, ',')) {
    SweepValue v;
    if (axis.key == SweepKey::Spacing) {
      if (!parseChoice(named, item, kSpacings, spacingName, v.spacing, error))
        return false;
      v.text = spacingName(v.spacing);
    } else if (axis.key == SweepKey::Domain) {
      if (!parseChoice(named, item, kDomains, domainName, v.domain, error))
        return false;
      v.text = domainName(v.domain);
    } else {
      double exact = 0;
      if (!readNumber(named, "level", item, exact, v.level, error))
        return false;
      v.text = shortestText(v.level);
    }
    for (const SweepValue& before : axis.values)
      if (sameValue(axis.key, before, v))
        return fail(error, named + " repeats " + quoted(item) + " (accepted: distinct values)");
    axis.values.push_back(v);
  }
  return true;
}

// The value index of each axis for a picture: the last axis varies fastest.
std::vector<size_t> valueIndices(const std::vector<SweepAxis>& axes, size_t picture) {
  std::vector<size_t> indices(axes.size());
  for (size_t a = axes.size(); a-- > 0;) {
    const size_t count = axes[a].values.size();
    indices[a] = picture % count;
    picture /= count;
  }
  return indices;
}

} // namespace

const char* sweepKeyName(SweepKey key) { return keyRow(key).name; }

bool parseSweep(const std::string& axisText, SweepAxis& axis, std::string& error) {
  const std::string named = "--sweep " + quoted(axisText);
  const size_t equals = axisText.find('=');
  const std::string key = axisText.substr(0, equals);
  const KeyRow* row = nullptr;
  for (const KeyRow& candidate : kKeys)
    if (key == candidate.name)
      row = &candidate;
  if (equals == std::string::npos)
    return fail(error, named + " has no KEY= (accepted: " + std::string(kAccepted) + ")");
  if (!row)
    return fail(error, named + " has an unknown key " + quoted(key) +
                           " (accepted: " + std::string(kAccepted) + ")");
  axis = SweepAxis();
  axis.key = row->key;
  const std::string values = axisText.substr(equals + 1);
  if (values.find(':') == std::string::npos)
    return parseList(named, values, axis, error);
  if (!isLevelKey(axis.key))
    return fail(error, named + ": " + key +
                           " takes a list of names, not a range (accepted: " + key + "=A,B,...)");
  return parseRange(named, values, axis, error);
}

bool checkSweeps(const std::vector<SweepAxis>& axes, std::string& error) {
  unsigned set = 0;
  for (size_t a = 0; a < axes.size(); ++a) {
    const KeyRow& row = keyRow(axes[a].key);
    if (set & row.sets) {
      for (size_t b = 0; b < a; ++b)
        if (keyRow(axes[b].key).sets & row.sets)
          return fail(error, std::string("--sweep ") + keyRow(axes[b].key).name + " and --sweep " +
                                 row.name + " set the same " +
                                 (isLevelKey(row.key) ? "level" : "setting") +
                                 " (accepted: each level, the spacing and the domain in one axis "
                                 "at most)");
    }
    set |= row.sets;
  }
  size_t count = 1;
  for (const SweepAxis& axis : axes) {
    if (axis.values.size() > kMaxSweepPictures / count)
      return fail(error, "the --sweep axes make more than " + std::to_string(kMaxSweepPictures) +
                             " pictures (accepted: at most " + std::to_string(kMaxSweepPictures) +
                             ")");
    count *= axis.values.size();
  }
  return true;
}

size_t sweepCount(const std::vector<SweepAxis>& axes) {
  size_t count = axes.empty() ? 0 : 1;
  for (const SweepAxis& axis : axes)
    count *= axis.values.size();
  return count;
}

TessSettings sweepSettings(const std::vector<SweepAxis>& axes, size_t picture,
                           const TessSettings& base) {
  TessSettings settings = base;
  const std::vector<size_t> indices = valueIndices(axes, picture);
  for (size_t a = 0; a < axes.size(); ++a) {
    const SweepValue& v = axes[a].values[indices[a]];
    const unsigned sets = keyRow(axes[a].key).sets;
    for (int i = 0; i < 2; ++i)
      if (sets & (1u << i))
        settings.inner[i] = v.level;
    for (int i = 0; i < 4; ++i)
      if (sets & (4u << i))
        settings.outer[i] = v.level;
    if (axes[a].key == SweepKey::Spacing)
      settings.spacing = v.spacing;
    if (axes[a].key == SweepKey::Domain)
      settings.domain = v.domain;
  }
  return settings;
}

std::vector<std::string> sweepLabel(const std::vector<SweepAxis>& axes, size_t picture) {
  std::vector<std::string> lines;
  const std::vector<size_t> indices = valueIndices(axes, picture);
  for (size_t a = 0; a < axes.size(); ++a)
    lines.push_back(std::string(sweepKeyName(axes[a].key)) + "=" + axes[a].values[indices[a]].text);
  return lines;
}

std::string sweepFileName(const std::vector<SweepAxis>& axes, size_t picture) {
  std::string name;
  for (const std::string& part : sweepLabel(axes, picture))
    name += (name.empty() ? "" : "-") + part;
  return name + ".png";
}

std::string shortestText(float value) {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);
  std::string shortest(text, written.ptr);
  // "1e+20" as "1e20", "1e-05" as "1e-5".
  const size_t e = shortest.find('e');
  if (e == std::string::npos)
    return shortest;
  std::string exponent = shortest.substr(e + 1);
  const bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+'))
    exponent.erase(0, 1);
  while (exponent.size() > 1 && exponent[0] == '0')
    exponent.erase(0, 1);
  return shortest.substr(0, e + 1) + (negative ? "-" : "") + exponent;
}

SheetLayout sheetLayout(const std::vector<SweepAxis>& axes, int pictureWidth, int pictureHeight) {
  SheetLayout layout;
  if (axes.empty())
    return layout;
  layout.columns = static_cast<int>(axes.back().values.size());
  layout.rows = static_cast<int>(sweepCount(axes) / axes.back().values.size());
  layout.labelHeight = static_cast<int>(axes.size()) * kSheetLineHeight + 2 * kSheetPadding;
  layout.cellWidth = pictureWidth;
  layout.cellHeight = pictureHeight + layout.labelHeight;
  layout.width = static_cast<long long>(layout.columns) * layout.cellWidth;
  layout.height = static_cast<long long>(layout.rows) * layout.cellHeight;
  return layout;
}

long long sheetCellX(const SheetLayout& layout, size_t picture) {
  return static_cast<long long>(picture % static_cast<size_t>(layout.columns)) * layout.cellWidth;
}

long long sheetCellY(const SheetLayout& layout, size_t picture) {
  return static_cast<long long>(picture / static_cast<size_t>(layout.columns)) * layout.cellHeight;
}

void frameSheetCell(std::vector<uint8_t>& sheet, const SheetLayout& layout, size_t picture,
                    const uint8_t rgb[3]) {
  const long long x0 = sheetCellX(layout, picture);
  const long long y0 = sheetCellY(layout, picture);
  for (long long y = 0; y < layout.cellHeight; ++y)
    for (long long x = 0; x < layout.cellWidth; ++x) {
      const bool edge = x < kSheetFrame || y < kSheetFrame || x >= layout.cellWidth - kSheetFrame ||
                        y >= layout.cellHeight - kSheetFrame;
      if (edge)
        std::memcpy(&sheet[static_cast<size_t>(((y0 + y) * layout.width + x0 + x) * 3)], rgb, 3);
    }
}

} // namespace tessview
