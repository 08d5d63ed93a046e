#pragma once
// The window's session: the options, the explorer's state, the program drawn
// (the built-in stages or the user's, rebuilt when their files change), the
// scene and its drawing, the control panel and the last check's findings,
// and what changes them apart from input (a scene or domain chosen anew,
// a check of the view). Printing goes to stdout (say) and diagnostics to
// stderr (complain).
//
// freeglut's callbacks take no data, so the one session of the window is
// reached through windowSession(); everything else is given it.
// Needs the window's OpenGL 4.1 context current, with GLEW initialised.

#include "tessview/modes/check.h"
#include "tessview/core/explorer.h"
#include "tessview/core/file_watch.h"
#include "tessview/core/frame_state.h"
#include "tessview/core/options.h"
#include "tessview/modes/panel.h"
#include "tessview/core/scene.h"
#include "tessview/gl/scene_drawing.h"
#include "tessview/modes/scene_loading.h"
#include "tessview/core/stage_sources.h"

#include <tesskit/shaders/shader_program.h>

#include <chrono>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tessview {

// One input event, kept while the panel is shown: ImGui 1.86 needs a frame
// between a press and its release, so events reach it one a frame.
struct InputEvent {
  enum Kind { Key, Special, Button, Motion } kind = Key;
  int code = 0; // the character, special key or button
  bool down = true;
  int x = 0;
  int y = 0;
  int modifiers = 0; // freeglut's, as they were in the callback
};

struct WindowSession {
  Options options;
  Explorer start;
  Explorer explorer;
  bool userMode = false;
  Domain commandLineDomain = Domain::Triangles; // the start's, for "r" in the patch and grid
  std::vector<StageSource> userSources;         // the user's stages of the program drawn
  FileWatch watch; // the user's composite file, or the stage files of the folder
  std::unique_ptr<tesskit::ShaderProgram> program;
  std::vector<StageSource> builtStages; // what program was built from
  Scene scene;
  Heightmap heightmap;
  std::unique_ptr<SceneDrawing> drawing = std::make_unique<SceneDrawing>();
  bool cage = false;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  int width = 1;
  int height = 1;
  int maxLevel = 64;
  std::string title;
  std::set<std::string> reported; // disagreements already printed
  bool saveRequested = false;
  // The control panel (Tab shows and hides it), the events waiting for it,
  // what it shows and the layout last printed (--panel-layout).
  ControlPanel panel;
  bool panelShown = false;
  std::deque<InputEvent> input;
  bool checking = false; // the inspectors' check box
  // What the findings are of: the state, the program and the drawing.
  FrameState checked;
  const void* checkedProgram = nullptr;
  const void* checkedDrawing = nullptr;
  std::vector<Finding> findings;         // the last check's (key c)
  std::vector<std::string> findingLines; // their lines, as the panel lists them
  std::string printedLayout;
  int framesDrawn = 0;
};

// The window's one session, made on the first call.
WindowSession& windowSession();

// Results on stdout; diagnostics (a stage that does not build) on stderr.
void say(const std::string& text);
void complain(const std::string& text);

// The built-in program for the explorer's domain, spacing and point mode,
// built again when its stages change.
void rebuildBuiltinIfNeeded(WindowSession& s);
// Reads and builds the user's stages; the last good program stays on failure.
void rebuildUserProgram(WindowSession& s, bool first);
// Watches the user's stage files (the composite file, or the folder's
// entries, so a stage file added, removed or renamed is seen as well as an
// edit), builds them the first time, and looks again every kPollMs on
// freeglut's timer, rebuilding on a change.
void watchUserStages(WindowSession& s);
// What the user's stages declare and a key or control cannot change: said,
// and true.
bool declaredByUserStages(const WindowSession& s, const char* what);

// Another scene, chosen on the panel (the options and domain already its
// own): its input loaded and drawn; the findings of the old one go. When it
// cannot be loaded or drawn, the reason is printed and the old scene, with
// its options and domain, stays.
void changeScene(WindowSession& s, const Options& before, Domain domain);
// The patch and grid scenes are made of patches of the domain: after a
// change of domain (key d, the panel) they are made again, and the old
// findings go.
void followDomain(WindowSession& s);

// The frame state of the view, fitted beside the panel when it is shown.
FrameState currentState(const WindowSession& s);
// The cracks to mark: the one a selected finding names, alone (also with
// the panel hidden, to see it whole), or all that the last check found.
std::vector<Crack> markedCracks(const WindowSession& s);

// The inspectors on the frame of state just drawn (counts), their findings
// printed as --check prints them when printed (on c and the panel's check
// box; not when they follow a change). Once on, they stay on: every later
// change of the view is checked again, until the panel turns them off.
void checkFrame(WindowSession& s, const FrameState& state, const DrawCounts& counts, bool printed);
// The view drawn and checked, its findings printed (key c).
void checkView(WindowSession& s);
// The camera as a --camera value, and what one frame costs (key t).
void printCameraAndStats(WindowSession& s);

} // namespace tessview
