#include "tessview/modes/window_session.h"

#include "tessview/core/panel_model.h"
#include "tessview/core/patch_view.h"
#include "tessview/gl/program_build.h"
#include "tessview/core/scenes.h"
#include "tessview/core/uniform_contract.h"
#include "tessview/gl/active_uniforms.h"
#include "tessview/modes/modes.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <algorithm>
#include <cstdio>

namespace tessview {

namespace {

const int kPollMs = 200; // how often the user's files are looked at

void poll(int) {
  WindowSession& s = windowSession();
  if (s.watch.changed()) {
    rebuildUserProgram(s, false);
    glutPostRedisplay();
  }
  glutTimerFunc(kPollMs, poll, 0);
}

SceneStageChoice currentChoice(const WindowSession& s) {
  return stageChoice(s.options, s.explorer.settings);
}

} // namespace

WindowSession& windowSession() {
  static WindowSession session;
  return session;
}

void say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// Diagnostics (a stage that does not build) go to standard error.
void complain(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

// The built-in program depends on the domain, spacing and point mode.
void rebuildBuiltinIfNeeded(WindowSession& s) {
  std::vector<StageSource> stages = builtinStages(currentChoice(s));
  bool same = stages.size() == s.builtStages.size();
  for (size_t i = 0; same && i < stages.size(); ++i)
    same = stages[i].text == s.builtStages[i].text;
  if (same && s.program)
    return;
  std::string report;
  std::unique_ptr<tesskit::ShaderProgram> program = buildProgram(stages, report);
  if (!program) {
    complain(report); // a fault of ours: keep what draws
    return;
  }
  s.program = std::move(program);
  s.builtStages = stages;
  s.drawing->setProgram(s.program.get(), stages, takesSetLevels(currentChoice(s)));
}

// What the user's stages declare and a key or control cannot change.
bool declaredByUserStages(const WindowSession& s, const char* what) {
  if (!s.userMode)
    return false;
  say(std::string("your stages declare their own ") + what + "\n");
  return true;
}

void rebuildUserProgram(WindowSession& s, bool first) {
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
      rebuildBuiltinIfNeeded(s);
    return;
  }
  std::string names;
  for (const std::string& file : files)
    names += (names.empty() ? "" : ", ") + file;
  say(std::string(first ? "built the program from " : "rebuilt the program from ") + names + "\n");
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
    followDomain(s);
  }
}

void watchUserStages(WindowSession& s) {
  if (s.options.composite.empty())
    s.watch.watchFolder(s.options.shaderDir, [](const std::string& name) {
      return stageOfFileName(name) != tesskit::kCompositeStageCount;
    });
  else
    s.watch.watch({s.options.composite});
  rebuildUserProgram(s, true);
  glutTimerFunc(kPollMs, poll, 0);
}

FrameState currentState(const WindowSession& s) {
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
  state.sceneLeft = static_cast<float>(left);
  return state;
}

std::vector<Crack> markedCracks(const WindowSession& s) {
  const int selected = s.panel.selectedFinding();
  if (selected >= 0 && static_cast<size_t>(selected) < s.findings.size() &&
      s.findings[static_cast<size_t>(selected)].kind == FindingKind::Crack)
    return {s.findings[static_cast<size_t>(selected)].crack};
  return cracksOf(s.findings);
}

namespace {

// A new SceneDrawing for a scene (one is made for one scene), with the
// program set on it again.
bool remakeDrawing(WindowSession& s, const Scene& scene, const Heightmap& heightmap,
                   std::string& error) {
  s.drawing = std::make_unique<SceneDrawing>(); // the old one's GL objects go first
  const bool made =
      s.drawing->create(scene, heightmap.width, heightmap.height, heightmap.values, error);
  if (s.userMode && s.program) {
    s.drawing->setProgram(s.program.get(), s.userSources, false);
  } else if (s.userMode) {
    rebuildUserProgram(s, false);
  } else {
    s.builtStages.clear();
    rebuildBuiltinIfNeeded(s);
  }
  return made;
}

// A finding up to its gap in pixels, which changes with the view's size.
std::string findingKey(const std::string& finding) {
  return finding.substr(0, finding.find(", gap "));
}

bool sameFindings(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::equal(
      a.begin(), a.end(), b.begin(), b.end(),
      [](const std::string& x, const std::string& y) { return findingKey(x) == findingKey(y); });
}

} // namespace

void changeScene(WindowSession& s, const Options& before, Domain domain) {
  Scene scene;
  Heightmap heightmap;
  std::string error;
  const auto keepOld = [&] {
    s.options = before;
    s.explorer.settings.domain = domain;
  };
  if (!loadScene(s.options, scene, heightmap, error)) {
    complain(error + "\n");
    keepOld();
    return;
  }
  if (!remakeDrawing(s, scene, heightmap, error)) {
    complain("tessview: " + error + "\n");
    keepOld();
    remakeDrawing(s, s.scene, s.heightmap, error);
    return;
  }
  s.scene = std::move(scene);
  s.heightmap = std::move(heightmap);
  s.cage = s.options.cage;
  // "r" keeps a scene's own domain; in the others it goes back to the
  // command line's (your stages' own stays).
  if (!s.userMode)
    s.start.settings.domain =
        sceneDomain(s.scene.kind) >= 0 ? s.explorer.settings.domain : s.commandLineDomain;
  s.findings.clear();
  s.findingLines.clear();
  s.panel.clearSelection();
}

void followDomain(WindowSession& s) {
  if (sceneDomain(s.scene.kind) >= 0 || s.scene.domain == s.explorer.settings.domain)
    return;
  Options options = s.options;
  options.settings.domain = s.explorer.settings.domain;
  Scene scene;
  Heightmap heightmap;
  std::string error;
  if (!loadScene(options, scene, heightmap, error) || !remakeDrawing(s, scene, heightmap, error)) {
    complain("tessview: " + error + "\n");
    return;
  }
  s.scene = std::move(scene);
  s.heightmap = std::move(heightmap);
  s.findings.clear();
  s.findingLines.clear();
  s.panel.clearSelection();
}

void checkFrame(WindowSession& s, const FrameState& state, const DrawCounts& counts, bool printed) {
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
  s.checking = true;
}

void checkView(WindowSession& s) {
  const FrameState state = currentState(s);
  checkFrame(s, state, s.drawing->draw(state, s.explorer.fill, s.cage, false), true);
}

void printCameraAndStats(WindowSession& s) {
  const FrameState state = currentState(s);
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

} // namespace tessview
