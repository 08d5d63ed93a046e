// The parts a draw is made in: each at most one of Mesa's batches and at
// most 65536 tessellated vertices, consecutive, covering every patch, and as
// few as the greedy cut gives; the vertex counts from the rules.
#include "draw_parts.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

using namespace tessview;

TEST(TessviewDrawParts, PartsHoldABatchAndVerticesAtMost) {
  struct Row {
    const char* name;
    std::vector<long long> vertices;
    int verticesPerPatch;
    std::vector<DrawPart> parts;
    bool aliases;
  };
  const std::vector<long long> few(3000, 3);       // 1365 patches a batch at P = 3
  const std::vector<long long> many(32, 4225);     // quads at level 64: 15 fit 65536
  std::vector<long long> uneven(10, 30000);
  uneven[4] = 70000; // a patch alone past the bound still makes a part
  const Row rows[] = {
      {"none", {}, 3, {}, false},
      {"one patch", {7}, 3, {{0, 1}}, false},
      {"batches of triangles", few, 3, {{0, 1365}, {1365, 1365}, {2730, 270}}, false},
      {"batches of quads", std::vector<long long>(2048, 1), 4, {{0, 1024}, {1024, 1024}}, false},
      {"P above 4096", {1, 1, 1}, 5000, {{0, 1}, {1, 1}, {2, 1}}, false},
      {"vertices", many, 4, {{0, 15}, {15, 15}, {30, 2}}, true},
      {"exactly 65536", {32768, 32768, 1}, 4, {{0, 2}, {2, 1}}, true},
      {"a large patch", uneven, 4, {{0, 2}, {2, 2}, {4, 1}, {5, 2}, {7, 2}, {9, 1}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<DrawPart> parts = drawParts(row.vertices, row.verticesPerPatch);
    EXPECT_EQ(parts, row.parts);
    EXPECT_EQ(oneDrawAliases(row.vertices, row.verticesPerPatch), row.aliases);
    // Consecutive, every patch once, each within both bounds unless alone.
    int next = 0;
    for (const DrawPart& part : parts) {
      EXPECT_EQ(part.first, next);
      EXPECT_GE(part.count, 1);
      EXPECT_LE(part.count, patchesABatch(row.verticesPerPatch));
      const long long sum = std::accumulate(row.vertices.begin() + part.first,
                                            row.vertices.begin() + part.first + part.count, 0LL);
      EXPECT_TRUE(sum <= kPartVertices || part.count == 1) << part.first;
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
  EXPECT_EQ(partsLine(1, true, 4), "");
  EXPECT_EQ(partsLine(3, true, 4), "driver: drawn in 3 parts; one draw of this scene loses "
                                   "patches on this driver past 65536 tessellated vertices");
  EXPECT_EQ(partsLine(2, false, 3), "driver: drawn in 2 parts; one draw of this scene costs more "
                                    "than linearly on this driver past 1365 patches");
}
