#pragma once
// The values one frame of a scene is drawn with: the camera's matrices, the
// viewport, the set levels and the level rule's constants. Both APIs' scene
// renderers send them to the stages (gl/scene_renderer.h as uniforms,
// vk/vk_scene_renderer.h as one uniform block). Pure.

#include "tessview/core/tess_settings.h"

#include <tesskit/math/matrix3.h>
#include <tesskit/math/matrix4.h>
#include <tesskit/math/vector.h>

namespace tessview {

struct FrameState {
  tesskit::Matrix4 mvp = tesskit::Matrix4(1.0f);
  tesskit::Matrix4 modelView = tesskit::Matrix4(1.0f);
  tesskit::Matrix3 normalMatrix = tesskit::Matrix3(1.0f);
  tesskit::Vector3 eye = tesskit::Vector3(0.0f, 0.0f, 1.75f);
  float viewport[2] = {1.0f, 1.0f};
  // Pixels at the picture's left that the window's panel covers; the scene
  // is fitted to the right of them, and tessview's text stays there too.
  float sceneLeft = 0.0f;
  TessSettings settings;
  float heightScale = 0.0f;
  float time = 0.0f;
  float fittedDistance = 1.75f;
  float edgePixels = 16.0f;
};

// Whether two frame states draw the same frame (every field equal).
bool sameFrameState(const FrameState& a, const FrameState& b);

// The background the scenes are drawn on (a dark blue-grey).
extern const float kBackground[3];

} // namespace tessview
