// tessview's scenes in the window, driven through the X server: the scene
// titles, the keys of the scenes (d, g, t), the camera that t prints against
// batch mode's picture of it, panning, and hot reload of exported stages.
#include "gl_fixture.h"
#include "tessview_run.h"

#include "tessview/core/color_scale.h"
#include "tessview/core/rules.h"
#include "tessview/gl/scene_renderer.h"
#include "tessview/core/scene_shaders.h"
#include "tessview/core/title.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <regex>

using namespace tessview;

namespace {

TessSettings levels(Domain domain, float inner, float outer) {
  TessSettings s;
  s.domain = domain;
  std::fill(s.inner, s.inner + 2, inner);
  std::fill(s.outer, s.outer + 4, outer);
  return s;
}

// A fill as tessview draws it: the white wireframe over the triangles.
bool wire(const uint8_t* p) {
  const float white[3] = {kWireOverFill.r, kWireOverFill.g, kWireOverFill.b};
  return nearColor(p, white, 1);
}

// The smallest box holding every lit pixel but the wireframe's (whose wide
// lines round differently as the picture moves).
Box filledBox(const Image& image) {
  Box box = {image.width, image.height, -1, -1};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.lit(x, y) && !wire(image.at(x, y)))
        box = {std::min(box.minX, x), std::min(box.minY, y), std::max(box.maxX, x),
               std::max(box.maxY, y)};
  return box;
}

bool sameBox(const Box& a, const Box& b, int tolerance) {
  return std::abs(a.minX - b.minX) <= tolerance && std::abs(a.maxX - b.maxX) <= tolerance &&
         std::abs(a.minY - b.minY) <= tolerance && std::abs(a.maxY - b.maxY) <= tolerance;
}

std::string boxText(const Box& box) {
  return "(" + std::to_string(box.minX) + "," + std::to_string(box.minY) + ")-(" +
         std::to_string(box.maxX) + "," + std::to_string(box.maxY) + ")";
}

class TessviewSceneWindow : public TessviewWindowTest {
protected:
  // Without the panel, which would cover the pixels these tests read.
  void start(std::vector<std::string> args) {
    args.insert(args.begin(), "--no-panel");
    TessviewWindowTest::start(args);
  }

  void SetUp() override {
    TessviewWindowTest::SetUp();
    pixels = windowPixelsUnreadable(glRenderer());
  }

  // The title of a scene whose patches all have the same levels.
  std::string sceneTitle(const char* scene, const TessSettings& s, int patches) const {
    const long long predicted = patches * predictPrimitives(s, maxLevel);
    return std::string(scene) + ", " + titleText(s, predicted, predicted, maxLevel);
  }

  // Finds the window whose title is title and keeps it.
  bool openWindow(const std::string& title) {
    window = findWindow(display, title, 20000);
    return window != 0;
  }

  // The first window whose title starts with prefix (and is shown), waited for.
  bool openWindowStarting(const std::string& prefix) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      std::string found;
      if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && found.empty(); ++i) {
          const std::string title = windowTitle(display, children[i]);
          if (title.rfind(prefix, 0) == 0)
            found = title;
        }
        XFree(children);
      }
      if (!found.empty() && (window = findWindow(display, found, 0)) != 0)
        return true;
      readChildOutput(child, 20);
    }
    return false;
  }

  void quit() {
    keys("q");
    EXPECT_EQ(waitChild(child, 20000), 0);
  }

  std::string pixels; // why the window's pixels cannot be read; empty when they can
};

} // namespace

TEST_F(TessviewSceneWindow, TheTitleNamesTheSceneAndTheLevelRangesOverItsPatches) {
  start({"--scene", "grid", "--grid", "2", "--domain", "quads", "--inner", "2", "--outer", "3",
         "--size", "400x400"});
  TessSettings s = levels(Domain::Quads, 2, 3);
  ASSERT_TRUE(openWindow(sceneTitle("grid", s, 4)))
      << "no window titled " << sceneTitle("grid", s, 4);
  keys("+");
  s = levels(Domain::Quads, 3, 3);
  EXPECT_TRUE(waitForTitle(display, window, sceneTitle("grid", s, 4), 10000))
      << windowTitle(display, window) << "\nwanted " << sceneTitle("grid", s, 4);
  quit();

  // By distance the patches get levels of their own: the title gives each
  // level's range, and the driver's count agrees with the rules' from them.
  start({"--scene", "grid", "--grid", "2", "--domain", "quads", "--inner", "4", "--outer", "4",
         "--lod", "distance", "--size", "400x400"});
  ASSERT_TRUE(openWindowStarting("grid, quads, equal, inner ")) << child.out << child.err;
  const std::regex ranged("grid, quads, equal, inner [0-9.-]+ [0-9.-]+, outer ([0-9.]+-[0-9.]+ ?)"
                          "{4}: (\\d+) triangles \\(rules: (\\d+)\\)( \\[GL: .*\\])?");
  std::smatch m;
  std::string title = windowTitle(display, window);
  ASSERT_TRUE(std::regex_match(title, m, ranged)) << title;
  EXPECT_EQ(m[2], m[3]) << title;
  // The outer levels scale with the set ones.
  keys("*");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (windowTitle(display, window) == title && std::chrono::steady_clock::now() < end)
    readChildOutput(child, 20);
  const std::string raised = windowTitle(display, window);
  ASSERT_TRUE(std::regex_match(raised, m, ranged)) << raised;
  EXPECT_EQ(m[2], m[3]) << raised;
  EXPECT_GT(std::stoll(m[2]), std::stoll(title.substr(title.find(": ") + 2))) << raised;
  quit();
  EXPECT_EQ(child.out.find("disagree"), std::string::npos) << child.out;
}

// The grid is made of patches of the domain: d makes it again, so the
// count and the rules' prediction are those of the new domain's grid (two
// triangles a cell, one quad or isoline patch a cell), as in batch mode.
TEST_F(TessviewSceneWindow, TheDomainKeyMakesTheGridAgain) {
  start({"--scene", "grid", "--grid", "2", "--inner", "2", "--outer", "3", "--size", "400x400"});
  const struct {
    Domain domain;
    int patches;
  } steps[] = {
      {Domain::Triangles, 8}, {Domain::Quads, 4}, {Domain::Isolines, 4}, {Domain::Triangles, 8}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    const std::string title = sceneTitle("grid", levels(steps[i].domain, 2, 3), steps[i].patches);
    if (i == 0) {
      ASSERT_TRUE(openWindow(title)) << "no window titled " << title << "\n" << child.err;
    } else {
      keys("d");
      EXPECT_TRUE(waitForTitle(display, window, title, 10000))
          << windowTitle(display, window) << "\nwanted " << title;
    }
  }
  quit();
}

TEST_F(TessviewSceneWindow, SceneKeysSayWhatTheyCannotChange) {
  start({"--scene", "terrain", "--grid", "2", "--size", "400x400"});
  ASSERT_TRUE(openWindow(sceneTitle("terrain", levels(Domain::Quads, 1, 1), 4)))
      << sceneTitle("terrain", levels(Domain::Quads, 1, 1), 4) << "\n"
      << child.err;
  size_t from = child.out.size();
  keys("d");
  EXPECT_TRUE(waitForOutput("the terrain scene is made of patches of the quads domain\n", from))
      << child.out;
  from = child.out.size();
  keys("g");
  EXPECT_TRUE(waitForOutput("only the bezier scene has a control cage\n", from)) << child.out;
  // The next level key shows the terrain's quads as they were.
  keys("+");
  const std::string raised = sceneTitle("terrain", levels(Domain::Quads, 2, 1), 4);
  EXPECT_TRUE(waitForTitle(display, window, raised, 10000))
      << windowTitle(display, window) << "\nwanted " << raised;
  quit();
}

TEST_F(TessviewSceneWindow, GTogglesTheBezierCage) {
  if (!pixels.empty())
    GTEST_SKIP() << pixels;
  start({"--scene", "bezier", "--patches", TESSVIEW_EXAMPLES "/surface.bezier", "--inner", "4",
         "--outer", "4", "--fill", "--size", "400x400"});
  const std::string title = sceneTitle("bezier", levels(Domain::Quads, 4, 4), 9);
  ASSERT_TRUE(openWindow(title)) << "no window titled " << title << "\n" << child.err;
  const std::vector<float> cage = writtenColor(cageSources().fragment);
  const Image plain = captureFirstFrame(display, window, 10000);
  EXPECT_EQ(pixelsNear(plain, cage.data(), 3), 0);
  keys("g");
  const Image caged = captureAfterChange(display, window, plain, 10000);
  EXPECT_GT(pixelsNear(caged, cage.data(), 3), 200);
  keys("g");
  const Image again = captureAfterChange(display, window, caged, 10000);
  EXPECT_EQ(pixelsNear(again, cage.data(), 3), 0);
  EXPECT_EQ(windowTitle(display, window), title);
  quit();
}

// t prints the camera as a --camera value; batch mode draws that camera as
// the window does.
TEST_F(TessviewSceneWindow, TPrintsTheCameraThatBatchModeDraws) {
  const std::vector<std::string> scene = {"--scene", "terrain", "--grid", "2",      "--inner", "3",
                                          "--outer", "3",       "--fill", "--size", "400x400"};
  start(scene);
  ASSERT_TRUE(openWindow(sceneTitle("terrain", levels(Domain::Quads, 3, 3), 4))) << child.err;
  const std::string patches =
      GLEW_ARB_pipeline_statistics_query ? "patches: 4\n" : "patches: n/a\n";
  keys("t");
  ASSERT_TRUE(waitForOutput("camera: --camera 0,0,1\n" + patches + "evaluation invocations: "))
      << child.out;
  ASSERT_TRUE(waitForOutput("cpu frame time: ")) << child.out;
  Image first;
  if (pixels.empty())
    first = captureFirstFrame(display, window, 10000);

  // 0.5 degrees a pixel: right 60 and down 40 turn by 30 and 20.
  sendDrag(display, window, 200, 200, 260, 240);
  size_t from = child.out.size();
  keys("t");
  ASSERT_TRUE(waitForOutput("camera: --camera 30,20,1\n" + patches, from)) << child.out;
  if (!pixels.empty()) {
    quit();
    GTEST_SKIP() << "the pictures: " << pixels;
  }
  const Image turned = captureAfterChange(display, window, first, 10000);
  quit();

  for (const auto& [camera, shown] :
       {std::pair<std::string, const Image*>{"0,0,1", &first}, {"30,20,1", &turned}}) {
    std::vector<std::string> args = {"--render", "batch.png", "--camera", camera};
    args.insert(args.end(), scene.begin(), scene.end());
    const RunResult run = runTessview(args, dir.path.string());
    ASSERT_EQ(run.status, 0) << run.err;
    const Image batch = readPng(dir / "batch.png");
    ASSERT_EQ(batch.width, 400);
    EXPECT_TRUE(sameBox(litBox(batch), litBox(*shown), 2))
        << camera << ": batch " << boxText(litBox(batch)) << ", window " << boxText(litBox(*shown));
  }
  EXPECT_FALSE(sameBox(litBox(first), litBox(turned), 10)) << "the drag turned nothing";
}

TEST_F(TessviewSceneWindow, AShiftDragMovesThePictureAndKeepsTheTitle) {
  start({"--scene", "grid", "--grid", "2", "--domain", "quads", "--inner", "2", "--outer", "2",
         "--fill", "--size", "400x400"});
  const std::string title = sceneTitle("grid", levels(Domain::Quads, 2, 2), 4);
  ASSERT_TRUE(openWindow(title)) << "no window titled " << title << "\n" << child.err;
  Image first;
  if (pixels.empty())
    first = captureFirstFrame(display, window, 10000);
  sendDrag(display, window, 200, 200, 260, 240, ShiftMask);
  // The view moved but did not turn.
  keys("t");
  ASSERT_TRUE(waitForOutput("camera: --camera 0,0,1\n")) << child.out;
  EXPECT_EQ(windowTitle(display, window), title);
  if (pixels.empty()) {
    const Image moved = captureAfterChange(display, window, first, 10000);
    const Box a = filledBox(first), b = filledBox(moved);
    EXPECT_GT(b.minX - a.minX, 20) << boxText(a) << " to " << boxText(b);
    EXPECT_GT(b.minY - a.minY, 10) << boxText(a) << " to " << boxText(b);
    EXPECT_NEAR(b.width(), a.width(), 4) << boxText(a) << " to " << boxText(b);
    EXPECT_NEAR(b.height(), a.height(), 4) << boxText(a) << " to " << boxText(b);
    EXPECT_NEAR(litPixels(moved), litPixels(first), litPixels(first) / 30) << "moved, not grown";
  }
  EXPECT_EQ(windowTitle(display, window), title);
  quit();
}

// Exported stages in the window: an edit is rebuilt and drawn.
TEST_F(TessviewSceneWindow, HotReloadDrawsAnEditedExportedStage) {
  const RunResult exported =
      runTessview({"--export-stages", "mine", "--scene", "terrain"}, dir.path.string());
  ASSERT_EQ(exported.status, 0) << exported.err;
  start({"--scene", "terrain", "--grid", "2", "--inner", "4", "--outer", "4", "--fill", "--size",
         "400x400", "--shaders", "mine"});
  ASSERT_TRUE(waitForOutput("built the program from ")) << child.out << child.err;
  const std::string title = sceneTitle("terrain", levels(Domain::Quads, 4, 4), 4);
  ASSERT_TRUE(openWindow(title)) << "no window titled " << title << "\n" << child.err;
  Image first;
  if (pixels.empty()) {
    first = captureFirstFrame(display, window, 10000);
    int lit = 0;
    for (int y = 0; y < first.height; ++y)
      for (int x = 0; x < first.width; ++x)
        lit += litAs(first.at(x, y), kSceneLighting.surface, kSceneLighting.ambient, 3);
    EXPECT_GT(lit, 20000);
  }

  const std::string frag = dir / "mine/terrain.frag";
  std::string text = readText(frag);
  const size_t at = text.find("const vec3 surfaceColor = ");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, text.find('\n', at) - at, "const vec3 surfaceColor = vec3(1.0, 0.2, 0.1);");
  const size_t from = child.out.size();
  replaceFile(frag, text);
  ASSERT_TRUE(waitForOutput("rebuilt the program from ", from)) << child.out << child.err;
  EXPECT_EQ(windowTitle(display, window), title);
  if (pixels.empty()) {
    const Image red = captureAfterChange(display, window, first, 10000);
    const float surface[3] = {1.0f, 0.2f, 0.1f};
    const float background[3] = {kBackground[0], kBackground[1], kBackground[2]};
    int reds = 0, other = 0;
    for (int y = 0; y < red.height; ++y)
      for (int x = 0; x < red.width; ++x) {
        // Lit red, times the fill's per-triangle shade (0.55 to 0.95).
        const bool shaded = litAs(red.at(x, y), surface, kSceneLighting.ambient * 0.5f, 4);
        reds += shaded;
        other += !shaded && !wire(red.at(x, y)) && !nearColor(red.at(x, y), background, 1) &&
                 red.lit(x, y);
      }
    EXPECT_GT(reds, 20000);
    EXPECT_EQ(other, 0);
  }
  quit();
}
