// The parts a draw is made in: consecutive, covering every patch, no batch
// of a part past 65536 tessellated vertices, and one part where no batch of
// one draw would be; the vertex counts from the rules.
#include "tessview/core/draw_parts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

using namespace tessview;

TEST(TessviewDrawParts, NoBatchOfAPartHoldsMoreVerticesThanTheBound) {
  struct Row {
    const char* name;
    std::vector<long long> vertices;
    int verticesPerPatch;
    std::vector<DrawPart> parts;
    bool aliases;
  };
  const std::vector<long long> few(3000, 3);   // 1365 patches a batch at P = 3
  const std::vector<long long> many(32, 4225); // quads at level 64: 15 fit 65536
  std::vector<long long> uneven(10, 30000);
  uneven[4] = 70000; // a patch alone past the bound still makes a part
  const Row rows[] = {
      {"none", {}, 3, {}, false},
      {"one patch", {7}, 3, {{0, 1}}, false},
      {"batches of triangles", few, 3, {{0, 3000}}, false},
      {"batches of quads", std::vector<long long>(2048, 1), 4, {{0, 2048}}, false},
      {"batches each within the bound", std::vector<long long>(2048, 49), 4, {{0, 2048}}, false},
      {"P above 4096", {1, 1, 1}, 5000, {{0, 3}}, false},
      {"P above 4096, large patches", {40000, 40000}, 5000, {{0, 2}}, false},
      {"vertices", many, 4, {{0, 15}, {15, 15}, {30, 2}}, true},
      {"exactly 65536", {32768, 32768, 1}, 4, {{0, 2}, {2, 1}}, true},
      {"a large patch", uneven, 4, {{0, 2}, {2, 2}, {4, 1}, {5, 2}, {7, 2}, {9, 1}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<DrawPart> parts = drawParts(row.vertices, row.verticesPerPatch);
    EXPECT_EQ(parts, row.parts);
    EXPECT_EQ(oneDrawAliases(row.vertices, row.verticesPerPatch), row.aliases);
    // Consecutive, every patch once, each batch of a part (counted from its
    // first patch) within the bound unless it is one patch alone.
    const int batch = patchesABatch(row.verticesPerPatch);
    int next = 0;
    for (const DrawPart& part : parts) {
      EXPECT_EQ(part.first, next);
      EXPECT_GE(part.count, 1);
      for (int first = part.first; first < part.first + part.count; first += batch) {
        const int end = std::min(first + batch, part.first + part.count);
        const long long sum =
            std::accumulate(row.vertices.begin() + first, row.vertices.begin() + end, 0LL);
        EXPECT_TRUE(sum <= kPartVertices || end - first == 1) << first;
      }
      next += part.count;
    }
    EXPECT_EQ(next, static_cast<int>(row.vertices.size()));
  }
}

// One of Mesa's batches: 4096 input vertices, whole patches.
TEST(TessviewDrawParts, ABatchIsFloorOf4096OverThePatchsVertices) {
  const int rows[][2] = {{1, 4096}, {3, 1365}, {4, 1024}, {16, 256}, {32, 128}, {4097, 1}};
  for (const auto& row : rows)
    EXPECT_EQ(patchesABatch(row[0]), row[1]) << row[0];
}

// The vertices of a patch are the rules' point-mode count, whatever the
// layout's own point mode; a discarded patch has none.
TEST(TessviewDrawParts, VerticesArePointModeCounts) {
  TessSettings layout;
  layout.domain = Domain::Quads;
  layout.spacing = Spacing::Equal;
  layout.pointMode = false;
  PatchLevels level3 = levelsOf(layout, 0), level64 = level3, discarded = level3;
  for (float& v : level3.outer)
    v = 3;
  level3.inner[0] = level3.inner[1] = 3;
  for (float& v : level64.outer)
    v = 64;
  level64.inner[0] = level64.inner[1] = 64;
  discarded.outer[1] = 0;
  EXPECT_EQ(tessellatedVertices(layout, {level3, level64, discarded}, 64),
            (std::vector<long long>{16, 4225, 0}));
}

TEST(TessviewDrawParts, TheLineSaysWhy) {
  EXPECT_EQ(partsLine(1), "");
  EXPECT_EQ(partsLine(3), "driver: drawn in 3 parts; one draw of this scene loses "
                          "patches on this driver past 65536 tessellated vertices");
}

// Stages that read gl_PrimitiveID are drawn in one draw (parts would
// number their patches from 0 again), which the check then reports where it
// loses patches; other stages in drawParts' parts.
TEST(TessviewDrawParts, StagesThatReadPrimitiveIdAreDrawnInOneDraw) {
  struct Row {
    const char* name;
    std::vector<long long> vertices;
    bool readsPrimitiveId;
    std::vector<DrawPart> parts;
    bool oneDrawAliases;
  };
  const std::vector<long long> many(32, 4225); // quads at level 64: 15 fit 65536
  const Row rows[] = {
      {"none", {}, true, {}, false},
      {"within the bound", {100, 200}, true, {{0, 2}}, false},
      {"past the bound", many, false, {{0, 15}, {15, 15}, {30, 2}}, false},
      {"past the bound, gl_PrimitiveID read", many, true, {{0, 32}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const BatchedDraw drawn = batchedDraw(row.vertices, 4, row.readsPrimitiveId);
    EXPECT_EQ(drawn.parts, row.parts);
    EXPECT_EQ(drawn.oneDrawAliases, row.oneDrawAliases);
  }
}

TEST(TessviewDrawParts, PrimitiveIdRestartsOnlyPastOneBatchOfStagesThatReadIt) {
  EXPECT_EQ(primitiveIdRestartsEvery(1024, 4, true), 0);
  EXPECT_EQ(primitiveIdRestartsEvery(1025, 4, true), 1024);
  EXPECT_EQ(primitiveIdRestartsEvery(5000, 3, true), 1365);
  EXPECT_EQ(primitiveIdRestartsEvery(5000, 3, false), 0);
}

// A capture of some patches draws each run of consecutive ones, split where
// a batch would pass the bound, and nothing between runs.
TEST(TessviewDrawParts, PartsOfSomePatchesCoverThemAlone) {
  struct Row {
    const char* name;
    std::vector<int> patches;
    long long vertices;
    std::vector<DrawPart> parts;
  };
  const Row rows[] = {
      {"none", {}, 81, {}},
      {"one", {5}, 81, {{5, 1}}},
      {"runs", {0, 1, 2, 7, 9, 10}, 81, {{0, 3}, {7, 1}, {9, 2}}},
      // 4225 vertices a patch (level 64): 15 to a part.
      {"a long run",
       {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 40},
       4225,
       {{3, 15}, {18, 2}, {40, 1}}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(partsOfPatches(row.patches, row.vertices, 4), row.parts) << row.name;
}
