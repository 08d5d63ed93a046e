// Each patch's levels from written to used, against hand-worked cases of
// GL's rules: discarding (0, negative, NaN), clamping by the maximum,
// rounding by the spacings.
#include "tessview/core/provenance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tessview;

namespace {

// Pass at most two inner and four outer levels, as the loops copy by the lists' lengths. Entries
// left out keep the initial values of PatchLevels.
PatchLevels patch(int index, std::vector<float> inner, std::vector<float> outer) {
  PatchLevels p;
  p.patch = index;
  for (size_t i = 0; i < inner.size(); ++i)
    p.inner[i] = inner[i];
  for (size_t i = 0; i < outer.size(); ++i)
    p.outer[i] = outer[i];
  return p;
}

// Sets just the domain and spacing; the levels under test come from patch().
TessSettings layout(Domain domain, Spacing spacing) {
  TessSettings s;
  s.domain = domain;
  s.spacing = spacing;
  return s;
}

} // namespace

TEST(TessviewProvenance, TracesEachLevelToTheCountGlUsed) {
  const float nan = std::nanf("");
  struct Row {
    const char* name;
    TessSettings layout;
    PatchLevels levels;
    // The two inner counts come first, then the four outer ones. Slots the domain does not use are
    // 0, and so are all six when the patch is discarded.
    int segments[6];
    // Index among the outer levels of the one that discards the patch, or -1 if it is kept: outer
    // 2, 2, 0, 2 gives 2.
    int discardedBy;
    // A level cut down to the maximum is not also counted as rounded: 100 becomes 64 with
    // atMaximum alone set. Being raised to the spacing's lowest count does count as rounding, as
    // when 1 becomes 2 under fractional_even.
    bool atMaximum, rounded;
  };
  // The maximum is 64 throughout, but fractional_odd ends at 63, the last odd count below it. A
  // written 64 is therefore cut to 63 and flagged, while a written 63 fits exactly and sets
  // neither flag. The patch numbers follow the row order, from 0 to 12.
  const Row rows[] = {
      {"quads, whole levels",
       layout(Domain::Quads, Spacing::Equal),
       patch(0, {2, 3}, {1, 2, 3, 4}),
       {2, 3, 1, 2, 3, 4},
       -1,
       false,
       false},
      {"equal rounds up",
       layout(Domain::Quads, Spacing::Equal),
       patch(1, {2.5f, 3}, {1, 2, 3, 4}),
       {3, 3, 1, 2, 3, 4},
       -1,
       false,
       true},
      {"fractional_odd to the next odd count",
       layout(Domain::Triangles, Spacing::FractionalOdd),
       patch(2, {3}, {3, 4, 5}),
       {3, 0, 3, 5, 5, 0},
       -1,
       false,
       true},
      {"fractional_even from its lower bound",
       layout(Domain::Isolines, Spacing::FractionalEven),
       patch(3, {}, {3, 1}),
       {0, 0, 3, 2, 0, 0},
       -1,
       false,
       true},
      {"above the maximum",
       layout(Domain::Quads, Spacing::Equal),
       patch(4, {100, 2}, {64, 64, 64, 64}),
       {64, 2, 64, 64, 64, 64},
       -1,
       true,
       false},
      {"fractional_odd tops out one lower",
       layout(Domain::Triangles, Spacing::FractionalOdd),
       patch(5, {64}, {63, 63, 63}),
       {63, 0, 63, 63, 63, 0},
       -1,
       true,
       false},
      {"an outer level of 0",
       layout(Domain::Quads, Spacing::Equal),
       patch(6, {2, 2}, {2, 2, 0, 2}),
       {0, 0, 0, 0, 0, 0},
       2,
       false,
       false},
      {"a negative one",
       layout(Domain::Triangles, Spacing::Equal),
       patch(7, {2}, {-1, 2, 2}),
       {0, 0, 0, 0, 0, 0},
       0,
       false,
       false},
      {"NaN",
       layout(Domain::Isolines, Spacing::Equal),
       patch(8, {}, {2, nan}),
       {0, 0, 0, 0, 0, 0},
       1,
       false,
       false},
      {"a level the domain ignores does not discard",
       layout(Domain::Triangles, Spacing::Equal),
       patch(9, {2}, {2, 2, 2, 0}),
       {2, 0, 2, 2, 2, 0},
       -1,
       false,
       false},
      {"a NaN inner level counts as the lowest",
       layout(Domain::Quads, Spacing::Equal),
       patch(10, {nan, 2}, {2, 2, 2, 2}),
       {2, 2, 2, 2, 2, 2},
       -1,
       false,
       true},
      // The isolines' line count rounds as equal spacing does, whatever the
      // spacing: 64 lines are neither past the maximum nor rounded, 63.5
      // rounds to 64 without reaching it; the level along them takes the
      // spacing.
      {"isolines' 64 lines under fractional_odd",
       layout(Domain::Isolines, Spacing::FractionalOdd),
       patch(11, {}, {64, 63}),
       {0, 0, 64, 63, 0, 0},
       -1,
       false,
       false},
      {"isolines' 63.5 lines under fractional_odd",
       layout(Domain::Isolines, Spacing::FractionalOdd),
       patch(12, {}, {63.5f, 3}),
       {0, 0, 64, 3, 0, 0},
       -1,
       false,
       true},
  };
  // Gathers the trace of every row, so the summary's totals below depend on the whole table:
  // adding or changing a row means recounting them.
  std::vector<LevelTrace> traces;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const LevelTrace t = traceLevels(row.layout, row.levels, 64);
    EXPECT_EQ(t.patch, row.levels.patch);
    for (int k = 0; k < 6; ++k)
      EXPECT_EQ(t.segments[k], row.segments[k]) << "level " << k;
    EXPECT_EQ(t.discardedBy, row.discardedBy);
    EXPECT_EQ(t.atMaximum, row.atMaximum);
    EXPECT_EQ(t.rounded, row.rounded);
    // Index 3 of the written levels is outer[1], after the two inner ones. The level is kept as
    // written even where it discards the patch, as in the NaN row; isnan is needed because NaN
    // never equals itself.
    EXPECT_EQ(std::isnan(t.written[3]), std::isnan(row.levels.outer[1]));
    traces.push_back(t);
  }
  LevelSummary summary = summarizeLevels(traces);
  // At the maximum are patches 4 and 5; rounded are 1, 2, 3, 10 and 12; discarded are 6, 7 and 8.
  // The summary starts with nothing off screen until a caller fills that in.
  EXPECT_EQ(levelSummaryText(summary),
            "levels: 13 patches, 2 at the maximum, 5 rounded, 3 discarded (0 off screen)");
  // Of the discarded, those the view does not show (culling.h counts them).
  summary.offScreen = 2;
  EXPECT_EQ(levelSummaryText(summary),
            "levels: 13 patches, 2 at the maximum, 5 rounded, 3 discarded (2 off screen)");
  // A single patch takes the singular, and with nothing discarded the off-screen part is left out.
  EXPECT_EQ(levelSummaryText(summarizeLevels({traces[0]})),
            "levels: 1 patch, 0 at the maximum, 0 rounded, 0 discarded");
}
