// Findings as values: each kind's line, the patches and outer indices it
// names (which the window marks and the page filters by), and the cracks
// taken back out of a list of findings in order.
#include "tessview/core/findings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessview;

namespace {

// The pixel is set even when placed is false. The T-junction row relies on this: its line stops
// after the gap, so it is the flag that leaves out "at (212, 87)", not a pixel that was left at
// zero.
Crack crackOf(std::vector<CrackSide> sides, float gap, bool placed) {
  Crack crack;
  crack.sides = std::move(sides);
  crack.gapPixels = gap;
  crack.placed = placed;
  crack.pixel[0] = 212;
  crack.pixel[1] = 87;
  return crack;
}

// Three coordinates are filled in whatever the domain, and triangles decides how many the line
// prints: true gives (0.25, 0.5, 0.25), false gives (0.25, 0.5).
CoordinateMismatch stray(int patch, bool triangles) {
  CoordinateMismatch m;
  m.patch = patch;
  m.stray = true;
  m.triangles = triangles;
  m.coord[0] = 0.25f;
  m.coord[1] = 0.5f;
  m.coord[2] = 0.25f;
  return m;
}

} // namespace

TEST(TessviewFindings, EachKindHasItsLineItsPatchesAndItsOuterIndices) {
  // stray keeps its default here, so the line compares two counts, 12 vertices against 13
  // expected, instead of quoting a coordinate.
  CoordinateMismatch count;
  count.patch = 7;
  count.vertices = 12;
  count.expected = 13;
  // line doubles as the trace label of its row. outers joins the sides with a slash after the
  // first and a plus between the others, so three sides give outer[2]/outer[0]+outer[1]. It is
  // empty for a finding that names no outer level.
  struct Row {
    Finding finding;
    FindingKind kind;
    const char* line;
    std::vector<int> patches;
    const char* outers;
  };
  const std::vector<Row> rows = {
      {nothingDrawn(36),
       FindingKind::NothingDrawn,
       "nothing drawn: all 36 patches discarded",
       {},
       ""},
      {nothingDrawn(1),
       FindingKind::NothingDrawn,
       "nothing drawn: the single patch discarded",
       {},
       ""},
      {nothingDrawn(0),
       FindingKind::NothingDrawn,
       "nothing drawn: the driver counted no primitive",
       {},
       ""},
      {countFinding(100, 98), FindingKind::Count, "count: driver 100, predicted 98", {}, ""},
      {oneDrawAliases(65536),
       FindingKind::Driver,
       "driver: the stages read gl_PrimitiveID, so they are drawn in one draw, which loses "
       "patches on this driver past 65536 tessellated vertices",
       {},
       ""},
      {primitiveIdRestarts(1365, 2048),
       FindingKind::Driver,
       "driver: the stages read gl_PrimitiveID, which this driver numbers from 0 again every "
       "1365 patches of one draw (2048 patches drawn)",
       {},
       ""},
      {coordinatesFinding(count),
       FindingKind::Coordinates,
       "coordinates: patch 7: 12 vertices, expected 13",
       {7},
       ""},
      {coordinatesFinding(stray(3, true)),
       FindingKind::Coordinates,
       "coordinates: patch 3: (0.25, 0.5, 0.25) not in the reference set",
       {3},
       ""},
      {coordinatesFinding(stray(4, false)),
       FindingKind::Coordinates,
       "coordinates: patch 4: (0.25, 0.5) not in the reference set",
       {4},
       ""},
      {crackFinding(
           crackOf({{0, 2, 31.963f, 32, false, {-1, -1}}, {1, 0, 32.0f, 32, false, {-1, -1}}},
                   0.071f, true)),
       FindingKind::Crack,
       "crack: patch 0 outer[2] = 31.963 (32 segments) / patch 1 outer[0] = 32 (32 segments), "
       "gap 0.071 px at (212, 87)",
       {0, 1},
       "outer[2]/outer[0]"},
      {crackFinding(crackOf({{0, 2, 3.0f, 3, false, {-1, -1}},
                             {1, 0, 3.0f, 3, false, {-1, -1}},
                             {2, 1, 3.0f, 3, false, {-1, -1}}},
                            0.0f, false)),
       FindingKind::Crack,
       "crack: patch 0 outer[2] = 3 (3 segments) / patch 1 outer[0] = 3 (3 segments) + patch 2 "
       "outer[1] = 3 (3 segments), a T-junction, gap 0 px",
       {0, 1, 2},
       "outer[2]/outer[0]+outer[1]"},
      {cullFinding({4, 1, 0.0f}),
       FindingKind::Cull,
       "cull: patch 4 discarded by outer[1] = 0, but in view",
       {4},
       "outer[1]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(row.finding.kind, row.kind);
    EXPECT_EQ(findingLine(row.finding), row.line);
    // rfind with position 0 can match only at the very start, so this holds the line to begin with
    // the name of its kind, as "crack" does in "crack: patch 0 ...".
    EXPECT_EQ(std::string(row.line).rfind(findingKindName(row.kind), 0), 0u);
    EXPECT_EQ(row.finding.patches(), row.patches);
    EXPECT_EQ(outerPair(row.finding), row.outers);
  }
}

TEST(TessviewFindings, TheCracksComeBackInTheirOrder) {
  // The cracks sit at positions 1 and 3, with a count before them and a cull finding between them,
  // so the result has to skip other kinds as well as keep the order.
  const std::vector<Finding> findings = {
      countFinding(1, 2),
      crackFinding(crackOf({{5, 1, 2, 2, false, {}}, {6, 3, 3, 3, false, {}}}, 1, false)),
      cullFinding({2, 0, 0.0f}),
      crackFinding(crackOf({{7, 2, 2, 2, false, {}}, {8, 0, 0, 0, true, {}}}, 0, false))};
  const std::vector<Crack> cracks = cracksOf(findings);
  // The indexing below needs two cracks, so a wrong number ends the test here.
  ASSERT_EQ(cracks.size(), 2u);
  EXPECT_EQ(cracks[0].sides[0].patch, 5);
  EXPECT_EQ(cracks[1].sides[1].patch, 8);
  // The second side of this crack has level 0, 0 segments and its flag set; hole() then holds for
  // the crack as a whole.
  EXPECT_TRUE(cracks[1].hole());
}
