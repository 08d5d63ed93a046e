#pragma once
// The window's control panel as plain data: which controls it offers for a
// state, and what each one changes in the explorer and the options. Pure:
// no GL, no ImGui; the panel's drawing (modes/panel.h) only shows this
// state and reports which control the user touched.
//
// The panel changes the same things as the keys, the same way: a level's
// - and + buttons are that level's selection and the key "-"/"+" (inner) or
// "/"/"*" (outer), so the limits (1 and GL_MAX_TESS_GEN_LEVEL + 1) and the
// messages of a step that changes nothing are the keys' own.

#include "tessview/core/explorer.h"
#include "tessview/core/options.h"
#include "tessview/core/rules.h"

#include <tesskit/math/matrix4.h>

#include <string>
#include <vector>

namespace tessview {

// The scenes the panel offers: those the options can build without a file
// the user did not give (patch, grid and terrain always; mesh with --mesh,
// bezier with --patches).
std::vector<SceneKind> offeredScenes(const Options& options);

// The options for another scene: the domain the scene is made of (or the
// current one where any serves), the default grid of the scene when the
// grid was the old scene's default, and the scene's own options (surface,
// cage) only where they belong.
Options optionsForScene(const Options& options, SceneKind scene);

// One level's row: an inner or outer level, index from 0.
struct LevelRef {
  bool inner = true;
  int index = 0;
};
// The rows the panel shows for a domain: the levels it uses, inner first.
std::vector<LevelRef> shownLevels(Domain domain);
// "inner 1", "outer 3": the row's label, numbered as the keys number them.
std::string levelLabel(const LevelRef& level);

enum class Control {
  Scene,      // choice: a SceneKind
  Domain,     // choice: a Domain
  Spacing,    // choice: a Spacing
  PointMode,  // on
  Fill,       // on
  Dots,       // on
  Color,      // choice: a ColorMode
  Lod,        // choice: a LevelRule
  EdgePixels, // value
  Cull,       // on
  Level,      // level, value: the slider
  LevelDown,  // level: the "-" button
  LevelUp,    // level: the "+" button
  Inspectors, // on: the inspectors (key c) on, or their findings cleared
};

// One control the user touched, with its new value.
struct ControlInput {
  Control control = Control::Fill;
  int choice = 0;
  bool on = false;
  float value = 0.0f;
  LevelRef level;
};

// What a control did, for the window to act on as it acts on a key.
struct ControlEffect {
  KeyEffect effect = KeyEffect::Nothing; // Redraw, Unchanged (with why) or Nothing
  std::string why;
  bool sceneChanged = false;  // options.scene changed: the scene is built anew
  bool runCheck = false;      // Inspectors on: check the view as key c does
  bool clearFindings = false; // Inspectors off
};

// Applies one control to the explorer and options. maxLevel is the driver's
// GL_MAX_TESS_GEN_LEVEL. A slider's value is rounded to 0.1 and kept within
// 1 and maxLevel + 1, as the keys keep it; a choice of the value already
// set, or a domain in a scene made of one domain, changes nothing.
ControlEffect applyControl(Explorer& explorer, Options& options, const Explorer& start,
                           const ControlInput& input, int maxLevel);

// Where the panel goes in a window windowWidth pixels wide: at the top left,
// kPanelMargin from the edges, panelWidth wide: kPanelWidth, so that with
// its margin it covers a third of the default 800-pixel window and no more
// (narrower only where the window leaves less); the scene is fitted into
// the rest, from sceneLeft to the right edge, so nothing of it lies under
// the panel.
constexpr int kPanelMargin = 8;
constexpr int kPanelWidth = 800 / 3 - kPanelMargin;
struct PanelArea {
  int panelWidth = 0;
  int sceneLeft = 0;
};
PanelArea panelArea(int windowWidth);

// The transform after a projection fitted to a picture of (windowWidth -
// left) pixels across that puts that picture at [left, windowWidth) of the
// whole window's clip space, unstretched (the heights are the same).
tesskit::Matrix4 beside(int left, int windowWidth);

// GL's segment counts for the levels the domain uses, in the title's order:
// "inner 3, outer 2 2 2", or each as its range over the patches GL keeps
// ("inner 2-5 2-5, outer 1-5 ..."), with ", 3 discarded" when GL discards
// some; "discarded" when it discards all. patches empty: the set levels of
// layout stand for every patch.
std::string segmentText(const TessSettings& layout, const std::vector<PatchLevels>& patches,
                        int maxLevel);

} // namespace tessview
