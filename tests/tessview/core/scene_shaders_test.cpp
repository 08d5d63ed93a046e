// The scenes' built-in stages as text: the single patch keeps today's
// program, each stage declares the layout of its choice, and the cage's lines
// join neighbours of the control net. The driver tests build and draw them.
#include "tessview/core/scene_shaders.h"

#include "tessview/core/builtin_shaders.h"
#include "tessview/core/scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace tessview;

// Walks 3 domains, 3 spacings and both point modes, 18 settings in all. The scene and the level
// rule are left as a default SceneStageChoice has them, so the equalities below also depend on
// those defaults meaning the single patch with set levels.
TEST(TessviewSceneShaders, ThePatchWithSetLevelsIsTodaysProgram) {
  for (Domain domain : {Domain::Triangles, Domain::Quads, Domain::Isolines})
    for (Spacing spacing : {Spacing::Equal, Spacing::FractionalEven, Spacing::FractionalOdd})
      for (bool points : {false, true}) {
        SceneStageChoice choice;
        choice.settings.domain = domain;
        choice.settings.spacing = spacing;
        choice.settings.pointMode = points;
        // The mesh's surface has no say over the patch.
        choice.surface = Surface::Pn;
        // Both texts are built from the same settings and compared as whole strings, so even a
        // changed space or GLSL comment on one side alone fails here.
        const StageSources today = builtinSources(choice.settings);
        const StageSources s = sceneSources(choice);
        SCOPED_TRACE(std::string(domainName(domain)) + ", " + spacingName(spacing));
        EXPECT_EQ(s.vertex, today.vertex);
        EXPECT_EQ(s.control, today.control);
        EXPECT_EQ(s.evaluation, today.evaluation);
        EXPECT_EQ(s.fragment, today.fragment);
        // Any rule or culling changes the control stage alone.
        choice.lod = LevelRule::Distance;
        // The choice is reused with nothing but its level rule changed, so a control stage that
        // differs from today's can only come from the rule.
        const StageSources ruled = sceneSources(choice);
        EXPECT_NE(ruled.control, today.control);
        EXPECT_EQ(ruled.evaluation, today.evaluation);
      }
}

// Five rows under four level rules make 20 choices. The expected texts are complete declarations
// up to their semicolon, so a surplus point_mode or a missing one fails as surely as a wrong
// spacing.
TEST(TessviewSceneShaders, StagesDeclareTheirLayouts) {
  // The first four fields go into the choice. vertices is looked for in the control stage and
  // layout in the evaluation stage. Isolines take four-corner patches as quads do, and a Bezier
  // patch hands on its 4 x 4 net, hence 16.
  struct Row {
    SceneKind scene;
    Domain domain;
    Spacing spacing;
    bool points;
    const char *vertices, *layout;
  } rows[] = {
      {SceneKind::Grid, Domain::Isolines, Spacing::FractionalEven, false,
       "layout(vertices = 4) out;", "layout(isolines, fractional_even_spacing, ccw) in;"},
      {SceneKind::Grid, Domain::Triangles, Spacing::Equal, true, "layout(vertices = 3) out;",
       "layout(triangles, equal_spacing, ccw, point_mode) in;"},
      // The other scenes have their own domains, whatever the settings say.
      {SceneKind::Terrain, Domain::Triangles, Spacing::FractionalOdd, false,
       "layout(vertices = 4) out;", "layout(quads, fractional_odd_spacing, ccw) in;"},
      {SceneKind::Mesh, Domain::Quads, Spacing::Equal, false, "layout(vertices = 3) out;",
       "layout(triangles, equal_spacing, ccw) in;"},
      {SceneKind::Bezier, Domain::Isolines, Spacing::FractionalEven, true,
       "layout(vertices = 16) out;", "layout(quads, fractional_even_spacing, ccw, point_mode) in;"},
  };
  // Each row runs under every level rule because the rule decides how levels are computed and must
  // leave both layouts as they are.
  for (const Row& row : rows)
    for (LevelRule rule :
         {LevelRule::Fixed, LevelRule::Distance, LevelRule::Screen, LevelRule::Centre}) {
      SceneStageChoice choice;
      choice.scene = row.scene;
      choice.settings.domain = row.domain;
      choice.settings.spacing = row.spacing;
      choice.settings.pointMode = row.points;
      choice.lod = rule;
      // Culling is switched on together with the screen rule, so the layouts are also checked with
      // culling without doubling the number of choices.
      choice.cull = rule == LevelRule::Screen;
      const StageSources s = sceneSources(choice);
      SCOPED_TRACE(std::string(sceneName(row.scene)) + ", " + levelRuleName(rule));
      // GLSL accepts nothing but white space and comments before #version. Searching backwards
      // from position 0 can match only at the very start, which makes this a starts-with test.
      for (const std::string* stage : {&s.vertex, &s.control, &s.evaluation, &s.fragment})
        EXPECT_EQ(stage->rfind("#version 410 core\n", 0), 0u);
      EXPECT_NE(s.control.find(row.vertices), std::string::npos) << s.control;
      EXPECT_NE(s.evaluation.find(row.layout), std::string::npos) << s.evaluation;
    }
}

// Every uniform and attribute a stage declares is one the renderer sets,
// with its type: a misspelt or mistyped one would be skipped and stay 0.
TEST(TessviewSceneShaders, StagesDeclareOnlyTheContractsNames) {
  // Whole declarations are kept, type and semicolon included, so a known name with another type is
  // refused too. A stage that gains a uniform needs its exact declaration added here.
  const std::set<std::string> uniforms = {
      "uniform mat4 mvp;",          "uniform mat4 modelView;",
      "uniform mat3 normalMatrix;", "uniform vec3 eye;",
      "uniform vec2 viewport;",     "uniform vec2 tessInner;",
      "uniform vec4 tessOuter;",    "uniform float heightScale;",
      "uniform float time;",        "uniform float fittedDistance;",
      "uniform float edgePixels;",  "uniform sampler2D heightmap;"};
  const std::set<std::string> attributes = {"in vec3 position;", "in vec3 normal;", "in vec2 uv;"};
  // The declarations starting with word in a stage, each to its ';'.
  auto declarations = [](const std::string& stage, const std::string& word) {
    std::vector<std::string> found;
    // A match counts only at the start of the text or right after a line break. Without that test,
    // searching for "in " would also stop inside words such as "main " and at the end of layout
    // lines.
    for (size_t at = stage.find(word); at != std::string::npos; at = stage.find(word, at + 1))
      if (at == 0 || stage[at - 1] == '\n')
        found.push_back(stage.substr(at, stage.find(';', at) - at + 1));
    return found;
  };
  // Five scenes, three surfaces, four rules and culling on or off give 120 choices, including
  // surfaces given to scenes that ignore them.
  for (SceneKind scene :
       {SceneKind::Patch, SceneKind::Grid, SceneKind::Terrain, SceneKind::Mesh, SceneKind::Bezier})
    for (Surface surface : {Surface::Flat, Surface::Pn, Surface::Phong})
      for (LevelRule rule :
           {LevelRule::Fixed, LevelRule::Distance, LevelRule::Screen, LevelRule::Centre})
        for (bool cull : {false, true}) {
          SceneStageChoice choice;
          choice.scene = scene;
          // The domain matters only to scenes that follow the settings; the others bring their
          // own.
          choice.settings.domain = Domain::Quads;
          choice.surface = surface;
          choice.lod = rule;
          choice.cull = cull;
          const StageSources s = sceneSources(choice);
          SCOPED_TRACE(std::string(sceneName(scene)) + ", " + surfaceName(surface) + ", " +
                       levelRuleName(rule) + (cull ? ", cull" : ""));
          for (const std::string* stage : {&s.vertex, &s.control, &s.evaluation, &s.fragment})
            for (const std::string& d : declarations(*stage, "uniform "))
              EXPECT_EQ(uniforms.count(d), 1u) << d;
          // Only the vertex stage's inputs are attributes. Inputs of the later stages come from
          // the stage before them and are not part of this contract.
          for (const std::string& d : declarations(s.vertex, "in "))
            EXPECT_EQ(attributes.count(d), 1u) << d;
        }
}

TEST(TessviewSceneShaders, TheCageJoinsNeighboursOfEachControlNet) {
  // Two patches, each point numbered by its place: x = patch * 16 + index.
  std::vector<float> points;
  // The x values run from 0 to 31 without repeating, so a vertex can be identified by its x alone.
  // The y values only keep the points off a single line.
  for (int i = 0; i < 32; ++i)
    points.insert(points.end(), {static_cast<float>(i), static_cast<float>(i % 7), 0.0f});
  const Scene scene = bezierScene(points);
  const std::vector<SceneVertex> lines = bezierCageLines(scene);
  // A 4 x 4 net has 4 rows of 3 segments and 4 columns of 3, which is 24. Two patches with two
  // ends per segment make 96 vertices.
  ASSERT_EQ(lines.size(), 2u * 24u * 2u);
  // Recover each end's index from the fitted x: it is linear in the index.
  auto index = [&](const SceneVertex& v) {
    const float first = scene.vertices[0].position[0];
    const float step = scene.vertices[1].position[0] - first;
    // Fitting shifts and scales x: the span of 31 becomes 1, so point 5 lies at -0.5 + 5/31.
    // Subtracting the first x and dividing by the step of 1/31 gives about 5, and the added 0.5
    // makes the cast round instead of cutting 4.9999 down to 4.
    return static_cast<int>((v.position[0] - first) / step + 0.5f);
  };
  // Each pair is stored smaller index first, so the direction of a line does not matter. A
  // repeated line would vanish in the set, but with exactly 48 lines drawn and 48 distinct ones
  // expected, equality also rules out repeats.
  std::set<std::pair<int, int>> segments;
  for (size_t i = 0; i < lines.size(); i += 2)
    segments.insert(std::minmax(index(lines[i]), index(lines[i + 1])));
  std::set<std::pair<int, int>> expected;
  for (int patch = 0; patch < 2; ++patch)
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column) {
        // Patch 1, row 2, column 3 is point 16 + 8 + 3 = 27. It has no right neighbour, since 28
        // begins the next row, but it joins 31 below. The row limit likewise keeps point 12 from
        // being joined to 16, which belongs to the next patch.
        const int at = patch * 16 + row * 4 + column;
        if (column < 3)
          expected.insert({at, at + 1});
        if (row < 3)
          expected.insert({at, at + 4});
      }
  EXPECT_EQ(segments, expected);
  // A scene without control nets yields no cage lines.
  EXPECT_TRUE(bezierCageLines(gridScene(Domain::Quads, 2)).empty());

  const StageSources cage = cageSources();
  // The cage is drawn as plain lines, so it has no tessellation stages and its vertex stage must
  // apply mvp itself.
  EXPECT_TRUE(cage.control.empty());
  EXPECT_TRUE(cage.evaluation.empty());
  EXPECT_NE(cage.vertex.find("uniform mat4 mvp;"), std::string::npos);
}
