// Preloaded into tessview by the fall-back tests: writes a line to standard
// error for every Xlib connection opened or closed, and forwards to the real
// XOpenDisplay and XCloseDisplay:
//   x-connection: open NAME ID XAUTHORITY   (NAME the display's, ID its handle)
//   x-connection: failed NAME
//   x-connection: close ID
// With X_CONNECTION_STOP set, the process stops itself (SIGSTOP) after the
// line of its first connection, so a test can look at that display while
// the process waits for SIGCONT. Links no X library: Xvfb, started by
// tessview, inherits the preload and never calls these.
#include <X11/Xlib.h>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// One line to standard error, in one write (cut to 4 KiB).
template <typename... Args>
void say(const char* format, Args... args) {
  char line[4096];
  const int n = std::snprintf(line, sizeof line, format, args...);
  if (n > 0 && write(STDERR_FILENO, line, std::min(static_cast<size_t>(n), sizeof line - 1)) < 0)
    return; // nowhere to say it
}

// Xlib's own function: after this library in the global scope, or in the
// Xlib that a module loaded on demand (tessview's window) brought in locally.
template <typename Function>
Function real(const char* name) {
  void* function = dlsym(RTLD_NEXT, name);
  if (!function)
    if (void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
      function = dlsym(xlib, name);
  return reinterpret_cast<Function>(function);
}

} // namespace

extern "C" Display* XOpenDisplay(const char* name) {
  static const auto open = real<Display* (*)(const char*)>("XOpenDisplay");
  Display* display = open(name);
  if (!display) {
    say("x-connection: failed %s\n", name ? name : "$DISPLAY");
    return display;
  }
  const char* authority = std::getenv("XAUTHORITY");
  say("x-connection: open %s %p %s\n", DisplayString(display), static_cast<void*>(display),
      authority ? authority : "");
  static bool stopped = false;
  if (!stopped && std::getenv("X_CONNECTION_STOP")) {
    stopped = true;
    raise(SIGSTOP);
  }
  return display;
}

extern "C" int XCloseDisplay(Display* display) {
  static const auto close = real<int (*)(Display*)>("XCloseDisplay");
  say("x-connection: close %p\n", static_cast<void*>(display));
  return close(display);
}
