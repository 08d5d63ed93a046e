// Screenshots of the running demo.
//   demoshot OUT.png [KEYS]   start the demo, press KEYS, save the window
//   demoshot --grid OUT.png   inner levels 1-4 (rows) against outer 1-4 (columns)
// The demo runs from the folder of its shader files; needs $DISPLAY.
#include "triangle_levels.h"
#include "xdriver.h"

#include "interaction.h"
#include "png_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace tesskit;

namespace {

const char* const kTitle = "GL 4.1 tesselation demo";

// Presses one key and waits for what it shows: a level key's title, then
// the frame drawn for it if the levels change the triangles. The screen's current frame
// is in shown, updated here. False when the demo did not answer in time.
bool press(Display* display, Window window, Interaction& levels, Image& shown, char key) {
  const Interaction before = levels;
  const KeyAction action = applyKey(levels, static_cast<unsigned char>(key));
  sendKey(display, window, key);
  if (action != KeyAction::LevelChanged)
    return true;
  if (!waitForTitle(display, window, titleText(levels.innerLevel, levels.outerLevel), 20000))
    return false;
  if (sameTessellation(levels.innerLevel, levels.outerLevel, before.innerLevel, before.outerLevel))
    return true; // the frame shown is already the right picture
  Image next = captureAfterChange(display, window, shown, 20000);
  const bool changed = next.rgb != shown.rgb;
  shown = std::move(next);
  return changed;
}

// Presses keys until the levels are the wanted ones.
bool goToLevels(Display* display, Window window, Interaction& levels, Image& shown, int wantInner,
                int wantOuter) {
  while (levels.innerLevel != wantInner || levels.outerLevel != wantOuter) {
    const char key = levels.innerLevel < wantInner   ? '+'
                     : levels.innerLevel > wantInner ? '-'
                     : levels.outerLevel < wantOuter ? '*'
                                                     : '/';
    if (!press(display, window, levels, shown, key))
      return false;
  }
  return true;
}

// Half size, each pixel the brightest of its 2x2 block so thin lines survive.
Image halfSize(const Image& full) {
  Image half;
  half.width = full.width / 2;
  half.height = full.height / 2;
  half.rgb.assign(half.offset(0, half.height), 0);
  for (int y = 0; y < half.height; ++y)
    for (int x = 0; x < half.width; ++x)
      for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 4; ++k)
          half.at(x, y)[c] = std::max(half.at(x, y)[c], full.at(2 * x + k % 2, 2 * y + k / 2)[c]);
  return half;
}

Image grid(Display* display, Window window, Image shown) {
  const int cells = 4, border = 2;
  Image out;
  Interaction levels;
  for (int row = 0; row < cells; ++row) {
    for (int col = 0; col < cells; ++col) {
      if (!goToLevels(display, window, levels, shown, row + 1, col + 1))
        return Image();
      const Image cell = halfSize(shown);
      if (out.rgb.empty()) {
        out.width = cells * cell.width + (cells - 1) * border;
        out.height = cells * cell.height + (cells - 1) * border;
        out.rgb.assign(out.offset(0, out.height), 96);
      }
      for (int y = 0; y < cell.height; ++y)
        std::memcpy(out.at(col * (cell.width + border), row * (cell.height + border) + y),
                    cell.at(0, y), cell.offset(cell.width, 0));
    }
  }
  return out;
}

const char* const kUsage =
    "usage: demoshot OUT.png [KEYS]   start the demo, press KEYS, save the window\n"
    "       demoshot --grid OUT.png   inner levels 1-4 (rows) against outer 1-4 (columns)\n"
    "KEYS: the demo's level keys + - * / (others are sent but show nothing new)\n";

int usageError(const std::string& problem) {
  std::fprintf(stderr, "demoshot: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool gridMode = !args.empty() && args[0] == "--grid";
  if (args.empty() || (gridMode && args.size() != 2) || (!gridMode && args.size() > 2))
    return usageError("expected OUT.png [KEYS] or --grid OUT.png");
  const std::string out = gridMode ? args[1] : args[0];
  const std::string keys = !gridMode && args.size() == 2 ? args[1] : "";
  if (!out.empty() && out[0] == '-')
    return usageError("unknown option " + out);
  for (char key : keys) {
    Interaction probe;
    if (applyKey(probe, static_cast<unsigned char>(key)) == KeyAction::Quit)
      return usageError(std::string("key '") + key + "' would end the demo before the screenshot");
  }

  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "demoshot: no X display\n");
    return 1;
  }
  ChildProcess demo;
  if (!startChild(TESSDEMO_BINARY, {}, TESSDEMO_SHADER_DIR, demo)) {
    std::fprintf(stderr, "demoshot: cannot start %s\n", TESSDEMO_BINARY);
    XCloseDisplay(display);
    return 1;
  }
  int status = 1;
  const Window window = findWindow(display, kTitle, 20000);
  if (!window) {
    std::fprintf(stderr, "demoshot: the demo window did not appear\n");
  } else {
    Image image = captureFirstFrame(display, window, 20000);
    bool answered = litPixels(image) > 0;
    if (gridMode) {
      image = answered ? grid(display, window, image) : Image();
    } else {
      Interaction levels;
      for (size_t i = 0; i < keys.size() && answered; ++i)
        answered = press(display, window, levels, image, keys[i]);
    }
    std::string reason;
    if (!answered || image.rgb.empty())
      std::fprintf(stderr, "demoshot: the demo did not draw what was asked in time\n");
    else if (!writePngFile(out, image.width, image.height, 3, image.rgb.data(), &reason))
      std::fprintf(stderr, "demoshot: could not write %s: %s\n", out.c_str(), reason.c_str());
    else {
      std::printf("Screenshot saved to %s\n", out.c_str());
      status = 0;
    }
    sendClose(display, window);
  }
  if (waitChild(demo, 5000) < 0)
    killChild(demo);
  XCloseDisplay(display);
  return status;
}
