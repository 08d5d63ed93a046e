#pragma once
// The window's frame: drawn on events only. With the panel shown it takes
// one event (to ImGui, and to the scene unless the panel takes it), draws the
// scene, the panel over it with this frame's figures, and asks for the next
// frame while events wait or a control touched changed the state; so a
// picture settles. The title shows the layout and the counts; key s saves
// the view as a PNG, --save-window the window once drawn.

namespace tessview {

// Sets freeglut's display and reshape callbacks for windowSession(), and
// with animate the timer that runs the time uniform a frame at a time.
void installFrame(bool animate);

} // namespace tessview
