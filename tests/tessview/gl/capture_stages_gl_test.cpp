// The level capture on the driver: one record a patch with the levels the
// control stage wrote, discarded patches included, for a stage that calls
// barrier().
#include "gl_fixture.h"

#include "tessview/core/capture_stages.h"
#include "tessview/gl/program_layout.h"
#include "tessview/core/rules.h"
#include "tessview/core/scene.h"
#include "tessview/gl/scene_renderer.h"

#include <tesskit/shaders/shader_program.h>
#include <tesskit/util/data_buffer.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

using namespace tessview;
using tesskit::ShaderProgram;

namespace {

const char* const kVertex = "#version 410 core\n"
                            "in vec3 position;\n"
                            "void main() { gl_Position = vec4(position, 1.0); }\n";

// Each patch writes levels of its own from its index; patch 1 writes 0,
// patch 2 a negative level and patch 3 NaN, which would make GL discard them.
// Invocation 1 writes the levels after a barrier, from what invocation 0
// left in a patch output.
const char* const kControl = R"(#version 410 core
layout(vertices = 4) out;
uniform vec4 tessOuter;
patch out float base;
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  if (gl_InvocationID == 0)
    base = float(gl_PrimitiveID) + 0.5;
  barrier();
  if (gl_InvocationID == 1) {
    float outer0 = base;
    if (gl_PrimitiveID == 1) outer0 = 0.0;
    if (gl_PrimitiveID == 2) outer0 = -3.0;
    if (gl_PrimitiveID == 3) outer0 = 0.0 / 0.0 * base;
    gl_TessLevelOuter[0] = outer0;
    gl_TessLevelOuter[1] = tessOuter.y;
    gl_TessLevelOuter[2] = base * 2.0;
    gl_TessLevelOuter[3] = 7.25;
    gl_TessLevelInner[0] = gl_TessLevelOuter[3] + 1.0; // reads what it wrote
    gl_TessLevelInner[1] = base;
  }
}
)";

bool loadStage(ShaderProgram& program, const std::string& text, GLenum type) {
  tesskit::DataBuffer source(const_cast<char*>(text.data()), static_cast<int32_t>(text.size()));
  return program.loadShader(&source, type);
}

// The evaluation stage of the drawn program: its layout is what the
// prediction must take, not tessview's settings.
std::string evaluation(const char* layout) {
  return std::string("#version 410 core\nlayout(") + layout +
         ") in;\n"
         "void main() {\n"
         "  vec4 bottom = mix(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_TessCoord.x);\n"
         "  vec4 top = mix(gl_in[3].gl_Position, gl_in[2].gl_Position, gl_TessCoord.x);\n"
         "  gl_Position = mix(bottom, top, gl_TessCoord.y);\n"
         "}\n";
}

const char* const kFragment = "#version 410 core\nout vec4 color;\n"
                              "void main() { color = vec4(1.0); }\n";

// A capture program for the control stage.
bool buildCapture(ShaderProgram& capture, const char* control, std::string& error) {
  return buildLevelCapture(capture, kVertex, control, error);
}

} // namespace

class TessviewLevelCapture : public GlTest {};

TEST_F(TessviewLevelCapture, RecordsEveryPatchsLevelsAsWritten) {
  std::string error;
  ShaderProgram capture;
  ASSERT_TRUE(buildCapture(capture, kControl, error)) << error;

  SceneRenderer renderer;
  renderer.create();
  renderer.upload(gridScene(Domain::Quads, 3));
  FrameState state;
  state.settings.outer[1] = 4.5f;
  std::vector<PatchLevels> levels;
  ASSERT_TRUE(renderer.captureLevels(capture, state, levels, error)) << error;
  ASSERT_EQ(levels.size(), 9u);
  for (int p = 0; p < 9; ++p) {
    SCOPED_TRACE("patch " + std::to_string(p));
    const PatchLevels& l = levels[static_cast<size_t>(p)];
    const float base = static_cast<float>(p) + 0.5f;
    EXPECT_EQ(l.patch, p);
    if (p == 1)
      EXPECT_EQ(l.outer[0], 0.0f);
    else if (p == 2)
      EXPECT_EQ(l.outer[0], -3.0f);
    else if (p == 3)
      EXPECT_TRUE(std::isnan(l.outer[0])) << l.outer[0];
    else
      EXPECT_EQ(l.outer[0], base);
    EXPECT_EQ(l.outer[1], 4.5f);
    EXPECT_EQ(l.outer[2], base * 2.0f);
    EXPECT_EQ(l.outer[3], 7.25f);
    EXPECT_EQ(l.inner[0], 8.25f);
    EXPECT_EQ(l.inner[1], base);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // The program as drawn: the driver's count is the rules' count over the
  // captured levels, with the layout the program declares.
  for (const char* layout : {"quads, fractional_odd_spacing, ccw", "isolines, equal_spacing",
                             "triangles, fractional_even_spacing, cw, point_mode"}) {
    SCOPED_TRACE(layout);
    ShaderProgram drawn;
    ASSERT_TRUE(loadStage(drawn, kVertex, GL_VERTEX_SHADER));
    ASSERT_TRUE(loadStage(drawn, kControl, GL_TESS_CONTROL_SHADER));
    ASSERT_TRUE(loadStage(drawn, evaluation(layout), GL_TESS_EVALUATION_SHADER)) << drawn.getLog();
    ASSERT_TRUE(loadStage(drawn, kFragment, GL_FRAGMENT_SHADER));
    ASSERT_TRUE(drawn.link()) << drawn.getLog();
    const ProgramLayout declared = programLayout(drawn.getProgramId());
    ASSERT_TRUE(declared.tessellates);
    EXPECT_TRUE(declared.hasControlStage);
    EXPECT_FALSE(declared.hasGeometryStage);
    const long long counted = renderer.draw(drawn, state, false);
    EXPECT_EQ(counted, predictPatches(declared.settings, levels, glInteger(GL_MAX_TESS_GEN_LEVEL)));
    EXPECT_GT(counted, 0);
  }
}

// The capture's additions keep the file's line numbers in the compiler's
// messages, for stages of GLSL 1.50 to 4.60 with directives, macros and
// comments before the fault.
TEST_F(TessviewLevelCapture, AWrappedStagesErrorsKeepTheirLines) {
  const struct {
    const char* name;
    std::string source;
    const char* line; // the driver's line of the fault, as it reports it
  } rows[] = {
      {"4.10 core",
       "#version 410 core\nlayout(vertices = 3) out;\nvoid main() {\n"
       "  gl_TessLevelOuter[0] = undeclared;\n}\n",
       ":4("},
      {"1.50 with the extension",
       "#version 150\n#extension GL_ARB_tessellation_shader : require\nlayout(vertices = 3) out;\n"
       "void main() {\n  gl_TessLevelOuter[0] = undeclared;\n}\n",
       ":5("},
      {"4.50 core with conditionals, a continuation and comments",
       "#version 450 core\n#define N \\\n  3\n/* a comment\n   */ layout(vertices = N) out;\n"
       "#if 0\nvoid main() {}\n#endif\n#define BEGIN {\nvoid main() BEGIN // main() {\n"
       "  gl_TessLevelOuter[0] = undeclared;\n}\n",
       ":11("},
      {"a #line directive",
       "#version 410 core\nlayout(vertices = 3) out;\n#line 50\n"
       "void main() {\n  gl_TessLevelOuter[0] = undeclared;\n}\n",
       ":51("},
      {"a #line directive in 1.50",
       "#version 150\n#extension GL_ARB_tessellation_shader : require\n#line 50\n"
       "layout(vertices = 3) out;\nvoid main() {\n  gl_TessLevelOuter[0] = undeclared;\n}\n",
       ":53("},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string wrapped, error;
    ASSERT_TRUE(levelCaptureControlStage(row.source, wrapped, error)) << error;
    ShaderProgram plain, capture;
    EXPECT_FALSE(loadStage(plain, row.source, GL_TESS_CONTROL_SHADER));
    EXPECT_FALSE(loadStage(capture, wrapped, GL_TESS_CONTROL_SHADER));
    // The driver's own line for the plain stage is found in the wrapped
    // stage's log as well.
    const std::string plainLog = plain.getLog();
    EXPECT_NE(plainLog.find(row.line), std::string::npos) << plainLog;
    EXPECT_NE(capture.getLog().find(row.line), std::string::npos) << capture.getLog();
  }
}
