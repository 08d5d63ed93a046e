#include "tessview/core/panel_model.h"

#include "tessview/core/scenes.h"

#include <algorithm>
#include <cmath>

namespace tessview {

namespace {

// Whether the options name the file the scene needs (scenes that need none
// always have it).
bool hasInput(const Options& options, const SceneDescriptor& scene) {
  switch (scene.input) {
  case SceneInput::None:
  case SceneInput::Heightmap:
    return true;
  case SceneInput::Mesh:
  case SceneInput::SubdivCage:
    return !options.mesh.empty();
  case SceneInput::BezierPatches:
    return !options.patches.empty();
  }
  return false;
}

} // namespace

std::vector<SceneKind> offeredScenes(const Options& options) {
  std::vector<SceneKind> scenes;
  for (const SceneDescriptor& d : sceneTable())
    if (hasInput(options, d))
      scenes.push_back(d.kind);
  return scenes;
}

Options optionsForScene(const Options& options, SceneKind scene) {
  const SceneDescriptor& to = sceneDescriptor(scene);
  Options o = options;
  if (o.grid == sceneDescriptor(o.scene).defaultGrid)
    o.grid = to.defaultGrid;
  o.scene = scene;
  if (to.fixedDomain)
    o.settings.domain = *to.fixedDomain;
  if (!to.surfaces)
    o.surface = Surface::Flat;
  if (!to.cage)
    o.cage = false;
  return o;
}

std::vector<LevelRef> shownLevels(Domain domain) {
  const UsedLevels used = usedLevels(domain);
  std::vector<LevelRef> rows;
  for (int i = 0; i < used.inner; ++i)
    rows.push_back({true, i});
  for (int i = 0; i < used.outer; ++i)
    rows.push_back({false, i});
  return rows;
}

std::string levelLabel(const LevelRef& level) {
  return (level.inner ? "inner " : "outer ") + std::to_string(level.index + 1);
}

namespace {

// A choice that differs from the value set: set it and redraw.
template <typename T>
ControlEffect choose(T& field, int choice) {
  ControlEffect effect;
  const T chosen = static_cast<T>(choice);
  if (field != chosen) {
    field = chosen;
    effect.effect = KeyEffect::Redraw;
  }
  return effect;
}

// A level's step button: the key of that level, with that level selected.
ControlEffect stepLevel(Explorer& e, const Explorer& start, const LevelRef& level, bool up,
                        int maxLevel) {
  Explorer stepped = e;
  stepped.innerSelection = level.inner ? level.index + 1 : e.innerSelection;
  stepped.outerSelection = level.inner ? e.outerSelection : level.index + 1;
  const unsigned char key = level.inner ? (up ? '+' : '-') : (up ? '*' : '/');
  ControlEffect effect;
  effect.effect = applyKey(stepped, start, key, maxLevel, effect.why);
  // The keys' selection stays as the user made it.
  stepped.innerSelection = e.innerSelection;
  stepped.outerSelection = e.outerSelection;
  e = stepped;
  return effect;
}

} // namespace

ControlEffect applyControl(Explorer& e, Options& options, const Explorer& start,
                           const ControlInput& in, int maxLevel) {
  ControlEffect effect;
  switch (in.control) {
  case Control::Scene: {
    const SceneKind scene = static_cast<SceneKind>(in.choice);
    const std::vector<SceneKind> offered = offeredScenes(options);
    if (scene == options.scene || std::find(offered.begin(), offered.end(), scene) == offered.end())
      return effect;
    options = optionsForScene(options, scene);
    e.settings.domain = options.settings.domain;
    effect.effect = KeyEffect::Redraw;
    effect.sceneChanged = true;
    return effect;
  }
  case Control::Domain:
    if (sceneDomain(options.scene) >= 0)
      return effect;
    return choose(e.settings.domain, in.choice);
  case Control::Spacing: {
    effect.why = spacingRefusal(options.scene, static_cast<Spacing>(in.choice));
    if (!effect.why.empty()) {
      effect.effect = KeyEffect::Unchanged;
      return effect;
    }
    return choose(e.settings.spacing, in.choice);
  }
  case Control::PointMode:
    return choose(e.settings.pointMode, in.on);
  case Control::Fill:
    return choose(e.fill, in.on);
  case Control::Dots:
    return choose(e.dots, in.on);
  case Control::Color:
    return choose(e.color, in.choice);
  case Control::Lod:
    return choose(options.lod, in.choice);
  case Control::EdgePixels: {
    // The accepted range of --edge-pixels: above 0, up to 1e6.
    if (!(in.value > 0.0f) || in.value > 1e6f || in.value == options.edgePixels)
      return effect;
    options.edgePixels = in.value;
    effect.effect = KeyEffect::Redraw;
    return effect;
  }
  case Control::Cull:
    return choose(options.cull, in.on);
  case Control::Level: {
    const UsedLevels used = usedLevels(e.settings.domain);
    if (in.level.index < 0 || in.level.index >= (in.level.inner ? used.inner : used.outer) ||
        !std::isfinite(in.value))
      return effect;
    const double tenths = std::round(static_cast<double>(in.value) * 10.0) / 10.0;
    const float level = static_cast<float>(std::clamp(tenths, 1.0, maxLevel + 1.0));
    float& set =
        in.level.inner ? e.settings.inner[in.level.index] : e.settings.outer[in.level.index];
    if (set != level) {
      set = level;
      effect.effect = KeyEffect::Redraw;
    }
    return effect;
  }
  case Control::LevelDown:
  case Control::LevelUp:
    return stepLevel(e, start, in.level, in.control == Control::LevelUp, maxLevel);
  case Control::Inspectors:
    effect.runCheck = in.on;
    effect.clearFindings = !in.on;
    return effect;
  }
  return effect;
}

namespace {

struct Range {
  int low = 0;
  int high = 0;
  bool any = false;
  void add(int n) {
    low = any ? std::min(low, n) : n;
    high = any ? std::max(high, n) : n;
    any = true;
  }
  std::string text() const {
    return low == high ? std::to_string(low) : std::to_string(low) + "-" + std::to_string(high);
  }
};

} // namespace

std::string segmentText(const TessSettings& layout, const std::vector<PatchLevels>& patches,
                        int maxLevel) {
  std::vector<TessSettings> each;
  if (patches.empty())
    each.push_back(layout);
  for (const PatchLevels& p : patches)
    each.push_back(withLevels(layout, p));
  Range inner[2], outer[4];
  int discarded = 0;
  for (const TessSettings& s : each) {
    if (patchDiscarded(s)) {
      ++discarded;
      continue;
    }
    const EffectiveLevels levels = effectiveLevels(s, maxLevel);
    for (int i = 0; i < 2; ++i)
      inner[i].add(levels.inner[i]);
    for (int i = 0; i < 4; ++i)
      outer[i].add(levels.outer[i]);
  }
  if (discarded == static_cast<int>(each.size()))
    return "discarded";
  const UsedLevels used = usedLevels(layout.domain);
  std::string text;
  if (used.inner > 0) {
    text = "inner";
    for (int i = 0; i < used.inner; ++i)
      text += " " + inner[i].text();
    text += ", ";
  }
  text += "outer";
  for (int i = 0; i < used.outer; ++i)
    text += " " + outer[i].text();
  if (discarded > 0)
    text += ", " + std::to_string(discarded) + " discarded";
  return text;
}

PanelArea panelArea(int windowWidth) {
  PanelArea area;
  area.panelWidth = std::max(0, std::min(kPanelWidth, windowWidth - 2 * kPanelMargin));
  area.sceneLeft = kPanelMargin + area.panelWidth;
  return area;
}

tesskit::Matrix4 beside(int left, int windowWidth) {
  // Clip x from [-w, w] to [(2 * left / W - 1) w, w]: x' = share * x +
  // (1 - share) * w, share the part's fraction of the width (rows first).
  const float width = static_cast<float>(windowWidth);
  const float share = (width - static_cast<float>(left)) / width;
  return tesskit::Matrix4(share, 0, 0, 1.0f - share, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

} // namespace tessview
