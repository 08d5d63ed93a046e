// The heightmap loader against PNG files that the tests encode with libpng
// itself, and the built-in heightmap.

#include "tessview/io/heightmap_file.h"

#include "test_files.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using tessview::generatedHeightmap;
using tessview::Heightmap;
using tessview::readHeightmap;

// Ends each refusal that the loader gives in these tests, after the path and the reason.
const std::string kAccepted =
    " (accepted: a PNG image, gray or colour, at most 8192 pixels on a side)";

// A local in each test that needs files; it removes the folder and what was written into it when
// the test ends, passed or failed.
struct Folder {
  std::filesystem::path path = freshTestFolder("heightmap");
  ~Folder() { std::filesystem::remove_all(path); }
  // Gives a string rather than a path, because the loader and writeFile take strings.
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // ASSERT needs a function that returns void, which is why this one reports nothing back. On
  // failure it leaves this helper, and the calling test goes on.
  ASSERT_TRUE(out.good()) << path;
}

// An image to encode: samples as stored (one a byte for depths below 8,
// which libpng packs), channels as the colour type has, rows top first.
struct PngImage {
  int width = 0;
  int height = 0;
  int colorType = PNG_COLOR_TYPE_GRAY;
  int bitDepth = 8;
  bool interlaced = false;
  double gamma = 0; // the gAMA chunk's file gamma; 0: no chunk
  // Left empty for images without a palette, and then no PLTE chunk is written.
  std::vector<png_color> palette;
  // May be shorter than the palette: PNG treats the entries without an alpha as opaque.
  std::vector<png_byte> paletteAlpha; // a tRNS chunk
  std::string comment;                // a tEXt chunk before the pixels
  std::vector<unsigned> samples;
};

// Samples for each pixel. A palette image stores one index, so it counts as one channel even
// though its entries are colours.
int channelsOf(int colorType) {
  switch (colorType) {
  case PNG_COLOR_TYPE_GRAY_ALPHA:
    return 2;
  case PNG_COLOR_TYPE_RGB:
    return 3;
  case PNG_COLOR_TYPE_RGB_ALPHA:
    return 4;
  default:
    return 1; // gray, palette
  }
}

PngImage image(int colorType, int bitDepth, int width, std::vector<unsigned> samples) {
  PngImage p;
  p.colorType = colorType;
  p.bitDepth = bitDepth;
  p.width = width;
  // The height follows from the number of samples: 90 RGB samples at width 6 give 90 / (6 * 3) = 5
  // rows. The division drops an unfinished row, which encodePng then notices, as the sizes no
  // longer match. It has to come before the move below, which takes the samples away.
  p.height = static_cast<int>(samples.size()) / (width * channelsOf(colorType));
  p.samples = std::move(samples);
  return p;
}

// Takes the image by value and returns it changed, so that calls can be nested around image() in
// the tables of cases.
PngImage withPalette(PngImage p, std::vector<png_color> palette, std::vector<png_byte> alpha = {}) {
  p.palette = std::move(palette);
  p.paletteAlpha = std::move(alpha);
  return p;
}

PngImage withGamma(PngImage p, double gamma) {
  p.gamma = gamma;
  return p;
}

void appendBytes(png_structp png, png_bytep data, size_t size) {
  // The pointer is the string that encodeRows registered with png_set_write_fn. libpng delivers
  // the file in pieces, and appending them in order builds it up in memory.
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), size);
}

// There is nothing to flush in a string. Passing null instead would make libpng use its own flush,
// which takes the pointer for a FILE.
void noFlush(png_structp) {}

// libpng's encoding of the image's rows into out. Nothing with a destructor
// is made here: libpng's errors longjmp back to the setjmp.
bool encodeRows(const PngImage& image, png_bytep* rows, std::string& out) {
  // libpng compares the version string with the library it runs against and returns null on a
  // mismatch.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The order matters: info is null when either structure could not be made, and then setjmp must
  // not touch png. setjmp returns 0 at first; an error in a later libpng call comes back here with
  // another value, and the structures are freed.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  // libpng limits a side to a million pixels unless told otherwise, and the test of large sides
  // has to encode an image 1000001 wide.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // The header comes first, since the calls after it depend on its colour type and bit depth.
  png_set_IHDR(png, info, static_cast<unsigned>(image.width), static_cast<unsigned>(image.height),
               image.bitDepth, image.colorType,
               image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!image.palette.empty())
    png_set_PLTE(png, info, image.palette.data(), static_cast<int>(image.palette.size()));
  // Comes after the palette because its entries belong to the palette's.
  if (!image.paletteAlpha.empty())
    png_set_tRNS(png, info, image.paletteAlpha.data(), static_cast<int>(image.paletteAlpha.size()),
                 nullptr);
  if (image.gamma > 0)
    png_set_gAMA(png, info, image.gamma);
  png_text text{};
  if (!image.comment.empty()) {
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    // png_text has fields that are not const, hence the casts.
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>(image.comment.c_str());
    png_set_text(png, info, &text, 1);
  }
  // Writes what was set so far, so the palette, the gamma and the comment stand before the pixels
  // in the file.
  png_write_info(png, info);
  // The rows hold one sample in each byte, and libpng squeezes them together: ten 1-bit samples
  // end up in two bytes. Without this it would take the bytes for packed pixels already.
  if (image.bitDepth < 8)
    png_set_packing(png);
  // Takes the whole image at once and makes the seven passes of an interlaced one by itself, so
  // the caller's rows are the same in both cases.
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The PNG file's bytes.
std::string encodePng(const PngImage& image) {
  // Counted in samples, not bytes: five RGB pixels make 15.
  const size_t perRow = static_cast<size_t>(image.width * channelsOf(image.colorType));
  const size_t height = static_cast<size_t>(image.height);
  EXPECT_EQ(image.samples.size(), perRow * height);
  // Bytes for one sample, not the image's width.
  const size_t width = image.bitDepth == 16 ? 2 : 1;
  std::vector<png_byte> bytes(perRow * height * width);
  for (size_t i = 0; i < image.samples.size(); ++i) {
    if (width == 2) {
      // PNG stores the high byte first: 257 becomes 1, 1 and 32768 becomes 128, 0.
      bytes[2 * i] = static_cast<png_byte>(image.samples[i] >> 8);
      bytes[2 * i + 1] = static_cast<png_byte>(image.samples[i]);
    } else
      bytes[i] = static_cast<png_byte>(image.samples[i]);
  }
  // Pointers into bytes, which therefore must not change size until the encoding is done.
  std::vector<png_bytep> rows(height);
  for (size_t y = 0; y < height; ++y)
    rows[y] = bytes.data() + perRow * width * y;
  std::string out;
  EXPECT_TRUE(encodeRows(image, rows.data(), out));
  return out;
}

// The offset of the first chunk of the type (at its length field) in a PNG
// file's bytes, or npos.
size_t findChunk(const std::string& file, const char* type) {
  // Starts after the eight bytes of the signature.
  size_t at = 8;
  // A chunk takes at least 12 bytes: four each for the length, the type and the checksum. Stopping
  // when fewer are left keeps the reads below inside the string.
  while (at + 12 <= file.size()) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(file.data() + at);
    const size_t length = size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | p[3];
    if (file.compare(at + 4, 4, type) == 0)
      return at;
    // The length field counts the data alone, so 12 is added to reach the next chunk.
    at += 12 + length;
  }
  return std::string::npos;
}

size_t chunkLength(const std::string& file, size_t chunk) {
  // chunk must be an offset that findChunk returned, and not npos.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(file.data() + chunk);
  return size_t(p[0]) << 24 | size_t(p[1]) << 16 | size_t(p[2]) << 8 | p[3];
}

// Writes the right checksum for the chunk's type and data.
void mendCrc(std::string& file, size_t chunk) {
  // The checksum covers the type and the data but not the length field, so it starts four bytes
  // into the chunk and runs over 4 + length bytes.
  const size_t length = chunkLength(file, chunk);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + chunk + 4),
                          static_cast<uInt>(4 + length));
  // Stored after the data, high byte first: the shifts are 24, 16, 8 and 0.
  for (int k = 0; k < 4; ++k)
    file[chunk + 8 + length + static_cast<size_t>(k)] = static_cast<char>(crc >> (24 - 8 * k));
}

// The process's open file descriptors.
size_t openDescriptors() {
  // Listing the folder opens a descriptor itself and may count it. That happens at each call, so
  // two counts can still be compared.
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++n;
  return n;
}

// The weights add up to 1, so white gives 1 whatever the depth; top is the largest sample, 255 or
// 65535.
double luma(double r, double g, double b, double top) {
  return (0.2126 * r + 0.7152 * g + 0.0722 * b) / top;
}

float heightAt(const Heightmap& map, int x, int y) {
  // Rows follow one another from the top, each map.width values long. x and y must lie inside the
  // map.
  return map.values[static_cast<size_t>(y * map.width + x)];
}

struct Pixel {
  int x, y;
  // A double, so that it can hold the luminances; a float from an exact case fits in it without
  // loss.
  double expected;
};

struct ValueCase {
  const char* name;
  PngImage image;
  // A choice of pixels; the remaining ones are checked just for the range 0 to 1.
  std::vector<Pixel> pixels;
  double tolerance; // 0: the very float
};

TEST(ReadHeightmap, ValuesAtChosenPixels) {
  // The palette case uses the indices 2, 0, 1, 3, so it reads white, red, blue and black as 1,
  // 0.2126, 0.0722 and 0. Its alphas of 0 and 128 fall on red and blue and must not change them.
  const std::vector<png_color> primaries = {{255, 0, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}};
  std::vector<png_color> sixteen;
  // Sixteen colours whose channels run differently, so a wrong index or swapped channels change
  // the height. Entry 15 is (255, 0, 238), as 750 % 256 = 238.
  for (int i = 0; i < 16; ++i)
    sixteen.push_back({png_byte(i * 17), png_byte(255 - i * 17), png_byte(i * 50 % 256)});
  const auto sixteenAt = [&](int i) {
    const png_color& c = sixteen[static_cast<size_t>(i)];
    return luma(c.red, c.green, c.blue, 255);
  };
  // A gray height is the stored sample over the largest of its depth: 1, 3, 15, 255 or 65535. The
  // divisions are written in float so that they can match to the bit. Colours go through luma and
  // get a tolerance. Alpha and gAMA must leave the heights alone, so those cases expect the values
  // of the plain samples.
  const ValueCase cases[] = {
      {"8-bit gray, rows top first",
       image(PNG_COLOR_TYPE_GRAY, 8, 3, {0, 128, 255, 1, 254, 77}),
       {{0, 0, 0}, {1, 0, 128 / 255.0f}, {2, 0, 1}, {0, 1, 1 / 255.0f}, {2, 1, 77 / 255.0f}},
       0},
      {"16-bit gray keeps what 8 bits cannot hold",
       image(PNG_COLOR_TYPE_GRAY, 16, 3, {0, 1, 257, 32768, 65534, 65535}),
       {{0, 0, 0},
        {1, 0, 1 / 65535.0f},
        {2, 0, 257 / 65535.0f},
        {0, 1, 32768 / 65535.0f},
        {1, 1, 65534 / 65535.0f},
        {2, 1, 1}},
       0},
      {"1-bit gray across a byte boundary",
       image(PNG_COLOR_TYPE_GRAY, 1, 10,
             {1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0}),
       {{0, 0, 1}, {1, 0, 0}, {7, 0, 1}, {8, 0, 0}, {9, 0, 1}, {0, 1, 0}, {8, 1, 1}, {9, 1, 0}},
       0},
      {"2-bit gray",
       image(PNG_COLOR_TYPE_GRAY, 2, 5, {0, 1, 2, 3, 1}),
       {{0, 0, 0}, {1, 0, 1 / 3.0f}, {2, 0, 2 / 3.0f}, {3, 0, 1}, {4, 0, 1 / 3.0f}},
       0},
      {"4-bit gray",
       image(PNG_COLOR_TYPE_GRAY, 4, 5, {0, 5, 15, 7, 1}),
       {{0, 0, 0}, {1, 0, 5 / 15.0f}, {2, 0, 1}, {3, 0, 7 / 15.0f}, {4, 0, 1 / 15.0f}},
       0},
      {"8-bit RGB by luminance",
       image(PNG_COLOR_TYPE_RGB, 8, 5,
             {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 255, 255, 255}),
       {{0, 0, 0.2126}, {1, 0, 0.7152}, {2, 0, 0.0722}, {3, 0, luma(10, 20, 30, 255)}, {4, 0, 1}},
       1e-6},
      {"16-bit RGB keeps its precision",
       image(PNG_COLOR_TYPE_RGB, 16, 3, {65535, 0, 0, 1, 1, 1, 0, 0, 65535}),
       {{0, 0, 0.2126}, {1, 0, 1 / 65535.0}, {2, 0, 0.0722}},
       1e-7},
      {"8-bit RGBA: alpha changes nothing",
       image(PNG_COLOR_TYPE_RGB_ALPHA, 8, 4,
             {200, 100, 50, 0, 200, 100, 50, 1, 200, 100, 50, 128, 200, 100, 50, 255}),
       {{0, 0, luma(200, 100, 50, 255)},
        {1, 0, luma(200, 100, 50, 255)},
        {2, 0, luma(200, 100, 50, 255)},
        {3, 0, luma(200, 100, 50, 255)}},
       1e-6},
      {"16-bit RGBA: alpha changes nothing",
       image(PNG_COLOR_TYPE_RGB_ALPHA, 16, 2, {0, 65535, 0, 0, 1000, 2000, 3000, 65535}),
       {{0, 0, 0.7152}, {1, 0, luma(1000, 2000, 3000, 65535)}},
       1e-7},
      {"8-bit gray with alpha",
       image(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 3, {77, 0, 77, 255, 200, 10}),
       {{0, 0, 77 / 255.0f}, {1, 0, 77 / 255.0f}, {2, 0, 200 / 255.0f}},
       0},
      {"16-bit gray with alpha",
       image(PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2, {1, 0, 65534, 300}),
       {{0, 0, 1 / 65535.0f}, {1, 0, 65534 / 65535.0f}},
       0},
      {"8-bit palette with transparent entries",
       withPalette(image(PNG_COLOR_TYPE_PALETTE, 8, 4, {2, 0, 1, 3}), primaries, {0, 128}),
       {{0, 0, 1}, {1, 0, 0.2126}, {2, 0, 0.0722}, {3, 0, 0}},
       1e-6},
      {"4-bit palette",
       withPalette(image(PNG_COLOR_TYPE_PALETTE, 4, 5, {15, 0, 7, 3, 9}), sixteen),
       {{0, 0, sixteenAt(15)}, {1, 0, sixteenAt(0)}, {2, 0, sixteenAt(7)}, {4, 0, sixteenAt(9)}},
       1e-6},
      {"1-bit palette",
       withPalette(image(PNG_COLOR_TYPE_PALETTE, 1, 9, {1, 0, 0, 0, 0, 0, 0, 0, 1}),
                   {{0, 0, 255}, {0, 255, 0}}),
       {{0, 0, 0.7152}, {1, 0, 0.0722}, {8, 0, 0.7152}},
       1e-6},
      {"8-bit gray with a linear gAMA",
       withGamma(image(PNG_COLOR_TYPE_GRAY, 8, 4, {0, 30, 128, 255}), 1.0),
       {{0, 0, 0}, {1, 0, 30 / 255.0f}, {2, 0, 128 / 255.0f}, {3, 0, 1}},
       0},
      {"16-bit gray with a linear gAMA",
       withGamma(image(PNG_COLOR_TYPE_GRAY, 16, 3, {1, 20000, 65535}), 1.0),
       {{0, 0, 1 / 65535.0f}, {1, 0, 20000 / 65535.0f}, {2, 0, 1}},
       0},
      {"8-bit RGB with an odd gAMA",
       withGamma(image(PNG_COLOR_TYPE_RGB, 8, 2, {40, 80, 120, 250, 20, 5}), 0.25),
       {{0, 0, luma(40, 80, 120, 255)}, {1, 0, luma(250, 20, 5, 255)}},
       1e-6},
      {"palette with a gAMA",
       withGamma(withPalette(image(PNG_COLOR_TYPE_PALETTE, 8, 2, {0, 4}), sixteen), 1.0),
       {{0, 0, sixteenAt(0)}, {1, 0, sixteenAt(4)}},
       1e-6},
  };
  Folder folder;
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes over the same file.
    const std::string path = folder / "map.png";
    writeFile(path, encodePng(c.image));
    Heightmap map;
    std::string error;
    ASSERT_TRUE(readHeightmap(path, map, error)) << error;
    EXPECT_EQ(map.width, c.image.width);
    EXPECT_EQ(map.height, c.image.height);
    // An ASSERT, because heightAt below indexes the values without checking.
    ASSERT_EQ(map.values.size(), static_cast<size_t>(c.image.width * c.image.height));
    for (const Pixel& p : c.pixels) {
      // The cast gives back the exact float, since the expected value of such a case was a float
      // before it was widened.
      if (c.tolerance == 0)
        EXPECT_EQ(heightAt(map, p.x, p.y), static_cast<float>(p.expected))
            << "at " << p.x << "," << p.y;
      else
        EXPECT_NEAR(heightAt(map, p.x, p.y), p.expected, c.tolerance) << "at " << p.x << "," << p.y;
    }
    for (float v : map.values)
      EXPECT_TRUE(v >= 0 && v <= 1) << v;
  }
}

// Adam7 spreads an image over seven passes; the heights must come out as
// from the same image stored row by row.
TEST(ReadHeightmap, InterlacedReadsLikeNonInterlaced) {
  // Neither side is a multiple of 8, the size of Adam7's pattern, so some passes have rows or
  // columns that end early.
  const int width = 19, height = 13;
  // Scatters the samples so that neighbours rarely look alike and a pixel put in the wrong place
  // shows. The product wraps around, which is well defined for unsigned numbers, and the remainder
  // keeps each sample within 0 to top.
  const auto samples = [&](int channels, unsigned top) {
    std::vector<unsigned> out;
    for (int i = 0; i < width * height * channels; ++i)
      out.push_back((static_cast<unsigned>(i) * 2654435761u >> 7) % (top + 1));
    return out;
  };
  std::vector<png_color> palette;
  for (int i = 0; i < 16; ++i)
    palette.push_back({png_byte(i * 16), png_byte(i * 5), png_byte(255 - i * 9)});
  const struct {
    const char* name;
    PngImage image;
  } cases[] = {
      {"16-bit gray", image(PNG_COLOR_TYPE_GRAY, 16, width, samples(1, 65535))},
      {"8-bit RGB", image(PNG_COLOR_TYPE_RGB, 8, width, samples(3, 255))},
      {"4-bit palette",
       withPalette(image(PNG_COLOR_TYPE_PALETTE, 4, width, samples(1, 15)), palette)},
      {"1-bit gray", image(PNG_COLOR_TYPE_GRAY, 1, width, samples(1, 1))},
  };
  Folder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy that differs in this one flag, so a difference in the heights can come from nothing
    // else.
    PngImage interlaced = c.image;
    interlaced.interlaced = true;
    const std::string plainFile = encodePng(c.image), interlacedFile = encodePng(interlaced);
    // Byte 28 is the last of the header's data: 8 bytes of signature, 4 of length, 4 of type, then
    // 12 bytes of the other fields. The check makes sure that the encoder really interlaced the
    // image.
    ASSERT_GT(interlacedFile.size(), 28u);
    ASSERT_EQ(interlacedFile[28], 1) << "the IHDR's interlace method";
    writeFile(folder / "plain.png", plainFile);
    writeFile(folder / "interlaced.png", interlacedFile);
    Heightmap plain, adam7;
    std::string error;
    ASSERT_TRUE(readHeightmap(folder / "plain.png", plain, error)) << error;
    ASSERT_TRUE(readHeightmap(folder / "interlaced.png", adam7, error)) << error;
    EXPECT_EQ(adam7.width, width);
    EXPECT_EQ(adam7.height, height);
    EXPECT_EQ(adam7.values, plain.values);
  }
  // And the values themselves, for the gray case.
  Heightmap map;
  std::string error;
  // The comparison above would also pass if both readings were wrong in the same way, so one
  // interlaced image is held against its own samples.
  PngImage gray = cases[0].image;
  gray.interlaced = true;
  writeFile(folder / "gray.png", encodePng(gray));
  ASSERT_TRUE(readHeightmap(folder / "gray.png", map, error)) << error;
  for (size_t i = 0; i < static_cast<size_t>(width * height); ++i)
    ASSERT_EQ(map.values[i], static_cast<float>(gray.samples[i]) / 65535.0f) << "pixel " << i;
}

TEST(ReadHeightmap, SidesUpTo8192) {
  // Both directions are tried at the limit and one past it. The 1 by 8192 images keep the files
  // small while still reaching the limit.
  const struct {
    int width, height;
    bool accepted;
  } cases[] = {
      {8192, 1, true},  {1, 8192, true},     {8193, 1, false},
      {2, 8193, false}, {1000001, 1, false}, // beyond libpng's own default limit too
  };
  Folder folder;
  for (const auto& c : cases) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    SCOPED_TRACE(size);
    PngImage blank = image(PNG_COLOR_TYPE_GRAY, 8, c.width,
                           std::vector<unsigned>(static_cast<size_t>(c.width * c.height), 9));
    const std::string path = folder / "large.png";
    writeFile(path, encodePng(blank));
    Heightmap map;
    std::string error;
    // libpng's default handlers print to stderr, so captured text would mean that one of its
    // messages got past the loader.
    testing::internal::CaptureStderr();
    // Kept in a variable so that the capture is ended before an ASSERT can leave the test.
    const bool read = readHeightmap(path, map, error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(read, c.accepted) << error;
    if (c.accepted) {
      EXPECT_EQ(map.width, c.width);
      EXPECT_EQ(map.height, c.height);
      EXPECT_EQ(map.values.size(), static_cast<size_t>(c.width * c.height));
      // The last value shows that the image was read to its end.
      EXPECT_EQ(map.values.back(), 9 / 255.0f);
    } else
      EXPECT_EQ(error, "'" + path + "' is too large: " + size + kAccepted);
  }
}

// A small valid file to break: 8-bit RGB, with a comment chunk.
std::string validFile() {
  std::vector<unsigned> samples;
  // Varied samples, 90 in all, so that the compressed data is long enough to be cut and damaged in
  // the middle.
  for (int i = 0; i < 6 * 5 * 3; ++i)
    samples.push_back(static_cast<unsigned>(i * 37 % 256));
  PngImage p = image(PNG_COLOR_TYPE_RGB, 8, 6, samples);
  // Puts a tEXt chunk ahead of the pixels, so the cuts and damage below apply to a file with more
  // than the required chunks.
  p.comment = "hills";
  return encodePng(p);
}

struct BrokenCase {
  const char* name;
  // Also decides how the case is set up: the test looks for "missing.png" and "folder.png" by
  // name.
  std::string fileName;
  // The file's bytes; for "missing" none is written, for "folder" a folder
  // is made.
  std::string bytes;
  std::string reason; // the whole reason, or its start when prefixOnly
  // Set where the rest of the reason is libpng's own wording, which the test does not fix.
  bool prefixOnly;
};

TEST(ReadHeightmap, BrokenFilesGiveOneLineErrors) {
  const std::string valid = validFile();
  const size_t ihdr = findChunk(valid, "IHDR"), idat = findChunk(valid, "IDAT"),
               iend = findChunk(valid, "IEND");
  ASSERT_NE(idat, std::string::npos);
  ASSERT_NE(iend, std::string::npos);

  std::string badIdatCrc = valid; // the pixels' checksum damaged
  // The checksum follows 4 bytes of length, 4 of type and the data, so this changes its first byte
  // and leaves the pixels as they were.
  badIdatCrc[idat + 8 + chunkLength(valid, idat)] ^= 0x10;
  std::string badDeflate = valid; // the compressed pixels damaged, with a checksum to match
  badDeflate[idat + 8 + chunkLength(valid, idat) / 2] ^= 0x10;
  // With the checksum put right again the damage gets past that check and has to be noticed in
  // decompression.
  mendCrc(badDeflate, idat);
  std::string zeroWidth = valid; // libpng warns about each field, then fails
  // The width is the first field of the header's data, four bytes long.
  std::memset(&zeroWidth[ihdr + 8], 0, 4);
  mendCrc(zeroWidth, ihdr);
  std::string badDepth = valid;
  // The depth comes after the width and the height, eight bytes into the data. PNG has no depth of
  // 3.
  badDepth[ihdr + 8 + 8] = 3;
  mendCrc(badDepth, ihdr);

  // The first bytes decide between the messages: none at all is empty, a start that agrees with
  // the signature is cut short even at five bytes, and a start that differs is not a PNG, even
  // when the text is shorter than the signature.
  const BrokenCase cases[] = {
      {"missing", "missing.png", "", "cannot be opened: " + std::string(std::strerror(ENOENT)),
       false},
      {"folder", "folder.png", "", "cannot be read: " + std::string(std::strerror(EISDIR)), false},
      {"zero bytes", "empty.png", "", "is empty", false},
      {"text", "notes.png", "a heightmap is a picture\n", "is not a PNG file", false},
      {"control characters in the name", "new\nline\ttab\x01.png", "text", "is not a PNG file",
       false},
      {"line feeds translated", "ascii.png", "\x89PNG\n\n\x1a\n" + valid.substr(8),
       "is not a PNG file", false},
      {"part of the signature", "signature.png", valid.substr(0, 5), "is cut short", false},
      {"the signature alone", "eight.png", valid.substr(0, 8), "is cut short", false},
      {"cut within the pixels", "pixels.png", valid.substr(0, idat + 8 + 3), "is cut short", false},
      {"no end chunk", "noend.png", valid.substr(0, iend), "is cut short", false},
      {"damaged checksum", "crc.png", badIdatCrc, "is a corrupt PNG: IDAT: CRC error", false},
      {"damaged compressed data", "deflate.png", badDeflate, "is a corrupt PNG: ", true},
      {"zero width", "zero.png", zeroWidth, "is a corrupt PNG: ", true},
      {"bit depth 3", "depth.png", badDepth, "is a corrupt PNG: ", true},
  };
  Folder folder;
  // Counted before the loop and again after it, so a descriptor left open by any one of the
  // failures shows in the sum.
  const size_t openFiles = openDescriptors();
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / c.fileName;
    if (c.fileName == "folder.png")
      std::filesystem::create_directory(path);
    else if (c.fileName != "missing.png")
      writeFile(path, c.bytes);
    // The path as the message writes it. The real one is still needed to create and open the file.
    std::string shownPath = path;
    for (auto [from, to] :
         {std::pair<std::string, std::string>{"\n", "\\n"}, {"\t", "\\t"}, {"\x01", "\\x01"}}) {
      // Repeats until the character is gone. This ends because the replacement is a backslash and
      // ordinary characters, never the one looked for.
      for (size_t at; (at = shownPath.find(from)) != std::string::npos;)
        shownPath.replace(at, from.size(), to);
    }

    Heightmap map;
    // Recognisable contents that a failed read must leave in place.
    map.width = 7;
    map.values = {0.5f};
    std::string error;
    testing::internal::CaptureStderr();
    const bool read = readHeightmap(path, map, error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing prints";
    EXPECT_FALSE(read);
    EXPECT_EQ(map.width, 7);
    EXPECT_EQ(map.values, std::vector<float>{0.5f});
    // The reason may come from libpng and the name may hold a line feed, but the message has to
    // stay on one line.
    EXPECT_EQ(error.find_first_of("\n\r"), std::string::npos) << error;
    const std::string start = "'" + shownPath + "' " + c.reason;
    if (c.prefixOnly) {
      EXPECT_EQ(error.compare(0, start.size(), start), 0) << error;
      // Something has to stand between the start and the ending, so a corrupt file is never
      // reported with an empty reason.
      ASSERT_GT(error.size(), start.size() + kAccepted.size()) << "libpng's reason: " << error;
      EXPECT_EQ(error.compare(error.size() - kAccepted.size(), kAccepted.size(), kAccepted), 0)
          << error;
    } else
      EXPECT_EQ(error, start + kAccepted);
  }
  EXPECT_EQ(openDescriptors(), openFiles) << "every file is closed again";
}

// However a file is cut, the loader says so and decodes nothing from it.
TEST(ReadHeightmap, EveryCutIsCutShort) {
  // Small, so that trying every length stays quick, yet interlaced, 16 bits deep and with a
  // comment, so the cuts fall in several kinds of chunk and passes.
  PngImage p =
      image(PNG_COLOR_TYPE_GRAY, 16, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
  p.interlaced = true;
  p.comment = "cut";
  const std::string valid = encodePng(p);
  Folder folder;
  const std::string path = folder / "cut.png";
  // Starts at 1 because a file of no bytes has a message of its own, and goes up to one byte short
  // of the whole, where just the end chunk's checksum is incomplete.
  for (size_t length = 1; length < valid.size(); ++length) {
    SCOPED_TRACE(length);
    writeFile(path, valid.substr(0, length));
    Heightmap map;
    std::string error;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(readHeightmap(path, map, error));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(error, "'" + path + "' is cut short" + kAccepted);
  }
  // The same file uncut is accepted, so the refusals above came from the cutting and not from the
  // image.
  writeFile(path, valid);
  Heightmap map;
  std::string error;
  EXPECT_TRUE(readHeightmap(path, map, error)) << error;
}

// What libpng reads past (a damaged ancillary chunk, which it drops) gives
// the right heights and prints nothing.
TEST(ReadHeightmap, WarningsStayQuiet) {
  PngImage p = image(PNG_COLOR_TYPE_GRAY, 8, 3, {10, 20, 30});
  p.comment = "a comment";
  std::string file = encodePng(p);
  // The comment is what makes this chunk exist, and PNG allows a reader to do without it.
  const size_t text = findChunk(file, "tEXt");
  ASSERT_NE(text, std::string::npos);
  file[text + 8] ^= 0x20; // "Comment" becomes "comment": its checksum no longer matches
  Folder folder;
  writeFile(folder / "warns.png", file);
  Heightmap map;
  std::string error;
  testing::internal::CaptureStderr();
  const bool read = readHeightmap(folder / "warns.png", map, error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(read) << error;
  // Exact floats: the damage to the comment must not reach the pixels.
  EXPECT_EQ(map.values, (std::vector<float>{10 / 255.0f, 20 / 255.0f, 30 / 255.0f}));
}

TEST(GeneratedHeightmap, SpansZeroToOneSmoothly) {
  const Heightmap map = generatedHeightmap();
  ASSERT_EQ(map.width, 256);
  ASSERT_EQ(map.height, 256);
  ASSERT_EQ(map.values.size(), 256u * 256u);
  // Both ends must be met exactly, not just approached, so the map uses the whole range.
  EXPECT_EQ(*std::min_element(map.values.begin(), map.values.end()), 0.0f);
  EXPECT_EQ(*std::max_element(map.values.begin(), map.values.end()), 1.0f);
  // Steps between neighbours, and changes between neighbouring steps, along
  // rows and along columns.
  float step = 0, bend = 0;
  // Counts the inner pixels that stand higher than each of their eight neighbours.
  int peaks = 0;
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) {
      const float h = heightAt(map, x, y);
      ASSERT_TRUE(h >= 0 && h <= 1) << x << "," << y;
      // Looking to the right and down is enough, as each pair of neighbours is then met once.
      if (x + 1 < map.width)
        step = std::max(step, std::fabs(heightAt(map, x + 1, y) - h));
      if (y + 1 < map.height)
        step = std::max(step, std::fabs(heightAt(map, x, y + 1) - h));
      // The difference between the step to the right and the step from the left: heights 0.1, 0.2,
      // 0.4 have steps of 0.1 and 0.2 and so a bend of 0.1. The border has no neighbour on one
      // side and is left out.
      if (x > 0 && x + 1 < map.width)
        bend = std::max(bend, std::fabs(heightAt(map, x + 1, y) - 2 * h + heightAt(map, x - 1, y)));
      if (y > 0 && y + 1 < map.height) {
        bend = std::max(bend, std::fabs(heightAt(map, x, y + 1) - 2 * h + heightAt(map, x, y - 1)));
        if (x > 0 && x + 1 < map.width) {
          bool peak = true;
          // An equal neighbour also rules a peak out, so a flat top counts for nothing. The pixel
          // itself, where dx and dy are both 0, has to be skipped, or it would rule itself out.
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
              if ((dx || dy) && heightAt(map, x + dx, y + dy) >= h)
                peak = false;
          peaks += peak;
        }
      }
    }
  }
  // Steps below 0.03 mean that going from 0 to 1 takes at least 34 pixels along rows and columns.
  // The bound on the bend also rules out sharp creases, which small steps alone would allow.
  EXPECT_LT(step, 0.03f);
  EXPECT_LT(bend, 0.003f);
  EXPECT_GE(peaks, 2) << "a few hills";
  EXPECT_GT(step, 0.0f);
}

TEST(GeneratedHeightmap, IsTheSameEveryCall) {
  // Made by two separate calls, so state kept between them or a random start would show as a
  // difference.
  const Heightmap first = generatedHeightmap(), second = generatedHeightmap();
  EXPECT_EQ(first.width, second.width);
  EXPECT_EQ(first.height, second.height);
  // Compares float by float with ==, without a tolerance.
  EXPECT_EQ(first.values, second.values);
}

} // namespace
