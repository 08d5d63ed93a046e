// The surface capture on the driver: for the patches asked for alone, every
// primitive the tessellator makes at the capture's level (the rules' count),
// each vertex on the surface the program's own evaluation stage displaces,
// even where the program's control stage discards every patch; a stage that
// reads gl_PrimitiveID sees the numbers the picture gives it.
#include "gl_fixture.h"

#include "tessview/core/rules.h"
#include "tessview/core/scene.h"
#include "tessview/gl/scene_renderer.h"
#include "tessview/gl/surface_capture.h"
#include "tessview/core/surface_stages.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace tessview;

namespace {

const char* const kVertex = "#version 410 core\n"
                            "in vec3 position;\n"
                            "void main() { gl_Position = vec4(position, 1.0); }\n";

// Every patch discarded, as a culling stage would at a view of nothing.
std::string discardingControl(Domain domain) {
  return "#version 410 core\n"
         "layout(vertices = " +
         std::to_string(patchVertexCount(domain)) +
         ") out;\n"
         "void main() {\n"
         "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
         "  for (int i = 0; i < 4; ++i)\n"
         "    gl_TessLevelOuter[i] = 0.0;\n"
         "  gl_TessLevelInner[0] = 0.0;\n"
         "  gl_TessLevelInner[1] = 0.0;\n"
         "}\n";
}

// The patch's corners interpolated, then raised by height(x, y) and, with
// byPrimitive, by gl_PrimitiveID too.
std::string raisingEvaluation(Domain domain, bool pointMode, bool byPrimitive) {
  std::string text = std::string("#version 410 core\nlayout(") + domainLayout(domain) +
                     ", equal_spacing" + (pointMode ? ", point_mode" : "") +
                     ") in;\n"
                     "uniform mat4 mvp;\n"
                     "void main() {\n";
  if (domain == Domain::Triangles)
    text += "  vec4 p = gl_TessCoord.x * gl_in[0].gl_Position +\n"
            "           gl_TessCoord.y * gl_in[1].gl_Position +\n"
            "           gl_TessCoord.z * gl_in[2].gl_Position;\n";
  else
    text += "  vec4 p = mix(mix(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_TessCoord.x),\n"
            "               mix(gl_in[3].gl_Position, gl_in[2].gl_Position, gl_TessCoord.x),\n"
            "               gl_TessCoord.y);\n";
  text += "  p.z += 0.25 * sin(3.0 * p.x) * cos(2.0 * p.y);\n";
  if (byPrimitive)
    text += "  p.z += float(gl_PrimitiveID);\n";
  return text + "  gl_Position = mvp * p;\n}\n";
}

double height(double x, double y) { return 0.25 * std::sin(3.0 * x) * std::cos(2.0 * y); }

class TessviewSurfaceCapture : public GlTest {};

} // namespace

TEST_F(TessviewSurfaceCapture, ThePatchesAskedForAreTheirStagesSurfaces) {
  const int maxLevel = glInteger(GL_MAX_TESS_GEN_LEVEL);
  const std::vector<int> asked = {1, 2, 6};
  for (Domain domain : {Domain::Triangles, Domain::Quads, Domain::Isolines})
    for (bool points : {false, true}) {
      const std::string name = std::string(domainName(domain)) + (points ? ", point mode" : "");
      SCOPED_TRACE(name);
      const Scene scene = gridScene(domain, 3);
      SurfaceCapture capture;
      std::string error;
      ASSERT_TRUE(capture.build(
          {{tesskit::kCompositeVertex, "s.vert", 1, kVertex},
           {tesskit::kCompositeTessControl, "s.tesc", 1, discardingControl(domain)},
           {tesskit::kCompositeTessEval, "s.tese", 1, raisingEvaluation(domain, points, false)}},
          error))
          << error;
      SceneRenderer renderer;
      renderer.create();
      renderer.upload(scene);
      const FrameState state; // mvp: the identity
      std::vector<EvaluatedSurface> surfaces;
      ASSERT_TRUE(capture.capture(renderer, state, asked, false, scene.verticesPerPatch, maxLevel,
                                  surfaces, error))
          << error;
      // What the rules count at the capture's level, for each patch asked.
      TessSettings s;
      s.domain = domain;
      s.pointMode = points;
      std::fill(std::begin(s.inner), std::end(s.inner), float(kSurfaceCaptureLevel));
      std::fill(std::begin(s.outer), std::end(s.outer), float(kSurfaceCaptureLevel));
      const int corners = points ? 1 : domain == Domain::Isolines ? 2 : 3;
      ASSERT_EQ(surfaces.size(), asked.size());
      for (size_t i = 0; i < asked.size(); ++i) {
        const EvaluatedSurface& surface = surfaces[i];
        EXPECT_EQ(surface.patch, asked[i]);
        EXPECT_EQ(surface.corners, corners);
        EXPECT_EQ(static_cast<long long>(surface.vertices.size()),
                  predictPrimitives(s, maxLevel) * corners)
            << "patch " << asked[i];
        // Within the patch's corners across, raised by the stage's height.
        float low[2] = {1e9f, 1e9f}, high[2] = {-1e9f, -1e9f};
        for (int k = 0; k < scene.verticesPerPatch; ++k)
          for (int c = 0; c < 2; ++c) {
            const float at =
                scene.vertices[static_cast<size_t>(asked[i] * scene.verticesPerPatch + k)]
                    .position[c];
            low[c] = std::min(low[c], at);
            high[c] = std::max(high[c], at);
          }
        for (const tesskit::Vector4& v : surface.vertices) {
          EXPECT_TRUE(v.x >= low[0] - 1e-5f && v.x <= high[0] + 1e-5f && v.y >= low[1] - 1e-5f &&
                      v.y <= high[1] + 1e-5f)
              << "patch " << asked[i] << ": (" << v.x << ", " << v.y << ")";
          EXPECT_NEAR(v.z, height(v.x, v.y), 1e-5) << "patch " << asked[i];
          EXPECT_EQ(v.w, 1.0f);
        }
      }
    }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A stage that reads gl_PrimitiveID sees each patch's number from the
// scene's first patch in one draw, as in the picture; a draw of the patch
// alone would number it 0.
TEST_F(TessviewSurfaceCapture, OneDrawKeepsThePrimitiveNumbers) {
  const int maxLevel = glInteger(GL_MAX_TESS_GEN_LEVEL);
  const Scene scene = gridScene(Domain::Quads, 3);
  SurfaceCapture capture;
  std::string error;
  ASSERT_TRUE(capture.build(
      {{tesskit::kCompositeVertex, "s.vert", 1, kVertex},
       {tesskit::kCompositeTessControl, "s.tesc", 1, discardingControl(Domain::Quads)},
       {tesskit::kCompositeTessEval, "s.tese", 1, raisingEvaluation(Domain::Quads, false, true)}},
      error))
      << error;
  SceneRenderer renderer;
  renderer.create();
  renderer.upload(scene);
  for (bool oneDraw : {true, false}) {
    std::vector<EvaluatedSurface> surfaces;
    ASSERT_TRUE(capture.capture(renderer, FrameState(), {5, 7}, oneDraw, scene.verticesPerPatch,
                                maxLevel, surfaces, error))
        << error;
    ASSERT_EQ(surfaces.size(), 2u);
    for (const EvaluatedSurface& surface : surfaces) {
      ASSERT_FALSE(surface.vertices.empty());
      const double raised = oneDraw ? surface.patch : 0.0;
      for (const tesskit::Vector4& v : surface.vertices)
        ASSERT_NEAR(v.z, height(v.x, v.y) + raised, 1e-4)
            << (oneDraw ? "one draw" : "parts") << ", patch " << surface.patch;
    }
  }
}
