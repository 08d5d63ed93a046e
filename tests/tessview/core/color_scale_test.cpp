// The colours of tessview's own passes: the level scale (a colour of its
// own for every level from 1 to the maximum), which patches are marked at the maximum or discarded,
// the patches' own colours and the legend.
#include "tessview/core/color_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace tessview;

namespace {

float difference(const Color& a, const Color& b) {
  return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

float distance(const Color& a, const Color& b) {
  return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                   (a.b - b.b) * (a.b - b.b));
}

// Every level from 1 to the maximum has a colour of its own, apart from
// every other level's by a clear margin (levels 22 and 32 among them), for
// GL's smallest maximum, 64, and for others.
TEST(LevelScale, TellsEveryLevelApart) {
  const struct {
    int maxLevel;
    float margin; // the least RGB distance between two levels' colours
  } scales[] = {{64, 0.16f}, {32, 0.19f}, {128, 0.08f}};
  for (const auto& scale : scales) {
    for (int a = 1; a <= scale.maxLevel; ++a) {
      const Color c = levelColor(a, scale.maxLevel);
      for (const float v : {c.r, c.g, c.b}) {
        EXPECT_GE(v, 0.0f) << a;
        EXPECT_LE(v, 1.0f) << a;
      }
      for (int b = a + 1; b <= scale.maxLevel; ++b)
        EXPECT_GT(distance(c, levelColor(b, scale.maxLevel)), scale.margin)
            << "levels " << a << " and " << b << " of " << scale.maxLevel;
    }
  }
  // Blue at 1, magenta at the maximum; counts outside are clamped.
  const Color one = levelColor(1, 64), top = levelColor(64, 64);
  EXPECT_GT(one.b, one.r + 0.3f);
  EXPECT_GT(one.b, one.g + 0.3f);
  EXPECT_GT(top.r, top.g + 0.3f);
  EXPECT_GT(top.b, top.g + 0.3f);
  EXPECT_EQ(difference(levelColor(0, 64), one), 0.0f);
  EXPECT_EQ(difference(levelColor(100, 64), top), 0.0f);
  EXPECT_GT(difference(levelColor(1, 64), levelColor(64, 64)), 1.0f);
}

struct LevelsCase {
  const char* name;
  Domain domain;
  Spacing spacing;
  float inner[2];
  float outer[4];
  int largest; // 0: discarded
  bool atMaximum;
};

TEST(ColorByLevels, TakesTheLargestUsedLevelAndMarksTheMaximumAndTheDiscarded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const LevelsCase cases[] = {
      {"largest outer", Domain::Quads, Spacing::Equal, {2, 2}, {3, 7.5f, 1, 1}, 8, false},
      {"largest inner", Domain::Quads, Spacing::Equal, {2, 12}, {3, 4, 1, 1}, 12, false},
      // Triangles use inner[0] and outer[0..2] only.
      {"unused levels", Domain::Triangles, Spacing::Equal, {2, 50}, {3, 4, 5, 60}, 5, false},
      {"at the maximum", Domain::Quads, Spacing::Equal, {2, 2}, {64, 1, 1, 1}, 64, true},
      {"beyond it", Domain::Triangles, Spacing::Equal, {1e6f, 1}, {1, 1, 1, 1}, 64, true},
      {"one below", Domain::Quads, Spacing::Equal, {63, 63}, {63, 63, 63, 63}, 63, false},
      // fractional_odd tops out at the odd count below the maximum.
      {"odd top", Domain::Quads, Spacing::FractionalOdd, {2, 2}, {100, 1, 1, 1}, 63, true},
      {"odd 61", Domain::Quads, Spacing::FractionalOdd, {2, 2}, {61, 1, 1, 1}, 61, false},
      // Isolines count their lines as equal spacing does: 64 lines is the top.
      {"lines at the top",
       Domain::Isolines,
       Spacing::FractionalOdd,
       {0, 0},
       {64, 3, 0, 0},
       64,
       true},
      {"discarded by 0", Domain::Quads, Spacing::Equal, {4, 4}, {4, 0, 4, 4}, 0, false},
      {"discarded by NaN", Domain::Triangles, Spacing::Equal, {4, 4}, {4, 4, nan, 4}, 0, false},
      // An unused outer level of 0 discards nothing.
      {"unused zero", Domain::Triangles, Spacing::Equal, {4, 4}, {4, 4, 4, 0}, 4, false},
  };
  for (const LevelsCase& c : cases) {
    SCOPED_TRACE(c.name);
    TessSettings layout;
    layout.domain = c.domain;
    layout.spacing = c.spacing;
    PatchLevels levels;
    std::copy(c.inner, c.inner + 2, levels.inner);
    std::copy(c.outer, c.outer + 4, levels.outer);
    const LevelColoring by = colorByLevels(layout, levels, 64);
    EXPECT_EQ(by.discarded, c.largest == 0);
    EXPECT_EQ(by.largest, c.largest);
    EXPECT_EQ(by.atMaximum, c.atMaximum);
    const Color expected = c.largest == 0 ? kDiscardedColor : levelColor(c.largest, 64);
    EXPECT_EQ(difference(by.color, expected), 0.0f);
  }
}

TEST(PatchColor, NeighbouringPatchesDifferClearly) {
  for (int p = 0; p < 4096; ++p) {
    const Color a = patchColor(p);
    const Color b = patchColor(p + 1);
    EXPECT_GT(difference(a, b), 0.25f) << p;
    for (const float v : {a.r, a.g, a.b}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LE(v, 1.0f);
    }
  }
}

TEST(LevelLegend, ListsCountsEvenlyApartUpToTheMaximumThenTheMarks) {
  const std::vector<LegendEntry> entries = levelLegend(64);
  const char* const texts[] = {"1", "2", "4", "8", "16", "32", "64: the maximum", "discarded"};
  ASSERT_EQ(entries.size(), 8u);
  for (size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(entries[i].text, texts[i]);
  EXPECT_EQ(entries[6].kind, LegendEntry::Maximum);
  EXPECT_EQ(entries[7].kind, LegendEntry::Discarded);
  EXPECT_EQ(difference(entries[3].color, levelColor(8, 64)), 0.0f);
  // Another maximum: the counts rise to it, each once.
  const std::vector<LegendEntry> other = levelLegend(100);
  ASSERT_GE(other.size(), 4u);
  EXPECT_EQ(other[other.size() - 2].text, "100: the maximum");
  for (size_t i = 1; i + 2 < other.size(); ++i)
    EXPECT_LT(std::stoi(other[i - 1].text), std::stoi(other[i].text));
}

} // namespace
