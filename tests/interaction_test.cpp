#include "interaction.h"

#include "glm_bridge.h"

#include <gtest/gtest.h>

#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <sstream>

using namespace tesskit;

TEST(Interaction, LevelKeys) {
  Interaction state;
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(applyKey(state, '+'), KeyAction::LevelChanged);
  EXPECT_EQ(state.innerLevel, 11);
  EXPECT_EQ(state.outerLevel, 1);
  EXPECT_EQ(applyKey(state, '*'), KeyAction::LevelChanged);
  EXPECT_EQ(state.outerLevel, 2);
  EXPECT_EQ(applyKey(state, '-'), KeyAction::LevelChanged);
  EXPECT_EQ(state.innerLevel, 10);
}

TEST(Interaction, DecreaseAtOneStaysButRewritesTitle) {
  Interaction state;
  EXPECT_EQ(applyKey(state, '-'), KeyAction::LevelChanged);
  EXPECT_EQ(applyKey(state, '/'), KeyAction::LevelChanged);
  EXPECT_EQ(state.innerLevel, 1);
  EXPECT_EQ(state.outerLevel, 1);
}

TEST(Interaction, QuitAndOtherKeys) {
  for (unsigned key : {27u, unsigned('q'), unsigned('Q')}) {
    Interaction state;
    EXPECT_EQ(applyKey(state, static_cast<unsigned char>(key)), KeyAction::Quit) << key;
  }
  for (unsigned key : {unsigned('a'), unsigned('='), unsigned('_'), unsigned(' '), 0u, 255u}) {
    Interaction state;
    EXPECT_EQ(applyKey(state, static_cast<unsigned char>(key)), KeyAction::Other) << key;
    EXPECT_EQ(state.innerLevel, 1);
    EXPECT_EQ(state.outerLevel, 1);
  }
}

TEST(Interaction, TitleText) {
  EXPECT_EQ(titleText(1, 1), "Inner Level =  1, Outer Level =  1");
  EXPECT_EQ(titleText(11, 1), "Inner Level = 11, Outer Level =  1");
  EXPECT_EQ(titleText(100, 100), "Inner Level = 100, Outer Level = 100");
}

TEST(Interaction, DragTurnsByPointNineDegreesAPixel) {
  Interaction state;
  applyMouse(state, 0, 100, 100);
  applyMotion(state, 200, 100); // 100 pixels right
  EXPECT_FLOAT_EQ(state.rotation.z, 90.0f);
  EXPECT_FLOAT_EQ(state.rotation.x, 0.0f);
  applyMotion(state, 200, 101); // one pixel down
  EXPECT_EQ(state.rotation.x, static_cast<float>(0.0 + 1 * 180 / 200.0));
  EXPECT_EQ(state.lastMouseX, 200);
  EXPECT_EQ(state.lastMouseY, 101);
}

TEST(Interaction, DragResetsY) {
  Interaction state;
  state.rotation.y = 12.0f;
  applyMotion(state, 0, 0);
  EXPECT_EQ(state.rotation.y, 0.0f);
}

TEST(Interaction, ZWrapsOncePast360) {
  struct Case {
    float before;
    int pixels; // rightward travel
    float after;
  };
  // 0.9 degrees a pixel: 10 pixels are 9 degrees.
  const Case cases[] = {
      {352.0f, 10, 1.0f},                             // 361 -> 1
      {351.0f, 10, 360.0f},                           // exactly 360 stays
      {-352.0f, -10, -1.0f},                          // -361 -> -1
      {-351.0f, -10, -360.0f}, {710.0f, 100, 440.0f}, // 800 -> 440: one subtraction only
  };
  for (const Case& c : cases) {
    Interaction state;
    state.rotation.z = c.before;
    applyMouse(state, 0, 0, 0);
    applyMotion(state, c.pixels, 0);
    EXPECT_FLOAT_EQ(state.rotation.z, c.after) << c.before << " + " << c.pixels;
  }
}

TEST(Interaction, XIsNotWrapped) {
  Interaction state;
  applyMouse(state, 0, 0, 0);
  applyMotion(state, 0, 500); // 450 degrees
  EXPECT_FLOAT_EQ(state.rotation.x, 450.0f);
}

TEST(Interaction, PressRestartsTheDragReleaseDoesNot) {
  Interaction state;
  applyMouse(state, 0, 10, 10);
  applyMotion(state, 20, 10);
  EXPECT_FLOAT_EQ(state.rotation.z, 9.0f);
  applyMouse(state, 1, 300, 300); // release: nothing moves
  EXPECT_EQ(state.lastMouseX, 20);
  EXPECT_FLOAT_EQ(state.rotation.z, 9.0f);
  applyMouse(state, 0, 100, 10); // new press far away
  applyMotion(state, 110, 10);
  EXPECT_FLOAT_EQ(state.rotation.z, 18.0f); // measured from the press
}

TEST(Interaction, AspectRatioStaysFinite) {
  EXPECT_FLOAT_EQ(aspectRatio(500, 250), 2.0f);
  EXPECT_FLOAT_EQ(aspectRatio(500, 0), 1.0f);
  EXPECT_FLOAT_EQ(aspectRatio(0, 500), 1.0f);
  EXPECT_FLOAT_EQ(aspectRatio(0, 0), 1.0f);
}

namespace {

// Every element within a few float steps of GLM's, on the scale of the
// largest element; the message names the row and every element that is off.
void expectLikeGlm(const Matrix4& ours, const glm::mat4& ref, const std::string& row) {
  const glm::mat4 g = toGlm(ours);
  float scale = 1.0f;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      scale = std::max(scale, std::fabs(ref[c][r]));
  std::ostringstream off;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!(std::fabs(g[c][r] - ref[c][r]) <= 16 * 1.1920929e-7f * scale))
        off << " (" << r << "," << c << ") " << g[c][r] << " vs " << ref[c][r];
  EXPECT_EQ(off.str(), "") << row;
}

} // namespace

// mv = Rz * Ry * Rx: on a column vector x turns first, then y, then z.
TEST(Interaction, ModelViewTurnsXThenYThenZ) {
  const glm::vec3 angles[] = {{0, 0, 0},   {90, 0, 0},   {0, 90, 0},     {0, 0, 90},
                              {90, 0, 90}, {30, 45, 60}, {-72, 12, 300}, {450, -30, -359}};
  for (const glm::vec3& a : angles) {
    glm::mat4 ref(1.0f);
    ref = glm::rotate(ref, glm::radians(a.z), glm::vec3(0, 0, 1));
    ref = glm::rotate(ref, glm::radians(a.y), glm::vec3(0, 1, 0));
    ref = glm::rotate(ref, glm::radians(a.x), glm::vec3(1, 0, 0));
    std::ostringstream row;
    row << "angles x " << a.x << ", y " << a.y << ", z " << a.z;
    expectLikeGlm(modelView(Vector3(a.x, a.y, a.z)), ref, row.str());
  }
}

// The rotation order is visible: x first, then z, takes the y axis to x
// (x=90 turns y to z, which z=90 leaves; the other order gives another axis).
TEST(Interaction, ModelViewOrderIsVisibleOnAnAxis) {
  const glm::vec4 y = toGlm(modelView(Vector3(90, 0, 90))) * glm::vec4(0, 1, 0, 0);
  EXPECT_NEAR(y.x, 0, 1e-6);
  EXPECT_NEAR(y.y, 0, 1e-6);
  EXPECT_NEAR(y.z, 1, 1e-6);
  const glm::vec4 x = toGlm(modelView(Vector3(90, 0, 90))) * glm::vec4(1, 0, 0, 0);
  EXPECT_NEAR(x.y, 1, 1e-6) << "z turns x after x has left it alone";
}

namespace {

// Matrix4::lookAt keeps its side and up rows as long as the sine of the
// angle between up and the line of sight (it does not renormalise them);
// GLM's rows are unit length.
float sideRowLength() {
  return glm::length(glm::cross(glm::vec3(0, 0, 1), glm::normalize(glm::vec3(3, 3, 3))));
}

} // namespace

// proj = perspective(60 degrees, width / height, 0.5, 15) * lookAt((3,3,3), 0, z up).
TEST(Interaction, ViewProjectionMatchesGlm) {
  struct Case {
    int width, height;
    float aspect; // what the window's size means; 1 for an empty window
  };
  const Case cases[] = {
      {500, 500, 1.0f},     {500, 250, 2.0f}, {250, 500, 0.5f}, {1024, 768, 1024.0f / 768},
      {1, 999, 1.0f / 999}, {640, 0, 1.0f},   {0, 0, 1.0f}};
  const float k = sideRowLength();
  const glm::mat4 view = glm::scale(glm::mat4(1), glm::vec3(k, k, 1)) *
                         glm::lookAt(glm::vec3(3, 3, 3), glm::vec3(0, 0, 0), glm::vec3(0, 0, 1));
  for (const Case& c : cases) {
    const glm::mat4 ref = glm::perspective(glm::radians(60.0f), c.aspect, 0.5f, 15.0f) * view;
    expectLikeGlm(viewProjection(c.width, c.height), ref,
                  "window " + std::to_string(c.width) + "x" + std::to_string(c.height));
  }
}

// The planes and the eye, seen through the matrix: the origin lands in the
// middle of the window, points on the line of sight at the near and far
// distances land on depths -1 and 1, the top edge of a 60-degree view is
// y = 1 (shrunk by the look-at's side and up row length), and the up
// direction points straight up on the screen.
TEST(Interaction, ViewProjectionPlanesEyeAndUp) {
  const glm::mat4 proj = toGlm(viewProjection(500, 500));
  const glm::vec3 eye(3, 3, 3);
  const glm::vec3 forward = glm::normalize(-eye);
  auto ndc = [&](const glm::vec3& p) {
    const glm::vec4 clip = proj * glm::vec4(p, 1);
    return glm::vec3(clip) / clip.w;
  };
  const glm::vec3 centre = ndc(glm::vec3(0));
  EXPECT_NEAR(centre.x, 0, 1e-5);
  EXPECT_NEAR(centre.y, 0, 1e-5);
  EXPECT_NEAR(ndc(eye + 0.5f * forward).z, -1, 1e-4) << "near plane at 0.5";
  EXPECT_NEAR(ndc(eye + 15.0f * forward).z, 1, 1e-4) << "far plane at 15";
  const glm::vec3 side = glm::normalize(glm::cross(forward, glm::vec3(0, 0, 1)));
  const glm::vec3 up = glm::cross(side, forward);
  const float d = 4;
  EXPECT_NEAR(ndc(eye + d * forward + d * std::tan(glm::radians(30.0f)) * up).y, sideRowLength(),
              1e-4)
      << "60 degrees from the bottom edge to the top";
  EXPECT_GT(ndc(glm::vec3(0, 0, 1)).y, 0.1f) << "+z is up on the screen";
  EXPECT_NEAR(ndc(glm::vec3(0, 0, 1)).x, 0, 1e-5) << "+z straight up";
}
