#pragma once
// The demo's interaction state, the arithmetic of its keys and drags, and
// the view transforms built from them.
// Pure: no GL and no freeglut call, so it is tested directly.

#include <tesskit/math/matrix4.h>
#include <tesskit/math/vector.h>

#include <string>

struct Interaction {
  int innerLevel = 1;              // never below 1
  int outerLevel = 1;              // never below 1
  tesskit::Vector3 rotation{0.0f}; // degrees about x, y, z
  int lastMouseX = 0;
  int lastMouseY = 0;
};

enum class KeyAction {
  Quit,         // Escape, "q", "Q"
  LevelChanged, // "+", "-", "*", "/": rewrite the title (even at level 1)
  Other,        // nothing changes
};

// Applies a key to the levels; the caller redraws after every key.
KeyAction applyKey(Interaction& state, unsigned char key);

// A press (state 0, GLUT_DOWN) records the drag origin; a release does nothing.
void applyMouse(Interaction& state, int buttonState, int x, int y);

// A drag step: 0.9 degrees a pixel (down turns x, right turns z), y reset,
// z brought back once when it passes 360 either way.
void applyMotion(Interaction& state, int x, int y);

// "Inner Level = %2d, Outer Level = %2d".
std::string titleText(int innerLevel, int outerLevel);

// width / height, or 1 for a window shrunk to nothing, so the projection
// stays finite.
float aspectRatio(int width, int height);

// The model-view matrix "mv" from the rotation angles in degrees:
// rotateZ(z) * rotateY(y) * rotateX(x), so x turns a vertex first, then y,
// then z.
tesskit::Matrix4 modelView(const tesskit::Vector3& rotationDegrees);

// The view-projection "proj" for a window of width x height pixels:
// perspective(60 degrees vertically, the window's aspectRatio, near 0.5,
// far 15) * lookAt(eye (3, 3, 3), centre at the origin, up (0, 0, 1)).
tesskit::Matrix4 viewProjection(int width, int height);
