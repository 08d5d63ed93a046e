#include "png_file.h"

#include <tesskit/util/atomic_file.h>

#include <png.h>

#include <cstring>
#include <vector>

static_assert(kPngRowFilters == PNG_FILTER_UP, "the filter is libpng's");

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void noFlush(png_structp) {}

// Keeps libpng's message, then returns to encode's setjmp.
void keepError(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

// Encodes into out; false, with libpng's message in error, when libpng
// reports an error.
bool encode(std::vector<uint8_t>& out, int width, int height, int channels, const uint8_t* pixels,
            std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, keepError, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, &info);
    error = "libpng cannot start an encoder";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kPngRowFilters);
  png_set_compression_level(png, kPngCompressionLevel);
  png_write_info(png, info);
  const size_t stride = static_cast<size_t>(width * channels);
  for (size_t y = 0; y < static_cast<size_t>(height); ++y)
    png_write_row(png, const_cast<png_bytep>(pixels + stride * y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The reason as the caller wants it, and false.
bool fail(std::string* reason, const std::string& text) {
  if (reason)
    *reason = text;
  return false;
}

} // namespace

bool encodePng(int width, int height, int channels, const uint8_t* pixels,
               std::vector<uint8_t>& encoded, std::string* reason) {
  if (width <= 0 || height <= 0)
    return fail(reason, "the image size is not positive");
  if (channels != 3 && channels != 4)
    return fail(reason, "the image has neither 3 nor 4 channels");
  if (!pixels)
    return fail(reason, "there are no pixels");
  encoded.clear();
  std::string error;
  return encode(encoded, width, height, channels, pixels, error) || fail(reason, error);
}

bool writePngFile(const std::string& path, int width, int height, int channels,
                  const uint8_t* pixels, std::string* reason) {
  std::vector<uint8_t> encoded;
  if (!encodePng(width, height, channels, pixels, encoded, reason))
    return false;
  int failure = 0;
  if (!tesskit::writeFileAtomically(path.c_str(), encoded.data(), encoded.size(), &failure))
    return fail(reason, std::strerror(failure));
  return true;
}
