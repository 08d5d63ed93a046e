// Interactive mode: the explorer window.
#include "modes.h"

#include "explorer.h"
#include "file_watch.h"
#include "panel.h"
#include "panel_model.h"
#include "framebuffer.h"
#include "patch_view.h"
#include "program_build.h"
#include "rules.h"
#include "check.h"
#include "scene_drawing.h"
#include "scene_input.h"
#include "title.h"
#include "uniform_contract.h"
#include "active_uniforms.h"

#include "display_probe.h"
#include "driver_crash_guard.h"
#include "glut_window.h"

#include "png_file.h"

#include <tesskit/util/debug_output.h>
#include <tesskit/util/gl_caps.h>

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>

namespace tessview {

namespace {

const int kPollMs = 200;   // how often the user's files are looked at
const int kAnimateMs = 16; // the frame interval with --animate
const int kWindowPictureFrames = 30; // --save-window: frames drawn first, for the time plots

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

struct Session {
  Options options;
  Explorer start;
  Explorer explorer;
  bool userMode = false;
  Domain commandLineDomain = Domain::Triangles; // the start's, for "r" in the patch and grid
  std::vector<StageSource> userSources; // the user's stages of the program drawn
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
  bool inspecting = false;           // the inspectors' check box
  // What the findings are of: the state, the program and the drawing.
  FrameState checked;
  const void* checkedProgram = nullptr;
  const void* checkedDrawing = nullptr;
  std::vector<Finding> findings;     // the last check's (key c)
  std::vector<std::string> findingLines; // their lines, as the panel lists them
  std::string printedLayout;
  int framesDrawn = 0;
};

Session* session = nullptr;

void say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// Diagnostics (a stage that does not build) go to standard error.
void complain(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

SceneStageChoice currentChoice() {
  return stageChoice(session->options, session->explorer.settings);
}

// The built-in program depends on the domain, spacing and point mode.
void rebuildBuiltinIfNeeded() {
  std::vector<StageSource> stages = builtinStages(currentChoice());
  bool same = stages.size() == session->builtStages.size();
  for (size_t i = 0; same && i < stages.size(); ++i)
    same = stages[i].text == session->builtStages[i].text;
  if (same && session->program)
    return;
  std::string report;
  std::unique_ptr<tesskit::ShaderProgram> program = buildProgram(stages, report);
  if (!program) {
    complain(report); // a fault of ours: keep what draws
    return;
  }
  session->program = std::move(program);
  session->builtStages = stages;
  session->drawing->setProgram(session->program.get(), stages, takesSetLevels(currentChoice()));
}

void followDomain();

// What the user's stages declare and a key or control cannot change.
bool declaredByUserStages(const char* what) {
  if (!session->userMode)
    return false;
  say(std::string("your stages declare their own ") + what + "\n");
  return true;
}

// Reads and builds the user's stages; the last good program stays on failure.
void rebuildUserProgram(bool first) {
  Session& s = *session;
  std::vector<std::string> files;
  std::vector<StageSource> stages;
  std::string error, report;
  bool usage = false;
  std::unique_ptr<tesskit::ShaderProgram> program;
  if (userStages(s.options, files, stages, error, usage))
    program = buildProgram(stages, report);
  else
    report = "tessview: " + error + "\n";
  if (!program) {
    complain(report);
    complain(s.program ? "tessview: the last good program keeps drawing\n"
                       : "tessview: drawing the built-in stages until these build\n");
    if (!s.program)
      rebuildBuiltinIfNeeded();
    return;
  }
  std::string names;
  for (const std::string& file : files)
    names += (names.empty() ? "" : ", ") + file;
  say(std::string(first ? "built the program from " : "rebuilt the program from ") + names +
      "\n");
  for (const std::string& name : unsetUniforms(activeUniforms(program->getProgramId())))
    complain(unsetUniformLine(name) + "\n");
  s.program = std::move(program);
  s.builtStages.clear();
  s.userSources = stages;
  s.drawing->setProgram(s.program.get(), stages, false);
  // The stages declare their domain, spacing and point mode: the level keys,
  // the panel and the patch and grid scenes follow them.
  const ProgramLayout& layout = s.drawing->layout();
  if (layout.tessellates) {
    for (Explorer* e : {&s.explorer, &s.start}) {
      e->settings.domain = layout.settings.domain;
      e->settings.spacing = layout.settings.spacing;
      e->settings.pointMode = layout.settings.pointMode;
    }
    followDomain();
  }
}

void savePicture() {
  const std::vector<uint8_t> pixels = readRgbTopFirst(session->width, session->height);
  std::string name;
  for (int n = 1;; ++n) {
    name = "tessview-" + std::to_string(n) + ".png";
    if (::access(name.c_str(), F_OK) != 0)
      break;
  }
  char cwd[4096];
  const std::string path = (::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : "") + name;
  std::string reason;
  if (writePngFile(path, session->width, session->height, 3, pixels.data(), &reason))
    say("saved " + path + "\n");
  else
    std::fprintf(stderr, "tessview: cannot write '%s': %s\n", path.c_str(), reason.c_str());
}

// --save-window: the window as drawn, the panel included, then the end.
[[noreturn]] void saveWindowAndQuit() {
  const std::string& path = session->options.windowPicture;
  const std::vector<uint8_t> pixels = readRgbTopFirst(session->width, session->height);
  std::string reason;
  const bool saved =
      writePngFile(path, session->width, session->height, 3, pixels.data(), &reason);
  if (saved)
    say("saved " + path + "\n");
  else
    std::fprintf(stderr, "tessview: cannot write '%s': %s\n", path.c_str(), reason.c_str());
  std::fflush(nullptr);
  std::_Exit(saved ? 0 : 1);
}

FrameState currentState() {
  Session& s = *session;
  const float time =
      s.options.animate
          ? std::chrono::duration<float>(std::chrono::steady_clock::now() - s.started).count()
          : 0.0f;
  if (!s.panelShown)
    return frameState(s.options, s.scene, s.explorer.settings, s.explorer.view, s.width, s.height,
                      time);
  // Fitted beside the panel: the picture of the part's size, moved there.
  const int left = std::min(panelArea(s.width).sceneLeft, s.width - 1);
  FrameState state = frameState(s.options, s.scene, s.explorer.settings, s.explorer.view,
                                s.width - left, s.height, time);
  state.mvp = beside(left, s.width) * state.mvp;
  state.viewport[0] = static_cast<float>(s.width);
  return state;
}

void sceneKey(unsigned char key);
void sceneMouse(int button, bool down, int x, int y, bool shift);
void sceneMotion(int x, int y);
void checkView();
// The inspectors on the frame of state just drawn (counts), their findings
// printed as --check prints them when printed (on c and the panel's check
// box; not when they follow a change). Once on, they stay on: every later
// change of the view is checked again, until the panel turns them off.
void inspectFrame(const FrameState& state, const DrawCounts& counts, bool printed);

// The cracks to mark: the one a selected finding names, alone (also with
// the panel hidden, to see it whole), or all that the last check found.
std::vector<Crack> markedCracks() {
  const Session& s = *session;
  const int selected = s.panel.selectedFinding();
  if (selected >= 0 && static_cast<size_t>(selected) < s.findings.size() &&
      s.findings[static_cast<size_t>(selected)].kind == FindingKind::Crack)
    return {s.findings[static_cast<size_t>(selected)].crack};
  return cracksOf(s.findings);
}

// What a key or the mouse does to the scene.
void sceneEvent(const InputEvent& e) {
  switch (e.kind) {
  case InputEvent::Key:
    if (e.down)
      sceneKey(static_cast<unsigned char>(e.code));
    break;
  case InputEvent::Button:
    sceneMouse(e.code, e.down, e.x, e.y, (e.modifiers & GLUT_ACTIVE_SHIFT) != 0);
    break;
  case InputEvent::Motion:
    sceneMotion(e.x, e.y);
    break;
  case InputEvent::Special:
    break;
  }
}

void feedPanel(const InputEvent& e) {
  ControlPanel& panel = session->panel;
  switch (e.kind) {
  case InputEvent::Key:
    panel.key(static_cast<unsigned char>(e.code), e.down, (e.modifiers & GLUT_ACTIVE_SHIFT) != 0,
              (e.modifiers & GLUT_ACTIVE_CTRL) != 0, (e.modifiers & GLUT_ACTIVE_ALT) != 0);
    break;
  case InputEvent::Special:
    panel.special(e.code, e.down);
    break;
  case InputEvent::Button:
    panel.mouseButton(e.code, e.down, e.x, e.y);
    break;
  case InputEvent::Motion:
    panel.motion(e.x, e.y);
    break;
  }
}

// Takes the waiting events: Tab shows or hides the panel; with the panel
// hidden every event goes to the scene at once; with it shown one event is
// left for this frame's panel (a run of motions as its last), and true.
bool takeEvents(InputEvent& forPanel) {
  Session& s = *session;
  while (!s.input.empty()) {
    InputEvent event = s.input.front();
    s.input.pop_front();
    if (event.kind == InputEvent::Key && event.code == '\t') {
      if (event.down)
        s.panelShown = !s.panelShown;
      continue;
    }
    if (!s.panelShown) {
      sceneEvent(event);
      continue;
    }
    while (event.kind == InputEvent::Motion && !s.input.empty() &&
           s.input.front().kind == InputEvent::Motion) {
      event = s.input.front();
      s.input.pop_front();
    }
    forPanel = event;
    return true;
  }
  return false;
}

// A new SceneDrawing for a scene (one is made for one scene), with the
// program set on it again.
bool remakeDrawing(const Scene& scene, const Heightmap& heightmap, std::string& error) {
  Session& s = *session;
  s.drawing = std::make_unique<SceneDrawing>(); // the old one's GL objects go first
  const bool made =
      s.drawing->create(scene, heightmap.width, heightmap.height, heightmap.values, error);
  if (s.userMode && s.program) {
    s.drawing->setProgram(s.program.get(), s.userSources, false);
  } else if (s.userMode) {
    rebuildUserProgram(false);
  } else {
    s.builtStages.clear();
    rebuildBuiltinIfNeeded();
  }
  return made;
}

// Another scene, chosen on the panel (the options and domain already its
// own): its input loaded and drawn; the findings of the old one go. When it
// cannot be loaded or drawn, the reason is printed and the old scene, with
// its options and domain, stays.
void changeScene(const Options& before, Domain domain) {
  Session& s = *session;
  Scene scene;
  Heightmap heightmap;
  std::string error;
  const auto keepOld = [&] {
    s.options = before;
    s.explorer.settings.domain = domain;
  };
  if (!loadSceneInput(s.options, scene, heightmap, error)) {
    complain(error + "\n");
    keepOld();
    return;
  }
  if (!remakeDrawing(scene, heightmap, error)) {
    complain("tessview: " + error + "\n");
    keepOld();
    remakeDrawing(s.scene, s.heightmap, error);
    return;
  }
  s.scene = std::move(scene);
  s.heightmap = std::move(heightmap);
  s.cage = s.options.cage;
  // "r" keeps a scene's own domain; in the others it goes back to the
  // command line's (your stages' own stays).
  if (!s.userMode)
    s.start.settings.domain = sceneDomain(s.scene.kind) >= 0 ? s.explorer.settings.domain
                                                             : s.commandLineDomain;
  s.findings.clear();
  s.findingLines.clear();
  s.panel.clearSelection();
}

// The patch and grid scenes are made of patches of the domain: after a
// change of domain (key d, the panel) they are made again, and the old
// findings go.
void followDomain() {
  Session& s = *session;
  if (sceneDomain(s.scene.kind) >= 0 || s.scene.domain == s.explorer.settings.domain)
    return;
  Options options = s.options;
  options.settings.domain = s.explorer.settings.domain;
  Scene scene;
  Heightmap heightmap;
  std::string error;
  if (!loadSceneInput(options, scene, heightmap, error) || !remakeDrawing(scene, heightmap, error)) {
    complain("tessview: " + error + "\n");
    return;
  }
  s.scene = std::move(scene);
  s.heightmap = std::move(heightmap);
  s.findings.clear();
  s.findingLines.clear();
  s.panel.clearSelection();
}

void applyPanelControl(const ControlInput& input) {
  Session& s = *session;
  if ((input.control == Control::Domain && declaredByUserStages("domain")) ||
      (input.control == Control::Spacing && declaredByUserStages("spacing")) ||
      (input.control == Control::PointMode && declaredByUserStages("point mode")))
    return;
  const Options before = s.options;
  const Domain domain = s.explorer.settings.domain;
  const ControlEffect effect = applyControl(s.explorer, s.options, s.start, input, s.maxLevel);
  if (effect.sceneChanged)
    changeScene(before, domain);
  if (effect.runCheck)
    checkView();
  if (effect.clearFindings) {
    s.inspecting = false;
    s.findings.clear();
    s.findingLines.clear();
    s.panel.clearSelection();
  }
  if (effect.effect == KeyEffect::Unchanged)
    say(effect.why + "\n");
  if (effect.effect == KeyEffect::Redraw) {
    followDomain();
    if (!s.builtStages.empty())
      rebuildBuiltinIfNeeded();
  }
}

// A frame is drawn on events only. With the panel shown it takes one event
// (to ImGui, and to the scene unless the panel takes it), draws the scene,
// the panel over it with this frame's figures, and asks for the next frame
// while events wait or a control touched changed the state (drawn there);
// so a picture settles.
void display() {
  Session& s = *session;
  InputEvent event;
  const bool hasEvent = takeEvents(event);
  bool panel = false;
  if (s.panelShown) {
    if (hasEvent)
      feedPanel(event);
    panel = s.panel.begin(s.width, s.height);
    if (!panel) {
      complain("tessview: " + s.panel.getLog());
      s.panelShown = false;
    }
  }
  if (hasEvent) {
    const bool keyboard = event.kind == InputEvent::Key || event.kind == InputEvent::Special;
    const bool taken =
        panel && (keyboard ? s.panel.wantsKeyboard() : s.panel.wantsMouse());
    if (!taken)
      sceneEvent(event);
  }
  const FrameState state = currentState();
  s.drawing->setView(s.explorer.dots, s.explorer.color, markedCracks(), s.maxLevel);
  const auto started = std::chrono::steady_clock::now();
  const DrawCounts counts = s.drawing->draw(state, s.explorer.fill, s.cage, panel);
  const double cpuMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
          .count();
  // The inspectors, on, follow every change of the view.
  if (s.inspecting && !(sameFrameState(state, s.checked) && s.checkedProgram == s.program.get() &&
                        s.checkedDrawing == s.drawing.get()))
    inspectFrame(state, counts, false);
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
    savePicture();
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
    s.panel.build(s.explorer, s.options, s.maxLevel, figures, s.inspecting, s.findingLines,
                  touched);
    s.panel.draw();
    if (s.options.panelLayout && s.panel.layoutText() != s.printedLayout) {
      s.printedLayout = s.panel.layoutText();
      say(s.printedLayout);
    }
  } else {
    s.printedLayout.clear(); // printed again when the panel is back
  }
  if (!s.options.windowPicture.empty() && ++s.framesDrawn >= kWindowPictureFrames)
    saveWindowAndQuit();
  {
    const DriverCrashGuard guard; // the swap waits for draws a driver may have deferred
    glutSwapBuffers();
  }
  // What the panel's controls change is drawn in the next frame.
  for (const ControlInput& input : touched)
    applyPanelControl(input);
  if (!s.input.empty() || !touched.empty() || (panel && s.panel.selectedFinding() != selected) ||
      !s.options.windowPicture.empty())
    glutPostRedisplay();
}

// The camera as a --camera value, and what one frame costs.
void printCameraAndStats() {
  Session& s = *session;
  const FrameState state = currentState();
  const auto start = std::chrono::steady_clock::now();
  const DrawCounts counts = s.drawing->draw(state, s.explorer.fill, s.cage, true);
  glFinish();
  const double cpuMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const auto count = [](long long n) { return n < 0 ? std::string("n/a") : std::to_string(n); };
  char times[96];
  std::snprintf(times, sizeof times, "gpu time: %.3f ms\ncpu frame time: %.3f ms\n", counts.gpuMs,
                cpuMs);
  const std::string countedBy = "counted by: " + std::string(counts.countedBy) + "\n";
  say("camera: --camera " + cameraText(s.explorer.view) + "\npatches: " + count(counts.patches) +
      "\nevaluation invocations: " + count(counts.evaluationInvocations) + "\n" + times +
      countedBy);
  glutPostRedisplay(); // the stats frame went to the back buffer
}

// A finding up to its gap in pixels, which changes with the view's size.
std::string findingKey(const std::string& finding) {
  return finding.substr(0, finding.find(", gap "));
}

bool sameFindings(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const std::string& x, const std::string& y) {
                      return findingKey(x) == findingKey(y);
                    });
}

void inspectFrame(const FrameState& state, const DrawCounts& counts, bool printed) {
  Session& s = *session;
  CheckResult result;
  std::string error;
  // Following a change, the selection stays while the findings do (the
  // panel shown or hidden moves the picture, not the cracks); a check asked
  // for starts afresh.
  const std::vector<std::string> before = s.findingLines;
  const int selected = s.panel.selectedFinding();
  s.checked = state;
  s.checkedProgram = s.program.get();
  s.checkedDrawing = s.drawing.get();
  s.findings.clear();
  s.findingLines.clear();
  s.panel.clearSelection();
  glutPostRedisplay(); // the findings' marks show in the next frame
  if (!runCheck(*s.drawing, state, s.options, counts, s.maxLevel, result, error)) {
    if (printed || s.reported.insert(error).second)
      complain("tessview: the check cannot run: " + error + "\n");
    return;
  }
  s.findings = result.findings;
  for (const Finding& finding : s.findings)
    s.findingLines.push_back(findingLine(finding));
  if (!printed && selected >= 0 && sameFindings(before, s.findingLines))
    s.panel.selectFinding(selected);
  if (!printed)
    return;
  say(checkText(result, ""));
  s.inspecting = true;
}

void checkView() {
  const FrameState state = currentState();
  inspectFrame(state, session->drawing->draw(state, session->explorer.fill, session->cage, false),
               true);
}

// Out at once, on a quit key or the window's close: the window's GL objects,
// ImGui's back end and the drivers' own teardown need no ordering at exit
// (zink crashed in it).
[[noreturn]] void quit() {
  std::fflush(nullptr);
  std::_Exit(0);
}

void reshape(int width, int height) {
  session->width = width > 0 ? width : 1;
  session->height = height > 0 ? height : 1;
  glViewport(0, 0, session->width, session->height);
}

void sceneKey(unsigned char key) {
  Session& s = *session;
  if ((key == 'd' && declaredByUserStages("domain")) ||
      (key == 's' && declaredByUserStages("spacing")) ||
      (key == 'p' && declaredByUserStages("point mode")))
    return;
  const int domain = sceneDomain(s.scene.kind);
  if (key == 'd' && domain >= 0) {
    say("the " + std::string(sceneName(s.scene.kind)) + " scene is made of patches of the " +
        domainName(static_cast<Domain>(domain)) + " domain\n");
    return;
  }
  if (key == 'g') {
    if (s.scene.kind != SceneKind::Bezier) {
      say("only the bezier scene has a control cage\n");
      return;
    }
    s.cage = !s.cage;
    glutPostRedisplay();
    return;
  }
  if (key == 't') {
    printCameraAndStats();
    return;
  }
  if (key == 'c') {
    checkView();
    return;
  }
  std::string why;
  switch (applyKey(s.explorer, s.start, key, s.maxLevel, why)) {
  case KeyEffect::Quit:
    quit();
  case KeyEffect::Help:
    say(keyListText());
    return;
  case KeyEffect::Selection:
    say(selectionText(s.explorer) + "\n");
    return;
  case KeyEffect::Unchanged:
    say(why + "\n");
    return;
  case KeyEffect::Save:
    s.saveRequested = true;
    break;
  case KeyEffect::Redraw:
    followDomain();
    if (!s.builtStages.empty()) // drawing the built-in stages
      rebuildBuiltinIfNeeded();
    break;
  case KeyEffect::Nothing:
    return;
  }
  glutPostRedisplay();
}

void sceneMouse(int button, bool down, int x, int y, bool shift) {
  if (applyMouse(session->explorer.view, button, down, x, y, shift))
    glutPostRedisplay();
}

void sceneMotion(int x, int y) {
  if (applyMotion(session->explorer.view, x, y))
    glutPostRedisplay();
}

// Input waits for the next frame (display), in order. Releases, special
// keys and motion without a button matter to the panel alone.
void pushEvent(const InputEvent& event) {
  session->input.push_back(event);
  glutPostRedisplay();
}

void keyboard(unsigned char key, int x, int y) {
  pushEvent({InputEvent::Key, key, true, x, y, glutGetModifiers()});
}

void keyboardUp(unsigned char key, int x, int y) {
  if (session->panelShown)
    pushEvent({InputEvent::Key, key, false, x, y, glutGetModifiers()});
}

void special(int key, int x, int y) {
  if (session->panelShown)
    pushEvent({InputEvent::Special, key, true, x, y, 0});
}

void specialUp(int key, int x, int y) {
  if (session->panelShown)
    pushEvent({InputEvent::Special, key, false, x, y, 0});
}

void mouse(int button, int state, int x, int y) {
  pushEvent({InputEvent::Button, button, state == GLUT_DOWN, x, y, glutGetModifiers()});
}

void motion(int x, int y) {
  pushEvent({InputEvent::Motion, 0, true, x, y, 0});
}

void passiveMotion(int x, int y) {
  if (session->panelShown)
    pushEvent({InputEvent::Motion, 0, true, x, y, 0});
}

void poll(int) {
  if (session->watch.changed()) {
    rebuildUserProgram(false);
    glutPostRedisplay();
  }
  glutTimerFunc(kPollMs, poll, 0);
}

// --animate: the time uniform runs, a frame at a time.
void animate(int) {
  glutPostRedisplay();
  glutTimerFunc(kAnimateMs, animate, 0);
}

} // namespace

int runInteractive(const Options& options) {
  static Session state;
  session = &state;
  state.options = options;
  state.start.settings = options.settings;
  state.start.fill = options.fill;
  state.start.dots = options.dots;
  state.start.color = options.color;
  state.explorer = state.start;
  state.userMode = !options.shaderDir.empty() || !options.composite.empty();
  state.commandLineDomain = options.settings.domain;
  state.cage = options.cage;
  state.panelShown = options.panel;
  std::string inputError;
  bool broken = false;
  if (!loadSceneInput(options, state.scene, state.heightmap, inputError, &broken)) {
    std::fprintf(stderr, "%s\n", inputError.c_str());
    return broken ? 1 : 2;
  }
  if (state.userMode) {
    std::vector<std::string> files;
    std::vector<StageSource> stages;
    std::string error;
    bool usage = false;
    if (!userStages(options, files, stages, error, usage) && usage) {
      std::fprintf(stderr, "tessview: %s\n", error.c_str());
      return 2;
    }
  }

  // freeglut would end with its own message; say what does work instead.
  // The probe stays connected until freeglut has its own connection, so an
  // Xvfb with no other client does not reset in between.
  DisplayProbe probe;
  if (!probe.open()) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "tessview: cannot open the X display '%s' that the window needs (batch mode, "
                 "--render OUT.png, needs none)\n",
                 name ? name : "");
    return 1;
  }
  if (!probe.hasGlx()) {
    std::fprintf(stderr,
                 "tessview: the X display '%s' has no GLX, which the window needs (batch mode, "
                 "--render OUT.png, needs none)\n",
                 DisplayString(probe.display()));
    return 1;
  }

  int argc = 1;
  char name[] = "tessview";
  char* argv[] = {name, nullptr};
  const bool gl41 = createGl41Window(&argc, argv, options.width, options.height, "tessview",
                                     GLUT_DOUBLE | GLUT_DEPTH | GLUT_RGBA);
  probe.close();
  if (!gl41) {
    std::fprintf(stderr, "tessview: OpenGL 4.1 is not supported\n");
    return 1;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  // A window beyond the driver's largest target is bad usage (llvmpipe
  // crashes drawing into one).
  std::string sizeError;
  if (!sizeFitsDriver(options.width, options.height, sizeError)) {
    std::fprintf(stderr, "%s\n", sizeError.c_str());
    return 2;
  }
  tesskit::enableDebugOutput(stderr);
  state.maxLevel = tesskit::maxTessGenLevel();
  // The level keys reach no higher than maxLevel + 1: the command line's
  // levels start there at most.
  limitLevels(state.start.settings, state.maxLevel);
  state.explorer = state.start;
  if (!state.drawing->create(state.scene, state.heightmap.width, state.heightmap.height,
                            state.heightmap.values, inputError)) {
    std::fprintf(stderr, "tessview: %s\n", inputError.c_str());
    return 1;
  }

  say(keyListText());
  if (state.userMode) {
    // The folder's entries are watched, so a stage file added, removed or
    // renamed is seen as well as an edit.
    if (options.composite.empty())
      state.watch.watchFolder(options.shaderDir, [](const std::string& file) {
        return stageOfFileName(file) != tesskit::kCompositeStageCount;
      });
    else
      state.watch.watch({options.composite});
    rebuildUserProgram(true);
  } else {
    rebuildBuiltinIfNeeded();
  }
  if (!state.program) {
    std::fprintf(stderr, "tessview: the built-in program does not build\n");
    return 1;
  }

  glutDisplayFunc(display);
  glutReshapeFunc(reshape);
  glutKeyboardFunc(keyboard);
  glutKeyboardUpFunc(keyboardUp);
  glutSpecialFunc(special);
  glutSpecialUpFunc(specialUp);
  glutMouseFunc(mouse);
  glutMotionFunc(motion);
  glutPassiveMotionFunc(passiveMotion);
  glutCloseFunc([] { quit(); });
  if (state.userMode)
    glutTimerFunc(kPollMs, poll, 0);
  if (options.animate)
    glutTimerFunc(kAnimateMs, animate, 0);
  glutMainLoop();
  return 0;
}

} // namespace tessview
