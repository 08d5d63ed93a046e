// PNG files as libpng reads them back, and writes that fail leave the old file.
#include "png_file.h"

#include "test_files.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

struct Decoded {
  bool ok = false;
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
};

Decoded readPng(const fs::path& path) {
  Decoded d;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return d;
  d.channels = image.format & PNG_FORMAT_FLAG_ALPHA ? 4 : 3;
  image.format = d.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  d.pixels.resize(PNG_IMAGE_SIZE(image));
  d.ok = png_image_finish_read(&image, nullptr, d.pixels.data(), 0, nullptr) != 0;
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  return d;
}

class PngFile : public ::testing::Test {
protected:
  void SetUp() override { dir = freshTestFolder("png_file"); }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

} // namespace

TEST_F(PngFile, ReadsBackAsWritten) {
  struct Case {
    int width, height, channels;
  };
  for (const Case c : {Case{1, 1, 3}, Case{7, 3, 3}, Case{5, 9, 4}, Case{300, 2, 4}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" +
                 std::to_string(c.channels));
    std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * static_cast<size_t>(c.height) *
                                static_cast<size_t>(c.channels));
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<uint8_t>(i * 37 + i / 5);
    const fs::path path = dir / "out.png";
    ASSERT_TRUE(writePngFile(path.string(), c.width, c.height, c.channels, pixels.data()));
    const Decoded d = readPng(path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.channels, c.channels);
    EXPECT_EQ(d.pixels, pixels) << "rows top first, channels in order";
  }
}

TEST_F(PngFile, BadArgumentsWriteNothing) {
  const uint8_t pixels[16] = {};
  struct Case {
    const char* name;
    int width, height, channels;
    const uint8_t* data;
  };
  const Case cases[] = {
      {"zero width", 0, 1, 3, pixels},    {"negative height", 1, -1, 3, pixels},
      {"one channel", 1, 1, 1, pixels},   {"two channels", 1, 1, 2, pixels},
      {"five channels", 1, 1, 5, pixels}, {"no pixels", 1, 1, 3, nullptr},
  };
  for (const Case& c : cases) {
    const fs::path path = dir / "bad.png";
    std::string reason;
    EXPECT_FALSE(writePngFile(path.string(), c.width, c.height, c.channels, c.data, &reason))
        << c.name;
    EXPECT_NE(reason, "") << c.name;
    EXPECT_FALSE(fs::exists(path)) << c.name;
  }
  std::string reason;
  EXPECT_FALSE(writePngFile((dir / "no-such-folder" / "x.png").string(), 1, 1, 3, pixels, &reason));
  EXPECT_EQ(reason, std::strerror(ENOENT)) << "the system's reason for the failed call";
}

// A picture wider than libpng accepts: libpng's own message is the reason.
TEST_F(PngFile, AnImageLibpngRefusesGivesLibpngsReason) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  ASSERT_NE(png, nullptr);
  const png_uint_32 widest = png_get_user_width_max(png);
  png_destroy_write_struct(&png, nullptr);
  if (widest >= PNG_UINT_31_MAX)
    GTEST_SKIP() << "this libpng sets no width limit";
  const int width = static_cast<int>(widest) + 1;
  const std::vector<uint8_t> row(static_cast<size_t>(width) * 3, 100);
  const fs::path path = dir / "wide.png";
  std::string reason;
  EXPECT_FALSE(writePngFile(path.string(), width, 1, 3, row.data(), &reason));
  EXPECT_NE(reason.find("IHDR"), std::string::npos) << reason << ": the header libpng refused";
  EXPECT_FALSE(fs::exists(path));
}

// A write cut short by the file-size limit (as by a full disk) leaves the
// old picture whole.
TEST_F(PngFile, FailedWriteKeepsTheOldFile) {
  const fs::path path = dir / "kept.png";
  const std::vector<uint8_t> small(2 * 2 * 3, 200);
  ASSERT_TRUE(writePngFile(path.string(), 2, 2, 3, small.data()));
  const std::string before = readText(path);

  // Noise does not compress: the encoding is far above the limit.
  std::mt19937 random(12);
  std::vector<uint8_t> noise(256 * 256 * 3);
  for (uint8_t& byte : noise)
    byte = static_cast<uint8_t>(random());
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limited = old;
  limited.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
  std::string reason;
  const bool written = writePngFile(path.string(), 256, 256, 3, noise.data(), &reason);
  signal(SIGXFSZ, previous);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);

  EXPECT_FALSE(written);
  EXPECT_EQ(reason, std::strerror(EFBIG));
  EXPECT_TRUE(readText(path) == before) << "the old picture is intact";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "no temporary file is left";
}
