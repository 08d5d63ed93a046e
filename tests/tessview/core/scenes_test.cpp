// The scene table: every row complete, in SceneKind's order, found by its
// name, and its stages its own (no row borrows another's).
#include "tessview/core/scenes.h"

#include "tessview/core/scene_shaders.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tessview;

TEST(TessviewScenesTable, EveryRowIsCompleteAndRoundTripsByName) {
  std::set<std::string> names;
  size_t row = 0;
  for (const SceneDescriptor& d : sceneTable()) {
    ASSERT_NE(d.name, nullptr) << "row " << row;
    SCOPED_TRACE(d.name);
    EXPECT_EQ(static_cast<size_t>(d.kind), row) << "the table is in SceneKind's order";
    EXPECT_EQ(&sceneDescriptor(d.kind), &d);
    EXPECT_EQ(std::string(sceneName(d.kind)), d.name);
    SceneKind found = SceneKind::Patch;
    ASSERT_TRUE(sceneByName(d.name, found));
    EXPECT_EQ(found, d.kind);
    EXPECT_TRUE(names.insert(d.name).second) << "two rows are named " << d.name;
    EXPECT_NE(d.build, nullptr);
    EXPECT_NE(d.stages, nullptr);
    EXPECT_GT(d.defaultGrid, 0);
    // A scene read from a file names its option and what it takes.
    EXPECT_EQ(d.input == SceneInput::None, d.inputOption == nullptr);
    EXPECT_EQ(d.inputOption == nullptr, d.inputAccepted == nullptr);
    ++row;
  }
  EXPECT_EQ(sceneNames().size(), row);
  SceneKind untouched = SceneKind::Grid;
  EXPECT_FALSE(sceneByName("teapot", untouched));
  EXPECT_EQ(untouched, SceneKind::Grid);
}

TEST(TessviewScenesTable, EachSceneDescribesItsOwnStages) {
  for (const SceneDescriptor& d : sceneTable()) {
    SCOPED_TRACE(d.name);
    SceneStageChoice c;
    c.scene = d.kind;
    c.lod = LevelRule::Distance;
    const StageSources s = sceneSources(c);
    // The control stage names its scene, and lit scenes hand on normals.
    EXPECT_NE(s.control.find(std::string("of the ") + d.name + " scene"), std::string::npos)
        << s.control;
    EXPECT_EQ(s.evaluation.find("viewNormal") != std::string::npos, d.lit);
    const int vertices = scenePatchVertices(d, c.settings.domain);
    EXPECT_NE(s.control.find("layout(vertices = " + std::to_string(vertices) + ") out;"),
              std::string::npos);
  }
}
