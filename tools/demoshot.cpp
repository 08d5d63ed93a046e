// Screenshots of the running demo.
//   demoshot OUT.png [KEYS]   start the demo, press KEYS, save the window
//   demoshot --grid OUT.png   inner levels 1-4 (rows) against outer 1-4 (columns)
// The demo runs from the folder of its shader files; needs $DISPLAY.
#include "tools/xdriver.h"

#include "tess/interaction.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace tesskit;

namespace {

const char* const kTitle = "GL 4.1 tesselation demo";

// Presses keys until the title shows the wanted levels.
bool goToLevels(Display* display, Window window, int& inner, int& outer, int wantInner,
                int wantOuter) {
  for (; inner < wantInner; ++inner)
    sendKey(display, window, '+');
  for (; inner > wantInner; --inner)
    sendKey(display, window, '-');
  for (; outer < wantOuter; ++outer)
    sendKey(display, window, '*');
  for (; outer > wantOuter; --outer)
    sendKey(display, window, '/');
  return waitForTitle(display, window, titleText(inner, outer), 5000);
}

// Half size, each pixel the brightest of its 2x2 block so thin lines survive.
Image halfSize(const Image& full) {
  Image half;
  half.width = full.width / 2;
  half.height = full.height / 2;
  half.rgb.assign(static_cast<size_t>(3) * half.width * half.height, 0);
  for (int y = 0; y < half.height; ++y)
    for (int x = 0; x < half.width; ++x)
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 4; ++k)
          half.at(x, y)[c] = std::max(half.at(x, y)[c],
                                      full.rgb[3 * (static_cast<size_t>(2 * y + k / 2) * full.width +
                                                    2 * x + k % 2) + c]);
  return half;
}

Image grid(Display* display, Window window) {
  const int cells = 4, border = 2;
  Image out;
  int inner = 1, outer = 1;
  sendKey(display, window, '-'); // at level 1: only writes the levels into the title
  for (int row = 0; row < cells; ++row) {
    for (int col = 0; col < cells; ++col) {
      if (!goToLevels(display, window, inner, outer, row + 1, col + 1))
        return Image();
      const Image cell = halfSize(captureSettled(display, window, 3000));
      if (out.rgb.empty()) {
        out.width = cells * cell.width + (cells - 1) * border;
        out.height = cells * cell.height + (cells - 1) * border;
        out.rgb.assign(static_cast<size_t>(3) * out.width * out.height, 96);
      }
      for (int y = 0; y < cell.height; ++y)
        std::memcpy(out.at(col * (cell.width + border), row * (cell.height + border) + y),
                    &cell.rgb[3 * static_cast<size_t>(y) * cell.width], 3 * cell.width);
    }
  }
  return out;
}

} // namespace

int main(int argc, char** argv) {
  const bool gridMode = argc >= 3 && std::strcmp(argv[1], "--grid") == 0;
  if (argc < 2 || (std::strcmp(argv[1], "--grid") == 0 && !gridMode)) {
    std::printf("usage: demoshot OUT.png [KEYS] | demoshot --grid OUT.png\n");
    return 2;
  }
  const std::string out = gridMode ? argv[2] : argv[1];
  const std::string keys = !gridMode && argc >= 3 ? argv[2] : "";

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::printf("demoshot: no X display\n");
    return 1;
  }
  ChildProcess demo;
  if (!startChild(TESSDEMO_BINARY, {}, TESSDEMO_SHADER_DIR, demo)) {
    std::printf("demoshot: cannot start %s\n", TESSDEMO_BINARY);
    return 1;
  }
  int status = 1;
  const Window window = findWindow(display, kTitle, 10000);
  if (!window) {
    std::printf("demoshot: the demo window did not appear\n");
  } else {
    for (char key : keys)
      sendKey(display, window, key);
    const Image image = gridMode ? grid(display, window) : captureSettled(display, window, 3000);
    if (!image.rgb.empty() && writePng(out, image)) {
      std::printf("Screenshot saved to %s\n", out.c_str());
      status = 0;
    } else {
      std::printf("demoshot: could not capture or write %s\n", out.c_str());
    }
    sendClose(display, window);
  }
  if (waitChild(demo, 5000) < 0)
    killChild(demo);
  XCloseDisplay(display);
  return status;
}
