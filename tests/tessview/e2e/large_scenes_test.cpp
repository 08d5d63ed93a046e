// Scenes at their largest sizes, under every level rule: a prediction and a
// check that runs (the picture drawn in parts where one draw would go wrong
// on the driver), and pictures whose coverage does not change with the level.
#include "gl_fixture.h"
#include "tessview_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A UV sphere of 4 * rows * (rows - 1) triangles as an OBJ file.
void writeSphere(const std::string& path, int rows) {
  std::ofstream out(path);
  const int cols = 2 * rows;
  out << "v 0 0 1\n";
  for (int i = 1; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      const double t = M_PI * i / rows, p = 2 * M_PI * j / cols;
      out << "v " << std::sin(t) * std::cos(p) << ' ' << std::sin(t) * std::sin(p) << ' '
          << std::cos(t) << '\n';
    }
  out << "v 0 0 -1\n";
  const auto at = [&](int i, int j) { return 2 + (i - 1) * cols + j % cols; };
  const int last = 2 + (rows - 1) * cols;
  for (int j = 0; j < cols; ++j)
    out << "f 1 " << at(1, j) << ' ' << at(1, j + 1) << '\n';
  for (int i = 1; i < rows - 1; ++i)
    for (int j = 0; j < cols; ++j)
      out << "f " << at(i, j) << ' ' << at(i + 1, j) << ' ' << at(i + 1, j + 1) << "\nf "
          << at(i, j) << ' ' << at(i + 1, j + 1) << ' ' << at(i, j + 1) << '\n';
  for (int j = 0; j < cols; ++j)
    out << "f " << last << ' ' << at(rows - 1, j + 1) << ' ' << at(rows - 1, j) << '\n';
}

int covered(const Image& image) {
  int n = 0;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
    if (image.rgb[i] != image.rgb[0] || image.rgb[i + 1] != image.rgb[1] ||
        image.rgb[i + 2] != image.rgb[2])
      ++n;
  return n;
}

// A run of a 100k- or 1M-triangle mesh: under AddressSanitizer the driver's
// many reallocations of its buffers go through the sanitizer's allocator and
// take well over the harness's usual minute, so these runs get ten.
constexpr int kLargeRunMs = 600000;

// On an API: Vulkan with its validation layer on.
class OnApi : public GlTest {
protected:
  void useApi(const std::string& name) {
    api = name;
    if (api == "vulkan")
      ::setenv("TESSVIEW_VULKAN_VALIDATION", "1", 1);
  }
  TestFolder dir;
  std::string api;
};

// On each API (the test's parameter).
class LargeScenesOnEachApi : public OnApi, public ::testing::WithParamInterface<const char*> {
protected:
  void SetUp() override {
    OnApi::SetUp();
    useApi(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Apis, LargeScenesOnEachApi, ::testing::Values("gl", "vulkan"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// One scene at its largest under one level rule; the mesh rows read a UV
// sphere of sphereRows rows written as sphere.
struct LargeRow {
  std::string name;
  std::vector<std::string> args;
  std::string sphere;
  int sphereRows = 0;
};

// Names the row in GoogleTest's and CTest's listings, in place of its bytes.
void PrintTo(const LargeRow& row, std::ostream* out) { *out << row.name; }

// Every scene under every rule, one row each so that CTest runs them side by
// side, the meshes first as they take longest. The million-triangle mesh in
// every build but the sanitizers': there it takes the better part of ten
// minutes on its own (the driver's buffers grow through the sanitizer's
// allocator), and the 100k rows take the same code paths.
std::vector<LargeRow> largeRows() {
  struct Scene {
    const char* name;
    std::vector<std::string> args;
    const char* sphere;
    int sphereRows;
  };
  const std::vector<Scene> scenes = {
      {"mesh100k",
       {"--scene", "mesh", "--mesh", "sphere100k.obj"},
       "sphere100k.obj",
       158}, // 99,224 triangles
      {"grid", {"--scene", "grid", "--grid", "64", "--outer", "2"}, "", 0},
      {"quads", {"--scene", "grid", "--grid", "64", "--domain", "quads", "--outer", "2"}, "", 0},
      {"terrain", {"--scene", "terrain", "--grid", "64", "--outer", "2"}, "", 0},
  };
  const std::vector<std::pair<const char*, std::vector<std::string>>> rules = {
      {"fixed", {"--lod", "fixed"}},
      {"distance", {"--lod", "distance"}},
      {"screen", {"--lod", "screen"}},
      {"centre", {"--lod", "centre"}},
      {"distance_cull", {"--lod", "distance", "--cull"}},
  };
  std::vector<LargeRow> rows;
#if !defined(__SANITIZE_ADDRESS__)
  rows.push_back({"mesh1m_fixed",
                  {"--scene", "mesh", "--mesh", "sphere1m.obj", "--lod", "fixed"},
                  "sphere1m.obj",
                  500}); // 998,000 triangles
#endif
  for (const Scene& scene : scenes)
    for (const auto& rule : rules) {
      LargeRow row{std::string(scene.name) + "_" + rule.first, scene.args, scene.sphere,
                   scene.sphereRows};
      row.args.insert(row.args.end(), rule.second.begin(), rule.second.end());
      rows.push_back(row);
    }
  return rows;
}

// Every row on each API. Under AddressSanitizer the 100k mesh rows run on GL
// alone: lavapipe's buffers grow through the sanitizer's allocator as
// llvmpipe's do, so each Vulkan mesh row doubles the slowest part of the
// sanitizer suite for code paths the GL rows and the plain suites cover.
std::vector<std::tuple<LargeRow, std::string>> largeRuns() {
  std::vector<std::tuple<LargeRow, std::string>> runs;
  for (const LargeRow& row : largeRows())
    for (const char* api : {"gl", "vulkan"}) {
#if defined(__SANITIZE_ADDRESS__)
      if (row.sphereRows > 0 && std::string(api) == "vulkan")
        continue;
#endif
      runs.emplace_back(row, api);
    }
  return runs;
}

// A row on an API.
class LargeSceneOnEachApi
    : public OnApi,
      public ::testing::WithParamInterface<std::tuple<LargeRow, std::string>> {
protected:
  void SetUp() override {
    OnApi::SetUp();
    useApi(std::get<1>(GetParam()));
  }
};

} // namespace

// A scene at its largest under a rule: the check runs (0 or, where the rule
// itself cracks or culls, 3) and its count is the prediction.
TEST_P(LargeSceneOnEachApi, IsPredictedAndChecked) {
  const LargeRow& row = std::get<0>(GetParam());
  if (row.sphereRows > 0)
    writeSphere(dir / row.sphere, row.sphereRows);
  std::vector<std::string> args = {"--check", "--api", api};
  args.insert(args.end(), row.args.begin(), row.args.end());
  std::string name;
  for (const std::string& a : args)
    name += a + " ";
  const RunResult run = runTessview(args, dir.path.string(), kLargeRunMs);
  EXPECT_TRUE(run.status == 0 || run.status == 3) << name << run.status << "\n" << run.err;
  static const std::regex first("primitives: (\\d+), predicted: (\\d+)");
  std::smatch m;
  const std::string head = run.out.substr(0, run.out.find('\n'));
  ASSERT_TRUE(std::regex_match(head, m, first)) << name << run.out.substr(0, 400) << run.err;
  EXPECT_EQ(m[1], m[2]) << name;
  EXPECT_EQ(run.err, "") << name;
}

INSTANTIATE_TEST_SUITE_P(
    , LargeSceneOnEachApi, ::testing::ValuesIn(largeRuns()),
    [](const ::testing::TestParamInfo<std::tuple<LargeRow, std::string>>& info) {
      return std::get<0>(info.param).name + "_" + std::get<1>(info.param);
    });

// Past 65536 tessellated vertices one draw loses patches on Mesa: drawn in
// parts, a flat grid covers the same pixels at every level.
TEST_P(LargeScenesOnEachApi, AFlatGridCoversTheSamePixelsAtEveryLevel) {
  for (const char* domain : {"quads", "triangles"}) {
    std::vector<int> pixels;
    for (const char* level : {"20", "40", "64"}) {
      const std::string file = std::string(domain) + level + ".png";
      const RunResult run = runTessview(
          {"--api", api, "--render", file, "--scene", "grid", "--grid", "8", "--domain", domain,
           "--inner", level, "--outer", level, "--plain", "--fill", "--size", "200x200"},
          dir.path.string());
      ASSERT_EQ(run.status, 0) << run.err;
      pixels.push_back(covered(readPng(dir / file)));
    }
    EXPECT_GT(pixels[0], 20000) << domain;
    EXPECT_EQ(pixels[1], pixels[0]) << domain << " level 40";
    EXPECT_EQ(pixels[2], pixels[0]) << domain << " level 64";
  }
}
