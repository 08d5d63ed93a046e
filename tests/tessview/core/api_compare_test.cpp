// --api both's comparison of two runs, from runs made here: each row changes
// the Vulkan run of one same pair, and names the finding it must give.

#include "tessview/core/api_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace tessview;

ApiRun twoPatches() {
  ApiRun run;
  run.primitives = 2;
  for (int p = 0; p < 2; ++p)
    for (float u : {0.0f, 0.5f, 1.0f})
      run.vertices.push_back({p, {u, 1.0f - u, 0.0f}, {u + float(p), 2.0f, -1.0f, 1.0f}});
  // Front faces with a few back ones (an inside seen through a gap), and
  // background at both ends.
  run.facing = {kNoFace,    kFrontFace, kFrontFace, kFrontFace, kFrontFace,
                kFrontFace, kBackFace,  kBackFace,  kNoFace};
  return run;
}

// Every covered pixel facing the other way.
void reverseFacing(ApiRun& r) {
  for (unsigned char& f : r.facing)
    f = f == kFrontFace ? kBackFace : f == kBackFace ? kFrontFace : kNoFace;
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
      {"every face the other way",
       reverseFacing,
       {"api: triangles wound clockwise on vulkan (upper-left domain origin), counter-clockwise "
        "on gl"}},
      {"the other way on 4 of the 7 pixels both cover",
       [](ApiRun& r) {
         reverseFacing(r);
         r.facing[1] = r.facing[2] = r.facing[3] = kFrontFace;
       },
       {"api: triangles wound clockwise on vulkan (upper-left domain origin), counter-clockwise "
        "on gl"}},
      {"the other way on 3 of the 6 pixels both cover",
       [](ApiRun& r) {
         reverseFacing(r);
         r.facing[1] = kNoFace;
         r.facing[2] = r.facing[3] = r.facing[4] = kFrontFace;
       },
       {}},
      {"nothing on the screen", [](ApiRun& r) { r.facing.assign(r.facing.size(), kNoFace); }, {}},
      // A 1x1 picture whose one pixel two rasterizers cover differently.
      {"the other way on the only pixel both cover",
       [](ApiRun& r) {
         r.facing.assign(r.facing.size(), kNoFace);
         r.facing[1] = kBackFace;
       },
       {}},
      {"no pixel both cover",
       [](ApiRun& r) {
         r.facing = {kBackFace, kNoFace, kNoFace, kNoFace,   kNoFace,
                     kNoFace,   kNoFace, kNoFace, kFrontFace};
       },
       {}},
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

// Two vertices of one u on gl, one of them a rounding further on Vulkan:
// sorted, they come the other way round there, and still pair.
TEST(ApiCompare, CoordinatesARoundingApartPairInEitherOrder) {
  ApiRun gl;
  gl.primitives = 1;
  gl.vertices = {{0, {0.2f, 0.2f, 0.6f}, {1, 1, 0, 1}}, {0, {0.2f, 0.6f, 0.2f}, {2, 2, 0, 1}}};
  ApiRun vulkan = gl;
  vulkan.vertices[0].coord[0] = std::nextafter(0.2f, 1.0f);
  EXPECT_TRUE(compareApis(gl, vulkan, 1, false, false, "lower-left").empty());
  // Each pairs with its own: the positions are compared pair by pair.
  vulkan.vertices[0].position[0] = 3;
  const std::vector<Finding> moved = compareApis(gl, vulkan, 1, false, false, "lower-left");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(findingLine(moved[0]),
            "api: patch 0: vertex (0.2, 0.2, 0.6) placed at (1, 1, 0, 1) on gl, (3, 1, 0, 1) on "
            "vulkan");
}

TEST(ApiCompare, WindingCountsOnlyForTrianglesAndNamesGlsOrder) {
  ApiRun vulkan = twoPatches();
  reverseFacing(vulkan);
  EXPECT_TRUE(compareApis(twoPatches(), vulkan, 2, false, false, "upper-left").empty());
  const std::vector<Finding> cw = compareApis(twoPatches(), vulkan, 2, true, true, "lower-left");
  ASSERT_EQ(cw.size(), 1u);
  EXPECT_EQ(findingLine(cw[0]), "api: triangles wound counter-clockwise on vulkan (lower-left "
                                "domain origin), clockwise on gl");
}

TEST(ApiCompare, FacingPixelsArePureRedFrontAndPureBlueBack) {
  const std::vector<unsigned char> rgb = {13,  13, 20, 255, 0, 0,   0,   0, 255,
                                          254, 0,  0,  0,   0, 254, 255, 0, 255};
  EXPECT_EQ(facingPixels(rgb), std::vector<unsigned char>(
                                   {kNoFace, kFrontFace, kBackFace, kNoFace, kNoFace, kNoFace}));
}

} // namespace
