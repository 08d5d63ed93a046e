// The subdiv scene end to end: its built-in stages are watertight across
// transition edges under the fixed and distance rules, its counts are the
// rules', its patch table is OpenSubdiv's, and a control stage that gives a
// transition edge the level of one half only is caught, the finding naming
// the coarse patch and both finer ones.

#include "gl_fixture.h"
#include "tessview_run.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A cube: every corner of valence 3.
const char* const kCube = "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                          "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                          "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";

// A closed pentagonal pyramid: the base's corners of valence 3, the apex of
// valence 5.
const char* const kPyramid = "v 1 0 0\nv 0.309017 0.951057 0\nv -0.809017 0.587785 0\n"
                             "v -0.809017 -0.587785 0\nv 0.309017 -0.951057 0\nv 0 0 1.2\n"
                             "f 5 4 3 2 1\nf 1 2 6\nf 2 3 6\nf 3 4 6\nf 4 5 6\nf 5 1 6\n";

struct Check {
  RunResult run;
  std::vector<std::string> findings;
  long long primitives = -1, predicted = -1;
  int patches = -1;
};

Check parse(const RunResult& run) {
  Check c;
  c.run = run;
  std::istringstream lines(run.out);
  const std::regex counts("primitives: (\\d+), predicted: (\\d+)");
  const std::regex levels("levels: (\\d+) patches.*");
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, m, counts)) {
      c.primitives = std::stoll(m[1]);
      c.predicted = std::stoll(m[2]);
    } else if (std::regex_match(line, m, levels)) {
      c.patches = std::stoi(m[1]);
    } else if (line.rfind("crack: ", 0) == 0 || line.rfind("coordinates: ", 0) == 0 ||
               line.rfind("counts: ", 0) == 0) {
      c.findings.push_back(line);
    }
  }
  return c;
}

std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args)
    s += (s.empty() ? "" : " ") + a;
  return s;
}

// On each API (the test's parameter); Vulkan with its validation layer on.
class SubdivScene : public GlTest, public ::testing::WithParamInterface<const char*> {
protected:
  void SetUp() override {
    GlTest::SetUp();
    api = GetParam();
    if (api == "vulkan")
      ::setenv("TESSVIEW_VULKAN_VALIDATION", "1", 1);
    std::ofstream(dir / "cube.obj") << kCube;
    std::ofstream(dir / "pyramid.obj") << kPyramid;
  }

  Check check(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--check",     "--api", api,      "--scene", "subdiv",
                                    "--tolerance", "0",     "--size", "300x300"};
    all.insert(all.end(), args.begin(), args.end());
    return parse(runTessview(all, dir.path.string()));
  }

  TestFolder dir;
  std::string api;
};

INSTANTIATE_TEST_SUITE_P(Apis, SubdivScene, ::testing::Values("gl", "vulkan"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

const std::string kHouse = std::string(TESSVIEW_EXAMPLES) + "/house.obj";

nlohmann::json readReport(const TestFolder& dir) {
  std::ifstream in(dir / "report.json");
  return nlohmann::json::parse(in, nullptr, false);
}

// The outer level of a patch's edge at bit i of its transition edges.
const int kEdgeOuter[4] = {1, 2, 3, 0};

} // namespace

// The built-in stages across cages, levels, rules and cameras: no finding,
// and the primitives counted are the rules' for the levels captured.
TEST_P(SubdivScene, BuiltInStagesAreWatertight) {
  struct Row {
    std::string mesh;
    const char* level;
    std::vector<std::string> rule;
    const char* camera;
  };
  const std::vector<std::string> fixed = {"--lod", "fixed", "--inner", "3", "--outer", "5"};
  const std::vector<std::string> distance = {"--lod", "distance", "--outer", "5"};
  const Row rows[] = {
      {kHouse, "3", fixed, "30,-40,1"},
      {kHouse, "3", distance, "30,-40,1"},
      {kHouse, "1", distance, "-100,10,0.6"},
      {"cube.obj", "2", fixed, "20,30,1"},
      {"cube.obj", "4", distance, "45,-35,0.7"},
      {"pyramid.obj", "3", fixed, "0,-60,1"},
      {"pyramid.obj", "5", distance, "70,20,0.5"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = {"--mesh",  row.mesh,   "--subdiv-level",
                                     row.level, "--camera", row.camera};
    args.insert(args.end(), row.rule.begin(), row.rule.end());
    const std::string name = joined(args);
    const Check c = check(args);
    EXPECT_EQ(c.run.status, 0) << name << "\n" << c.run.out << c.run.err;
    EXPECT_EQ(c.findings, std::vector<std::string>()) << name;
    EXPECT_GT(c.primitives, 0) << name;
    EXPECT_EQ(c.primitives, c.predicted) << name;
  }
}

// A cube's patch table at levels 1 to 4, as OpenSubdiv's adaptive refinement
// with B-spline end caps makes it, drawn whole.
TEST_P(SubdivScene, ACubeDrawsOpenSubdivsPatchCounts) {
  const int expected[] = {24, 96, 168, 240};
  for (int level = 1; level <= 4; ++level) {
    const Check c =
        check({"--mesh", "cube.obj", "--subdiv-level", std::to_string(level), "--lod", "screen"});
    EXPECT_EQ(c.run.status, 0) << level << "\n" << c.run.out << c.run.err;
    EXPECT_EQ(c.patches, expected[level - 1]) << level;
    EXPECT_EQ(c.primitives, c.predicted) << level;
  }
}

// Under every level rule the driver's count is the rules' for the levels
// captured: the centre rule cracks (status 3), the others do not.
TEST_P(SubdivScene, EveryRulesCountIsTheRules) {
  for (const char* rule : {"fixed", "distance", "screen", "centre"}) {
    const Check c =
        check({"--mesh", kHouse, "--lod", rule, "--outer", "6", "--camera", "25,-35,1"});
    EXPECT_EQ(c.run.status, std::string(rule) == "centre" ? 3 : 0) << rule << "\n"
                                                                   << c.run.out << c.run.err;
    EXPECT_GT(c.primitives, 0) << rule;
    EXPECT_EQ(c.primitives, c.predicted) << rule;
  }
}

// The built-in stages exported and run as the user's own give no finding;
// with a transition edge given its first half's level alone, such edges are
// T-junctions naming the coarse patch and its two finer neighbours.
TEST_P(SubdivScene, ATransitionEdgeAtOneHalfsLevelIsATJunction) {
  for (const char* rule : {"fixed", "distance"}) {
    const std::string folder = std::string("stages-") + rule;
    const RunResult exported =
        runTessview({"--api", api, "--scene", "subdiv", "--lod", rule, "--export-stages", folder},
                    dir.path.string());
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::vector<std::string> view = {"--mesh", kHouse,     "--lod",    rule,        "--outer",
                                           "4",      "--camera", "30,-40,1", "--shaders", folder};
    const Check right = check(view);
    EXPECT_EQ(right.run.status, 0) << rule << "\n" << right.run.out << right.run.err;
    EXPECT_EQ(right.findings, std::vector<std::string>()) << rule;

    const std::string control = dir / (folder + "/subdiv.tesc");
    std::ifstream in(control);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string sum = "outer[i] = firstHalf[i] + secondHalf[i];";
    const size_t at = text.find(sum);
    ASSERT_NE(at, std::string::npos) << rule;
    text.replace(at, sum.size(), "outer[i] = firstHalf[i];");
    std::ofstream(control) << text;

    std::vector<std::string> reported = view;
    reported.insert(reported.end(), {"--report", "report.json"});
    const Check wrong = check(reported);
    EXPECT_EQ(wrong.run.status, 3) << rule << "\n" << wrong.run.err;
    const nlohmann::json report = readReport(dir);
    ASSERT_TRUE(report.is_object()) << rule;
    const auto subdiv = [&](const std::string& patch) {
      return report["patches"].at(static_cast<size_t>(std::stoi(patch)))["subdiv"];
    };
    ASSERT_FALSE(wrong.findings.empty()) << rule;
    const std::regex tJunction(
        "crack: patch (\\d+) outer\\[(\\d)\\] = [0-9.]+ \\(\\d+ segments\\) / "
        "patch (\\d+) outer\\[\\d\\] = [0-9.]+ \\(\\d+ segments\\) \\+ "
        "patch (\\d+) outer\\[\\d\\] = [0-9.]+ \\(\\d+ segments\\), a "
        "T-junction.*");
    // The transition edges are T-junctions naming the coarse patch and its
    // two finer neighbours; the edges beside it, whose shared corner the
    // wrong remap moves, crack as well.
    size_t tJunctions = 0;
    for (const std::string& f : wrong.findings) {
      ASSERT_EQ(f.rfind("crack: ", 0), 0u) << rule << ": " << f;
      std::smatch m;
      if (!std::regex_match(f, m, tJunction))
        continue;
      ++tJunctions;
      // The finer patches are refined further, and come after the coarse
      // one in the patch table.
      EXPECT_LT(std::stoi(m[1]), std::stoi(m[3])) << f;
      EXPECT_NE(m[3], m[4]) << f;
      // The report: the coarse patch has that edge among its transition
      // edges; the finer ones are a level deeper.
      const nlohmann::json coarse = subdiv(m[1]);
      ASSERT_TRUE(coarse.is_object()) << f;
      const int outer = std::stoi(m[2]);
      bool transition = false;
      for (int bit = 0; bit < 4; ++bit)
        transition = transition || (kEdgeOuter[bit] == outer &&
                                    (coarse["transitionEdges"].get<int>() & (1 << bit)));
      EXPECT_TRUE(transition) << f << "\n" << coarse.dump();
      for (const std::string& finer : {m[3].str(), m[4].str()})
        EXPECT_EQ(subdiv(finer)["depth"], coarse["depth"].get<int>() + 1) << f;
    }
    EXPECT_GT(tJunctions, 0u) << rule;
  }
}

// Every patch of a cube's report says its type, depth and transition edges:
// end caps only at the last level, transition edges only above it. Every
// face of a cube touches an extraordinary corner, so level 1 makes end caps
// alone, level 2 regular patches too (all at the last level), and level 3
// the first transition patches; no other scene's report has them.
TEST_P(SubdivScene, TheReportGivesEachPatchsTypeDepthAndTransitionEdges) {
  for (const int level : {1, 2, 3, 4}) {
    const Check c = check(
        {"--mesh", "cube.obj", "--subdiv-level", std::to_string(level), "--report", "report.json"});
    ASSERT_EQ(c.run.status, 0) << level << "\n" << c.run.err;
    const nlohmann::json report = readReport(dir);
    ASSERT_TRUE(report.is_object()) << level;
    ASSERT_EQ(report["patches"].size(), static_cast<size_t>(c.patches)) << level;
    int regular = 0, endCaps = 0, transitions = 0;
    for (const nlohmann::json& p : report["patches"]) {
      const nlohmann::json& s = p["subdiv"];
      ASSERT_TRUE(s.is_object()) << level << ": " << p.dump();
      const int depth = s["depth"];
      const int edges = s["transitionEdges"];
      ASSERT_GE(depth, 0) << level;
      ASSERT_LE(depth, level) << level;
      EXPECT_TRUE(edges >= 0 && edges < 16) << level << ": " << p.dump();
      if (s["type"] == "end cap") {
        ++endCaps;
        EXPECT_EQ(depth, level) << p.dump();
      } else {
        EXPECT_EQ(s["type"], "regular") << p.dump();
        ++regular;
      }
      if (edges != 0) {
        ++transitions;
        EXPECT_LT(depth, level) << p.dump();
      }
    }
    // Three end caps at each of the eight corners.
    EXPECT_EQ(endCaps, 24) << level;
    EXPECT_EQ(regular > 0, level >= 2) << level;
    EXPECT_EQ(transitions > 0, level >= 3) << level;
  }
  const Check grid = check({"--scene", "grid", "--report", "report.json"});
  ASSERT_EQ(grid.run.status, 0) << grid.run.err;
  const nlohmann::json gridReport = readReport(dir); // kept: the loop reads into it
  for (const nlohmann::json& p : gridReport["patches"])
    EXPECT_FALSE(p.contains("subdiv")) << p.dump();
}

TEST_P(SubdivScene, FractionalSpacingIsRefusedWithItsReason) {
  for (const char* spacing : {"fractional_even", "fractional_odd"}) {
    const RunResult run = runTessview({"--api", api, "--scene", "subdiv", "--mesh", kHouse,
                                       "--spacing", spacing, "--render", "out.png"},
                                      dir.path.string());
    EXPECT_EQ(run.status, 2) << spacing;
    EXPECT_EQ(run.out, "") << spacing;
    EXPECT_EQ(run.err, std::string("tessview: the subdiv scene takes equal spacing only, not ") +
                           spacing +
                           ": a transition edge's two halves are rounded to their own segment "
                           "counts, which fractional spacing does not keep (accepted: --spacing "
                           "equal)\n")
        << spacing;
  }
}
