#include "tessview/modes/window_frame.h"

#include "tessview/core/patch_view.h"
#include "tessview/core/title.h"
#include "tessview/modes/window_input.h"
#include "tessview/modes/window_session.h"

#include "tessview/platform/driver_crash_guard.h"
#include "tessview/gl/framebuffer.h"
#include "png_file.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tessview {

namespace {

const int kAnimateMs = 16;           // the frame interval with --animate
const int kWindowPictureFrames = 30; // --save-window: frames drawn first, for the time plots

// The window as drawn into path, and a line that says where or why not.
bool writeWindow(const WindowSession& s, const std::string& path) {
  const std::vector<uint8_t> pixels = readRgbTopFirst(s.width, s.height);
  std::string reason;
  if (!writePngFile(path, s.width, s.height, 3, pixels.data(), &reason)) {
    std::fprintf(stderr, "tessview: cannot write '%s': %s\n", path.c_str(), reason.c_str());
    return false;
  }
  say("saved " + path + "\n");
  return true;
}

// Key s: the view, as tessview-N.png in the working folder (the first N free).
void savePicture(const WindowSession& s) {
  std::string name;
  for (int n = 1;; ++n) {
    name = "tessview-" + std::to_string(n) + ".png";
    if (::access(name.c_str(), F_OK) != 0)
      break;
  }
  char cwd[4096];
  writeWindow(s, (::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : "") + name);
}

// --save-window: the window as drawn, the panel included, then the end.
[[noreturn]] void saveWindowAndQuit(const WindowSession& s) {
  const bool saved = writeWindow(s, s.options.windowPicture);
  std::fflush(nullptr);
  std::_Exit(saved ? 0 : 1);
}

void display() {
  WindowSession& s = windowSession();
  InputEvent event;
  const bool hasEvent = takeEvents(s, event);
  bool panel = false;
  if (s.panelShown) {
    if (hasEvent)
      feedPanel(s, event);
    panel = s.panel.begin(s.width, s.height);
    if (!panel) {
      complain("tessview: " + s.panel.getLog());
      s.panelShown = false;
    }
  }
  if (hasEvent) {
    const bool keyboard = event.kind == InputEvent::Key || event.kind == InputEvent::Special;
    const bool taken = panel && (keyboard ? s.panel.wantsKeyboard() : s.panel.wantsMouse());
    if (!taken)
      sceneEvent(s, event);
  }
  const FrameState state = currentState(s);
  s.drawing->setView(s.explorer.dots, s.explorer.color, markedCracks(s), s.maxLevel);
  const auto started = std::chrono::steady_clock::now();
  const DrawCounts counts = s.drawing->draw(state, s.explorer.fill, s.cage, panel);
  const double cpuMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // The inspectors, on, follow every change of the view.
  if (s.checking && !(sameFrameState(state, s.checked) && s.checkedProgram == s.program.get() &&
                      s.checkedDrawing == s.drawing.get()))
    checkFrame(s, state, counts, false);
  const Prediction& prediction = s.drawing->predict(state, s.maxLevel);
  // The title shows the layout the program declares, with the levels set.
  TessSettings shown = s.drawing->layout().settings;
  std::copy(s.explorer.settings.inner, s.explorer.settings.inner + 2, shown.inner);
  std::copy(s.explorer.settings.outer, s.explorer.settings.outer + 4, shown.outer);
  const long long predicted = prediction.error.empty() ? prediction.primitives : -1;
  std::string title = sceneTitleText(sceneName(s.scene.kind), shown, prediction.levels,
                                     counts.counted, predicted, s.maxLevel);
  if (std::string(counts.countedBy) != "GL_PRIMITIVES_GENERATED")
    title += " [counted: " + std::string(counts.countedBy) + "]";
  if (title != s.title) {
    glutSetWindowTitle(title.c_str());
    s.title = title;
  }
  if (!prediction.error.empty() && s.reported.insert(prediction.error).second)
    complain("tessview: no prediction: " + prediction.error + "\n");
  if (predicted >= 0 && counts.counted != predicted && s.reported.insert(title).second)
    say("driver and rules disagree: " + title + "\n");
  if (s.saveRequested) { // the view alone, before the panel is drawn over it
    s.saveRequested = false;
    savePicture(s);
  }
  std::vector<ControlInput> touched;
  int selected = -1;
  if (panel) {
    PanelFigures figures;
    figures.counted = counts.counted;
    figures.predicted = predicted;
    figures.countedBy = counts.countedBy;
    figures.segments = segmentText(shown, prediction.levels, s.maxLevel);
    figures.patches = counts.patches;
    figures.evaluationInvocations = counts.evaluationInvocations;
    s.panel.addFrameTimes(cpuMs, counts.gpuMs);
    selected = s.panel.selectedFinding();
    s.panel.build(s.explorer, s.options, s.maxLevel, figures, s.checking, s.findingLines, touched);
    s.panel.draw();
    if (s.options.panelLayout && s.panel.layoutText() != s.printedLayout) {
      s.printedLayout = s.panel.layoutText();
      say(s.printedLayout);
    }
  } else {
    s.printedLayout.clear(); // printed again when the panel is back
  }
  if (!s.options.windowPicture.empty() && ++s.framesDrawn >= kWindowPictureFrames)
    saveWindowAndQuit(s);
  {
    const DriverCrashGuard guard; // the swap waits for draws a driver may have deferred
    glutSwapBuffers();
  }
  // What the panel's controls change is drawn in the next frame.
  for (const ControlInput& input : touched)
    applyPanelControl(s, input);
  if (!s.input.empty() || !touched.empty() || (panel && s.panel.selectedFinding() != selected) ||
      !s.options.windowPicture.empty())
    glutPostRedisplay();
}

void reshape(int width, int height) {
  WindowSession& s = windowSession();
  s.width = width > 0 ? width : 1;
  s.height = height > 0 ? height : 1;
  glViewport(0, 0, s.width, s.height);
}

// --animate: the time uniform runs, a frame at a time.
void animate(int) {
  glutPostRedisplay();
  glutTimerFunc(kAnimateMs, animate, 0);
}

} // namespace

void installFrame(bool animated) {
  glutDisplayFunc(display);
  glutReshapeFunc(reshape);
  if (animated)
    glutTimerFunc(kAnimateMs, animate, 0);
}

} // namespace tessview
