#pragma once
// The explorer's state and the effect of its keys, mouse drags and wheel.
// Pure: no GL and no freeglut call, so it is tested directly.

#include "tessview/core/scene.h"
#include "tessview/core/tess_settings.h"

#include <string>

namespace tessview {

// The view of the scene: turned about its centre by drags, moved across the
// screen by shift-drags, zoomed by the wheel.
struct View {
  float pitch = 0.0f; // degrees about the screen's x axis (drag down), -89..89
  float yaw = 0.0f;   // degrees about the scene's vertical axis (drag right)
  float zoom = 1.0f;  // 1: the scene at its fitted distance
  float panX = 0.0f;  // the scene's offset on screen, in units of its size
  float panY = 0.0f;
  bool dragging = false;
  bool panning = false; // the drag moves instead of turning
  int lastX = 0;
  int lastY = 0;
};

struct Explorer {
  TessSettings settings;
  bool fill = false;
  bool dots = false;                  // key v
  ColorMode color = ColorMode::Shade; // key l cycles

  int outerSelection = 0; // 0: all four outer levels; 1 to 4: one edge
  int innerSelection = 0; // 0: both inner levels; 1 or 2: one of them
  View view;
};

enum class KeyEffect {
  Nothing,   // not one of the explorer's keys
  Redraw,    // settings, fill or view changed: redraw and rewrite the title
  Selection, // the selected levels changed: print selectionText
  Unchanged, // a level key that could change nothing: print why
  Help,      // print the key list
  Save,      // write a PNG of the view
  Quit,      // Escape, "q"
};

// Applies one key. "r" puts back start (the explorer as it began).
// Levels change by 1 ("+" "-" inner, "*" "/" outer) or 0.1 ("]" "[" inner,
// "." "," outer), on the selected levels that the domain uses only (see
// usedLevels), within 1 and maxLevel + 1, maxLevel being the driver's
// GL_MAX_TESS_GEN_LEVEL (one above it, the title still shows GL's clamping);
// each result is rounded to four decimals so that steps of 0.1 do not drift.
// A level key that changes no level returns Unchanged with why set to one
// line without a line feed, e.g. "isolines use no inner level".
KeyEffect applyKey(Explorer& explorer, const Explorer& start, unsigned char key, int maxLevel,
                   std::string& why);

// The spacing key s sets after this one: equal, fractional_even,
// fractional_odd, then equal again.
Spacing nextSpacing(Spacing spacing);

// Brings levels above maxLevel + 1, the highest the keys reach, down to it:
// the window's levels from the command line.
void limitLevels(TessSettings& settings, int maxLevel);

// Which levels the level keys change, e.g. "level keys change: outer level 2,
// both inner levels".
std::string selectionText(const Explorer& explorer);

// Mouse: a press of the left button starts a drag (with shift held, a pan);
// motion turns the view by 0.5 degrees a pixel (pitch within -89..89, yaw
// wrapped to -180..180), or pans it by 1/400 of the scene's size a pixel;
// the wheel (buttons 3 and 4 of freeglut) zooms by 10% a step within
// 0.25..8. applyMouse returns true when the view changed.
bool applyMouse(View& view, int button, bool pressed, int x, int y, bool shift = false);
bool applyMotion(View& view, int x, int y);

// The key list printed at start-up, on "h" and by --help.
std::string keyListText();

} // namespace tessview
