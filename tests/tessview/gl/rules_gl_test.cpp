// The counting rules against the driver: GL_PRIMITIVES_GENERATED around one
// patch drawn with the built-in stages, for every domain, spacing and point
// mode and a table of levels.
#include "gl_fixture.h"
#include "settings_cases.h"
#include "demo_program.h"

#include "tessview/core/builtin_shaders.h"
#include "tessview/core/rules.h"

#include <tesskit/math/matrix4.h>
#include <tesskit/math/vector.h>
#include <tesskit/shaders/shader_program.h>
#include <tesskit/util/data_buffer.h>
#include <tesskit/util/gl_caps.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tessview;
using tesskit::ShaderProgram;

namespace {

const Domain kDomains[] = {Domain::Triangles, Domain::Quads, Domain::Isolines};
const Spacing kSpacings[] = {Spacing::Equal, Spacing::FractionalEven, Spacing::FractionalOdd};

struct Levels {
  float inner[2];
  float outer[4];
};

// Every level row is drawn with every domain, spacing and point mode.
std::vector<Levels> levelTable() {
  std::vector<Levels> rows;
  // One level everywhere.
  for (float level : {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.3f, 4.9f, 7.0f, 63.9f, 64.0f, 100.0f})
    rows.push_back({{level, level}, {level, level, level, level}});
  const float nan = std::nanf("");
  const Levels more[] = {
      // Unequal outer edges and inner levels.
      {{3.3f, 2.0f}, {1.0f, 2.5f, 7.0f, 4.9f}},
      {{2.5f, 7.0f}, {64.0f, 1.0f, 100.0f, 3.0f}},
      {{63.9f, 1.5f}, {2.0f, 3.3f, 1.0f, 63.9f}},
      {{4.9f, 3.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
      // Inner 1 with larger outer levels.
      {{1.0f, 1.0f}, {2.0f, 1.0f, 1.0f, 1.0f}},
      {{1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 2.5f}},
      {{1.0f, 1.0f}, {4.9f, 3.3f, 7.0f, 2.0f}},
      {{1.0f, 5.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},
      {{7.0f, 1.0f}, {3.0f, 1.0f, 1.0f, 1.0f}},
      // Inner levels below 1 are clamped, not discarded.
      {{0.0f, -2.0f}, {3.0f, 2.0f, 1.0f, 4.0f}},
      // Outer levels of 0 or below, or NaN: the patch is discarded where the
      // domain uses that level.
      {{3.0f, 3.0f}, {0.0f, 3.0f, 3.0f, 3.0f}},
      {{3.0f, 3.0f}, {3.0f, -1.0f, 3.0f, 3.0f}},
      {{3.0f, 3.0f}, {3.0f, 3.0f, 0.0f, 3.0f}},
      {{3.0f, 3.0f}, {3.0f, 3.0f, 3.0f, -0.5f}},
      {{3.0f, 3.0f}, {nan, 3.0f, 3.0f, 3.0f}},
      {{3.0f, 3.0f}, {3.0f, 3.0f, nan, 3.0f}},
      {{3.0f, 3.0f}, {3.0f, 3.0f, 3.0f, nan}},
  };
  rows.insert(rows.end(), std::begin(more), std::end(more));
  return rows;
}

class TessviewRulesGl : public GlTest {
protected:
  // One built-in program per domain, spacing and point mode, built once.
  static ShaderProgram& program(const TessSettings& s) {
    static std::unique_ptr<ShaderProgram> programs[3][3][2];
    std::unique_ptr<ShaderProgram>& slot =
        programs[static_cast<int>(s.domain)][static_cast<int>(s.spacing)][s.pointMode];
    if (!slot) {
      slot = std::make_unique<ShaderProgram>();
      const StageSources sources = builtinSources(s);
      const std::pair<const std::string*, GLenum> stages[] = {
          {&sources.vertex, GL_VERTEX_SHADER},
          {&sources.control, GL_TESS_CONTROL_SHADER},
          {&sources.evaluation, GL_TESS_EVALUATION_SHADER},
          {&sources.fragment, GL_FRAGMENT_SHADER}};
      for (const auto& stage : stages) {
        tesskit::DataBuffer buffer(const_cast<char*>(stage.first->data()),
                                   static_cast<int32_t>(stage.first->size()));
        slot->loadShader(&buffer, stage.second);
      }
      slot->link();
    }
    return *slot;
  }

  // Draws one patch of the settings' domain and returns what GL counted.
  static GLuint countPrimitives(ShaderProgram& program, const TessSettings& s) {
    const float corners[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    program.bind();
    program.setUniform("tessInner", tesskit::Vector2(s.inner[0], s.inner[1]));
    program.setUniform("tessOuter",
                       tesskit::Vector4(s.outer[0], s.outer[1], s.outer[2], s.outer[3]));
    program.setUniform("mvp", tesskit::Matrix4::identity());
    const GLuint generated = countPatchPrimitives(program, corners, patchVertexCount(s.domain));
    program.unbind();
    return generated;
  }
};

} // namespace

TEST_F(TessviewRulesGl, BuiltinProgramsLinkForEverySetting) {
  for (Domain domain : kDomains)
    for (Spacing spacing : kSpacings)
      for (bool points : {false, true}) {
        TessSettings s;
        s.domain = domain;
        s.spacing = spacing;
        s.pointMode = points;
        ShaderProgram& p = program(s);
        EXPECT_TRUE(p.isLinked()) << describe(s) << "\n" << p.getLog();
        EXPECT_EQ(p.getTessControlOutputVertices(), patchVertexCount(domain)) << describe(s);
      }
}

TEST_F(TessviewRulesGl, DriverCountsMatchTheRules) {
  const int maxLevel = tesskit::maxTessGenLevel();
  ASSERT_GE(maxLevel, 64);
  const std::vector<Levels> table = levelTable();
  for (Domain domain : kDomains)
    for (Spacing spacing : kSpacings)
      for (bool points : {false, true})
        for (const Levels& levels : table) {
          TessSettings s;
          s.domain = domain;
          s.spacing = spacing;
          s.pointMode = points;
          for (int i = 0; i < 2; ++i)
            s.inner[i] = levels.inner[i];
          for (int i = 0; i < 4; ++i)
            s.outer[i] = levels.outer[i];
          ShaderProgram& p = program(s);
          ASSERT_TRUE(p.isLinked()) << describe(s) << "\n" << p.getLog();
          EXPECT_EQ(static_cast<long long>(countPrimitives(p, s)), predictPrimitives(s, maxLevel))
              << describe(s) << " (max level " << maxLevel << ")";
        }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
