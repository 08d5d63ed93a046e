#include "tessview/modes/panel.h"

#include "tessview/gl/text_overlay.h"

#include <imgui.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl3.h>

#include <GL/freeglut.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace tessview {

namespace {

const size_t kPlotSamples = 120; // frames the time plots show
const float kMargin = static_cast<float>(kPanelMargin);

const Domain kDomains[] = {Domain::Triangles, Domain::Quads, Domain::Isolines};
const Spacing kSpacings[] = {Spacing::Equal, Spacing::FractionalEven, Spacing::FractionalOdd};
const ColorMode kColors[] = {ColorMode::Shade, ColorMode::Levels, ColorMode::Patches};
const LevelRule kRules[] = {LevelRule::Fixed, LevelRule::Distance, LevelRule::Screen,
                            LevelRule::Centre};

std::string count(long long n) { return n < 0 ? std::string("n/a") : std::to_string(n); }

// The width of a radio button or check box with its label.
float markedWidth(const std::string& label) {
  return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
         ImGui::CalcTextSize(label.c_str()).x;
}

// The next item on the line of the last, when it fits there (width wide);
// otherwise on a line of its own, so the narrow panel keeps every control
// in view.
void sameLineIfFits(float width) {
  const float right = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + width;
  if (right <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x)
    ImGui::SameLine();
}

} // namespace

void ControlPanel::mouseButton(int button, bool down, int x, int y) {
  if (!context)
    return;
  ImGui::SetCurrentContext(context);
  if (button == 3 || button == 4) {
    if (down)
      ImGui_ImplGLUT_MouseWheelFunc(button, button == 3 ? 1 : -1, x, y);
    return;
  }
  ImGui_ImplGLUT_MouseFunc(button, down ? GLUT_DOWN : GLUT_UP, x, y);
}

void ControlPanel::motion(int x, int y) {
  if (!context)
    return;
  ImGui::SetCurrentContext(context);
  ImGui_ImplGLUT_MotionFunc(x, y);
}

// The GLUT back end's own key callbacks ask freeglut for the modifiers,
// which it knows only inside its callbacks; events reach the panel later,
// one a frame, so they come with the modifiers as they were.
void ControlPanel::key(unsigned char key, bool down, bool shift, bool ctrl, bool alt) {
  if (!context)
    return;
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  if (down && key >= 32 && key != 127)
    io.AddInputCharacter(key);
  // The back end's key map: characters by their code, letters as capitals,
  // ctrl+letter as freeglut's 1 to 26.
  int index = key;
  if (key >= 1 && key <= 26 && ctrl)
    index = 'A' + key - 1;
  else if (key >= 'a' && key <= 'z')
    index = key - 'a' + 'A';
  io.KeysDown[index] = down;
  io.KeyShift = shift;
  io.KeyCtrl = ctrl;
  io.KeyAlt = alt;
}

void ControlPanel::special(int key, bool down) {
  if (!context || key < 0 || key + 256 >= 512)
    return;
  ImGui::SetCurrentContext(context);
  ImGui::GetIO().KeysDown[key + 256] = down; // the back end maps special keys above 256
}

bool ControlPanel::begin(int width, int height) {
  if (!context) {
    context = makeImGuiContext(log);
    if (!context)
      return false;
    ImGui_ImplGLUT_Init();
  }
  ImGui::SetCurrentContext(context);
  if (inFrame)
    ImGui::EndFrame();
  ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGLUT_NewFrame(); // the frame time from freeglut's clock, then ImGui's NewFrame
  inFrame = true;
  return true;
}

bool ControlPanel::wantsMouse() const {
  if (!context)
    return false;
  ImGui::SetCurrentContext(context);
  return ImGui::GetIO().WantCaptureMouse;
}

bool ControlPanel::wantsKeyboard() const {
  if (!context)
    return false;
  ImGui::SetCurrentContext(context);
  return ImGui::GetIO().WantCaptureKeyboard;
}

void ControlPanel::place(const std::string& name) {
  // Only what can be clicked: an item scrolled or clipped out of the panel's
  // view is left out.
  if (!ImGui::IsItemVisible())
    return;
  // Within the window (or list) that holds it: a line longer than the
  // list is cut at the list's edge, and so is the part that takes a click.
  const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  const ImVec2 itemMin = ImGui::GetItemRectMin(), itemMax = ImGui::GetItemRectMax();
  const ImVec2 min(std::max(itemMin.x, at.x), std::max(itemMin.y, at.y));
  const ImVec2 max(std::min(itemMax.x, at.x + size.x), std::min(itemMax.y, at.y + size.y));
  building += "panel: " + name + " " + std::to_string(std::lround(min.x)) + " " +
              std::to_string(std::lround(min.y)) + " " + std::to_string(std::lround(max.x)) + " " +
              std::to_string(std::lround(max.y)) + "\n";
}

void ControlPanel::build(const Explorer& e, const Options& options, int maxLevel,
                         const PanelFigures& figures, bool checking,
                         const std::vector<std::string>& findings,
                         std::vector<ControlInput>& touched) {
  if (!inFrame)
    return;
  ImGui::SetCurrentContext(context);
  building.clear();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // A fixed place and size: ImGui shows a window whose size it must work
  // out only from its second frame, and frames come only on events.
  ImGui::SetNextWindowPos(ImVec2(kMargin, kMargin));
  ImGui::SetNextWindowSize(
      ImVec2(static_cast<float>(panelArea(static_cast<int>(display.x)).panelWidth),
             display.y - 2 * kMargin));
  ImGui::SetNextWindowBgAlpha(0.85f);
  ImGui::Begin("tessview (Tab hides)", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings |
                   // The room for the scroll bar kept from the first frame,
                   // so the wrapped lines stay where that frame put them.
                   ImGuiWindowFlags_AlwaysVerticalScrollbar);
  const auto radios = [&](Control control, const char* group, int current, const auto& values,
                          const auto& name, bool sameLine) {
    bool first = true;
    for (auto value : values) {
      const std::string label = name(value);
      if (!first && sameLine)
        sameLineIfFits(markedWidth(label));
      first = false;
      ImGui::PushID(group);
      if (ImGui::RadioButton(label.c_str(), current == static_cast<int>(value))) {
        ControlInput input;
        input.control = control;
        input.choice = static_cast<int>(value);
        touched.push_back(input);
      }
      ImGui::PopID();
      place(std::string(group) + " " + label);
    }
  };
  const auto check = [&](Control control, const char* label, const char* name, bool on) {
    bool value = on;
    if (ImGui::Checkbox(label, &value)) {
      ControlInput input;
      input.control = control;
      input.on = value;
      touched.push_back(input);
    }
    place(name);
  };

  // The inspectors and their findings first, in view in a small window.
  check(Control::Inspectors, "inspectors (c)", "inspectors", checking);
  if (selected >= static_cast<int>(findings.size()))
    selected = -1;
  if (ImGui::BeginListBox("##findings", ImVec2(ImGui::GetContentRegionAvail().x, 100))) {
    for (size_t i = 0; i < findings.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(findings[i].c_str(), selected == static_cast<int>(i)))
        selected = selected == static_cast<int>(i) ? -1 : static_cast<int>(i);
      ImGui::PopID();
      place("finding " + std::to_string(i));
    }
    ImGui::EndListBox();
  }
  // The list cuts long lines at its edge: the selected one in full.
  if (selected >= 0)
    ImGui::TextWrapped("%s", findings[static_cast<size_t>(selected)].c_str());
  ImGui::Separator();
  ImGui::TextUnformatted("scene");
  radios(Control::Scene, "scene", static_cast<int>(options.scene), offeredScenes(options),
         sceneName, true);
  ImGui::TextUnformatted("domain");
  if (sceneDomain(options.scene) >= 0)
    ImGui::Text("%s (the scene's own)", domainName(e.settings.domain));
  else
    radios(Control::Domain, "domain", static_cast<int>(e.settings.domain), kDomains, domainName,
           true);
  ImGui::TextUnformatted("spacing");
  radios(Control::Spacing, "spacing", static_cast<int>(e.settings.spacing), kSpacings, spacingName,
         true);
  check(Control::PointMode, "point mode (p)", "point mode", e.settings.pointMode);
  sameLineIfFits(markedWidth("fill (f)"));
  check(Control::Fill, "fill (f)", "fill", e.fill);
  sameLineIfFits(markedWidth("dots (v)"));
  check(Control::Dots, "dots (v)", "dots", e.dots);
  ImGui::TextUnformatted("colour (l)");
  radios(Control::Color, "colour", static_cast<int>(e.color), kColors, colorModeName, true);

  ImGui::Separator();
  ImGui::TextUnformatted("levels (- + as the keys)");
  const float top = static_cast<float>(maxLevel + 1);
  for (const LevelRef& level : shownLevels(e.settings.domain)) {
    const std::string label = levelLabel(level);
    ImGui::PushID(label.c_str());
    ControlInput input;
    input.level = level;
    ImGui::TextUnformatted(label.c_str());
    ImGui::SameLine(70);
    if (ImGui::Button("-", ImVec2(22, 0))) {
      input.control = Control::LevelDown;
      touched.push_back(input);
    }
    place(label + " -");
    ImGui::SameLine();
    float value = level.inner ? e.settings.inner[level.index] : e.settings.outer[level.index];
    // The slider takes the line's room beside the "+" button.
    ImGui::SetNextItemWidth(
        std::max(40.0f, ImGui::GetContentRegionAvail().x - 22 - ImGui::GetStyle().ItemSpacing.x));
    if (ImGui::SliderFloat("##level", &value, 1.0f, top, "%.1f")) {
      input.control = Control::Level;
      input.value = value;
      touched.push_back(input);
    }
    place(label + " slider");
    ImGui::SameLine();
    if (ImGui::Button("+", ImVec2(22, 0))) {
      input.control = Control::LevelUp;
      touched.push_back(input);
    }
    place(label + " +");
    ImGui::PopID();
  }

  ImGui::Separator();
  ImGui::TextUnformatted("level rule (--lod)");
  radios(Control::Lod, "lod", static_cast<int>(options.lod), kRules, levelRuleName, true);
  if (options.lod == LevelRule::Screen) {
    float pixels = options.edgePixels;
    ImGui::SetNextItemWidth(120);
    if (ImGui::InputFloat("edge pixels", &pixels, 0.0f, 0.0f, "%.1f")) {
      ControlInput input;
      input.control = Control::EdgePixels;
      input.value = pixels;
      touched.push_back(input);
    }
    place("edge pixels");
  }
  check(Control::Cull, "cull (--cull)", "cull", options.cull);

  ImGui::Separator();
  ImGui::Text("driver (%s): %lld", figures.countedBy.c_str(), figures.counted);
  ImGui::Text("rules: %s", count(figures.predicted).c_str());
  ImGui::TextWrapped("GL's segments: %s", figures.segments.c_str());
  ImGui::Text("patches: %s", count(figures.patches).c_str());
  ImGui::Text("evaluation invocations: %s", count(figures.evaluationInvocations).c_str());
  const auto plot = [](const char* label, const std::deque<float>& samples) {
    const std::vector<float> values(samples.begin(), samples.end());
    const std::string last = values.empty() ? std::string("-") : [&] {
      char text[32];
      std::snprintf(text, sizeof text, "%.3f ms", values.back());
      return std::string(text);
    }();
    ImGui::Text("%s: %s", label, last.c_str());
    if (!values.empty())
      ImGui::PlotLines((std::string("##") + label).c_str(), values.data(),
                       static_cast<int>(values.size()), 0, nullptr, 0.0f, FLT_MAX,
                       ImVec2(ImGui::GetContentRegionAvail().x, 40));
  };
  plot("cpu frame time", cpuTimes);
  plot("gpu time, as the driver reports it", gpuTimes);

  const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  building += "panel: window " + std::to_string(std::lround(at.x)) + " " +
              std::to_string(std::lround(at.y)) + " " + std::to_string(std::lround(at.x + size.x)) +
              " " + std::to_string(std::lround(at.y + size.y)) + "\n";
  ImGui::End();
  layout = building + "panel: end\n";
}

void ControlPanel::draw() {
  if (!inFrame)
    return;
  renderImGuiFrame(context);
  inFrame = false;
}

void ControlPanel::addFrameTimes(double cpuMs, double gpuMs) {
  cpuTimes.push_back(static_cast<float>(cpuMs));
  if (gpuMs >= 0.0)
    gpuTimes.push_back(static_cast<float>(gpuMs));
  while (cpuTimes.size() > kPlotSamples)
    cpuTimes.pop_front();
  while (gpuTimes.size() > kPlotSamples)
    gpuTimes.pop_front();
}

} // namespace tessview
