// Interactive mode: the explorer window. runInteractive is its start-up, one
// step a line; the session (window_session.h), its input (window_input.h)
// and its frame (window_frame.h) do the rest.
#include "tessview/modes/modes.h"

#include "tessview/core/explorer.h"
#include "tessview/gl/framebuffer.h"
#include "tessview/modes/scene_loading.h"
#include "tessview/modes/window_frame.h"
#include "tessview/modes/window_input.h"
#include "tessview/modes/window_session.h"

#include "tessview/platform/display_probe.h"
#include "glut_window.h"

#include <tesskit/util/debug_output.h>
#include <tesskit/util/gl_caps.h>

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>

namespace tessview {

namespace {

// The session as the options start it: the explorer, the mode and the panel.
void startSession(WindowSession& s, const Options& options) {
  s.options = options;
  s.start.settings = options.settings;
  s.start.fill = options.fill;
  s.start.dots = options.dots;
  s.start.color = options.color;
  s.explorer = s.start;
  s.userMode = !options.shaderDir.empty() || !options.composite.empty();
  s.commandLineDomain = options.settings.domain;
  s.cage = options.cage;
  s.panelShown = options.panel;
}

// The scene's input, and the user's stages as far as usage goes; the status
// to end with (2 for bad usage, 1 for a broken file), or 0.
int loadInput(WindowSession& s) {
  std::string error;
  bool broken = false;
  std::string notice;
  if (!loadScene(s.options, s.scene, s.heightmap, error, &broken, &notice)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return broken ? 1 : 2;
  }
  if (!notice.empty())
    std::fprintf(stderr, "%s\n", notice.c_str());
  if (s.userMode) {
    std::vector<std::string> files;
    std::vector<StageSource> stages;
    bool usage = false;
    if (!userStages(s.options, files, stages, error, usage) && usage) {
      std::fprintf(stderr, "tessview: %s\n", error.c_str());
      return 2;
    }
  }
  return 0;
}

// The window with its OpenGL 4.1 context, or false with the reason printed.
// freeglut would end with its own message; say what does work instead. The
// probe stays connected until freeglut has its own connection, so an Xvfb
// with no other client does not reset in between.
bool openWindow(const Options& options) {
  DisplayProbe probe;
  if (!probe.open()) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "tessview: cannot open the X display '%s' that the window needs (batch mode, "
                 "--render OUT.png, needs none)\n",
                 name ? name : "");
    return false;
  }
  if (!probe.hasGlx()) {
    std::fprintf(stderr,
                 "tessview: the X display '%s' has no GLX, which the window needs (batch mode, "
                 "--render OUT.png, needs none)\n",
                 DisplayString(probe.display()));
    return false;
  }
  int argc = 1;
  char name[] = "tessview";
  char* argv[] = {name, nullptr};
  const bool gl41 = createGl41Window(&argc, argv, options.width, options.height, "tessview",
                                     GLUT_DOUBLE | GLUT_DEPTH | GLUT_RGBA);
  probe.close();
  if (!gl41) {
    std::fprintf(stderr, "tessview: OpenGL 4.1 is not supported\n");
    return false;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  return true;
}

// A window beyond the driver's largest target is bad usage (llvmpipe
// crashes drawing into one).
bool fitsDriver(const Options& options) {
  std::string error;
  if (sizeFitsDriver(options.width, options.height, error))
    return true;
  std::fprintf(stderr, "%s\n", error.c_str());
  return false;
}

// The driver's largest level, which the level keys reach no higher than
// (+ 1): the command line's levels start there at most.
void limitToDriver(WindowSession& s) {
  s.maxLevel = tesskit::maxTessGenLevel();
  limitLevels(s.start.settings, s.maxLevel);
  s.explorer = s.start;
}

bool uploadScene(WindowSession& s) {
  std::string error;
  if (s.drawing->create(s.scene, s.heightmap.width, s.heightmap.height, s.heightmap.values, error))
    return true;
  std::fprintf(stderr, "tessview: %s\n", error.c_str());
  return false;
}

// The user's stages, watched, or the built-in ones; false when nothing
// draws.
bool buildFirstProgram(WindowSession& s) {
  if (s.userMode)
    watchUserStages(s);
  else
    rebuildBuiltinIfNeeded(s);
  if (s.program)
    return true;
  std::fprintf(stderr, "tessview: the built-in program does not build\n");
  return false;
}

} // namespace

int runInteractive(const Options& options) {
  WindowSession& s = windowSession();
  startSession(s, options);
  if (const int status = loadInput(s))
    return status;
  if (!openWindow(options))
    return 1;
  if (!fitsDriver(options))
    return 2;
  tesskit::enableDebugOutput(stderr);
  limitToDriver(s);
  if (!uploadScene(s))
    return 1;
  say(keyListText());
  if (!buildFirstProgram(s))
    return 1;
  installFrame(options.animate);
  installInput();
  glutMainLoop();
  return 0;
}

} // namespace tessview
