// tessview when EGL is hidden from it: the private X server it starts (who
// may connect, with the standard descriptors closed), the display probe
// (connected until the context has its own connection; a display without
// GLX) and batch mode on a display (nothing shown). Every run preloads
// x_connection_log, so the test sees each X connection tessview opens and
// closes in its standard error.
#include "tessview_run.h"

#include "tessview/core/explorer.h"
#include "tessview/platform/private_x_server.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

using namespace tessview;

namespace {

const char* const kNoEgl = "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl-vendor.json";
const int kTimeoutMs = 60000;

// One line of x_connection_log.
struct Connection {
  std::string event;     // "open", "failed" or "close"
  std::string name;      // the display (open, failed)
  std::string id;        // the connection (open, close)
  std::string authority; // $XAUTHORITY when it opened
};

std::vector<Connection> connections(const std::string& err) {
  std::vector<Connection> log;
  std::istringstream lines(err);
  const std::string prefix = "x-connection: ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(prefix, 0) != 0)
      continue;
    std::istringstream words(line.substr(prefix.size()));
    Connection c;
    words >> c.event;
    if (c.event != "close")
      words >> c.name;
    if (c.event != "failed")
      words >> c.id;
    words >> c.authority;
    log.push_back(c);
  }
  return log;
}

std::string withoutConnections(const std::string& err) {
  std::istringstream lines(err);
  std::string rest;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("x-connection: ", 0) != 0)
      rest += line + "\n";
  return rest;
}

// Empty when no connection was opened to a display that had just lost the
// last of the process's connections (an Xvfb with no other client resets
// then); else what happened.
std::string reconnectedAfterLeaving(const std::vector<Connection>& log) {
  std::map<std::string, std::string> displayOf; // open connection -> display
  std::map<std::string, int> openOn;            // display -> open connections
  std::map<std::string, bool> left;             // display -> its last one closed
  for (const Connection& c : log) {
    if (c.event == "open") {
      if (left[c.name] && openOn[c.name] == 0)
        return "a connection to " + c.name + " opened after the last one had closed";
      displayOf[c.id] = c.name;
      ++openOn[c.name];
    } else if (c.event == "close" && displayOf.count(c.id)) {
      const std::string name = displayOf[c.id];
      displayOf.erase(c.id);
      left[name] = --openOn[name] == 0;
    }
  }
  return "";
}

// Connects to name with $XAUTHORITY set to authority for the call alone.
Display* connectWith(const std::string& name, const std::string& authority) {
  const char* old = std::getenv("XAUTHORITY");
  const std::string saved = old ? old : "";
  ::setenv("XAUTHORITY", authority.c_str(), 1);
  Display* display = XOpenDisplay(name.c_str());
  if (old)
    ::setenv("XAUTHORITY", saved.c_str(), 1);
  else
    ::unsetenv("XAUTHORITY");
  return display;
}

class TessviewFallback : public ::testing::Test {
protected:
  void TearDown() override {
    if (HasFailure())
      std::cerr << "tessview's standard error:\n" << child.err;
    if (child.pid > 0) {
      ::kill(child.pid, SIGCONT);
      killChild(child);
    }
    if (watcher)
      XCloseDisplay(watcher);
  }

  // Starts tessview with EGL hidden, the connection log preloaded and env
  // (words for env(1): -u NAME, then NAME=value), optionally with its
  // standard input and output closed.
  void start(const std::vector<std::string>& env, const std::vector<std::string>& args,
             bool closeStandard = false) {
    const char* preload = std::getenv("LD_PRELOAD");
    std::vector<std::string> words = env;
    words.push_back("LD_PRELOAD=" + std::string(preload ? preload : "") + ":" X_CONNECTION_LOG);
    words.push_back(kNoEgl);
    words.push_back(TESSVIEW_BINARY);
    words.insert(words.end(), args.begin(), args.end());
    std::string program = "/usr/bin/env";
    if (closeStandard) {
      words.insert(words.begin(), {"-c", "exec \"$@\" <&- >&-", "sh", program});
      program = "/bin/sh";
    }
    ASSERT_TRUE(startChild(program, words, dir.path.string(), child));
  }

  // tessview's exit status, once it has ended.
  int finish() { return waitChild(child, kTimeoutMs); }

  // Reads tessview's output until seen() holds (true), or tessview has ended
  // or a minute has passed without it (false).
  bool waitFor(const std::function<bool()>& seen) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (!seen()) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          info.si_pid == child.pid) {
        finish(); // ended: read what is left
        return seen();
      }
      if (std::chrono::steady_clock::now() > end)
        return false;
      readChildOutput(child, 100);
    }
    return true;
  }

  // An Xvfb of the test's own (with more arguments for it), which the test
  // stays connected to, so it never resets between runs.
  void startDisplay(const std::vector<std::string>& arguments = {}) {
    std::string error;
    ASSERT_TRUE(server.start(kTimeoutMs, error, arguments)) << error;
    watcher = connectWith(server.display(), server.authority());
    ASSERT_NE(watcher, nullptr) << server.display();
  }
  std::vector<std::string> onTheDisplay() const {
    return {"DISPLAY=" + server.display(), "XAUTHORITY=" + server.authority()};
  }

  TestFolder dir;
  ChildProcess child;
  PrivateXServer server;
  Display* watcher = nullptr;
};

} // namespace

// While a batch render runs on its private X server (tessview stopped just
// after it connected: the test waits until it has stopped, so the SIGCONT
// comes after the stop), the server lets in a client with tessview's cookie
// and no other; once tessview ends the cookie and its folder are gone.
TEST_F(TessviewFallback, ThePrivateServerAdmitsOnlyTessviewsCookie) {
  start({"-u", "DISPLAY", "X_CONNECTION_STOP=1"}, {"--render", "p.png"});
  ASSERT_TRUE(waitFor([&] {
    return !connections(child.err).empty() && connections(child.err).back().event == "open";
  }));
  const Connection first = connections(child.err).back();
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid), &info, WSTOPPED | WEXITED | WNOWAIT), 0);
  ASSERT_EQ(info.si_code, CLD_STOPPED) << "tessview ended instead of stopping";
  const std::string folder = std::filesystem::path(first.authority).parent_path();
  struct stat folderInfo {
  }, fileInfo{};
  ASSERT_EQ(::stat(folder.c_str(), &folderInfo), 0) << first.authority;
  ASSERT_EQ(::stat(first.authority.c_str(), &fileInfo), 0) << first.authority;
  EXPECT_EQ(folderInfo.st_mode & 0777, 0700u);
  EXPECT_EQ(fileInfo.st_uid, ::getuid());
  EXPECT_EQ(fileInfo.st_mode & 0077, 0u) << "the cookie is readable by others";

  Display* holder = connectWith(first.name, first.authority);
  EXPECT_NE(holder, nullptr) << "with the cookie";
  if (holder)
    XCloseDisplay(holder);
  Display* stranger = connectWith(first.name, dir / "no-cookie");
  EXPECT_EQ(stranger, nullptr) << "without the cookie";
  if (stranger)
    XCloseDisplay(stranger);

  ASSERT_EQ(::kill(child.pid, SIGCONT), 0);
  EXPECT_EQ(finish(), 0);
  EXPECT_GT(litPixels(readPng(dir / "p.png")), 400);
  EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

TEST_F(TessviewFallback, ThePrivateServerStartsWithTheStandardDescriptorsClosed) {
  start({"-u", "DISPLAY"}, {"--render", "c.png"}, true);
  EXPECT_EQ(finish(), 0);
  EXPECT_GT(litPixels(readPng(dir / "c.png")), 400);
}

// Both modes on a display with no other client of tessview's: the probe's
// connection stays open until the context has one (batch mode makes the
// context on the probe's; the window's is freeglut's own).
TEST_F(TessviewFallback, TheDisplayKeepsAConnectionUntilTheContextHasOne) {
  ASSERT_NO_FATAL_FAILURE(startDisplay());
  for (const bool window : {false, true}) {
    SCOPED_TRACE(window ? "window" : "batch");
    if (window) {
      start(onTheDisplay(), {"--size", "64x64"});
      ASSERT_TRUE(waitFor([&] { return child.out.find(keyListText()) != std::string::npos; }));
      killChild(child);
    } else {
      start(onTheDisplay(), {"--render", "k.png"});
      EXPECT_EQ(finish(), 0);
      EXPECT_GT(litPixels(readPng(dir / "k.png")), 400);
    }
    const std::vector<Connection> log = connections(child.err);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].event + " " + log[0].name, "open " + server.display());
    EXPECT_EQ(reconnectedAfterLeaving(log), "");
  }
}

TEST_F(TessviewFallback, ADisplayWithoutGlx) {
  ASSERT_NO_FATAL_FAILURE(startDisplay({"-extension", "GLX"}));
  int opcode = 0, event = 0, error = 0;
  ASSERT_FALSE(XQueryExtension(watcher, "GLX", &opcode, &event, &error));

  // Batch mode goes on to a private X server.
  start(onTheDisplay(), {"--render", "g.png"});
  EXPECT_EQ(finish(), 0);
  EXPECT_GT(litPixels(readPng(dir / "g.png")), 400);
  std::vector<Connection> log = connections(child.err);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0].event + " " + log[0].name, "open " + server.display());
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const Connection& c) {
    return c.event == "open" && c.name != server.display();
  })) << "no private X server";

  // The window says so in one line.
  start(onTheDisplay(), {});
  EXPECT_EQ(finish(), 1);
  EXPECT_EQ(child.out, "");
  EXPECT_EQ(withoutConnections(child.err),
            "tessview: the X display '" + server.display() +
                "' has no GLX, which the window needs (batch mode, --render OUT.png, needs "
                "none)\n");
}

// Batch mode on the display draws there without mapping any window.
TEST_F(TessviewFallback, BatchModeOnADisplayShowsNoWindow) {
  ASSERT_NO_FATAL_FAILURE(startDisplay());
  XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
  XSync(watcher, False);
  start(onTheDisplay(), {"--render", "w.png"});
  EXPECT_EQ(finish(), 0);
  EXPECT_GT(litPixels(readPng(dir / "w.png")), 400);
  for (const Connection& c : connections(child.err))
    EXPECT_TRUE(c.event != "open" || c.name == server.display()) << "drawn on " << c.name;

  XSync(watcher, False); // every event of tessview's requests is here now
  int mapped = 0;
  for (XEvent e; XCheckTypedEvent(watcher, MapNotify, &e);)
    ++mapped;
  EXPECT_EQ(mapped, 0);
}
