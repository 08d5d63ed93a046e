/*
 * Queues freeglut's key, mouse and motion events and carries out what they do to the window
 * session. The input callbacks append to the session's queue and ask for a redraw; the next frame
 * calls takeEvents, which sends events straight to the scene or returns one for the panel. Scene
 * keys and panel controls both change the explorer's settings, then bring the scene and the
 * built-in program into line with them.
 */
#include "tessview/modes/window_input.h"

#include "tessview/core/scenes.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>

namespace tessview {

namespace {

void sceneKey(WindowSession& s, unsigned char key) {
  // The key is tested first because declaredByUserStages prints its refusal as it answers; the
  // other way round, every key would print it.
  if ((key == 'd' && declaredByUserStages(s, "domain")) ||
      (key == 's' && declaredByUserStages(s, "spacing")) ||
      (key == 'p' && declaredByUserStages(s, "point mode")))
    return;
  // Asked about the spacing the key would move to, before applyKey changes anything, so a refusal
  // leaves the settings as they were.
  const std::string refusal =
      key == 's' ? spacingRefusal(s.scene.kind, nextSpacing(s.explorer.settings.spacing)) : "";
  if (!refusal.empty()) {
    say(refusal + "\n");
    return;
  }
  // Negative for a scene that takes its domain from the settings; such a scene lets d through to
  // applyKey.
  const int domain = sceneDomain(s.scene.kind);
  if (key == 'd' && domain >= 0) {
    say("the " + std::string(sceneName(s.scene.kind)) + " scene is made of patches of the " +
        domainName(static_cast<Domain>(domain)) + " domain\n");
    return;
  }
  if (key == 'g') {
    if (!sceneDescriptor(s.scene.kind).cage) {
      std::string caged;
      for (const SceneDescriptor& d : sceneTable())
        if (d.cage)
          caged += std::string(caged.empty() ? "" : " and ") + d.name;
      say("only the " + caged + " scene has a control cage\n");
      return;
    }
    s.cage = !s.cage;
    glutPostRedisplay();
    return;
  }
  if (key == 't') {
    printCameraAndStats(s);
    return;
  }
  if (key == 'c') {
    checkView(s);
    return;
  }
  std::string why;
  switch (applyKey(s.explorer, s.start, key, s.maxLevel, why)) {
  case KeyEffect::Quit:
    // Needs no break: quit does not return.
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
    // Only a flag: the next frame writes the picture once the scene is drawn and before the panel
    // covers it.
    s.saveRequested = true;
    break;
  case KeyEffect::Redraw:
    // Goes first, as it may remake the drawing and set its program again; the rebuild below then
    // finds the same stage texts and returns.
    followDomain(s);
    if (!s.builtStages.empty()) // drawing the built-in stages
      rebuildBuiltinIfNeeded(s);
    break;
  case KeyEffect::Nothing:
    return;
  }
  glutPostRedisplay();
}

void sceneMouse(WindowSession& s, int button, bool down, int x, int y, bool shift) {
  if (applyMouse(s.explorer.view, button, down, x, y, shift))
    glutPostRedisplay();
}

void sceneMotion(WindowSession& s, int x, int y) {
  if (applyMotion(s.explorer.view, x, y))
    glutPostRedisplay();
}

// Input waits for the next frame (display), in order. Releases, special
// keys and motion without a button matter to the panel alone.
void pushEvent(const InputEvent& event) {
  windowSession().input.push_back(event);
  glutPostRedisplay();
}

void keyboard(unsigned char key, int x, int y) {
  // The modifiers are stored with the event because GLUT gives them only inside an input callback,
  // and the event is handled later.
  pushEvent({InputEvent::Key, key, true, x, y, glutGetModifiers()});
}

void keyboardUp(unsigned char key, int x, int y) {
  if (windowSession().panelShown)
    pushEvent({InputEvent::Key, key, false, x, y, glutGetModifiers()});
}

void special(int key, int x, int y) {
  if (windowSession().panelShown)
    pushEvent({InputEvent::Special, key, true, x, y, 0});
}

void specialUp(int key, int x, int y) {
  if (windowSession().panelShown)
    pushEvent({InputEvent::Special, key, false, x, y, 0});
}

void mouse(int button, int state, int x, int y) {
  pushEvent({InputEvent::Button, button, state == GLUT_DOWN, x, y, glutGetModifiers()});
}

void motion(int x, int y) { pushEvent({InputEvent::Motion, 0, true, x, y, 0}); }

void passiveMotion(int x, int y) {
  if (windowSession().panelShown)
    pushEvent({InputEvent::Motion, 0, true, x, y, 0});
}

} // namespace

void sceneEvent(WindowSession& s, const InputEvent& e) {
  switch (e.kind) {
  case InputEvent::Key:
    if (e.down)
      sceneKey(s, static_cast<unsigned char>(e.code));
    break;
  case InputEvent::Button:
    sceneMouse(s, e.code, e.down, e.x, e.y, (e.modifiers & GLUT_ACTIVE_SHIFT) != 0);
    break;
  case InputEvent::Motion:
    sceneMotion(s, e.x, e.y);
    break;
  case InputEvent::Special:
    break;
  }
}

void feedPanel(WindowSession& s, const InputEvent& e) {
  ControlPanel& panel = s.panel;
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

// The panel's state is read again for each event, so a Tab in the queue redirects those behind it
// within the same call.
bool takeEvents(WindowSession& s, InputEvent& forPanel) {
  while (!s.input.empty()) {
    InputEvent event = s.input.front();
    s.input.pop_front();
    if (event.kind == InputEvent::Key && event.code == '\t') {
      if (event.down)
        s.panelShown = !s.panelShown;
      continue;
    }
    if (!s.panelShown) {
      sceneEvent(s, event);
      continue;
    }
    // Only neighbouring motions merge, so a press or release keeps its place: motion, motion,
    // press gives the second motion now and the press next frame.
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

void applyPanelControl(WindowSession& s, const ControlInput& input) {
  if ((input.control == Control::Domain && declaredByUserStages(s, "domain")) ||
      (input.control == Control::Spacing && declaredByUserStages(s, "spacing")) ||
      (input.control == Control::PointMode && declaredByUserStages(s, "point mode")))
    return;
  // Copied before applyControl alters them, so that changeScene can put them back if the new scene
  // fails to load.
  const Options before = s.options;
  const Domain domain = s.explorer.settings.domain;
  const ControlEffect effect = applyControl(s.explorer, s.options, s.start, input, s.maxLevel);
  if (effect.sceneChanged)
    changeScene(s, before, domain);
  if (effect.runCheck)
    checkView(s);
  if (effect.clearFindings) {
    // Stops the frame from running the check again at the next change of view.
    s.checking = false;
    s.findings.clear();
    s.findingLines.clear();
    s.panel.clearSelection();
  }
  if (effect.effect == KeyEffect::Unchanged)
    say(effect.why + "\n");
  if (effect.effect == KeyEffect::Redraw) {
    followDomain(s);
    if (!s.builtStages.empty())
      rebuildBuiltinIfNeeded(s);
  }
}

// GLUT ties these callbacks to the current window, so the window must exist first.
void installInput() {
  glutKeyboardFunc(keyboard);
  glutKeyboardUpFunc(keyboardUp);
  glutSpecialFunc(special);
  glutSpecialUpFunc(specialUp);
  glutMouseFunc(mouse);
  glutMotionFunc(motion);
  glutPassiveMotionFunc(passiveMotion);
  glutCloseFunc([] { quit(); });
}

[[noreturn]] void quit() {
  // _Exit runs no destructors or exit handlers and need not flush stdio, so buffered output is
  // written here.
  std::fflush(nullptr);
  std::_Exit(0);
}

} // namespace tessview
