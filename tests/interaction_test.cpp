#include "tess/interaction.h"

#include <gtest/gtest.h>

#include <cmath>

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
      {352.0f, 10, 1.0f},    // 361 -> 1
      {351.0f, 10, 360.0f},  // exactly 360 stays
      {-352.0f, -10, -1.0f}, // -361 -> -1
      {-351.0f, -10, -360.0f},
      {710.0f, 100, 440.0f}, // 800 -> 440: one subtraction only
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
