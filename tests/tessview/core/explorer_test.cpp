// The explorer's keys, selections and view arithmetic, without a window.
#include "tessview/core/explorer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

using namespace tessview;

namespace {

const int kMaxLevel = 64; // GL_MAX_TESS_GEN_LEVEL as most drivers report it

// The outcome of a string of keys: the explorer has taken them all, while the effect and the
// message belong to the final key alone. With no keys the effect stays Nothing and the message
// stays empty.
struct Pressed {
  Explorer explorer;
  KeyEffect last = KeyEffect::Nothing; // the last key's effect
  std::string why;                     // and what it said
};

// Applies the keys in order to a copy of the start. The untouched start also goes to applyKey each
// time, as the state that 'r' puts back.
Pressed press(const std::string& keys, const Explorer& start, int maxLevel = kMaxLevel) {
  Pressed p;
  p.explorer = start;
  for (char key : keys) {
    // Cleared before each key, so that words left by an earlier key are not taken for the last
    // one's.
    p.why.clear();
    // Through unsigned char, so that a character code above 127 does not turn negative where char
    // is signed.
    p.last = applyKey(p.explorer, start, static_cast<unsigned char>(key), maxLevel, p.why);
  }
  return p;
}

// For tests that look only at the resulting state: the effect and the message are dropped, and the
// maximum is kMaxLevel.
Explorer pressed(const std::string& keys, Explorer start = Explorer()) {
  return press(keys, start).explorer;
}

// An explorer in the given domain with the given levels, its other settings at their defaults.
// std::copy checks no bounds, so a list may hold at most two inner and four outer values; a
// shorter list leaves the remaining levels at their defaults.
Explorer startIn(Domain domain, std::initializer_list<float> inner = {1, 1},
                 std::initializer_list<float> outer = {1, 1, 1, 1}) {
  Explorer e;
  e.settings.domain = domain;
  std::copy(inner.begin(), inner.end(), e.settings.inner);
  std::copy(outer.begin(), outer.end(), e.settings.outer);
  return e;
}

// The six levels as text for failure messages, with the six decimals of std::to_string: 63 reads
// 63.000000.
std::string levels(const Explorer& e) {
  std::string text = "inner";
  for (float level : e.settings.inner)
    text += " " + std::to_string(level);
  text += ", outer";
  for (float level : e.settings.outer)
    text += " " + std::to_string(level);
  return text;
}

} // namespace

// Every string starts from a fresh explorer, so the number of letters is the number of steps
// taken. Domain and spacing have three values each and come round at the third press; point mode
// and fill are toggles that come back at the second.
TEST(TessviewExplorer, DomainAndSpacingCycle) {
  EXPECT_EQ(pressed("d").settings.domain, Domain::Quads);
  EXPECT_EQ(pressed("dd").settings.domain, Domain::Isolines);
  EXPECT_EQ(pressed("ddd").settings.domain, Domain::Triangles);
  EXPECT_EQ(pressed("s").settings.spacing, Spacing::FractionalEven);
  EXPECT_EQ(pressed("ss").settings.spacing, Spacing::FractionalOdd);
  EXPECT_EQ(pressed("sss").settings.spacing, Spacing::Equal);
  EXPECT_TRUE(pressed("p").settings.pointMode);
  EXPECT_FALSE(pressed("pp").settings.pointMode);
  EXPECT_TRUE(pressed("f").fill);
  EXPECT_FALSE(pressed("ff").fill);
}

TEST(TessviewExplorer, LevelKeysChangeTheSelectedLevels) {
  struct Row {
    const char* keys;
    float inner[2];
    float outer[4];
  };
  // Inner levels move by 1 with + and - and by 0.1 with ] and [; outer levels by 1 with * and /
  // and by 0.1 with . and the comma. A digit replaces the outer selection rather than adding to
  // it: in "3*0*" the first * raises edge 3 alone to 2, then 0 selects all four and the second *
  // gives 2, 2, 3, 2.
  const Row rows[] = {
      {"+", {2, 2}, {1, 1, 1, 1}},
      {"++-", {2, 2}, {1, 1, 1, 1}},
      {"*", {1, 1}, {2, 2, 2, 2}},
      {"**/", {1, 1}, {2, 2, 2, 2}},
      {"]]]]]", {1.5f, 1.5f}, {1, 1, 1, 1}}, // ten steps of 0.1 do not drift
      {"]]]]]]]]]]", {2, 2}, {1, 1, 1, 1}},
      {"+[", {1.9f, 1.9f}, {1, 1, 1, 1}},
      {"...", {1, 1}, {1.3f, 1.3f, 1.3f, 1.3f}},
      {"*,", {1, 1}, {1.9f, 1.9f, 1.9f, 1.9f}},
      {"-[/,", {1, 1}, {1, 1, 1, 1}}, // never below 1
      {"+++----", {1, 1}, {1, 1, 1, 1}},
      {"]]]]]-", {1, 1}, {1, 1, 1, 1}}, // 1.5 - 1 stops at 1
      {"2*", {1, 1}, {1, 2, 1, 1}},     // one edge at a time
      {"2*4**", {1, 1}, {1, 2, 1, 3}},
      {"1.3...", {1, 1}, {1.1f, 1, 1.3f, 1}},
      {"3*0*", {1, 1}, {2, 2, 3, 2}}, // 0: all four again
      {"i+", {2, 1}, {1, 1, 1, 1}},
      {"I++", {1, 3}, {1, 1, 1, 1}},
      {"i+I]]", {2, 1.2f}, {1, 1, 1, 1}},
      {"ii+", {2, 2}, {1, 1, 1, 1}}, // the same key again: both
      {"i*", {1, 1}, {2, 2, 2, 2}},  // inner selection leaves outer keys
  };
  for (const Row& row : rows) {
    const Explorer e = pressed(row.keys, startIn(Domain::Quads)); // quads use all six
    // Compared exactly, not within a tolerance: a level stepped to 1.3 must be the float 1.3f.
    // Adding 0.1f to 1 three times in plain float arithmetic ends one float higher, at about
    // 1.3000001.
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(e.settings.inner[i], row.inner[i]) << "keys " << row.keys << " inner " << i;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(e.settings.outer[i], row.outer[i]) << "keys " << row.keys << " outer " << i;
  }
}

// The keys change only the levels the domain uses, and a key that changes
// nothing says why.
TEST(TessviewExplorer, LevelKeysChangeOnlyTheLevelsTheDomainUses) {
  const Domain T = Domain::Triangles, Q = Domain::Quads, I = Domain::Isolines;
  struct Row {
    Domain domain;
    const char* keys;
    float inner[2];
    float outer[4];
    const char* why; // what the last key said; empty: it changed a level
  };
  // A message is due only when no selected level moves. In "i+i-" the second i selects both inner
  // levels again, so - takes level 1 from 2 to 1 while level 2 stays at 1, and that still counts
  // as a change. In "++d" the two presses on isolines are not saved up for the triangles that
  // follow.
  const Row rows[] = {
      {T, "+", {2, 1}, {1, 1, 1, 1}, ""},
      {T, "*", {1, 1}, {2, 2, 2, 1}, ""},
      {T, "3*", {1, 1}, {1, 1, 2, 1}, ""},
      {T, "I+", {1, 1}, {1, 1, 1, 1}, "triangles use no inner level 2"},
      {T, "4.", {1, 1}, {1, 1, 1, 1}, "triangles use no outer level 4"},
      {Q, "4*", {1, 1}, {1, 1, 1, 2}, ""},
      {Q, "I+", {1, 2}, {1, 1, 1, 1}, ""},
      {I, "*", {1, 1}, {2, 2, 1, 1}, ""},
      {I, "+", {1, 1}, {1, 1, 1, 1}, "isolines use no inner level"},
      {I, "i]", {1, 1}, {1, 1, 1, 1}, "isolines use no inner level"},
      {I, "3.", {1, 1}, {1, 1, 1, 1}, "isolines use no outer level 3"},
      {I, "++d", {1, 1}, {1, 1, 1, 1}, ""}, // the triangles then show inner 1
      {T, "-", {1, 1}, {1, 1, 1, 1}, "inner level 1 is already at 1, the lowest"},
      {T, "/", {1, 1}, {1, 1, 1, 1}, "outer levels 1-3 are already at 1, the lowest"},
      {Q, "[", {1, 1}, {1, 1, 1, 1}, "inner levels 1-2 are already at 1, the lowest"},
      {Q, "i+I-", {2, 1}, {1, 1, 1, 1}, "inner level 2 is already at 1, the lowest"},
      {Q, "i+i-", {1, 1}, {1, 1, 1, 1}, ""}, // of both, one still goes down
      {I, "2,", {1, 1}, {1, 1, 1, 1}, "outer level 2 is already at 1, the lowest"},
  };
  for (const Row& row : rows) {
    const Pressed p = press(row.keys, startIn(row.domain));
    const std::string name = std::string(domainName(row.domain)) + " keys " + row.keys;
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(p.explorer.settings.inner[i], row.inner[i]) << name << " inner " << i;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(p.explorer.settings.outer[i], row.outer[i]) << name << " outer " << i;
    EXPECT_EQ(p.why, row.why) << name;
    // Text and effect must agree: a reason given means Unchanged, none means Redraw. This holds
    // because every row ends in a level key or d; a row ending in a selection key would give
    // Selection instead.
    EXPECT_EQ(p.last, *row.why ? KeyEffect::Unchanged : KeyEffect::Redraw) << name;
  }
}

// Levels go up to one above the driver's maximum, so the title still shows
// GL's clamping, and no further.
TEST(TessviewExplorer, LevelsStopOneAboveTheDriversMaximum) {
  const Domain T = Domain::Triangles, Q = Domain::Quads;
  struct Row {
    int maxLevel;
    Explorer start;
    const char* keys;
    float inner[2];
    float outer[4];
    const char* why;
  };
  // The cap is the row's maximum plus 1, so 65 for 64 and 17 for 16. A press at the cap is not
  // remembered: "+++-" from 63 goes 64, 65, 65, 64. From 65 and 2, + still moves the second level
  // to 3, so there is nothing to explain.
  const Row rows[] = {
      {64, startIn(Q, {63, 63}), "+", {64, 64}, {1, 1, 1, 1}, ""},
      {64, startIn(Q, {63, 63}), "++", {65, 65}, {1, 1, 1, 1}, ""},
      {64,
       startIn(Q, {63, 63}),
       "+++",
       {65, 65},
       {1, 1, 1, 1},
       "inner levels 1-2 are already at 65, the highest (GL_MAX_TESS_GEN_LEVEL + 1)"},
      {64, startIn(Q, {63, 63}), "+++-", {64, 64}, {1, 1, 1, 1}, ""},
      {64, startIn(Q, {65, 2}), "+", {65, 3}, {1, 1, 1, 1}, ""},
      {16,
       startIn(Q, {1, 1}, {16.95f, 16.95f, 16.95f, 16.95f}),
       ".",
       {1, 1},
       {17, 17, 17, 17},
       ""}, // 17.05 stops at 17
      {16,
       startIn(Q, {1, 1}, {16.95f, 16.95f, 16.95f, 16.95f}),
       "..",
       {1, 1},
       {17, 17, 17, 17},
       "outer levels 1-4 are already at 17, the highest (GL_MAX_TESS_GEN_LEVEL + 1)"},
      {16,
       startIn(T, {17, 1}),
       "]",
       {17, 1},
       {1, 1, 1, 1},
       "inner level 1 is already at 17, the highest (GL_MAX_TESS_GEN_LEVEL + 1)"},
      {16,
       startIn(T, {1, 1}, {1, 17, 1, 1}),
       "2*",
       {1, 1},
       {1, 17, 1, 1},
       "outer level 2 is already at 17, the highest (GL_MAX_TESS_GEN_LEVEL + 1)"},
  };
  for (const Row& row : rows) {
    const Pressed p = press(row.keys, row.start, row.maxLevel);
    // The start and the maximum are part of the name because the keys alone do not tell the rows
    // apart: "+" occurs from 63, 63 and from 65, 2.
    const std::string name =
        "from " + levels(row.start) + " keys " + row.keys + " max " + std::to_string(row.maxLevel);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(p.explorer.settings.inner[i], row.inner[i]) << name << " inner " << i;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(p.explorer.settings.outer[i], row.outer[i]) << name << " outer " << i;
    EXPECT_EQ(p.why, row.why) << name;
    EXPECT_EQ(p.last, *row.why ? KeyEffect::Unchanged : KeyEffect::Redraw) << name;
  }

  // The window's levels from the command line start there at most.
  TessSettings s;
  // Only values above 65 come down: 3 stays, and so does 64.5, although it is past the driver's
  // 64. 3e38f is close to the largest float and far outside the range of an int, so the limit has
  // to be applied to the float itself.
  const float inner[2] = {100, 3}, outer[4] = {65, 66, 64.5f, 3e38f};
  std::copy(inner, inner + 2, s.inner);
  std::copy(outer, outer + 4, s.outer);
  limitLevels(s, 64);
  const float limitedInner[2] = {65, 3}, limitedOuter[4] = {65, 65, 64.5f, 65};
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(s.inner[i], limitedInner[i]) << "inner " << i;
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(s.outer[i], limitedOuter[i]) << "outer " << i;
}

TEST(TessviewExplorer, KeyEffects) {
  struct Row {
    unsigned char key;
    KeyEffect effect;
  };
  // Each key meets a fresh explorer whose levels are all 1, so the keys that lower a level have
  // nothing to change and those that raise one redraw. Case matters: s cycles the spacing and S
  // saves, q quits and Q does nothing. 5 selects nothing, as there are four outer levels.
  const Row rows[] = {
      {27, KeyEffect::Quit},       {'q', KeyEffect::Quit},      {'h', KeyEffect::Help},
      {'S', KeyEffect::Save},      {'d', KeyEffect::Redraw},    {'s', KeyEffect::Redraw},
      {'p', KeyEffect::Redraw},    {'f', KeyEffect::Redraw},    {'+', KeyEffect::Redraw},
      {'-', KeyEffect::Unchanged}, // at 1
      {'*', KeyEffect::Redraw},    {'/', KeyEffect::Unchanged}, {']', KeyEffect::Redraw},
      {'[', KeyEffect::Unchanged}, {'.', KeyEffect::Redraw},    {',', KeyEffect::Unchanged},
      {'r', KeyEffect::Redraw},    {'0', KeyEffect::Selection}, {'4', KeyEffect::Selection},
      {'i', KeyEffect::Selection}, {'I', KeyEffect::Selection}, {'x', KeyEffect::Nothing},
      {'5', KeyEffect::Nothing},   {'Q', KeyEffect::Nothing}};
  for (const Row& row : rows)
    EXPECT_EQ(press(std::string(1, static_cast<char>(row.key)), Explorer()).last, row.effect)
        << "key " << int(row.key);
}

TEST(TessviewExplorer, ResetPutsBackTheStart) {
  // The start differs from the defaults in domain, one level and fill, so a reset to the defaults
  // instead of to the start would fail.
  Explorer start;
  start.settings.domain = Domain::Isolines;
  start.settings.outer[0] = 5.0f;
  start.fill = true;
  // d comes first because isolines use no inner level and + would do nothing there. On triangles,
  // + makes inner level 1 2, * takes the first outer level from 5 to 6, and 2* raises the second
  // once more. The rest changes spacing, selections, point mode and fill, so each of them has
  // something to undo.
  Explorer e = pressed("ds+*2*ipf", start);
  applyMouse(e.view, 3, true, 0, 0);
  // Without a changed zoom, the check after the reset would prove nothing.
  ASSERT_NE(e.view.zoom, 1.0f);
  std::string why;
  // Called directly, since press would take the changed explorer as its start and reset to that.
  applyKey(e, start, 'r', kMaxLevel, why);
  EXPECT_EQ(e.settings.domain, Domain::Isolines);
  EXPECT_EQ(e.settings.spacing, Spacing::Equal);
  EXPECT_EQ(e.settings.outer[0], 5.0f);
  EXPECT_EQ(e.settings.outer[1], 1.0f);
  EXPECT_EQ(e.settings.inner[0], 1.0f);
  EXPECT_FALSE(e.settings.pointMode);
  EXPECT_TRUE(e.fill);
  EXPECT_EQ(e.outerSelection, 0);
  EXPECT_EQ(e.innerSelection, 0);
  EXPECT_EQ(e.view.zoom, 1.0f);
}

TEST(TessviewExplorer, SelectionTextSaysWhatTheKeysChange) {
  EXPECT_EQ(selectionText(pressed("")), "level keys change: all outer levels, both inner levels");
  EXPECT_EQ(selectionText(pressed("3I")), "level keys change: outer level 3, inner level 2");
  // 0 widens the outer selection only; the inner one made by i stays.
  EXPECT_EQ(selectionText(pressed("3i0")), "level keys change: all outer levels, inner level 1");
}

TEST(TessviewExplorer, DragTurnsAndWheelZooms) {
  View view;
  EXPECT_FALSE(applyMotion(view, 10, 10)) << "no drag without a press";
  // The press only starts the drag and leaves the view as it was, hence false.
  EXPECT_FALSE(applyMouse(view, 0, true, 100, 100));
  EXPECT_TRUE(applyMotion(view, 140, 110));
  // Half a degree a pixel: 40 pixels across turn 20 degrees, 10 down tilt 5.
  EXPECT_FLOAT_EQ(view.yaw, 20.0f);
  EXPECT_FLOAT_EQ(view.pitch, 5.0f);
  // 890 pixels further down would add 445 degrees.
  EXPECT_TRUE(applyMotion(view, 140, 1000)); // pitch stops at 89
  EXPECT_FLOAT_EQ(view.pitch, 89.0f);
  EXPECT_TRUE(applyMotion(view, 140 + 2 * 340, 1000)); // yaw wraps into -180..180
  // The sum is 0, and near 0 EXPECT_FLOAT_EQ allows practically no difference, so the wrap must
  // land on it.
  EXPECT_FLOAT_EQ(view.yaw, 20.0f + 340.0f - 360.0f);
  applyMouse(view, 0, false, 0, 0);
  EXPECT_FALSE(applyMotion(view, 0, 0)) << "the release ends the drag";

  // Buttons 3 and 4 are the wheel, one zooming in and the other out; a step each way returns to 1.
  EXPECT_TRUE(applyMouse(view, 3, true, 0, 0));
  EXPECT_FLOAT_EQ(view.zoom, 1.1f);
  EXPECT_TRUE(applyMouse(view, 4, true, 0, 0));
  EXPECT_FLOAT_EQ(view.zoom, 1.0f);
  // If the release counted as well, a notch reported as press and release would zoom twice.
  EXPECT_FALSE(applyMouse(view, 4, false, 0, 0)) << "a wheel release does nothing";
  // A hundred steps are more than enough to reach the limits, 8 here and 0.25 below.
  for (int i = 0; i < 100; ++i)
    applyMouse(view, 3, true, 0, 0);
  EXPECT_FLOAT_EQ(view.zoom, 8.0f);
  for (int i = 0; i < 100; ++i)
    applyMouse(view, 4, true, 0, 0);
  EXPECT_FLOAT_EQ(view.zoom, 0.25f);
}

TEST(TessviewExplorer, AShiftDragMovesTheSceneInsteadOfTurningIt) {
  View view;
  // The last argument is the shift key; calls that leave it out turn the view.
  EXPECT_FALSE(applyMouse(view, 0, true, 100, 100, true));
  EXPECT_TRUE(applyMotion(view, 140, 60));
  // 40 pixels move the scene by 0.1. The pointer went from y = 100 to 60, and as window y grows
  // downwards, that gives a positive panY.
  EXPECT_FLOAT_EQ(view.panX, 0.1f);
  EXPECT_FLOAT_EQ(view.panY, 0.1f); // up the screen
  EXPECT_EQ(view.yaw, 0.0f);
  EXPECT_EQ(view.pitch, 0.0f);
  applyMouse(view, 0, false, 140, 60);
  // The release must end panning too, or the next plain drag would go on moving the scene.
  EXPECT_FALSE(view.panning);
  applyMouse(view, 0, true, 0, 0); // without shift: turns again
  EXPECT_TRUE(applyMotion(view, 10, 0));
  EXPECT_FLOAT_EQ(view.yaw, 5.0f);
  // Turning leaves the earlier shift in place.
  EXPECT_FLOAT_EQ(view.panX, 0.1f);
}
