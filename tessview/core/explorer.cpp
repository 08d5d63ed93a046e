#include "tessview/core/explorer.h"

#include <algorithm>
#include <cmath>

namespace tessview {

namespace {

const Domain kNextDomain[] = {Domain::Quads, Domain::Isolines, Domain::Triangles};
const Spacing kNextSpacing[] = {Spacing::FractionalEven, Spacing::FractionalOdd, Spacing::Equal};
const ColorMode kNextColor[] = {ColorMode::Levels, ColorMode::Patches, ColorMode::Shade};

// One level stepped, rounded to four decimals, within 1 and top.
float stepped(float level, double step, double top) {
  const double next = std::round((static_cast<double>(level) + step) * 1e4) / 1e4;
  return static_cast<float>(std::clamp(next, 1.0, top));
}

// Steps the selected inner or outer levels that the domain uses; says why
// when none of them changes.
KeyEffect stepLevels(Explorer& e, bool inner, double step, int maxLevel, std::string& why) {
  TessSettings& s = e.settings;
  const std::string domain = domainName(s.domain);
  const std::string kind = inner ? "inner" : "outer";
  const UsedLevels used = usedLevels(s.domain);
  const int count = inner ? used.inner : used.outer;
  const int selection = inner ? e.innerSelection : e.outerSelection;
  if (count == 0) {
    why = domain + " use no " + kind + " level";
    return KeyEffect::Unchanged;
  }
  if (selection > count) {
    why = domain + " use no " + kind + " level " + std::to_string(selection);
    return KeyEffect::Unchanged;
  }
  float* levels = inner ? s.inner : s.outer;
  const int first = selection == 0 ? 1 : selection;
  const int last = selection == 0 ? count : selection;
  const double top = maxLevel + 1.0;
  bool changed = false;
  for (int n = first; n <= last; ++n) {
    const float next = stepped(levels[n - 1], step, top);
    changed = changed || next != levels[n - 1];
    levels[n - 1] = next;
  }
  if (changed)
    return KeyEffect::Redraw;
  why = first == last
            ? kind + " level " + std::to_string(first) + " is"
            : kind + " levels " + std::to_string(first) + "-" + std::to_string(last) + " are";
  why += step < 0 ? " already at 1, the lowest"
                  : " already at " + std::to_string(maxLevel + 1) +
                        ", the highest (GL_MAX_TESS_GEN_LEVEL + 1)";
  return KeyEffect::Unchanged;
}

} // namespace

Spacing nextSpacing(Spacing spacing) { return kNextSpacing[static_cast<int>(spacing)]; }

KeyEffect applyKey(Explorer& e, const Explorer& start, unsigned char key, int maxLevel,
                   std::string& why) {
  TessSettings& s = e.settings;
  switch (key) {
  case 27:
  case 'q':
    return KeyEffect::Quit;
  case 'h':
    return KeyEffect::Help;
  case 'S':
    return KeyEffect::Save;
  case 'd':
    s.domain = kNextDomain[static_cast<int>(s.domain)];
    return KeyEffect::Redraw;
  case 's':
    s.spacing = nextSpacing(s.spacing);
    return KeyEffect::Redraw;
  case 'p':
    s.pointMode = !s.pointMode;
    return KeyEffect::Redraw;
  case 'f':
    e.fill = !e.fill;
    return KeyEffect::Redraw;
  case 'v':
    e.dots = !e.dots;
    return KeyEffect::Redraw;
  case 'l':
    e.color = kNextColor[static_cast<int>(e.color)];
    return KeyEffect::Redraw;
  case 'r':
    e = start;
    return KeyEffect::Redraw;
  case '+':
  case '-':
  case ']':
  case '[':
    return stepLevels(e, true,
                      key == '+'   ? 1.0
                      : key == '-' ? -1.0
                      : key == ']' ? 0.1
                                   : -0.1,
                      maxLevel, why);
  case '*':
  case '/':
  case '.':
  case ',':
    return stepLevels(e, false,
                      key == '*'   ? 1.0
                      : key == '/' ? -1.0
                      : key == '.' ? 0.1
                                   : -0.1,
                      maxLevel, why);
  case '0':
  case '1':
  case '2':
  case '3':
  case '4':
    e.outerSelection = key - '0';
    return KeyEffect::Selection;
  case 'i':
  case 'I': {
    // The same key again goes back to both inner levels.
    const int wanted = key == 'i' ? 1 : 2;
    e.innerSelection = e.innerSelection == wanted ? 0 : wanted;
    return KeyEffect::Selection;
  }
  default:
    return KeyEffect::Nothing;
  }
}

void limitLevels(TessSettings& s, int maxLevel) {
  const float top = static_cast<float>(maxLevel + 1);
  for (float& level : s.inner)
    level = std::min(level, top);
  for (float& level : s.outer)
    level = std::min(level, top);
}

std::string selectionText(const Explorer& e) {
  std::string text = "level keys change: ";
  text += e.outerSelection == 0 ? "all outer levels"
                                : "outer level " + std::to_string(e.outerSelection);
  text += ", ";
  text += e.innerSelection == 0 ? "both inner levels"
                                : "inner level " + std::to_string(e.innerSelection);
  return text;
}

bool applyMouse(View& view, int button, bool pressed, int x, int y, bool shift) {
  if (button == 0) {
    view.dragging = pressed;
    view.panning = pressed && shift;
    view.lastX = x;
    view.lastY = y;
    return false;
  }
  if ((button == 3 || button == 4) && pressed) {
    const float factor = button == 3 ? 1.1f : 1.0f / 1.1f;
    view.zoom = std::clamp(view.zoom * factor, 0.25f, 8.0f);
    return true;
  }
  return false;
}

bool applyMotion(View& view, int x, int y) {
  if (!view.dragging)
    return false;
  const float dx = static_cast<float>(x - view.lastX);
  const float dy = static_cast<float>(y - view.lastY);
  view.lastX = x;
  view.lastY = y;
  if (view.panning) {
    view.panX += dx / 400.0f;
    view.panY -= dy / 400.0f; // window rows grow downwards
    return true;
  }
  view.yaw += 0.5f * dx;
  view.pitch = std::clamp(view.pitch + 0.5f * dy, -89.0f, 89.0f);
  while (view.yaw > 180.0f)
    view.yaw -= 360.0f;
  while (view.yaw < -180.0f)
    view.yaw += 360.0f;
  return true;
}

std::string keyListText() {
  return "Keys:\n"
         "  d        cycle the domain: triangles, quads, isolines\n"
         "  s        cycle the spacing: equal, fractional_even, fractional_odd\n"
         "  p        point mode on/off\n"
         "  f        fill (shaded, the wireframe over it) / wireframe\n"
         "  v        vertex dots on/off\n"
         "  l        cycle the colour: shade, levels, patches\n"
         "  + -      selected inner levels up / down by 1\n"
         "  * /      selected outer levels up / down by 1\n"
         "  ] [      selected inner levels up / down by 0.1\n"
         "  . ,      selected outer levels up / down by 0.1\n"
         "  1 2 3 4  select one outer level (0: all four)\n"
         "  i I      select the first / second inner level (again: both)\n"
         "  r        reset\n"
         "  drag     turn the scene (with shift: move it)\n"
         "  wheel    zoom\n"
         "  g        the bezier scene's control cage on/off\n"
         "  t        print the camera as a --camera value, and the frame's stats\n"
         "  c        check the view: counts, coordinates, cracks, levels\n"
         "  S        write a PNG of the view to the working folder\n"
         "  Tab      the control panel on/off\n"
         "  h        this list\n"
         "  Esc q    quit\n"
         "The level keys change only the levels the domain uses, from 1 up to\n"
         "GL_MAX_TESS_GEN_LEVEL + 1; a key that changes nothing says why.\n";
}

} // namespace tessview
