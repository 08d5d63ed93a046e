#pragma once
// Drives the demo from outside, as a user and a window manager would: starts
// it as a child process with its output captured, finds its window on the X
// display, sends keys, drags and the WM_DELETE_WINDOW close request, and
// captures the window's pixels. Used by the end-to-end tests and by the
// screenshot tool. Needs $DISPLAY (a virtual X server is fine).

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct ChildProcess {
  pid_t pid = -1;
  int outFd = -1;  // read end of the child's standard output; -1 once closed
  int errFd = -1;  // read end of the child's standard error; -1 once closed
  std::string out; // everything read from standard output so far
  std::string err; // everything read from standard error so far
};

// Starts program with the given arguments in workDir. False when it cannot.
bool startChild(const std::string& program, const std::vector<std::string>& args,
                const std::string& workDir, ChildProcess& child);
// Waits up to waitMs for output on either of the child's pipes and appends
// all there is to child.out and child.err; a pipe that has ended is closed.
void readChildOutput(ChildProcess& child, int waitMs);
// Waits up to timeoutMs for the child to end, reading both of its outputs
// into child.out and child.err all the while, so a child that writes more
// than a pipe holds never blocks. Returns its exit status, 128 + signal when
// killed by one, or -1 on timeout (the child then keeps running). Once the
// child has ended, both pipes are read to their end and closed.
int waitChild(ChildProcess& child, int timeoutMs);
// Kills a child that is still running, reaps it and reads and closes its pipes.
void killChild(ChildProcess& child);

// A window whose WM_NAME equals title, searched among the root's children
// until timeoutMs passes; 0 when none appears.
Window findWindow(Display* display, const std::string& title, int timeoutMs);
std::string windowTitle(Display* display, Window window);
// Polls until the title equals expected or timeoutMs passes.
bool waitForTitle(Display* display, Window window, const std::string& expected, int timeoutMs);

void sendKey(Display* display, Window window, char key); // printable or 27 (Escape)
// A key by its X key symbol (XK_Tab, XK_Return...), without modifiers.
void sendKeySym(Display* display, Window window, unsigned long sym);
// modifiers: keys held through the drag (ShiftMask, ...).
void sendDrag(Display* display, Window window, int x0, int y0, int x1, int y1,
              unsigned modifiers = 0);
void sendClose(Display* display, Window window); // WM_DELETE_WINDOW
// A press and release of button at (x, y), the pointer moved there first.
void sendClick(Display* display, Window window, int x, int y, unsigned button = Button1);

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb; // row by row, top row first
  uint8_t* at(int x, int y) { return &rgb[offset(x, y)]; }
  const uint8_t* at(int x, int y) const { return &rgb[offset(x, y)]; }
  // The first byte of pixel (x, y) in rgb; with (0, height), the size of rgb.
  size_t offset(int x, int y) const { return 3 * static_cast<size_t>(y * width + x); }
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

// Empty when a window's pixels can be read through X under the GL driver in
// use, else why not, for a test to print as it skips: Mesa's zink (OpenGL
// on Vulkan) presents nothing that X can read in Xvfb, its windows stay
// black (everything read back through GL works there). The driver is known
// from glRenderer (GL_RENDERER, or empty without a context) or from
// GALLIUM_DRIVER.
std::string windowPixelsUnreadable(const std::string& glRenderer);

// Screenshots that wait for what they need. Each captures the window again
// and again until the event it names is seen, then until two captures in a
// row agree (the frame has settled), and returns the last capture. After
// timeoutMs the last capture is returned as it is, so the caller's checks
// show what the window held.
//
// A drawn frame: some pixel is lit. For the first frame after the window
// appears.
Image captureFirstFrame(Display* display, Window window, int timeoutMs);
// A drawn frame that differs from before where both have pixels: after a
// key that changes the picture (wait for its title first), a drag or a
// resize. A resized window that still shows the old frame is not a change.
Image captureAfterChange(Display* display, Window window, const Image& before, int timeoutMs);
// The first capture for which ready holds, then settled as above.
Image captureWhen(Display* display, Window window, const std::function<bool(const Image&)>& ready,
                  int timeoutMs);

bool writePng(const std::string& path, const Image& image);
int litPixels(const Image& image);
