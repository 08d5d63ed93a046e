// --api both's comparison of two runs, from runs made here: each row changes
// the Vulkan run of one same pair, and names the finding it must give.

#include "api_compare.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace tessview;

ApiRun twoPatches() {
  ApiRun run;
  run.primitives = 2;
  for (int p = 0; p < 2; ++p)
    for (float u : {0.0f, 0.5f, 1.0f})
      run.vertices.push_back({p, {u, 1.0f - u, 0.0f}, {u + float(p), 2.0f, -1.0f, 1.0f}});
  run.covered = 100;
  run.frontKept = 90;
  return run;
}

TEST(ApiCompare, EachDifferenceIsOneFindingNamingIt) {
  struct Row {
    const char* name;
    std::function<void(ApiRun&)> change;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {"the same, in another order",
       [](ApiRun& r) { std::swap(r.vertices[0], r.vertices[4]); },
       {}},
      {"positions within the tolerance", [](ApiRun& r) { r.vertices[1].position[0] += 5e-5f; }, {}},
      {"a primitive more",
       [](ApiRun& r) { r.primitives = 3; },
       {"api: 2 primitives on gl, 3 on vulkan"}},
      {"a vertex more",
       [](ApiRun& r) {
         r.vertices.push_back({1, {0.25f, 0.75f, 0}, {}});
       },
       {"api: patch 1: 3 vertices on gl, 4 on vulkan"}},
      {"a coordinate moved",
       [](ApiRun& r) { r.vertices[4].coord[2] = 0.25f; },
       {"api: patch 1: vertex 1 at (0.5, 0.5, 0) on gl, (0.5, 0.5, 0.25) on vulkan"}},
      {"a position moved",
       [](ApiRun& r) { r.vertices[2].position[1] = 2.5f; },
       {"api: patch 0: vertex (1, 0, 0) placed at (1, 2, -1, 1) on gl, (1, 2.5, -1, 1) on vulkan"}},
      {"front faces culled",
       [](ApiRun& r) { r.frontKept = 10; },
       {"api: triangles wound clockwise on vulkan (upper-left domain origin), counter-clockwise "
        "on gl"}},
      {"nothing on the screen", [](ApiRun& r) { r.covered = r.frontKept = 0; }, {}},
  };
  const ApiRun gl = twoPatches();
  for (const Row& row : rows) {
    ApiRun vulkan = twoPatches();
    row.change(vulkan);
    std::vector<std::string> lines;
    for (const Finding& f : compareApis(gl, vulkan, 2, true, false, "upper-left"))
      lines.push_back(findingLine(f));
    EXPECT_EQ(lines, row.lines) << row.name;
  }
}

TEST(ApiCompare, WindingCountsOnlyForTrianglesAndNamesGlsOrder) {
  ApiRun vulkan = twoPatches();
  vulkan.frontKept = 0;
  EXPECT_TRUE(compareApis(twoPatches(), vulkan, 2, false, false, "upper-left").empty());
  const std::vector<Finding> cw = compareApis(twoPatches(), vulkan, 2, true, true, "lower-left");
  ASSERT_EQ(cw.size(), 1u);
  EXPECT_EQ(findingLine(cw[0]), "api: triangles wound counter-clockwise on vulkan (lower-left "
                                "domain origin), clockwise on gl");
}

TEST(ApiCompare, FrontPixelsAreThoseACulledPictureLeftTheSame) {
  const unsigned char bg[3] = {13, 13, 20}; // kBackground in bytes
  const std::vector<unsigned char> full = {bg[0], bg[1], bg[2], 200, 0, 0, 0, 200, 0, 9, 9, 9};
  const std::vector<unsigned char> culled = {bg[0], bg[1], bg[2], 200, 0, 0,
                                             bg[0], bg[1], bg[2], 9,   9, 8};
  ApiRun run;
  countFrontPixels(full, culled, run);
  EXPECT_EQ(run.covered, 3);
  EXPECT_EQ(run.frontKept, 1);
}

} // namespace
