// The window's control panel as plain data: what each control changes, the
// levels shown for a domain, the step buttons as the keys, and GL's segment
// counts the panel shows.
#include "tessview/core/panel_model.h"

#include <gtest/gtest.h>

using namespace tessview;

namespace {

// Checks by value how the panel's controls edit an Explorer and its Options, without opening a
// window. Small builders make a ControlInput, applyControl edits the state in place, and the tests
// compare the result with an expected state or with what applyKey does. Later tests cover the text
// and choices the panel shows, its command-line options, and the pixel split between panel and
// scene. kMax is the level limit handed to applyControl, applyKey and segmentText: levels may be
// set up to kMax + 1, while segment counts stop at kMax.
const int kMax = 64;

ControlInput choice(Control control, int value) {
  ControlInput in;
  in.control = control;
  in.choice = value;
  return in;
}
ControlInput toggle(Control control, bool on) {
  ControlInput in;
  in.control = control;
  in.on = on;
  return in;
}
// The index counts from 0 while the labels count from 1, so outer index 2 is "outer 3". Only the
// sliders pass a value; the step buttons leave it at 0 because they work from the level already
// set.
ControlInput level(Control control, bool inner, int index, float value = 0.0f) {
  ControlInput in;
  in.control = control;
  in.level = {inner, index};
  in.value = value;
  return in;
}
ControlInput number(Control control, float value) {
  ControlInput in;
  in.control = control;
  in.value = value;
  return in;
}

// The two objects applyControl may edit, kept together so that a row's prepare and expect
// functions can reach both.
struct State {
  Explorer explorer;
  Options options;
};

} // namespace

// Each control against the state it starts from: what it changes, and the
// effect the window acts on.
TEST(PanelModel, EachControlChangesItsPartOfTheState) {
  // Both function pointers take lambdas without captures, so a row can't use local variables of
  // the test; add a field here if a row needs more data.
  struct Row {
    const char* what;
    ControlInput input;
    void (*prepare)(State&);
    void (*expect)(State&); // the expected state, from the start
    KeyEffect effect;
  };
  const auto none = [](State&) {};
  // Nothing marks a control that is already at the chosen value or doesn't apply here, and
  // Unchanged a step that can't go further, such as inner 1 at its bottom of 1. Sliders round to
  // tenths, so 3.46 becomes 3.5, and stop one above the limit, so 500 becomes 65.
  const Row rows[] = {
      {"domain", choice(Control::Domain, 2), none,
       [](State& s) { s.explorer.settings.domain = Domain::Isolines; }, KeyEffect::Redraw},
      {"the domain set", choice(Control::Domain, 0), none, none, KeyEffect::Nothing},
      {"a domain in a scene of its own", choice(Control::Domain, 2),
       [](State& s) {
         // Terrain keeps its own domain: choosing Isolines must leave Quads in place.
         s.options.scene = SceneKind::Terrain;
         s.explorer.settings.domain = Domain::Quads;
       },
       [](State& s) {
         // The expected state starts from defaults and never sees prepare, so the prepared values
         // have to be set again here.
         s.options.scene = SceneKind::Terrain;
         s.explorer.settings.domain = Domain::Quads;
       },
       KeyEffect::Nothing},
      {"spacing", choice(Control::Spacing, 2), none,
       [](State& s) { s.explorer.settings.spacing = Spacing::FractionalOdd; }, KeyEffect::Redraw},
      {"point mode", toggle(Control::PointMode, true), none,
       [](State& s) { s.explorer.settings.pointMode = true; }, KeyEffect::Redraw},
      {"fill", toggle(Control::Fill, true), none, [](State& s) { s.explorer.fill = true; },
       KeyEffect::Redraw},
      {"dots", toggle(Control::Dots, true), none, [](State& s) { s.explorer.dots = true; },
       KeyEffect::Redraw},
      {"colour", choice(Control::Color, 2), none,
       [](State& s) { s.explorer.color = ColorMode::Patches; }, KeyEffect::Redraw},
      {"level rule", choice(Control::Lod, 2), none,
       [](State& s) { s.options.lod = LevelRule::Screen; }, KeyEffect::Redraw},
      {"edge pixels", number(Control::EdgePixels, 8), none,
       [](State& s) { s.options.edgePixels = 8; }, KeyEffect::Redraw},
      {"edge pixels of 0", number(Control::EdgePixels, 0), none, none, KeyEffect::Nothing},
      {"cull", toggle(Control::Cull, true), none, [](State& s) { s.options.cull = true; },
       KeyEffect::Redraw},
      {"a slider, to 0.1", level(Control::Level, false, 2, 3.46f), none,
       [](State& s) { s.explorer.settings.outer[2] = 3.5f; }, KeyEffect::Redraw},
      {"a slider above the top", level(Control::Level, true, 0, 500.0f), none,
       [](State& s) { s.explorer.settings.inner[0] = kMax + 1; }, KeyEffect::Redraw},
      {"a slider of a level the domain does not use", level(Control::Level, false, 3, 5.0f), none,
       none, KeyEffect::Nothing},
      {"inner 2 +, quads", level(Control::LevelUp, true, 1),
       [](State& s) { s.explorer.settings.domain = Domain::Quads; },
       [](State& s) {
         // Quads is needed because the default domain, triangles, has no second inner level to
         // step.
         s.explorer.settings.domain = Domain::Quads;
         s.explorer.settings.inner[1] = 2;
       },
       KeyEffect::Redraw},
      {"outer 1 +", level(Control::LevelUp, false, 0), none,
       [](State& s) { s.explorer.settings.outer[0] = 2; }, KeyEffect::Redraw},
      {"outer 2 - from 3, the selection kept", level(Control::LevelDown, false, 1),
       [](State& s) {
         s.explorer.settings.outer[1] = 3;
         // A selection other than the stepped level shows that the button uses its own index:
         // outer 2 goes from 3 to 2 and the selection stays 4.
         s.explorer.outerSelection = 4;
       },
       [](State& s) {
         s.explorer.settings.outer[1] = 2;
         s.explorer.outerSelection = 4;
       },
       KeyEffect::Redraw},
      {"inner 1 - at 1", level(Control::LevelDown, true, 0), none, none, KeyEffect::Unchanged},
      {"scene grid", choice(Control::Scene, static_cast<int>(SceneKind::Grid)), none,
       [](State& s) { s.options.scene = SceneKind::Grid; }, KeyEffect::Redraw},
      {"scene mesh without a mesh", choice(Control::Scene, static_cast<int>(SceneKind::Mesh)), none,
       none, KeyEffect::Nothing},
  };
  for (const Row& row : rows) {
    State state, expected;
    // Both states get the patch scene's default grid, so they begin alike before prepare and
    // expect run.
    state.options.grid = expected.options.grid = defaultGrid(SceneKind::Patch);
    row.prepare(state);
    row.expect(expected);
    // Copied after prepare and before applyControl, which changes state.explorer; a later copy
    // would hold the result instead of the start.
    const Explorer start = state.explorer;
    const ControlEffect effect =
        applyControl(state.explorer, state.options, start, row.input, kMax);
    EXPECT_EQ(effect.effect, row.effect) << row.what;
    // The whole state is compared, field by field, so a control that also disturbs a neighbouring
    // setting fails its row. A new row that changes a field not listed below needs a comparison of
    // its own.
    const TessSettings& a = state.explorer.settings;
    const TessSettings& b = expected.explorer.settings;
    EXPECT_EQ(a.domain, b.domain) << row.what;
    EXPECT_EQ(a.spacing, b.spacing) << row.what;
    EXPECT_EQ(a.pointMode, b.pointMode) << row.what;
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(a.inner[i], b.inner[i]) << row.what << " inner " << i;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(a.outer[i], b.outer[i]) << row.what << " outer " << i;
    EXPECT_EQ(state.explorer.fill, expected.explorer.fill) << row.what;
    EXPECT_EQ(state.explorer.dots, expected.explorer.dots) << row.what;
    EXPECT_EQ(state.explorer.color, expected.explorer.color) << row.what;
    EXPECT_EQ(state.explorer.outerSelection, expected.explorer.outerSelection) << row.what;
    EXPECT_EQ(state.explorer.innerSelection, expected.explorer.innerSelection) << row.what;
    EXPECT_EQ(state.options.lod, expected.options.lod) << row.what;
    EXPECT_EQ(state.options.edgePixels, expected.options.edgePixels) << row.what;
    EXPECT_EQ(state.options.cull, expected.options.cull) << row.what;
    EXPECT_EQ(state.options.scene, expected.options.scene) << row.what;
  }
}

// The subdiv scene's spacing stays equal: the panel refuses fractional
// spacing with the command line's reason, and the s key's next spacing is
// the one refused.
TEST(PanelModel, TheSubdivSceneRefusesFractionalSpacingWithItsReason) {
  for (const Spacing spacing : {Spacing::FractionalEven, Spacing::FractionalOdd}) {
    State state;
    state.options.scene = SceneKind::Subdiv;
    const Explorer start = state.explorer;
    const ControlEffect effect =
        applyControl(state.explorer, state.options, start,
                     choice(Control::Spacing, static_cast<int>(spacing)), kMax);
    // A refusal is Unchanged together with a reason in why, and the spacing remains at the
    // default, Equal.
    EXPECT_EQ(effect.effect, KeyEffect::Unchanged) << spacingName(spacing);
    EXPECT_EQ(effect.why, std::string("the subdiv scene takes equal spacing only, not ") +
                              spacingName(spacing) +
                              ": a transition edge's two halves are rounded to their own segment "
                              "counts, which fractional spacing does not keep")
        << spacingName(spacing);
    EXPECT_EQ(state.explorer.settings.spacing, Spacing::Equal) << spacingName(spacing);
  }
  // From Equal the next spacing is FractionalEven, one of the two refused in the loop above.
  EXPECT_EQ(nextSpacing(Spacing::Equal), Spacing::FractionalEven);
  // The same choice in the bezier scene goes through, which ties the refusal to the subdiv scene
  // and not to the control.
  State bezier;
  bezier.options.scene = SceneKind::Bezier;
  const Explorer start = bezier.explorer;
  const ControlEffect effect =
      applyControl(bezier.explorer, bezier.options, start,
                   choice(Control::Spacing, static_cast<int>(Spacing::FractionalOdd)), kMax);
  EXPECT_EQ(effect.effect, KeyEffect::Redraw);
  EXPECT_EQ(bezier.explorer.settings.spacing, Spacing::FractionalOdd);
}

// The step buttons are the keys with that level selected: at every level
// from the bottom to past the top, the same levels and the same message.
TEST(PanelModel, StepButtonsAreTheKeysOfTheirLevel) {
  // The start levels cover the bottom (1), fractions (1.5 and 64.5), a plain middle (7) and the
  // top, 65, which is kMax + 1. The results are compared with each other and not with fixed
  // numbers, so the test holds for whatever step the keys use.
  for (const bool up : {false, true})
    for (const float from : {1.0f, 1.5f, 7.0f, 64.5f, 65.0f}) {
      Explorer byButton;
      byButton.settings.domain = Domain::Quads;
      byButton.settings.outer[2] = from;
      // Copied before the button acts, so both ways begin from the same levels.
      Explorer byKeys = byButton;
      const Explorer start = byButton;
      Options options;
      ControlInput in = level(up ? Control::LevelUp : Control::LevelDown, false, 2);
      const ControlEffect effect = applyControl(byButton, options, start, in, kMax);
      std::string why;
      // The digit selects outer level 3, index 2, and the next key steps it. Only the step's
      // effect is compared with the button's.
      applyKey(byKeys, start, '3', kMax, why);
      const KeyEffect keyEffect = applyKey(byKeys, start, up ? '*' : '/', kMax, why);
      EXPECT_EQ(effect.effect, keyEffect) << from << (up ? " up" : " down");
      EXPECT_EQ(effect.why, why) << from;
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(byButton.settings.outer[i], byKeys.settings.outer[i]) << from << " outer " << i;
      // The keys had to select a level first and the button did not, so the selection is checked
      // against its default instead of against byKeys.
      EXPECT_EQ(byButton.outerSelection, 0) << "the keys' selection stays";
    }
}

TEST(PanelModel, ShowsTheLevelsTheDomainUses) {
  // Joining the labels into one string lets a single comparison check their number, order and
  // one-based numbering.
  const auto labels = [](Domain d) {
    std::string text;
    for (const LevelRef& l : shownLevels(d))
      text += levelLabel(l) + ";";
    return text;
  };
  EXPECT_EQ(labels(Domain::Triangles), "inner 1;outer 1;outer 2;outer 3;");
  EXPECT_EQ(labels(Domain::Quads), "inner 1;inner 2;outer 1;outer 2;outer 3;outer 4;");
  EXPECT_EQ(labels(Domain::Isolines), "outer 1;outer 2;");
}

// Only scenes the options can build; another scene takes its own domain,
// grid and options.
TEST(PanelModel, OffersTheScenesTheOptionsCanBuild) {
  Options o;
  o.grid = defaultGrid(SceneKind::Patch);
  const std::vector<SceneKind> plain = {SceneKind::Patch, SceneKind::Grid, SceneKind::Terrain};
  EXPECT_EQ(offeredScenes(o), plain);
  o.mesh = "m.obj";
  o.patches = "p.bezier";
  const std::vector<SceneKind> all = {SceneKind::Patch, SceneKind::Grid,   SceneKind::Terrain,
                                      SceneKind::Mesh,  SceneKind::Bezier, SceneKind::Subdiv};
  EXPECT_EQ(offeredScenes(o), all);

  // Values terrain can't keep: it must come back with Quads and a flat surface. optionsForScene
  // returns a new Options and leaves o alone, which the last check relies on, as it expects
  // Isolines still.
  o.settings.domain = Domain::Isolines;
  o.surface = Surface::Pn;
  const Options terrain = optionsForScene(o, SceneKind::Terrain);
  EXPECT_EQ(terrain.settings.domain, Domain::Quads);
  EXPECT_EQ(terrain.grid, defaultGrid(SceneKind::Terrain));
  EXPECT_EQ(terrain.surface, Surface::Flat);
  // The value decides: the patch scene's default grid was replaced by terrain's default, while 3
  // counts as the user's own.
  o.grid = 3; // given: kept
  EXPECT_EQ(optionsForScene(o, SceneKind::Terrain).grid, 3);
  EXPECT_EQ(optionsForScene(o, SceneKind::Grid).settings.domain, Domain::Isolines);
}

TEST(PanelModel, SegmentTextIsGLsCountsInTheTitlesOrder) {
  TessSettings quads;
  quads.domain = Domain::Quads;
  // Fractional odd spacing rounds up to an odd count: inner 3.5 gives 5 and 2 gives 3, and outer
  // 1, 2, 3, 4 give 1, 3, 3, 5. With no patch list the counts come from the settings.
  quads.spacing = Spacing::FractionalOdd;
  quads.inner[0] = 3.5f;
  quads.inner[1] = 2.0f;
  for (int i = 0; i < 4; ++i)
    quads.outer[i] = static_cast<float>(i + 1);
  EXPECT_EQ(segmentText(quads, {}, kMax), "inner 5 3, outer 1 3 3 5");

  TessSettings lines;
  lines.domain = Domain::Isolines;
  // Equal spacing, the default, rounds up to a whole number and stops at the limit: 2.5 gives 3
  // and 100 gives 64. Isolines show no inner part.
  lines.outer[0] = 2.5f;
  lines.outer[1] = 100.0f;
  EXPECT_EQ(segmentText(lines, {}, kMax), "outer 3 64");

  TessSettings triangles;
  // With a patch list the text gives the range over the patches that are drawn. The patch named
  // gone keeps its default levels and is counted as discarded, outside the ranges.
  PatchLevels a, b, gone;
  a.patch = 0;
  b.patch = 1;
  gone.patch = 2;
  for (int i = 0; i < 4; ++i) {
    a.outer[i] = 2.0f;
    b.outer[i] = 5.0f;
  }
  // An inner level of 1 beside outer levels of 2 is treated as just above 1 and rounds up to 2, so
  // the inner range is 2-4 and not 1-4.
  a.inner[0] = 1.0f; // raised by GL beside outer levels above 1
  b.inner[0] = 4.0f;
  EXPECT_EQ(segmentText(triangles, {a, b, gone}, kMax),
            "inner 2-4, outer 2-5 2-5 2-5, 1 discarded");
  // When no patch is left there are no ranges, and the word stands without a count.
  EXPECT_EQ(segmentText(triangles, {gone}, kMax), "discarded");
}

// The panel's options belong to the window: in batch mode they are bad usage.
TEST(PanelModel, PanelOptionsBelongToTheWindow) {
  for (const char* option : {"--no-panel", "--panel-layout"}) {
    const char* window[] = {"tessview", option};
    Options o;
    std::string error;
    // ASSERT ends the test here, since the checks below mean nothing if parsing failed.
    ASSERT_TRUE(parseOptions(2, window, o, error)) << error;
    // The two options are independent: --panel-layout leaves the panel on, and --no-panel doesn't
    // ask for the layout.
    EXPECT_EQ(o.panel, std::string(option) != "--no-panel");
    EXPECT_EQ(o.panelLayout, std::string(option) == "--panel-layout");
    const char* batch[] = {"tessview", "--render", "out.png", option};
    EXPECT_FALSE(parseOptions(4, batch, o, error));
    EXPECT_EQ(error, "tessview: " + std::string(option) +
                         " does not belong to batch mode (--render, --check) (accepted: in "
                         "the window)");
  }
  const char* picture[] = {"tessview", "--save-window", "w.png"};
  Options o;
  std::string error;
  ASSERT_TRUE(parseOptions(3, picture, o, error)) << error;
  EXPECT_EQ(o.windowPicture, "w.png");
}

// The panel covers no more than a third of an 800-pixel window, and the
// scene's part starts where the panel ends; in narrow windows the panel
// keeps its margins.
TEST(PanelArea, AtEightHundredPixelsThePanelTakesAThird) {
  // The rows fit a panel of window width less 16, held between 0 and 258, with the scene starting
  // 8 further right: 200 gives 184 and 192, and 10 gives 0 and 8.
  const struct {
    int window, panelWidth, sceneLeft;
  } rows[] = {{800, 258, 266}, {1200, 258, 266}, {600, 258, 266}, {200, 184, 192}, {10, 0, 8}};
  for (const auto& row : rows) {
    const PanelArea area = panelArea(row.window);
    EXPECT_EQ(area.panelWidth, row.panelWidth) << row.window;
    EXPECT_EQ(area.sceneLeft, row.sceneLeft) << row.window;
  }
  // Integer division makes the bound 266, exactly where the scene starts, so a panel one pixel
  // wider would fail.
  EXPECT_LE(panelArea(800).sceneLeft, 800 / 3);
}

// beside() takes the whole clip space's width to the part from left to the
// right edge, for any w, and leaves y, z and w alone.
TEST(PanelArea, BesideMovesTheFittedPictureIntoThePartRightOfThePanel) {
  const struct { int left, width; } rows[] = {{266, 800}, {0, 800}, {100, 300}};
  for (const auto& row : rows) {
    const tesskit::Matrix4 m = beside(row.left, row.width);
    // A w other than 1 shows that the shift scales with w; a constant shift would be right only at
    // w = 1.
    for (const float w : {1.0f, 2.5f}) {
      for (const float x : {-1.0f, 0.0f, 1.0f}) {
        // x is the position after the division by w, so it is multiplied by w first to give the
        // clip coordinate.
        const tesskit::Vector4 c = m * tesskit::Vector4(x * w, 0.3f * w, 0.2f, w);
        // The pixel the window's viewport puts it at.
        const float pixel = (c.x / c.w * 0.5f + 0.5f) * static_cast<float>(row.width);
        // For left 266 and width 800, x of -1, 0 and 1 must land on pixels 266, 533 and 800. A
        // left of 0 leaves the picture where it was.
        const float expected = static_cast<float>(row.left) +
                               (x * 0.5f + 0.5f) * static_cast<float>(row.width - row.left);
        EXPECT_NEAR(pixel, expected, 1e-3f) << row.left << " " << row.width << " x " << x;
        EXPECT_FLOAT_EQ(c.y, 0.3f * w);
        EXPECT_FLOAT_EQ(c.z, 0.2f);
        EXPECT_FLOAT_EQ(c.w, w);
      }
    }
  }
}
