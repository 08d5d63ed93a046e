#include "tessview/gl/text_overlay.h"

#include <tesskit/util/gl_context.h>

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include <cmath>
#include <utility>

namespace tessview {

namespace {

ImU32 packed(const Color& c) {
  const auto byte = [](float v) {
    return static_cast<int>(std::lround((v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v) * 255.0f));
  };
  return IM_COL32(byte(c.r), byte(c.g), byte(c.b), 255);
}

} // namespace

TextOverlay::~TextOverlay() { release(); }

TextOverlay::TextOverlay(TextOverlay&& other) noexcept
    : context(std::exchange(other.context, nullptr)), inFrame(std::exchange(other.inFrame, false)),
      log(std::move(other.log)) {}

TextOverlay& TextOverlay::operator=(TextOverlay&& other) noexcept {
  if (this != &other) {
    release();
    context = std::exchange(other.context, nullptr);
    inFrame = std::exchange(other.inFrame, false);
    log = std::move(other.log);
  }
  return *this;
}

void TextOverlay::release() {
  if (!context)
    return;
  ImGui::SetCurrentContext(context);
  if (inFrame)
    ImGui::EndFrame();
  // The back end's GL objects go with their context; without one current
  // only its bookkeeping would be freed, through GL calls that reach no
  // context, so it is left.
  if (tesskit::hasCurrentGlContext())
    ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(context);
  context = nullptr;
  inFrame = false;
}

ImGuiContext* makeImGuiContext(std::string& log) {
  ImGuiContext* made = ImGui::CreateContext();
  ImGui::SetCurrentContext(made);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr; // no imgui.ini, no log file
  io.LogFilename = nullptr;
  if (!ImGui_ImplOpenGL3_Init("#version 410 core")) {
    ImGui::DestroyContext(made);
    log += "ImGui's OpenGL 3 back end cannot be set up in this context\n";
    return nullptr;
  }
  return made;
}

bool TextOverlay::begin(int width, int height) {
  if (!context) {
    context = makeImGuiContext(log);
    if (!context)
      return false;
  }
  ImGui::SetCurrentContext(context);
  if (inFrame)
    ImGui::EndFrame();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  io.DeltaTime = 1.0f / 60.0f; // ImGui needs a positive frame time; nothing moves
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  inFrame = true;
  return true;
}

void TextOverlay::textSize(const std::string& text, float& width, float& height) const {
  ImGui::SetCurrentContext(context);
  const ImVec2 size = ImGui::CalcTextSize(text.c_str());
  width = size.x;
  height = size.y;
}

void TextOverlay::addText(float x, float y, const Color& color, const std::string& text) {
  ImGui::SetCurrentContext(context);
  ImGui::GetForegroundDrawList()->AddText(ImVec2(std::floor(x), std::floor(y)), packed(color),
                                          text.c_str());
}

void TextOverlay::addBox(float x0, float y0, float x1, float y1, const Color& color) {
  ImGui::SetCurrentContext(context);
  ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), packed(color));
}

void TextOverlay::addLine(float x0, float y0, float x1, float y1, const Color& color,
                          float thickness) {
  ImGui::SetCurrentContext(context);
  ImGui::GetForegroundDrawList()->AddLine(ImVec2(x0, y0), ImVec2(x1, y1), packed(color), thickness);
}

void renderImGuiFrame(ImGuiContext* context) {
  ImGui::SetCurrentContext(context);
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void TextOverlay::draw() {
  if (!inFrame)
    return;
  renderImGuiFrame(context);
  inFrame = false;
}

} // namespace tessview
