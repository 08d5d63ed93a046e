#pragma once
// Drives the demo from outside, as a user and a window manager would: starts
// it as a child process with its output captured, finds its window on the X
// display, sends keys, drags and the WM_DELETE_WINDOW close request, and
// captures the window's pixels. Used by the end-to-end tests and by the
// screenshot tool. Needs $DISPLAY (a virtual X server is fine).

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct ChildProcess {
  pid_t pid = -1;
  int outFd = -1; // child's standard output
  int errFd = -1; // child's standard error
};

// Starts program with the given arguments in workDir. False when it cannot.
bool startChild(const std::string& program, const std::vector<std::string>& args,
                const std::string& workDir, ChildProcess& child);
// Waits up to timeoutMs for the child to end. Returns its exit status, 128 +
// signal when killed by one, or -1 on timeout (the child then keeps running).
int waitChild(ChildProcess& child, int timeoutMs);
// Kills a child that is still running and reaps it.
void killChild(ChildProcess& child);
// Everything the child has written to fd so far (non-blocking), appended to out.
void drainFd(int fd, std::string& out);

// A window whose WM_NAME equals title, searched among the root's children
// until timeoutMs passes; 0 when none appears.
Window findWindow(Display* display, const std::string& title, int timeoutMs);
std::string windowTitle(Display* display, Window window);
// Polls until the title equals expected or timeoutMs passes.
bool waitForTitle(Display* display, Window window, const std::string& expected, int timeoutMs);

void sendKey(Display* display, Window window, char key); // printable or 27 (Escape)
void sendDrag(Display* display, Window window, int x0, int y0, int x1, int y1);
void sendClose(Display* display, Window window); // WM_DELETE_WINDOW

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb; // row by row, top row first
  uint8_t* at(int x, int y) { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
  const uint8_t* at(int x, int y) const {
    return &rgb[3 * (static_cast<size_t>(y) * width + x)];
  }
  // Brighter than the dark background.
  bool lit(int x, int y) const {
    const uint8_t* p = at(x, y);
    return p[0] + p[1] + p[2] > 60;
  }
};

// The smallest box holding every lit pixel (inclusive bounds; empty when
// nothing is lit: maxX < minX).
struct Box {
  int minX, minY, maxX, maxY;
  int width() const { return maxX - minX + 1; }
  int height() const { return maxY - minY + 1; }
  bool contains(int x, int y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};
Box litBox(const Image& image);

// The window's pixels once two captures 100 ms apart agree (the frame has
// settled), or the last capture after timeoutMs.
Image captureSettled(Display* display, Window window, int timeoutMs);
bool writePng(const std::string& path, const Image& image);
int litPixels(const Image& image);
