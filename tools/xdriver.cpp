#include "xdriver.h"

#include "png_file.h"

#include <X11/XKBlib.h>
#include <algorithm>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

using Clock = std::chrono::steady_clock;

bool expired(Clock::time_point start, int timeoutMs) {
  return Clock::now() - start > std::chrono::milliseconds(timeoutMs);
}

// Appends what fd holds now to text. False once the pipe has ended (or
// failed), true while it may still bring more.
bool readPipe(int fd, std::string& text) {
  char chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0)
      text.append(chunk, static_cast<size_t>(got));
    else if (got < 0 && errno == EINTR)
      continue;
    else
      return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

void closePipe(int& fd) {
  if (fd >= 0)
    close(fd);
  fd = -1;
}

// After the child has ended: reads both pipes to their end (or to what is
// there, should a process the child started still hold them) and closes them.
void readToEnd(ChildProcess& child) {
  if (child.outFd >= 0)
    readPipe(child.outFd, child.out);
  if (child.errFd >= 0)
    readPipe(child.errFd, child.err);
  closePipe(child.outFd);
  closePipe(child.errFd);
}

// While one lives, X errors about windows and drawables that no longer
// exist (another client's window closed between being listed and being
// asked about, or the child's window gone while a key is sent) are ignored
// instead of ending the process through Xlib's default handler. The calls
// made meanwhile then report failure (a zero status, an empty title, no
// image). Any other error goes to the handler that was there before.
class VanishedWindowsIgnored {
public:
  explicit VanishedWindowsIgnored(Display* display) : display_(display) {
    XSync(display_, False);
    saved_ = XSetErrorHandler(handle);
    if (saved_ != handle) // not nested in another of these
      previous_ = saved_;
  }
  ~VanishedWindowsIgnored() {
    XSync(display_, False); // errors of the requests made meanwhile arrive now
    XSetErrorHandler(saved_);
  }
  VanishedWindowsIgnored(const VanishedWindowsIgnored&) = delete;
  VanishedWindowsIgnored& operator=(const VanishedWindowsIgnored&) = delete;

private:
  static int handle(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable ||
        error->error_code == BadMatch)
      return 0;
    return previous_ ? previous_(display, error) : 0;
  }
  static inline XErrorHandler previous_ = nullptr;
  Display* display_;
  XErrorHandler saved_ = nullptr;
};

Window searchTree(Display* display, Window parent, const std::string& title) {
  Window root, parentOut, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
    return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) {
    if (windowTitle(display, children[i]) == title)
      found = children[i];
    else
      found = searchTree(display, children[i], title);
  }
  if (children)
    XFree(children);
  return found;
}

void sendEvent(Display* display, Window window, XEvent& event) {
  const VanishedWindowsIgnored guard(display);
  XSendEvent(display, window, False, 0, &event);
  XFlush(display);
}

// A key pressed and released, with the modifier state.
void sendKeyCode(Display* display, Window window, KeyCode code, unsigned state) {
  XEvent event{};
  event.xkey.type = KeyPress;
  event.xkey.display = display;
  event.xkey.window = window;
  event.xkey.root = DefaultRootWindow(display);
  event.xkey.subwindow = None;
  event.xkey.time = CurrentTime;
  event.xkey.x = event.xkey.y = 10;
  event.xkey.same_screen = True;
  event.xkey.state = state;
  event.xkey.keycode = code;
  sendEvent(display, window, event);
  event.xkey.type = KeyRelease;
  sendEvent(display, window, event);
}

// A press or release (type) of a mouse button at a place.
void sendButton(Display* display, Window window, int type, unsigned button, unsigned state, int x,
                int y) {
  XEvent event{};
  event.xbutton.type = type;
  event.xbutton.display = display;
  event.xbutton.window = window;
  event.xbutton.root = DefaultRootWindow(display);
  event.xbutton.same_screen = True;
  event.xbutton.button = button;
  event.xbutton.state = state;
  event.xbutton.x = x;
  event.xbutton.y = y;
  sendEvent(display, window, event);
}

void sendMotion(Display* display, Window window, unsigned state, int x, int y) {
  XEvent move{};
  move.xmotion.type = MotionNotify;
  move.xmotion.display = display;
  move.xmotion.window = window;
  move.xmotion.root = DefaultRootWindow(display);
  move.xmotion.same_screen = True;
  move.xmotion.state = state;
  move.xmotion.x = x;
  move.xmotion.y = y;
  sendEvent(display, window, move);
}

Image capture(Display* display, Window window) {
  const VanishedWindowsIgnored guard(display);
  Image image;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes))
    return image;
  // Only the part on the screen can be read (freeglut places the window at
  // -1, -1); the rest stays black.
  int absX = 0, absY = 0;
  Window unused;
  XTranslateCoordinates(display, window, attributes.root, 0, 0, &absX, &absY, &unused);
  const int x0 = absX < 0 ? -absX : 0, y0 = absY < 0 ? -absY : 0;
  const int screenW = WidthOfScreen(attributes.screen), screenH = HeightOfScreen(attributes.screen);
  const int w = std::min(attributes.width - x0, screenW - absX - x0);
  const int h = std::min(attributes.height - y0, screenH - absY - y0);
  image.width = attributes.width;
  image.height = attributes.height;
  image.rgb.assign(image.offset(0, image.height), 0);
  if (w <= 0 || h <= 0)
    return image;
  XImage* x = XGetImage(display, window, x0, y0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                        AllPlanes, ZPixmap);
  if (!x)
    return image;
  for (int y = 0; y < h; ++y) {
    for (int px = 0; px < w; ++px) {
      const unsigned long pixel = XGetPixel(x, px, y);
      uint8_t* out = image.at(x0 + px, y0 + y);
      out[0] = static_cast<uint8_t>((pixel & x->red_mask) >> 16);
      out[1] = static_cast<uint8_t>((pixel & x->green_mask) >> 8);
      out[2] = static_cast<uint8_t>(pixel & x->blue_mask);
    }
  }
  XDestroyImage(x);
  return image;
}

} // namespace

bool startChild(const std::string& program, const std::vector<std::string>& args,
                const std::string& workDir, ChildProcess& child) {
  int out[2], err[2];
  if (pipe(out) != 0)
    return false;
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {out[0], out[1], err[0], err[1]})
      close(fd);
    return false;
  }
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]})
      close(fd);
    if (!workDir.empty() && chdir(workDir.c_str()) != 0)
      _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  child.pid = pid;
  child.outFd = out[0];
  child.errFd = err[0];
  child.out.clear();
  child.err.clear();
  return true;
}

void readChildOutput(ChildProcess& child, int waitMs) {
  pollfd fds[2] = {{child.outFd, POLLIN, 0}, {child.errFd, POLLIN, 0}};
  if (child.outFd < 0 && child.errFd < 0) {
    sleepMs(waitMs);
    return;
  }
  if (poll(fds, 2, waitMs) <= 0)
    return;
  if (fds[0].revents && !readPipe(child.outFd, child.out))
    closePipe(child.outFd);
  if (fds[1].revents && !readPipe(child.errFd, child.err))
    closePipe(child.errFd);
}

int waitChild(ChildProcess& child, int timeoutMs) {
  const Clock::time_point start = Clock::now();
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid) {
      child.pid = -1;
      readToEnd(child);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (done < 0 || expired(start, timeoutMs))
      return -1;
    // Wakes for output, for the pipes' end when the child exits, or after
    // a short while to look at the child's state again.
    readChildOutput(child, 20);
  }
}

void killChild(ChildProcess& child) {
  if (child.pid > 0) {
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
    child.pid = -1;
  }
  readToEnd(child);
}

std::string windowTitle(Display* display, Window window) {
  const VanishedWindowsIgnored guard(display);
  char* name = nullptr;
  std::string title;
  if (XFetchName(display, window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

Window findWindow(Display* display, const std::string& title, int timeoutMs) {
  const Clock::time_point start = Clock::now();
  for (;;) {
    const VanishedWindowsIgnored guard(display);
    if (Window found = searchTree(display, DefaultRootWindow(display), title)) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display, found, &attributes) && attributes.map_state == IsViewable)
        return found;
    }
    if (expired(start, timeoutMs))
      return 0;
    sleepMs(20);
  }
}

bool waitForTitle(Display* display, Window window, const std::string& expected, int timeoutMs) {
  const Clock::time_point start = Clock::now();
  while (windowTitle(display, window) != expected) {
    if (expired(start, timeoutMs))
      return false;
    sleepMs(10);
  }
  return true;
}

void sendKey(Display* display, Window window, char key) {
  const KeySym sym = key == 27 ? XK_Escape : static_cast<KeySym>(static_cast<unsigned char>(key));
  const KeyCode code = XKeysymToKeycode(display, sym);
  // The key's second symbol (a shifted "+" or "Q") needs the shift state.
  const unsigned int state = XkbKeycodeToKeysym(display, code, 0, 0) == sym ? 0 : ShiftMask;
  sendKeyCode(display, window, code, state);
}

void sendDrag(Display* display, Window window, int x0, int y0, int x1, int y1, unsigned modifiers) {
  sendButton(display, window, ButtonPress, Button1, modifiers, x0, y0);
  const int steps = 10;
  for (int i = 1; i <= steps; ++i)
    sendMotion(display, window, Button1Mask | modifiers, x0 + (x1 - x0) * i / steps,
               y0 + (y1 - y0) * i / steps);
  sendButton(display, window, ButtonRelease, Button1, Button1Mask | modifiers, x1, y1);
}

void sendClose(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  sendEvent(display, window, event);
}

std::string windowPixelsUnreadable(const std::string& glRenderer) {
  const char* driver = std::getenv("GALLIUM_DRIVER");
  if (glRenderer.find("zink") == std::string::npos && !(driver && std::strcmp(driver, "zink") == 0))
    return "";
  return "the window's pixels cannot be read through X on " +
         (glRenderer.empty() ? std::string("zink") : glRenderer) +
         ": zink's windows stay black in Xvfb";
}

Image captureWhen(Display* display, Window window, const std::function<bool(const Image&)>& ready,
                  int timeoutMs) {
  const Clock::time_point start = Clock::now();
  Image last = capture(display, window);
  while (!ready(last)) {
    if (expired(start, timeoutMs))
      return last;
    sleepMs(10);
    last = capture(display, window);
  }
  for (;;) {
    sleepMs(30);
    Image next = capture(display, window);
    if (next.rgb == last.rgb && next.width == last.width)
      return next;
    if (expired(start, timeoutMs))
      return ready(next) ? next : last;
    if (ready(next))
      last = std::move(next);
  }
}

Image captureFirstFrame(Display* display, Window window, int timeoutMs) {
  return captureWhen(
      display, window, [](const Image& image) { return litPixels(image) > 0; }, timeoutMs);
}

Image captureAfterChange(Display* display, Window window, const Image& before, int timeoutMs) {
  return captureWhen(
      display, window,
      [&before](const Image& image) {
        const int w = std::min(image.width, before.width);
        const int h = std::min(image.height, before.height);
        bool differs = false;
        for (int y = 0; y < h && !differs; ++y)
          differs = std::memcmp(image.at(0, y), before.at(0, y), 3 * static_cast<size_t>(w)) != 0;
        return differs && litPixels(image) > 0;
      },
      timeoutMs);
}

bool writePng(const std::string& path, const Image& image) {
  return writePngFile(path, image.width, image.height, 3, image.rgb.data());
}

int litPixels(const Image& image) {
  int lit = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      lit += image.lit(x, y);
  return lit;
}

Box litBox(const Image& image) {
  Box box{image.width, image.height, -1, -1};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.lit(x, y)) {
        box.minX = std::min(box.minX, x);
        box.maxX = std::max(box.maxX, x);
        box.minY = std::min(box.minY, y);
        box.maxY = std::max(box.maxY, y);
      }
  return box;
}

void sendClick(Display* display, Window window, int x, int y, unsigned button) {
  sendMotion(display, window, 0, x, y);
  sendButton(display, window, ButtonPress, button, 0, x, y);
  const unsigned held = static_cast<unsigned>(Button1Mask) << (button - Button1);
  sendButton(display, window, ButtonRelease, button, held, x, y);
}

void sendKeySym(Display* display, Window window, unsigned long sym) {
  sendKeyCode(display, window, XKeysymToKeycode(display, static_cast<KeySym>(sym)), 0);
}
