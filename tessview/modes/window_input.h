#pragma once
// The window's input: freeglut's key, mouse and motion callbacks queue
// events on the session; each frame takes them (Tab shows or hides the
// panel; with the panel hidden every event goes to the scene at once, with
// it shown one event a frame goes to the panel, and to the scene unless the
// panel takes it). What a key, the mouse or a panel control does to the
// session is here too.

#include "tessview/core/panel_model.h"
#include "tessview/modes/window_session.h"

namespace tessview {

// Takes the waiting events: with the panel hidden every one goes to the scene
// at once; with it shown one is left for this frame's panel (a run of
// motions as its last), and true.
bool takeEvents(WindowSession& s, InputEvent& forPanel);
// An event for the panel (ImGui's back end).
void feedPanel(WindowSession& s, const InputEvent& e);
// What a key or the mouse does to the scene.
void sceneEvent(WindowSession& s, const InputEvent& e);
// What a panel control touched in the last frame does.
void applyPanelControl(WindowSession& s, const ControlInput& input);

// Sets freeglut's input callbacks (keys, mouse, motion, the window's close)
// for windowSession().
void installInput();

// Out at once, on a quit key or the window's close: the window's GL objects,
// ImGui's back end and the drivers' own teardown need no ordering at exit
// (zink crashed in it).
[[noreturn]] void quit();

} // namespace tessview
