// Stages written for both APIs, in their GL form: only the descriptor sets
// go, every line stays where it was.

#include "tessview/core/vulkan_stage_text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using tessview::glFormOfVulkanStage;

// Each expected text is exact down to the spaces, so a change in how the qualifier is cut out
// shows here even where the GLSL would mean the same.
TEST(GlFormOfVulkanStage, TakesOutTheSetAndKeepsEverythingElse) {
  struct Row {
    const char* name;
    std::string in, out;
  };
  // The comma after the set goes with it and the space behind that comma stays, hence "layout(
  // binding = 1)". A layout holding nothing but a set goes entirely. Where the cut takes a line
  // end, as in the set over two lines, it is put back after the closing bracket. "offset" shows
  // that only a whole word counts.
  const Row rows[] = {
      {"the contract's block", "layout(std140, set = 0, binding = 0) uniform B { mat4 mvp; };\n",
       "layout(std140, binding = 0) uniform B { mat4 mvp; };\n"},
      {"the heightmap", "layout(set = 0, binding = 1) uniform sampler2D heightmap;\n",
       "layout( binding = 1) uniform sampler2D heightmap;\n"},
      {"a set alone", "layout(set=2) uniform sampler2D s;\n", "uniform sampler2D s;\n"},
      {"a set alone before a line end", "layout(set = 1)\nuniform sampler2D s;\n",
       "\nuniform sampler2D s;\n"},
      {"a set over two lines",
       "layout(std140,\n  set = 0,\n  binding = 0) uniform B { float t; };\n",
       "layout(std140,\n  binding = 0)\n uniform B { float t; };\n"},
      {"no set", "layout(location = 0) in vec3 position;\nlayout(vertices = 4) out;\n",
       "layout(location = 0) in vec3 position;\nlayout(vertices = 4) out;\n"},
      {"a name with set in it", "layout(location = 1) out float offset;\n",
       "layout(location = 1) out float offset;\n"},
      {"two on a line",
       "layout(set = 0, binding = 3) uniform sampler2D a; layout(set = 1) uniform "
       "sampler2D b;\n",
       "layout( binding = 3) uniform sampler2D a; uniform sampler2D b;\n"},
  };
  for (const Row& row : rows) {
    const std::string out = glFormOfVulkanStage(row.in);
    EXPECT_EQ(out, row.out) << row.name;
    // Checked apart from the text, because an expected string that had itself lost a line would
    // pass the comparison above.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'),
              std::count(row.in.begin(), row.in.end(), '\n'))
        << row.name << ": the lines moved";
  }
}

} // namespace
