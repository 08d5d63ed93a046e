// The explorer's title: levels as set, both counts, and GL's segment counts
// where they differ from the levels as set.
#include "tessview/core/title.h"
#include "settings_cases.h"

#include <gtest/gtest.h>

using namespace tessview;

namespace {

// Takes the point mode last, with a default, and passes it on ahead of the levels, so a row that
// draws no points can end at its six numbers: inner 0 and 1, then outer 0 to 3.
TessSettings settings(Domain domain, Spacing spacing, float inner0, float inner1, float o0,
                      float o1, float o2, float o3, bool points = false) {
  return makeSettings(domain, spacing, points, inner0, inner1, o0, o1, o2, o3);
}

} // namespace

// Each text must be the shortest that reads back as the same float. 1.1f is not exactly 1.1, yet
// "1.1" gives the same float again, while 1.2345678f needs all eight digits. A million is written
// in full, 3e38 with an exponent.
TEST(TessviewTitle, LevelsReadBackInTheFewestDigits) {
  struct Row {
    float level;
    const char* text;
  };
  const Row rows[] = {{1.0f, "1"},
                      {3.5f, "3.5"},
                      {1.1f, "1.1"},
                      {0.0f, "0"},
                      {100.1f, "100.1"},
                      {63.9f, "63.9"},
                      {3.33f, "3.33"},
                      {64.0f, "64"},
                      {1e6f, "1000000"},
                      {3e38f, "3e+38"},
                      {1.2345678f, "1.2345678"}};
  for (const Row& row : rows)
    EXPECT_EQ(levelText(row.level), row.text) << row.text;
}

TEST(TessviewTitle, ShowsTheLevelsTheDomainUsesAndBothCounts) {
  struct Row {
    TessSettings s;
    long long counted, predicted;
    const char* title;
  };
  // The bracket stands only where GL's segment counts differ from the set levels. In the first row
  // fractional_odd raises 3.5 to 5, 2 to 3 and 4 to 5, but leaves 1 and 3. Levels the domain
  // ignores stay out of the title, such as the 9s of the triangles row. The row with 7 and 8 keeps
  // the two counts apart, so swapping them would show.
  const Row rows[] = {
      {settings(Domain::Quads, Spacing::FractionalOdd, 3.5f, 2, 1, 2, 3, 4), 26, 26,
       "quads, fractional_odd, inner 3.5 2, outer 1 2 3 4: 26 triangles (rules: 26) "
       "[GL: inner 5 3, outer 1 3 3 5]"},
      {settings(Domain::Triangles, Spacing::Equal, 3, 9, 2, 2, 4, 9), 30, 30,
       "triangles, equal, inner 3, outer 2 2 4: 30 triangles (rules: 30)"},
      {settings(Domain::Triangles, Spacing::Equal, 1, 1, 1, 1, 1, 1), 1, 1,
       "triangles, equal, inner 1, outer 1 1 1: 1 triangle (rules: 1)"},
      {settings(Domain::Triangles, Spacing::Equal, 2.5f, 1, 100, 1, 1, 1), 7, 8,
       "triangles, equal, inner 2.5, outer 100 1 1: 7 triangles (rules: 8) "
       "[GL: inner 3, outer 64 1 1]"},
      {settings(Domain::Triangles, Spacing::FractionalEven, 1, 1, 1, 1, 1, 1, true), 4, 4,
       "triangles, fractional_even, inner 1, outer 1 1 1: 4 points (rules: 4) "
       "[GL: inner 2, outer 2 2 2]"},
      {settings(Domain::Isolines, Spacing::Equal, 7, 7, 4, 8, 9, 9), 32, 32,
       "isolines, equal, outer 4 8: 32 lines (rules: 32)"},
      {settings(Domain::Isolines, Spacing::FractionalOdd, 1, 1, 2.5f, 2, 1, 1), 9, 9,
       "isolines, fractional_odd, outer 2.5 2: 9 lines (rules: 9) [GL: outer 3 3]"},
      {settings(Domain::Quads, Spacing::Equal, 2, 2, 0, 2, 2, 2), 0, 0,
       "quads, equal, inner 2 2, outer 0 2 2 2: 0 triangles (rules: 0) [GL: discarded]"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(titleText(row.s, row.counted, row.predicted, 64), row.title);
}

TEST(TessviewTitle, ALevelAboveTheMaximumShowsTheMaximum) {
  const TessSettings s = settings(Domain::Quads, Spacing::Equal, 100, 64, 64, 64, 64, 64);
  // With a maximum of 64 the inner 100 is cut to 64, and the bracket then lists all six levels,
  // the five unchanged ones too.
  EXPECT_EQ(titleText(s, 0, 0, 64),
            "quads, equal, inner 100 64, outer 64 64 64 64: 0 triangles (rules: 0) "
            "[GL: inner 64 64, outer 64 64 64 64]");
  // With a maximum of 128, 100 is a whole level within range, so equal spacing keeps it and no
  // bracket follows.
  EXPECT_EQ(titleText(s, 0, 0, 128),
            "quads, equal, inner 100 64, outer 64 64 64 64: 0 triangles (rules: 0)");
}

TEST(TessviewTitle, ScenesShowTheirNameAndEachLevelsRangeOverThePatches) {
  const TessSettings quads = settings(Domain::Quads, Spacing::Equal, 1, 1, 1, 1, 1, 1);
  // No levels of their own: the set levels for every patch, the scene first.
  EXPECT_EQ(sceneTitleText("grid", quads, {}, 16, 16, 64),
            "grid, quads, equal, inner 1 1, outer 1 1 1 1: 16 triangles (rules: 16)");
  // The scene called "patch" adds no name: its title is the plain one.
  EXPECT_EQ(sceneTitleText("patch", quads, {}, 1, 1, 64), titleText(quads, 1, 1, 64));

  PatchLevels a, b, c;
  a.outer[0] = 2;
  a.outer[1] = 3.5f;
  a.outer[2] = 2;
  a.outer[3] = 1;
  a.inner[0] = a.inner[1] = 2.5f;
  // b differs from a in two levels only, so just those give a range among the set levels: outer 0
  // reads 2-9 and inner 0 reads 2.5-4.
  b = a;
  b.outer[0] = 9;
  b.inner[0] = 4;
  c = a;
  // The zero counts in the range as set, 0-1, but GL's ranges leave the discarded patch out and
  // show 1 there.
  c.outer[3] = 0; // discarded
  EXPECT_EQ(sceneTitleText("terrain", quads, {a, b, c}, 80, 80, 64),
            "terrain, quads, equal, inner 2.5-4 2.5, outer 2-9 3.5 2 0-1: 80 triangles "
            "(rules: 80) [GL: inner 3-4 3, outer 2-9 4 2 1; 1 of 3 patches discarded]");
  // The same levels everywhere read as one patch's.
  EXPECT_EQ(sceneTitleText("grid", quads, {a, a}, 2, 2, 64),
            "grid, " + titleText(settings(Domain::Quads, Spacing::Equal, 2.5f, 2.5f, 2, 3.5f, 2, 1),
                                 2, 2, 64));
}
