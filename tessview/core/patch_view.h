#pragma once
// How a scene is seen: the transforms of a view and a picture's aspect, the
// batch camera as a view and back. Pure: no GL.
//
// Scenes are fitted (scene.h): centred on the origin, their largest side 1.
// The single patch lies in the plane z = 0: for triangles the corners
// (-0.5, -0.5), (0.5, -0.5), (0, 0.5); for quads and isolines the unit
// square's corners (-0.5, -0.5), (0.5, -0.5), (0.5, 0.5), (-0.5, 0.5).

#include "tessview/core/explorer.h"
#include "tessview/core/options.h"
#include "tessview/core/scene.h"
#include "tessview/core/tess_settings.h"

#include <tesskit/math/matrix3.h>
#include <tesskit/math/matrix4.h>
#include <tesskit/math/vector.h>

#include <string>
#include <vector>

namespace tessview {

// The camera distance at which a scene fits the view: 1.75 for a flat scene
// (the unit square then fills about 80% of it); for a solid one, the
// distance at which the sphere around its bounds fits from any side.
float fittedDistance(const Scene& scene);

struct ViewTransforms {
  tesskit::Matrix4 mvp;
  tesskit::Matrix4 modelView;
  tesskit::Matrix3 normalMatrix;
  tesskit::Vector3 eye; // the camera's place in the scene's space
};

// A perspective camera fitted / zoom in front of the scene, which is turned
// by the view's pitch (about x) and yaw (about y) and moved across the screen
// by its pan. The field of view (40 degrees vertically) widens for tall
// pictures so the scene always fits across.
ViewTransforms viewTransforms(const View& view, float aspect, float fitted);

// --camera YAW,PITCH,DISTANCE as a view (zoom 1 / DISTANCE), and a view as
// the --camera value that renders it ("30,20,1.5": each number as short as
// gives it back; the pan has no --camera form).
View viewOfCamera(const Camera& camera);
std::string cameraText(const View& view);

} // namespace tessview
