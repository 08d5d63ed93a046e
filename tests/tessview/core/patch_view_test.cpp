// The view transform against GLM, and the patch's place in the picture.
#include "tessview/core/patch_view.h"
#include "scene_corners.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace tessview;

namespace {

// The point gets w = 1 so that the translation in the matrix applies to it. The result is still
// undivided: callers divide x and y by w, and the picture then spans -1 to 1 on both axes.
glm::vec4 clipOf(const tesskit::Matrix4& m, const tesskit::Vector3& p) {
  const tesskit::Vector4 c = m * tesskit::Vector4(p.x, p.y, p.z, 1.0f);
  return glm::vec4(c.x, c.y, c.z, c.w);
}

} // namespace

TEST(TessviewView, MatchesGlm) {
  struct Row {
    float pitch, yaw, zoom, aspect;
  };
  // At a fitted distance of 1.75, zoom 0.25 puts the eye 7 away and zoom 8 puts it 0.21875 away,
  // both between the planes at 0.05 and 20. The last row, with aspect 0.5, is the one that takes
  // the narrow-picture branch below.
  const Row rows[] = {{0, 0, 1, 1}, {30, -45, 1.5f, 1}, {-90, 180, 0.25f, 2}, {10, 20, 8, 0.5f}};
  for (const Row& row : rows) {
    View view;
    view.pitch = row.pitch;
    view.yaw = row.yaw;
    view.zoom = row.zoom;
    const tesskit::Matrix4 m = viewTransforms(view, row.aspect, 1.75f).mvp;
    float fovy = glm::radians(40.0f);
    // In a picture taller than wide the 40 degrees apply across the width, so the vertical angle
    // grows. For aspect 0.5, tan(20°) = 0.364 becomes 0.728, which gives about 72.1 degrees.
    if (row.aspect < 1)
      fovy = 2 * std::atan(std::tan(fovy / 2) / row.aspect);
    // Read from the right: yaw turns the point first, then pitch, then it moves away from the eye.
    // The rows with both angles set would not match if the two rotations changed places.
    const glm::mat4 expected =
        glm::perspective(fovy, row.aspect, 0.05f, 20.0f) *
        glm::translate(glm::mat4(1), glm::vec3(0, 0, -1.75f / row.zoom)) *
        glm::rotate(glm::mat4(1), glm::radians(row.pitch), glm::vec3(1, 0, 0)) *
        glm::rotate(glm::mat4(1), glm::radians(row.yaw), glm::vec3(0, 1, 0));
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) // ours is row-major, GLM's column-major
        EXPECT_NEAR(m.m[r * 4 + c], expected[c][r], 1e-5f)
            << "pitch " << row.pitch << " yaw " << row.yaw << " element " << r << "," << c;
  }
}

TEST(TessviewView, TheUnturnedPatchFillsMostOfThePicture) {
  for (float aspect : {1.0f, 2.0f, 0.5f})
    for (Domain domain : {Domain::Triangles, Domain::Quads}) {
      const tesskit::Matrix4 m = viewTransforms(View(), aspect, 1.75f).mvp;
      float widest = 0, tallest = 0;
      for (const tesskit::Vector3& corner : sceneCorners(domain)) {
        const glm::vec4 clip = clipOf(m, corner);
        widest = std::max(widest, std::fabs(clip.x / clip.w));
        tallest = std::max(tallest, std::fabs(clip.y / clip.w));
      }
      EXPECT_LE(widest, 1.0f) << "aspect " << aspect;
      EXPECT_LE(tallest, 1.0f) << "aspect " << aspect;
      // Just the larger extent has to reach 0.7, because the longer side of the picture has room
      // to spare. A square corner at 0.5 lands at 0.5 / 1.75 / tan(20°), about 0.785.
      EXPECT_GE(std::max(widest, tallest), 0.7f) << "aspect " << aspect;
    }
}

TEST(TessviewView, CornersInTheOrderTheStagesInterpolate) {
  ASSERT_EQ(sceneCorners(Domain::Triangles).size(), 3u);
  const auto square = sceneCorners(Domain::Quads);
  // A fatal check, since the loop below indexes four corners.
  ASSERT_EQ(square.size(), 4u);
  // (0,0), (1,0), (1,1), (0,1) of the unit square, centred on the origin.
  const float expected[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  // The comparison goes by position, so the right corners in another order fail too.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(square[i].x, expected[i][0]) << i;
    EXPECT_EQ(square[i].y, expected[i][1]) << i;
  }
  EXPECT_EQ(sceneCorners(Domain::Isolines).size(), 4u);
}

// The eye, the model-view and the normal matrix agree with GLM's camera for
// turned, zoomed and moved views, and every fitted scene fits the picture.
TEST(TessviewView, TransformsOfAnyViewAndScene) {
  View view;
  view.yaw = 35;
  view.pitch = -20;
  view.zoom = 1.6f;
  view.panX = 0.1f;
  view.panY = -0.05f;
  const float fitted = 2.0f;
  // Zoom divides the fitted distance, 2 / 1.6 = 1.25, but leaves the pan as it is. The pan comes
  // after the rotations, so it shifts the view along the picture's axes however the patch is
  // turned.
  const ViewTransforms t = viewTransforms(view, 1.5f, fitted);
  const glm::mat4 modelView =
      glm::translate(glm::mat4(1), glm::vec3(0.1f, -0.05f, -fitted / 1.6f)) *
      glm::rotate(glm::mat4(1), glm::radians(-20.0f), glm::vec3(1, 0, 0)) *
      glm::rotate(glm::mat4(1), glm::radians(35.0f), glm::vec3(0, 1, 0));
  // The eye sits at the origin of view space, and the inverse model-view carries it back into the
  // patch's own space, where t.eye is given.
  const glm::vec4 eye = glm::inverse(modelView) * glm::vec4(0, 0, 0, 1);
  EXPECT_NEAR(t.eye.x, eye.x, 1e-5f);
  EXPECT_NEAR(t.eye.y, eye.y, 1e-5f);
  EXPECT_NEAR(t.eye.z, eye.z, 1e-5f);
  const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(modelView)));
  // The model-view's rows are four elements apart, the normal matrix's three. The translation
  // column lies outside these loops and is covered by the eye above.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(t.modelView.m[r * 4 + c], modelView[c][r], 1e-5f);
      EXPECT_NEAR(t.normalMatrix.m[r * 3 + c], normal[c][r], 1e-5f);
    }

  // A unit cube reaches further than the square: it is seen from further
  // away, and its corners stay in the picture from any side.
  std::vector<SceneVertex> cube;
  // The bits of i are the coordinates: i = 5 gives (1, 0, 1).
  for (int i = 0; i < 8; ++i)
    cube.push_back({{float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)}, {0, 0, 1}, {0, 0}});
  cube.push_back(cube[0]); // whole triangles
  const Scene scene = meshScene(cube);
  // 1.75 is the distance the tests above pass for the flat patch.
  EXPECT_EQ(fittedDistance(gridScene(Domain::Quads, 3)), 1.75f);
  EXPECT_GT(fittedDistance(scene), 1.75f);
  for (float yaw : {0.0f, 45.0f, 130.0f})
    for (float pitch : {-89.0f, 30.0f}) {
      View turned;
      turned.yaw = yaw;
      turned.pitch = pitch;
      const tesskit::Matrix4 m = viewTransforms(turned, 1.0f, fittedDistance(scene)).mvp;
      for (const SceneVertex& v : scene.vertices) {
        const glm::vec4 clip =
            clipOf(m, tesskit::Vector3(v.position[0], v.position[1], v.position[2]));
        EXPECT_LE(std::fabs(clip.x / clip.w), 1.0f);
        EXPECT_LE(std::fabs(clip.y / clip.w), 1.0f);
      }
    }
}

TEST(TessviewView, TheBatchCameraAndItsText) {
  Camera camera;
  camera.yaw = -30;
  camera.pitch = 12.5f;
  camera.distance = 2;
  // Zoom is the reciprocal of the camera's distance, so 2 becomes 0.5; the text below turns it
  // back and lists yaw, pitch, distance.
  const View view = viewOfCamera(camera);
  EXPECT_EQ(view.yaw, -30.0f);
  EXPECT_EQ(view.pitch, 12.5f);
  EXPECT_EQ(view.zoom, 0.5f);
  EXPECT_EQ(cameraText(view), "-30,12.5,2");
  EXPECT_EQ(cameraText(View()), "0,0,1");
  // What the text says renders the same view.
  View found;
  found.yaw = 33.5f;
  found.pitch = -7.25f;
  found.zoom = 1.1f * 1.1f;
  std::string error;
  Options options;
  const std::string value = cameraText(found);
  // Kept in a named string because argv holds a pointer into it while the options are parsed.
  const std::string flag = "--camera=" + value;
  const char* argv[] = {"tessview", "--render", "o.png", flag.c_str()};
  ASSERT_TRUE(parseOptions(4, argv, options, error)) << error;
  const View back = viewOfCamera(options.camera);
  EXPECT_EQ(back.yaw, found.yaw);
  EXPECT_EQ(back.pitch, found.pitch);
  // The zoom passes through a reciprocal in each direction and may differ in the last bits, while
  // the angles must come back exactly.
  EXPECT_FLOAT_EQ(back.zoom, found.zoom);
}
