// The window's control panel end to end, driven through the X server: its
// buttons and lists change what the keys change, Tab shows and hides it,
// keys typed into it stay there, and saved pictures never show it. Where
// the widgets are comes from tessview itself (--panel-layout).
#include "gl_fixture.h"
#include "tessview_run.h"

#include "tessview/core/color_scale.h"
#include "tessview/core/explorer.h"
#include "tessview/core/panel_model.h"
#include "tessview/core/rules.h"
#include "tessview/core/title.h"

#include <X11/keysym.h>

#include <map>
#include <sstream>

using namespace tessview;

namespace {

// Windows whose pixels are looked at fit on the suite's 1024x768 screen
// (X reads only the part on it).
const char* const kSize = "600x700";

struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int cx() const { return (x0 + x1) / 2; }
  int cy() const { return (y0 + y1) / 2; }
};

// The widgets of the last whole layout block in out ("panel: NAME X0 Y0 X1
// Y1" lines up to "panel: end").
std::map<std::string, Rect> lastLayout(const std::string& out) {
  std::map<std::string, Rect> rects;
  const size_t end = out.rfind("panel: end\n");
  if (end == std::string::npos)
    return rects;
  const size_t previous = out.rfind("panel: end\n", end == 0 ? 0 : end - 1);
  size_t start = previous == std::string::npos || previous == end ? 0 : previous + 11;
  std::istringstream lines(out.substr(start, end - start));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("panel: ", 0) != 0)
      continue;
    std::istringstream words(line.substr(7));
    std::vector<std::string> parts;
    for (std::string word; words >> word;)
      parts.push_back(word);
    if (parts.size() < 5)
      continue;
    std::string name;
    for (size_t i = 0; i + 4 < parts.size(); ++i)
      name += (i ? " " : "") + parts[i];
    const size_t n = parts.size();
    rects[name] = {std::stoi(parts[n - 4]), std::stoi(parts[n - 3]), std::stoi(parts[n - 2]),
                   std::stoi(parts[n - 1])};
  }
  return rects;
}

TessSettings settings(Domain domain, std::vector<float> inner, std::vector<float> outer) {
  TessSettings s;
  s.domain = domain;
  for (int i = 0; i < 2; ++i)
    s.inner[i] = inner[static_cast<size_t>(i) < inner.size() ? static_cast<size_t>(i) : 0];
  for (int i = 0; i < 4; ++i)
    s.outer[i] = outer[static_cast<size_t>(i) < outer.size() ? static_cast<size_t>(i) : 0];
  return s;
}

// Pixels that differ between two pictures of one size, inside or outside r.
// The first row and column are left out: freeglut places the window at -1,
// -1, so X cannot read them.
int differing(const Image& a, const Image& b, const Rect& r, bool inside) {
  int count = 0;
  for (int y = 1; y < a.height; ++y)
    for (int x = 1; x < a.width; ++x) {
      const bool in = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
      if (in == inside && !std::equal(a.at(x, y), a.at(x, y) + 3, b.at(x, y)))
        ++count;
    }
  return count;
}

// The leftmost lit pixel outside r (the window's width when none): with
// the panel shown, the scene is fitted beside it.
int leftmostLit(const Image& image, const Rect& r) {
  int left = image.width;
  for (int y = 1; y < image.height; ++y)
    for (int x = 1; x < image.width; ++x) {
      const bool in = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
      if (!in && image.lit(x, y))
        left = std::min(left, x);
    }
  return left;
}

class TessviewPanel : public TessviewWindowTest {
protected:
  std::string title(const TessSettings& s) const {
    const long long predicted = predictPrimitives(s, maxLevel);
    return titleText(s, predicted, predicted, maxLevel);
  }

  // Starts tessview with the panel's layout printed, finds its window by the
  // first title and waits for the panel's first layout.
  void startWithLayout(std::vector<std::string> args, const std::string& first) {
    args.push_back("--panel-layout");
    start(args);
    window = findWindow(display, first, 20000);
    ASSERT_NE(window, 0u) << "no window titled " << first;
    ASSERT_TRUE(waitForOutput("panel: end\n")) << child.out;
  }

  // Waits for a layout printed after from that has the widget name, or
  // (present false) lacks it; its rectangle.
  Rect waitForWidget(const std::string& name, size_t from = 0, bool present = true) {
    for (size_t at = from;; at = child.out.size()) {
      const std::map<std::string, Rect> rects = lastLayout(child.out.substr(from));
      if (!rects.empty() && (rects.count(name) > 0) == present)
        return present ? rects.at(name) : Rect{};
      if (!waitForOutput("panel: end\n", at)) {
        ADD_FAILURE() << "no layout " << (present ? "with " : "without ") << name;
        return Rect{};
      }
    }
  }

  void click(const Rect& r) { sendClick(display, window, r.cx(), r.cy()); }
  void tab() { sendKeySym(display, window, XK_Tab); }

  // Waits until the title is no longer before; the new one.
  std::string waitForNewTitle(const std::string& before) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string now = windowTitle(display, window);
    while (now == before && std::chrono::steady_clock::now() < end) {
      readChildOutput(child, 20);
      now = windowTitle(display, window);
    }
    return now;
  }
  // A 4x4 grid of quads, fractional_odd, outer 3.5, under the fixed rule
  // (its title in fixed), then under the centre rule, which cracks: the
  // centre rule's title.
  std::string startCentreGrid(std::string& fixed, const char* size = kSize) {
    TessSettings s = settings(Domain::Quads, {1}, {3.5f});
    s.spacing = Spacing::FractionalOdd;
    const long long count = 16 * predictPrimitives(s, maxLevel);
    fixed = sceneTitleText("grid", s, {}, count, count, maxLevel);
    startWithLayout({"--size", size, "--scene", "grid", "--domain", "quads", "--spacing",
                     "fractional_odd", "--outer", "3.5"},
                    fixed);
    click(waitForWidget("lod centre"));
    return waitForNewTitle(fixed);
  }
};

} // namespace

// A level's - and + buttons are that level's keys; the domain's list is "d".
TEST_F(TessviewPanel, ButtonsAndListsChangeWhatTheKeysChange) {
  const Domain Q = Domain::Quads;
  startWithLayout({"--domain", "quads"}, title(settings(Q, {1}, {1})));
  struct Step {
    const char* widget;
    TessSettings expected;
  };
  const Step steps[] = {
      {"inner 1 +", settings(Q, {2, 1}, {1})},
      {"inner 2 +", settings(Q, {2, 2}, {1})},
      {"outer 3 +", settings(Q, {2, 2}, {1, 1, 2, 1})},
      {"outer 3 +", settings(Q, {2, 2}, {1, 1, 3, 1})},
      {"outer 3 -", settings(Q, {2, 2}, {1, 1, 2, 1})},
      {"inner 1 -", settings(Q, {1, 2}, {1, 1, 2, 1})},
  };
  for (const Step& step : steps) {
    click(waitForWidget(step.widget));
    EXPECT_TRUE(waitForTitle(display, window, title(step.expected), 10000))
        << step.widget << ": " << windowTitle(display, window) << "\nwanted "
        << title(step.expected);
  }

  // A step that changes nothing says why, as the key does.
  size_t from = child.out.size();
  click(waitForWidget("inner 1 -"));
  EXPECT_TRUE(waitForOutput("inner level 1 is already at 1, the lowest\n", from)) << child.out;

  // "d" from quads gives isolines: so does its entry in the domain list, and
  // the level rows follow the domain.
  from = child.out.size();
  click(waitForWidget("domain isolines"));
  EXPECT_TRUE(
      waitForTitle(display, window, title(settings(Domain::Isolines, {1, 2}, {1, 1, 2, 1})), 10000))
      << windowTitle(display, window);
  waitForWidget("inner 1 +", from, false);

  // Another scene, with the domain it is made of.
  const std::string before = windowTitle(display, window);
  click(waitForWidget("scene terrain"));
  const std::string terrain = waitForNewTitle(before);
  EXPECT_EQ(terrain.rfind("terrain, quads, ", 0), 0u) << terrain;
  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
}

// "r" after a visit to the terrain (made of quads) gives the grid the
// command line's domain again, not the terrain's.
TEST_F(TessviewPanel, ResetAfterAnotherSceneGivesTheStartsDomain) {
  const TessSettings s;
  const long long count = 32 * predictPrimitives(s, maxLevel);
  const std::string grid = sceneTitleText("grid", s, {}, count, count, maxLevel);
  startWithLayout({"--scene", "grid"}, grid);
  click(waitForWidget("scene terrain"));
  const std::string terrain = waitForNewTitle(grid);
  ASSERT_EQ(terrain.rfind("terrain, quads, ", 0), 0u) << terrain;
  click(waitForWidget("scene grid"));
  const std::string quads = waitForNewTitle(terrain);
  ASSERT_EQ(quads.rfind("grid, quads, ", 0), 0u) << quads;
  keys("r");
  EXPECT_TRUE(waitForTitle(display, window, grid, 10000))
      << windowTitle(display, window) << "\nwanted " << grid;
  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
}

// Keys typed into a field of the panel stay there: "d" and Escape (which
// would quit) edit the field; once it is left, "d" reaches the scene again.
TEST_F(TessviewPanel, KeysTypedIntoAFieldDoNotReachTheScene) {
  const std::string fixed = title(TessSettings());
  startWithLayout({}, fixed);
  // The screen rule's field; its title (ranges over the patches) is read,
  // not built.
  size_t from = child.out.size();
  click(waitForWidget("lod screen"));
  const std::string first = waitForNewTitle(fixed);
  ASSERT_EQ(first.rfind("triangles, ", 0), 0u) << first;
  click(waitForWidget("edge pixels", from));
  keys("d\x1b");
  // Once the field is left, "d" turns the domain once; "h", whose key list
  // comes after every earlier key has been taken, says when to look.
  from = child.out.size();
  keys("dh");
  ASSERT_TRUE(waitForOutput(keyListText(), from)) << child.out;
  const std::string next = windowTitle(display, window);
  EXPECT_EQ(next.rfind("quads, ", 0), 0u) << next << "\nbefore: " << first;
  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
}

// Tab hides the panel and shows it again; the scene is fitted beside the
// panel while it is shown, to the whole window while it is hidden.
TEST_F(TessviewPanel, TabShowsAndHidesThePanel) {
  const std::string why = windowPixelsUnreadable(glRenderer());
  if (!why.empty())
    GTEST_SKIP() << why;
  const TessSettings s = settings(Domain::Triangles, {3}, {3});
  startWithLayout({"--size", kSize, "--inner", "3", "--outer", "3"}, title(s));
  const Rect panel = waitForWidget("window");
  const Image shown = captureFirstFrame(display, window, 10000);
  tab();
  const Image hidden = captureAfterChange(display, window, shown, 10000);
  const int area = (panel.x1 - panel.x0) * (panel.y1 - panel.y0);
  EXPECT_GT(differing(shown, hidden, panel, true), area / 10) << "the panel went";
  EXPECT_GE(leftmostLit(shown, panel), panel.x1) << "the scene beside the panel";
  EXPECT_LT(leftmostLit(hidden, Rect{}), panel.x1) << "the scene across the whole window";
  tab();
  const Image again = captureAfterChange(display, window, hidden, 10000);
  EXPECT_GT(differing(hidden, again, panel, true), area / 10) << "the panel is back";
  EXPECT_EQ(differing(shown, again, panel, false), 0) << "the scene back beside it";
  EXPECT_EQ(windowTitle(display, window), title(s)) << "Tab leaves the title";
  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
}

// --no-panel: no panel until Tab.
TEST_F(TessviewPanel, NoPanelStartsWithoutIt) {
  const TessSettings s = settings(Domain::Triangles, {3}, {3});
  start({"--no-panel", "--panel-layout", "--size", kSize, "--inner", "3", "--outer", "3"});
  window = findWindow(display, title(s), 20000);
  ASSERT_NE(window, 0u) << "no window titled " << title(s);
  const bool pixels = windowPixelsUnreadable(glRenderer()).empty();
  Image first;
  if (pixels)
    first = captureFirstFrame(display, window, 10000);
  // The title is set in the first frame, before it is shown, and so would
  // a layout be printed.
  readChildOutput(child, 0);
  EXPECT_EQ(child.out.find("panel: "), std::string::npos) << child.out;
  EXPECT_EQ(child.out.rfind(keyListText(), 0), 0u) << "the key list names Tab: " << child.out;
  tab();
  const Rect panel = waitForWidget("window");
  if (pixels) {
    const Image shown = captureAfterChange(display, window, first, 10000);
    EXPECT_GT(differing(first, shown, panel, true),
              (panel.x1 - panel.x0) * (panel.y1 - panel.y0) / 10);
    EXPECT_GE(leftmostLit(shown, panel), panel.x1) << "the scene beside the panel";
  }
  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
}

// S writes the view alone, never the panel: beside where the panel is while
// it is shown.
TEST_F(TessviewPanel, SavedPicturesDoNotShowThePanel) {
  // A grid: the single patch's edge labels may reach past the part beside
  // the panel.
  const TessSettings s = settings(Domain::Quads, {4}, {4});
  const long long count = 16 * predictPrimitives(s, maxLevel);
  startWithLayout(
      {"--size", kSize, "--scene", "grid", "--domain", "quads", "--inner", "4", "--outer", "4"},
      sceneTitleText("grid", s, {}, count, count, maxLevel));
  const Rect panel = waitForWidget("window");
  keys("S");
  ASSERT_TRUE(waitForOutput("saved " + (dir / "tessview-1.png") + "\n")) << child.out;
  tab();
  keys("S");
  ASSERT_TRUE(waitForOutput("saved " + (dir / "tessview-2.png") + "\n")) << child.out;
  const Image withPanel = readPng(dir / "tessview-1.png");
  const Image without = readPng(dir / "tessview-2.png");
  ASSERT_EQ(withPanel.width, 600);
  EXPECT_GT(litPixels(without), 1000);
  // With the panel shown, the view beside it, and nothing where it is.
  EXPECT_GT(litPixels(withPanel), 1000);
  int underPanel = 0;
  for (int y = panel.y0; y < panel.y1; ++y)
    for (int x = std::max(panel.x0, 1); x < panel.x1; ++x)
      underPanel += withPanel.lit(x, y);
  EXPECT_EQ(underPanel, 0) << "the saved picture shows the panel";
  EXPECT_GE(leftmostLit(withPanel, panel), panel.x1);
  if (windowPixelsUnreadable(glRenderer()).empty()) {
    // The window shows the panel beside the same picture.
    tab();
    waitForWidget("window", child.out.size());
    const Image shown = captureWhen(
        display, window, [&](const Image& i) { return differing(i, withPanel, panel, true) > 0; },
        10000);
    EXPECT_GT(differing(shown, withPanel, panel, true), 1000);
    EXPECT_EQ(differing(shown, withPanel, panel, false), 0);
  }
  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
}

// --save-window writes the window as shown: the panel and the picture
// beside it.
TEST_F(TessviewPanel, SaveWindowWritesThePanelToo) {
  const std::vector<std::string> args = {"--size", kSize, "--inner", "3", "--outer", "3"};
  std::vector<std::string> shown = args, hidden = args;
  shown.insert(shown.end(), {"--save-window", "shown.png", "--panel-layout"});
  hidden.insert(hidden.end(), {"--save-window", "hidden.png", "--no-panel"});
  const RunResult withPanel = runTessview(shown, dir.path.string());
  ASSERT_EQ(withPanel.status, 0) << withPanel.err;
  EXPECT_NE(withPanel.out.find("saved shown.png\n"), std::string::npos) << withPanel.out;
  const RunResult without = runTessview(hidden, dir.path.string());
  ASSERT_EQ(without.status, 0) << without.err;
  const Rect panel = lastLayout(withPanel.out).at("window");
  const Image a = readPng(dir / "shown.png"), b = readPng(dir / "hidden.png");
  ASSERT_EQ(a.width, 600);
  ASSERT_EQ(b.width, 600);
  EXPECT_GT(differing(a, b, panel, true), (panel.x1 - panel.x0) * (panel.y1 - panel.y0) / 10);
  EXPECT_GE(leftmostLit(a, panel), panel.x1) << "the scene beside the panel";
  EXPECT_LT(leftmostLit(b, Rect{}), panel.x1) << "the scene across the whole window";

  const RunResult unwritable =
      runTessview({"--save-window", "no/such/folder/w.png"}, dir.path.string());
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("tessview: cannot write 'no/such/folder/w.png': "),
            std::string::npos)
      << unwritable.err;
}

// The inspectors, on, follow the view: the findings of the centre rule's
// cracks go once the fixed rule, which does not crack, is chosen, and come
// back with the centre rule, without another check asked for.
TEST_F(TessviewPanel, TheInspectorsFollowEachChange) {
  std::string fixed;
  const std::string centre = startCentreGrid(fixed);
  size_t from = child.out.size();
  click(waitForWidget("inspectors"));
  ASSERT_TRUE(waitForOutput("check: ", from)) << child.out;
  waitForWidget("finding 1", from);
  from = child.out.size();
  click(waitForWidget("lod fixed"));
  ASSERT_TRUE(waitForTitle(display, window, fixed, 10000)) << windowTitle(display, window);
  waitForWidget("finding 1", from, false);
  from = child.out.size();
  click(waitForWidget("lod centre"));
  ASSERT_TRUE(waitForTitle(display, window, centre, 10000)) << windowTitle(display, window);
  waitForWidget("finding 1", from);
  EXPECT_EQ(child.out.find("check: ", from), std::string::npos) << "printed again";
  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
}

// The findings of the last check are listed; selecting a crack marks that
// crack alone, also once the panel is hidden to see it (the scene then
// fitted to the whole window), until another check is asked for.
TEST_F(TessviewPanel, SelectingACrackMarksItAlone) {
  const std::string why = windowPixelsUnreadable(glRenderer());
  if (!why.empty())
    GTEST_SKIP() << why;
  std::string fixed;
  const std::string centre = startCentreGrid(fixed);
  ASSERT_EQ(centre.rfind("grid, ", 0), 0u) << centre;
  const float red[3] = {kCrackColor.r, kCrackColor.g, kCrackColor.b};
  const auto redPixels = [&](const Image& image) { return pixelsNear(image, red, 8); };
  const Image before = captureFirstFrame(display, window, 10000);
  const Rect panel = waitForWidget("window");
  // Hidden, the panel leaves the whole window to the scene: its blue title
  // bar is gone and the scene reaches where the panel was.
  const auto whole = [&](const Image& i) {
    int blue = 0;
    for (int y = panel.y0 + 2; y < panel.y0 + 12; ++y)
      for (int x = panel.x0 + 2; x < panel.x1 - 2; ++x)
        blue += i.at(x, y)[2] > i.at(x, y)[0] + 30;
    return blue == 0 && leftmostLit(i, Rect{}) < panel.x1;
  };

  size_t from = child.out.size();
  click(waitForWidget("inspectors"));
  ASSERT_TRUE(waitForOutput("check: ", from)) << child.out;
  ASSERT_NE(child.out.find("crack: ", from), std::string::npos) << child.out.substr(from);
  waitForWidget("finding 1", from);
  tab();
  const Image all = captureWhen(
      display, window,
      [&](const Image& i) { return whole(i) && redPixels(i) > 0 && i.rgb != before.rgb; }, 10000);
  from = child.out.size();
  tab();
  const Rect finding = waitForWidget("finding 1", from);
  captureWhen(
      display, window, [&](const Image& i) { return !whole(i); }, 10000);
  click(finding);
  tab();
  const Image one = captureWhen(
      display, window,
      [&](const Image& i) { return whole(i) && redPixels(i) > 0 && redPixels(i) < redPixels(all); },
      10000);
  EXPECT_GT(redPixels(one), 0);
  EXPECT_LT(redPixels(one) * 2, redPixels(all)) << "one crack of many";
  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
}

// The panel covers no more than a third of an 800-pixel window, and each
// crack selected in its list is drawn (red) beside it, never under it.
TEST_F(TessviewPanel, ASelectedCrackIsNeverUnderThePanel) {
  const std::string why = windowPixelsUnreadable(glRenderer());
  if (!why.empty())
    GTEST_SKIP() << why;
  std::string fixed;
  startCentreGrid(fixed, "800x700");
  const Rect panel = waitForWidget("window");
  EXPECT_LE(panel.x1, 800 / 3);
  const float red[3] = {kCrackColor.r, kCrackColor.g, kCrackColor.b};
  const auto redPixels = [&](const Image& image) { return pixelsNear(image, red, 8); };
  size_t from = child.out.size();
  click(waitForWidget("inspectors"));
  ASSERT_TRUE(waitForOutput("check: ", from)) << child.out;
  waitForWidget("finding 1", from);
  const std::map<std::string, Rect> layout = lastLayout(child.out);
  Image last = captureWhen(
      display, window, [&](const Image& i) { return redPixels(i) > 0; }, 10000);
  const int all = redPixels(last);
  int tried = 0;
  for (int n = 0; layout.count("finding " + std::to_string(n)) > 0; ++n) {
    const std::string name = "finding " + std::to_string(n);
    click(layout.at(name));
    // That crack alone: some red, less than all the cracks'.
    const Image one = captureWhen(
        display, window,
        [&](const Image& i) { return i.rgb != last.rgb && redPixels(i) > 0 && redPixels(i) < all; },
        10000);
    EXPECT_GT(redPixels(one), 0) << name << " is not in view";
    EXPECT_LT(redPixels(one), all) << name << " is not alone";
    int under = 0;
    for (int y = 1; y < one.height; ++y)
      for (int x = 1; x < panel.x1; ++x)
        under += nearColor(one.at(x, y), red, 8);
    EXPECT_EQ(under, 0) << name;
    last = one;
    click(layout.at(name)); // unselected again: every crack marked
    last = captureWhen(
        display, window, [&](const Image& i) { return redPixels(i) == all; }, 10000);
    ++tried;
  }
  EXPECT_GE(tried, 3);
  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
}
