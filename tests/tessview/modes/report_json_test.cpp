// The JSON report's text (reportJson, which writes the patches itself)
// against nlohmann-json's dump of the same report as a value
// (reportJsonValue): the same bytes, and the same document read back.
#include "tessview/modes/report.h"
#include "tessview/modes/report_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <string>
#include <vector>

namespace tessview {
namespace {

LevelTrace trace(int patch, std::vector<float> written, int discardedBy = -1) {
  LevelTrace t;
  t.patch = patch;
  for (int i = 0; i < 6; ++i) {
    t.written[i] = written[static_cast<size_t>(i)];
    t.segments[i] = discardedBy >= 0 ? 0 : (i + 1) * 13 % 65;
  }
  t.discardedBy = discardedBy;
  t.atMaximum = patch % 3 == 1;
  t.rounded = patch % 2 == 1;
  return t;
}

struct ReportCase {
  const char* name;
  std::vector<LevelTrace> traces;
  std::vector<SubdivPatchInfo> subdiv;
};

std::vector<ReportCase> reportCases() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float tiny = std::numeric_limits<float>::denorm_min();
  SubdivPatchInfo endCap;
  endCap.type = SubdivPatchType::EndCap;
  endCap.depth = 3;
  endCap.transitionEdges = kSubdivEdgeV0 | kSubdivEdgeU0;
  return {
      {"no patches", {}, {}},
      {"one patch", {trace(0, {1, 1, 1, 1, 1, 1})}, {}},
      {"levels JSON has no number for, and odd ones",
       {trace(0, {nan, -nan, inf, -inf, -0.0f, 4.2f}),
        trace(1, {4.2f, 4.2f, 1e20f, tiny, 63.5f, 64}),
        trace(2, {0, -0.0f, 0.1f, 2, 1e-7f, 1.5f}, 0), trace(3, {1, 1, -3, 1, 1, 1}, 2)},
       {}},
      {"subdiv patches, one past their list",
       {trace(0, {2, 2, 1, 2, 1, 2}), trace(1, {3, 3, 3, 3, 3, 3}), trace(5, {1, 1, 1, 1, 1, 1})},
       {SubdivPatchInfo(), endCap}},
      {"negative and large patch numbers",
       {trace(-1, {1, 2, 3, 4, 5, 6}), trace(2147483647, {7, 7, 7, 7, 7, 7})},
       {}},
  };
}

TEST(ReportJson, WritesWhatNlohmannDumps) {
  for (const ReportCase& c : reportCases()) {
    CheckResult result;
    result.traces = c.traces;
    result.scene.subdivPatches = c.subdiv;
    result.scene.patches = static_cast<int>(c.traces.size());
    result.findings.push_back(cullFinding({1, 2, 0.0f}));
    result.findings.push_back(countFinding(10, 12));
    const nlohmann::json value = reportJsonValue(result);
    const std::string text = reportJson(result);
    EXPECT_EQ(text, value.dump(2) + "\n") << c.name;
    EXPECT_EQ(nlohmann::json::parse(text), value) << c.name;
  }
}

} // namespace
} // namespace tessview
