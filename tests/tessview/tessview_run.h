#pragma once
// Helpers for the tessview end-to-end tests: a temporary folder per test,
// running the binary to its end, reading back the PNGs it writes, and the
// colours in them.

#include "gl_fixture.h"
#include "test_files.h"
#include "xdriver.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

struct RunResult {
  int status = -1;
  std::string out, err;
};

// Runs tessview in dir to its end, or kills it after timeoutMs (status -1).
inline RunResult runTessview(const std::vector<std::string>& args, const std::string& dir,
                             int timeoutMs = 60000) {
  RunResult result;
  ChildProcess child;
  if (!startChild(TESSVIEW_BINARY, args, dir, child))
    return result;
  result.status = waitChild(child, timeoutMs);
  if (result.status == -1)
    killChild(child);
  result.out = child.out;
  result.err = child.err;
  return result;
}

// A folder of its own for the running test, removed by the destructor.
struct TestFolder {
  std::filesystem::path path;
  TestFolder() : path(freshTestFolder("tessview")) {}
  ~TestFolder() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  // Names of everything in the folder.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

// The user's stages as a test writes them: unless given, the vertex stage
// passes the position through and the fragment stage draws one colour; the
// control and geometry stages are left out when empty.
struct UserStages {
  UserStages() = default;
  UserStages(std::string control_, std::string evaluation_)
      : control(std::move(control_)), evaluation(std::move(evaluation_)) {}
  std::string control, evaluation, geometry;
  std::string vertex = "#version 410 core\n"
                       "in vec3 position;\n"
                       "void main() { gl_Position = vec4(position, 1.0); }\n";
  std::string fragment = "#version 410 core\n"
                         "out vec4 color;\n"
                         "void main() { color = vec4(1.0, 0.8, 0.2, 1.0); }\n";
};

// The built-in grid's interpolation of a quad, with a spacing and a last
// line of the caller's (after gl_Position is set).
inline std::string quadsEvaluation(const std::string& spacing, const std::string& extra = "") {
  return "#version 410 core\n"
         "layout(quads, " +
         spacing +
         "_spacing, ccw) in;\n"
         "uniform mat4 mvp;\n"
         "void main() {\n"
         "  vec4 bottom = mix(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_TessCoord.x);\n"
         "  vec4 top = mix(gl_in[3].gl_Position, gl_in[2].gl_Position, gl_TessCoord.x);\n"
         "  gl_Position = mvp * mix(bottom, top, gl_TessCoord.y);\n" +
         extra + "}\n";
}

// Writes stages as folder/s.vert, s.tesc, s.tese, s.geom and s.frag in dir;
// returns folder, for a run in dir.
inline std::string writeStages(const TestFolder& dir, const std::string& folder,
                               const UserStages& stages) {
  std::filesystem::create_directories(dir.path / folder);
  const std::pair<const char*, const std::string*> files[] = {{"s.vert", &stages.vertex},
                                                              {"s.tesc", &stages.control},
                                                              {"s.tese", &stages.evaluation},
                                                              {"s.geom", &stages.geometry},
                                                              {"s.frag", &stages.fragment}};
  for (const auto& [file, text] : files)
    if (!text->empty())
      std::ofstream(dir.path / folder / file) << *text;
  return folder;
}

// A PNG file as RGB rows, top row first; width 0 when it cannot be read.
inline Image readPng(const std::string& path) {
  Image image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str()))
    return image;
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr))
    return image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb = std::move(rgb);
  return image;
}

// Whether the pixel is the colour rgb (channels from 0 to 1), each channel to
// within tolerance.
inline bool nearColor(const uint8_t* p, const float* rgb, int tolerance) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(int(p[c]) - int(std::lround(rgb[c] * 255.0f))) > tolerance)
      return false;
  return true;
}

inline int pixelsNear(const Image& image, const float* rgb, int tolerance) {
  int count = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      count += nearColor(image.at(x, y), rgb, tolerance);
  return count;
}

// Whether the pixel is surface lit as the scenes' lit fragment stage lights
// it: surface times one factor from ambient to 1, each channel to within
// tolerance.
inline bool litAs(const uint8_t* p, const float* surface, float ambient, int tolerance) {
  const float k = float(p[0] + p[1] + p[2]) / (255.0f * (surface[0] + surface[1] + surface[2]));
  if (k < ambient - 0.02f || k > 1.02f)
    return false;
  const float lit[3] = {surface[0] * k, surface[1] * k, surface[2] * k};
  return nearColor(p, lit, tolerance);
}

// The first "vec4(R, G, B" of a fragment stage: the one colour it writes.
// Zeros when there is none.
inline std::vector<float> writtenColor(const std::string& fragment) {
  std::vector<float> rgb(3, 0.0f);
  const size_t at = fragment.find("vec4(");
  if (at != std::string::npos)
    std::sscanf(fragment.c_str() + at, "vec4(%f, %f, %f", &rgb[0], &rgb[1], &rgb[2]);
  return rgb;
}

// Writes a new file and renames it over path, as editors save, so a watcher
// never reads a half-written file.
inline void replaceFile(const std::string& path, const std::string& text) {
  std::ofstream(path + ".new", std::ios::binary) << text;
  std::filesystem::rename(path + ".new", path);
}

// The explorer's window driven through the X server: a display of the
// test's own connection, tessview as a child process in a folder of the
// test's own, its window once found, and the driver's GL_MAX_TESS_GEN_LEVEL.
// A failing test prints tessview's status and output.
class TessviewWindowTest : public GlTest {
protected:
  void SetUp() override {
    GlTest::SetUp();
    maxLevel = glInteger(GL_MAX_TESS_GEN_LEVEL);
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // A quit key ends tessview on its press, so the window can be gone when
    // the key's release is sent: that BadWindow is expected. Any other X
    // error fails the test (with tessview's output) instead of ending the
    // test process.
    XSetErrorHandler([](Display*, XErrorEvent* event) {
      if (event->error_code != BadWindow || event->request_code != 25 /* X_SendEvent */)
        ADD_FAILURE() << "X error " << int(event->error_code) << " on request "
                      << int(event->request_code);
      return 0;
    });
  }
  void TearDown() override {
    if (HasFailure() && child.pid > 0) {
      const int status = waitChild(child, 0);
      std::cerr << "tessview status " << status << "\nstdout:\n"
                << child.out << "stderr:\n"
                << child.err;
    }
    killChild(child);
    if (display)
      XCloseDisplay(display);
  }

  void start(const std::vector<std::string>& args) {
    ASSERT_TRUE(startChild(TESSVIEW_BINARY, args, dir.path.string(), child));
  }

  void keys(const std::string& text) {
    for (char key : text)
      sendKey(display, window, key);
  }

  // Waits until the child's standard output (with onError its standard
  // error) holds text after from.
  bool waitForOutput(const std::string& text, size_t from = 0, bool onError = false,
                     int timeoutMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while ((onError ? child.err : child.out).find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      readChildOutput(child, 50);
    }
    return true;
  }

  TestFolder dir;
  Display* display = nullptr;
  Window window = 0;
  ChildProcess child;
  int maxLevel = 0;
};
