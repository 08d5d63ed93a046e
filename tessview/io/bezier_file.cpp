#include "tessview/io/bezier_file.h"

#include "tessview/core/decimal.h"
#include "tessview/core/quoted.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace tessview {

namespace {

const char* const kAcceptedFile = "(accepted: a readable file of Bezier control points)";
const char* const kAcceptedPoints = "(accepted: lines of three numbers x y z, 16 for each patch)";
const char* const kAcceptedNumber = "(accepted: decimal numbers such as 2, -0.5, .5, 5., 1e3)";

// Bad text longer than this is cut short in an error.
constexpr size_t kExcerptBytes = 40;

// Bad text quoted, cut short (not inside a UTF-8 sequence) when it is long.
std::string excerpt(std::string_view text) {
  if (text.size() <= kExcerptBytes)
    return quoted(std::string(text));
  size_t cut = kExcerptBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
    --cut;
  return quoted(std::string(text.substr(0, cut))) + "...";
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// The four cubic Bernstein polynomials at t.
void bernstein(float t, float b[4]) {
  const float s = 1 - t;
  b[0] = s * s * s;
  b[1] = 3 * t * s * s;
  b[2] = 3 * t * t * s;
  b[3] = t * t * t;
}

} // namespace

bool parseBezierPatches(const std::string& text, const std::string& name,
                        std::vector<BezierPatch>& patches, std::string& error) {
  const std::string file = quoted(name);
  std::vector<BezierPatch> read;
  size_t points = 0;
  size_t start = 0;
  for (size_t lineNumber = 1; start < text.size(); ++lineNumber) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    line = line.substr(0, line.find('#'));
    const auto where = [&] { return file + " line " + std::to_string(lineNumber); };

    float values[3];
    size_t count = 0;
    for (size_t pos = 0;;) {
      while (pos < line.size() && isSpace(line[pos]))
        ++pos;
      if (pos == line.size())
        break;
      size_t fieldEnd = pos;
      while (fieldEnd < line.size() && !isSpace(line[fieldEnd]))
        ++fieldEnd;
      const std::string_view field = line.substr(pos, fieldEnd - pos);
      pos = fieldEnd;
      if (!isDecimal(field)) {
        error = where() + ": " + excerpt(field) + " is not a number " + kAcceptedNumber;
        return false;
      }
      float value = 0;
      if (!readDecimal(field, value)) {
        error = where() + ": " + excerpt(field) +
                " is out of range (accepted: magnitudes up to about 3.4e38)";
        return false;
      }
      if (count < 3)
        values[count] = value;
      ++count;
    }
    if (count == 0)
      continue;
    if (count != 3) {
      // The line without its comment and the spaces around it.
      while (isSpace(line.front()))
        line.remove_prefix(1);
      while (isSpace(line.back()))
        line.remove_suffix(1);
      error = where() + ": " + std::to_string(count) +
              (count == 1 ? " number in " : " numbers in ") + excerpt(line) +
              " (accepted: three numbers x y z on a line)";
      return false;
    }
    if (points == kMaxBezierPatches * 16) {
      error = file + " has more than " + std::to_string(kMaxBezierPatches) +
              " patches (accepted: at most " + std::to_string(kMaxBezierPatches) +
              " patches of 16 points)";
      return false;
    }
    if (points % 16 == 0)
      read.emplace_back();
    std::memcpy(read.back().points[points % 16], values, sizeof values);
    ++points;
  }
  if (points == 0) {
    error = file + " has no control points " + kAcceptedPoints;
    return false;
  }
  if (points % 16 != 0) {
    error = file + " has " + std::to_string(points) +
            " control points (accepted: a multiple of 16, 16 for each patch)";
    return false;
  }
  patches = std::move(read);
  return true;
}

bool readBezierPatches(const std::string& path, std::vector<BezierPatch>& patches,
                       std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = quoted(path) + " cannot be read: " + std::strerror(errno) + " " + kAcceptedFile;
    return false;
  }
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      error = quoted(path) + " cannot be read: " + std::strerror(errno) + " " + kAcceptedFile;
      ::close(fd);
      return false;
    }
    if (n == 0)
      break;
    if (text.size() + static_cast<size_t>(n) > kMaxBezierFileBytes) {
      const std::string limit = std::to_string(kMaxBezierFileBytes >> 20) + " MiB";
      error = quoted(path) + " is larger than " + limit +
              " (accepted: a Bezier patch file of at most " + limit + ")";
      ::close(fd);
      return false;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return parseBezierPatches(text, path, patches, error);
}

void evaluateBezier(const BezierPatch& patch, float u, float v, float out[3]) {
  float bu[4], bv[4];
  bernstein(u, bu);
  bernstein(v, bv);
  out[0] = out[1] = out[2] = 0;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      const float weight = bv[row] * bu[column];
      for (int k = 0; k < 3; ++k)
        out[k] += weight * patch.points[4 * row + column][k];
    }
}

} // namespace tessview
