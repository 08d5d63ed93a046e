// tessview's Bezier patch text over arbitrary bytes. Properties, against a
// line-by-line transcription of the format written here apart from the
// parser (a state machine for the numbers, strtof for their values): the
// text parses exactly when every line is blank, a comment or three numbers in
// a float's range and the points are a positive multiple of 16; the patches
// then hold every point line's values in order; a refusal is one line with
// no control characters that names the file, names the first bad line when
// there is one, and leaves the patches as they were.
#include "tessview/io/bezier_file.h"
#include "fuzz_check.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace tessview;

namespace {

// The number grammar as a state machine: sign, digits, point, exponent.
bool wellFormedNumber(const std::string& s) {
  enum { Start, Sign, Whole, Point, Fraction, E, ESign, Exponent, Bad };
  int state = Start;
  for (char c : s) {
    const bool digit = c >= '0' && c <= '9';
    const bool sign = c == '+' || c == '-';
    const bool e = c == 'e' || c == 'E';
    switch (state) {
    case Start:
      state = sign ? Sign : digit ? Whole : c == '.' ? Point : Bad;
      break;
    case Sign:
      state = digit ? Whole : c == '.' ? Point : Bad;
      break;
    case Whole:
      state = digit ? Whole : c == '.' ? Fraction : e ? E : Bad;
      break;
    case Point:
      state = digit ? Fraction : Bad;
      break;
    case Fraction:
      state = digit ? Fraction : e ? E : Bad;
      break;
    case E:
      state = sign ? ESign : digit ? Exponent : Bad;
      break;
    case ESign:
      state = digit ? Exponent : Bad;
      break;
    case Exponent:
      state = digit ? Exponent : Bad;
      break;
    default:
      return false;
    }
  }
  return state == Whole || state == Fraction || state == Exponent;
}

// A well-formed number's float (one too small for a float reads as zero),
// false when it is infinite.
bool inRange(const std::string& s, float& value) {
  value = std::strtof(s.c_str(), nullptr);
  return std::isfinite(value);
}

struct Expectation {
  int badLine = 0; // the first line that is not blank, a comment or a point
  std::vector<float> values;
};

Expectation expect(const std::string& text) {
  Expectation out;
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string line = lines[n];
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    const size_t hash = line.find('#');
    if (hash != std::string::npos)
      line.resize(hash);
    std::vector<std::string> fields;
    std::string field;
    for (char c : line + ' ') {
      if (c == ' ' || c == '\t') {
        if (!field.empty())
          fields.push_back(field);
        field.clear();
      } else {
        field += c;
      }
    }
    bool good = fields.empty() || fields.size() == 3;
    float values[3];
    for (size_t i = 0; good && i < fields.size(); ++i)
      good = wellFormedNumber(fields[i]) && inRange(fields[i], values[i]);
    if (!good) {
      out.badLine = static_cast<int>(n + 1);
      return out;
    }
    if (fields.size() == 3)
      out.values.insert(out.values.end(), values, values + 3);
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20))
    return 0; // far from the patch limit, which the tests cover
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Expectation expected = expect(text);
  const size_t points = expected.values.size() / 3;

  BezierPatch marker;
  std::memset(&marker, 0x5a, sizeof marker);
  std::vector<BezierPatch> patches(1, marker);
  std::string error;
  const bool parsed = parseBezierPatches(text, "fuzz.bezier", patches, error);
  const bool wellFormed = expected.badLine == 0 && points > 0 && points % 16 == 0;
  FUZZ_CHECK(parsed == wellFormed);

  if (parsed) {
    FUZZ_CHECK(patches.size() * 16 == points);
    for (size_t p = 0; p < points; ++p)
      FUZZ_CHECK(std::memcmp(patches[p / 16].points[p % 16], &expected.values[3 * p],
                             3 * sizeof(float)) == 0);
    return 0;
  }
  FUZZ_CHECK(patches.size() == 1 && std::memcmp(&patches[0], &marker, sizeof marker) == 0);
  FUZZ_CHECK(error.rfind("'fuzz.bezier' ", 0) == 0);
  for (char c : error)
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
  FUZZ_CHECK(error.find(" (accepted: ") != std::string::npos && error.back() == ')');
  if (expected.badLine)
    FUZZ_CHECK(error.rfind("'fuzz.bezier' line " + std::to_string(expected.badLine) + ": ", 0) ==
               0);
  else
    FUZZ_CHECK(error.find(points ? " has " + std::to_string(points) + " control points"
                                 : " has no control points") != std::string::npos);
  return 0;
}
