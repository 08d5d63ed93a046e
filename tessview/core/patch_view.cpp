#include "tessview/core/patch_view.h"

#include "tessview/core/title.h"

#include <algorithm>
#include <cmath>

using tesskit::Matrix4;
using tesskit::Vector3;
using tesskit::Vector4;

namespace tessview {

namespace {

// The fitted distance of the unit square's scenes.
constexpr float kSquareDistance = 1.75f;

} // namespace

float fittedDistance(const Scene& scene) {
  // A flat scene is seen as the square is; a solid one from where the
  // sphere around its bounds fits the 40 degrees of the view from any side.
  if (scene.boundsMax[2] == scene.boundsMin[2])
    return kSquareDistance;
  const float sphere =
      scene.radius() / static_cast<float>(std::sin(20.0 * 3.14159265358979 / 180.0));
  return std::max(kSquareDistance, sphere);
}

ViewTransforms viewTransforms(const View& view, float aspect, float fitted) {
  const double halfFov = 20.0 * 3.14159265358979 / 180.0;
  double fovy = 40.0;
  if (aspect < 1.0f)
    fovy = 2.0 * std::atan(std::tan(halfFov) / aspect) * 180.0 / 3.14159265358979;
  const float distance = fitted / view.zoom;
  const Matrix4 projection = Matrix4::perspective(static_cast<float>(fovy), aspect, 0.05f, 20.0f);
  const Matrix4 camera = Matrix4::translate(Vector3(view.panX, view.panY, -distance));
  const Matrix4 model = Matrix4::rotateX(tesskit::toRadians(view.pitch)) *
                        Matrix4::rotateY(tesskit::toRadians(view.yaw));
  ViewTransforms t;
  t.modelView = camera * model;
  t.mvp = projection * t.modelView;
  t.normalMatrix = Matrix4::normalMatrix(t.modelView);
  Matrix4 inverse(t.modelView);
  inverse.invert();
  const Vector4 eye = inverse * Vector4(0.0f, 0.0f, 0.0f, 1.0f);
  t.eye = Vector3(eye.x, eye.y, eye.z);
  return t;
}

View viewOfCamera(const Camera& camera) {
  View view;
  view.yaw = camera.yaw;
  view.pitch = camera.pitch;
  view.zoom = 1.0f / camera.distance;
  return view;
}

std::string cameraText(const View& view) {
  return levelText(view.yaw) + "," + levelText(view.pitch) + "," + levelText(1.0f / view.zoom);
}

} // namespace tessview
