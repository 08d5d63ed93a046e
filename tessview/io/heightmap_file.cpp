#include "tessview/io/heightmap_file.h"

#include "tessview/core/quoted.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessview {

namespace {

const char* const kAccepted =
    " (accepted: a PNG image, gray or colour, at most 8192 pixels on a side)";

bool fail(std::string& error, const std::string& path, const std::string& reason) {
  error = quoted(path) + " " + reason + kAccepted;
  return false;
}

// One decoding's state and results. libpng reports errors by longjmp out of
// decode(), so everything here is plain data that the caller frees, and
// decode() itself holds nothing with a destructor.
struct Decoding {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int channels = 0; // after expansion: 1 gray, 2 gray and alpha, 3 RGB, 4 RGBA
  int bitDepth = 0; // after expansion: 8 or 16
  size_t rowBytes = 0;
  unsigned char* pixels = nullptr; // height rows of rowBytes, from malloc
  png_bytep* rows = nullptr;       // into pixels, from malloc
  int readErrno = 0;               // the system's reason when a read failed
  bool endOfFile = false;          // the file ended before libpng was done
  bool tooLarge = false;
  bool outOfMemory = false;
  char message[256] = {}; // libpng's error
};

void onError(png_structp png, png_const_charp message) {
  Decoding* d = static_cast<Decoding*>(png_get_error_ptr(png));
  std::snprintf(d->message, sizeof d->message, "%s", message ? message : "");
  png_longjmp(png, 1);
}

// Warnings are for what libpng can read past (e.g. a damaged ancillary
// chunk, which it drops); the heights are still right, so they go nowhere.
void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep data, size_t length) {
  Decoding* d = static_cast<Decoding*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, d->file) == length)
    return;
  if (std::ferror(d->file))
    d->readErrno = errno ? errno : EIO;
  else
    d->endOfFile = true;
  png_error(png, "read failed");
}

// Decodes d.file (its 8 signature bytes already read) into d.pixels, every
// sample 8 or 16 bits wide. False on any error, with d saying which.
bool decode(Decoding& d) {
  d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, onError, onWarning);
  d.info = d.png ? png_create_info_struct(d.png) : nullptr;
  if (!d.info) {
    d.outOfMemory = true;
    return false;
  }
  if (setjmp(png_jmpbuf(d.png)))
    return false;
  png_set_read_fn(d.png, &d, readBytes);
  png_set_sig_bytes(d.png, 8);
  // Sizes are ours to refuse, with the size in the message: lift libpng's
  // own limit (a million pixels a side) to the format's.
  png_set_user_limits(d.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(d.png, d.info);
  d.width = png_get_image_width(d.png, d.info);
  d.height = png_get_image_height(d.png, d.info);
  if (d.width > kMaxHeightmapSide || d.height > kMaxHeightmapSide) {
    d.tooLarge = true;
    return false;
  }
  // Expansion only: palettes to RGB, low gray depths to 8 bits. No gamma,
  // no stripping of 16 bits, no composition of alpha.
  if (png_get_color_type(d.png, d.info) == PNG_COLOR_TYPE_PALETTE)
    png_set_palette_to_rgb(d.png);
  png_set_expand_gray_1_2_4_to_8(d.png);
  png_set_interlace_handling(d.png);
  png_read_update_info(d.png, d.info);
  d.channels = png_get_channels(d.png, d.info);
  d.bitDepth = png_get_bit_depth(d.png, d.info);
  d.rowBytes = png_get_rowbytes(d.png, d.info);
  d.pixels = static_cast<unsigned char*>(std::malloc(d.rowBytes * d.height));
  d.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * d.height));
  if (!d.pixels || !d.rows) {
    d.outOfMemory = true;
    return false;
  }
  for (png_uint_32 y = 0; y < d.height; ++y)
    d.rows[y] = d.pixels + d.rowBytes * y;
  png_read_image(d.png, d.rows);
  png_read_end(d.png, nullptr); // the rest of the file too: a cut-off end is an error
  return true;
}

// The heights from decoded samples: gray as it is, colour by luminance,
// alpha ignored.
void toHeights(const Decoding& d, Heightmap& map) {
  const bool wide = d.bitDepth == 16;
  const float top = wide ? 65535.0f : 255.0f;
  const bool color = d.channels >= 3;
  map.width = static_cast<int>(d.width);
  map.height = static_cast<int>(d.height);
  map.values.resize(static_cast<size_t>(d.width) * d.height);
  float* out = map.values.data();
  for (png_uint_32 y = 0; y < d.height; ++y) {
    const unsigned char* row = d.rows[y];
    for (png_uint_32 x = 0; x < d.width; ++x) {
      unsigned sample[3];
      for (size_t k = 0; k < (color ? 3u : 1u); ++k) {
        const size_t at = x * static_cast<size_t>(d.channels) + k;
        sample[k] = wide ? static_cast<unsigned>(row[2 * at] << 8 | row[2 * at + 1]) : row[at];
      }
      if (!color) {
        *out++ = static_cast<float>(sample[0]) / top;
        continue;
      }
      const double luminance = (0.2126 * sample[0] + 0.7152 * sample[1] + 0.0722 * sample[2]) / top;
      *out++ = static_cast<float>(std::min(luminance, 1.0));
    }
  }
}

} // namespace

bool readHeightmap(const std::string& path, Heightmap& map, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file)
    return fail(error, path, std::string("cannot be opened: ") + std::strerror(errno));
  png_byte signature[8];
  errno = 0;
  const size_t got = std::fread(signature, 1, sizeof signature, file);
  const int readErrno = errno ? errno : EIO;
  const bool readFailed = std::ferror(file);
  if (got < sizeof signature) {
    std::fclose(file);
    if (readFailed)
      return fail(error, path, std::string("cannot be read: ") + std::strerror(readErrno));
    if (got == 0)
      return fail(error, path, "is empty");
    if (png_sig_cmp(signature, 0, got) == 0)
      return fail(error, path, "is cut short");
    return fail(error, path, "is not a PNG file");
  }
  if (png_sig_cmp(signature, 0, sizeof signature) != 0) {
    std::fclose(file);
    return fail(error, path, "is not a PNG file");
  }

  Decoding d;
  d.file = file;
  const bool decoded = decode(d);
  Heightmap read;
  if (decoded)
    toHeights(d, read);
  png_destroy_read_struct(&d.png, &d.info, nullptr);
  std::free(d.rows);
  std::free(d.pixels);
  std::fclose(file);

  if (decoded) {
    map = std::move(read);
    return true;
  }
  const std::string size = std::to_string(d.width) + "x" + std::to_string(d.height);
  if (d.readErrno)
    return fail(error, path, std::string("cannot be read: ") + std::strerror(d.readErrno));
  if (d.endOfFile)
    return fail(error, path, "is cut short");
  if (d.tooLarge)
    return fail(error, path, "is too large: " + size);
  if (d.outOfMemory)
    return fail(error, path, "does not fit in memory: " + size);
  return fail(error, path, "is a corrupt PNG: " + oneLine(d.message));
}

Heightmap generatedHeightmap() {
  constexpr int kSide = 256;
  constexpr double kPi = 3.14159265358979323846;
  struct Hill {
    double u, v, radius, height;
  };
  const Hill hills[] = {
      {0.25, 0.28, 0.16, 0.55},
      {0.72, 0.30, 0.15, 0.80},
      {0.62, 0.80, 0.18, 0.45},
      {0.18, 0.78, 0.14, 0.35},
  };
  std::vector<double> raw(kSide * kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const double u = x / double(kSide - 1);
      const double v = y / double(kSide - 1);
      double h = 0.15 * u; // a gentle tilt
      for (const Hill& hill : hills) {
        const double du = (u - hill.u) / hill.radius, dv = (v - hill.v) / hill.radius;
        h += hill.height * std::exp(-(du * du + dv * dv));
      }
      // A valley winding across the map between the hills.
      const double across = (v - 0.55 - 0.08 * std::sin(2 * kPi * u)) / 0.11;
      h -= 0.5 * std::exp(-across * across);
      raw[static_cast<size_t>(y * kSide + x)] = h;
    }
  }
  const auto [lowest, highest] = std::minmax_element(raw.begin(), raw.end());
  const double low = *lowest, span = *highest - *lowest;
  Heightmap map;
  map.width = kSide;
  map.height = kSide;
  map.values.reserve(raw.size());
  for (double h : raw)
    map.values.push_back(static_cast<float>((h - low) / span));
  return map;
}

} // namespace tessview
