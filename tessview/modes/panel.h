#pragma once
// The window's control panel: Dear ImGui (Debian's libimgui-dev 1.86) with
// its freeglut and OpenGL 3 back ends, drawn over the picture at the
// window's top left. It shows the state and the figures it is given and
// reports the controls the user touched (panel_model.h says what each one
// changes); it changes nothing itself.
//
// Input reaches ImGui as events, one event a frame (mouseButton, motion,
// key...), so that a press and its release arrive in different frames as
// ImGui 1.86 needs; after each begin() wantsMouse / wantsKeyboard say
// whether that event is the panel's (a press on the panel, a field being
// typed in, a slider being dragged) and so not the scene's.
//
// Needs the freeglut window's OpenGL 4.1 context current (the back end's
// stages are GLSL 4.10 core; it loads its own GL functions, apart from
// GLEW, and puts back the GL state it changes). Owns an ImGui context and
// the back ends' state, made at the first begin() and kept until the
// process ends (the window ends with _Exit); not copyable.

#include "tessview/core/panel_model.h"

#include <deque>
#include <string>
#include <vector>

struct ImGuiContext;

namespace tessview {

// What the panel shows beside the explorer and the options.
struct PanelFigures {
  long long counted = 0;
  long long predicted = -1; // below 0: none (rules: n/a)
  std::string countedBy;
  std::string segments;                 // segmentText of the drawn frame
  long long patches = -1;               // -1: the driver has no such query
  long long evaluationInvocations = -1; // likewise
};

class ControlPanel {
public:
  ControlPanel() = default;
  ControlPanel(const ControlPanel&) = delete;
  ControlPanel& operator=(const ControlPanel&) = delete;

  // Events, in the window's coordinates (pixels from the top left).
  // button: freeglut's (0 left, 1 middle, 2 right, 3 and 4 the wheel).
  void mouseButton(int button, bool down, int x, int y);
  void motion(int x, int y);
  // A character key; shift, ctrl and alt as freeglut gave them.
  void key(unsigned char key, bool down, bool shift, bool ctrl, bool alt);
  // A freeglut special key (arrows, home, end, delete...).
  void special(int key, bool down);

  // Starts a frame of width x height (setting ImGui up the first time).
  // False, with the log saying why, when ImGui cannot draw here.
  bool begin(int width, int height);
  // Whether the event given since the last begin() is the panel's.
  bool wantsMouse() const;
  bool wantsKeyboard() const;

  // The panel's widgets for the state; what the user touched goes to
  // touched. checking: the inspectors' check box; findings: those of the
  // last check, of which the one selected (-1: none) is kept here.
  void build(const Explorer& explorer, const Options& options, int maxLevel,
             const PanelFigures& figures, bool checking, const std::vector<std::string>& findings,
             std::vector<ControlInput>& touched);
  // Draws the frame over the bound framebuffer and ends it.
  void draw();

  // The finding selected in the list, or -1.
  int selectedFinding() const { return selected; }
  void clearSelection() { selected = -1; }
  void selectFinding(int finding) { selected = finding; }

  // One sample a drawn frame for the time plots, in milliseconds (gpu below
  // 0: none).
  void addFrameTimes(double cpuMs, double gpuMs);

  // The rectangles of the last built frame, one line each,
  // "panel: NAME X0 Y0 X1 Y1" (pixels, inclusive-exclusive), ending with
  // "panel: end".
  const std::string& layoutText() const { return layout; }

  const std::string& getLog() const { return log; }

private:
  void place(const std::string& name);

  ImGuiContext* context = nullptr;
  bool inFrame = false;
  int selected = -1;
  std::deque<float> cpuTimes, gpuTimes;
  std::string layout, building;
  std::string log;
};

} // namespace tessview
