#pragma once
// Text and filled boxes over a picture, drawn by Dear ImGui (Debian's
// libimgui-dev 1.86) in its built-in font (ProggyClean, 13 pixels high)
// through ImGui's OpenGL 3 back end, into the bound framebuffer under
// freeglut and EGL alike. The back end loads its own GL functions (it opens
// libGL.so.1 and asks glXGetProcAddressARB), apart from GLEW; it saves the GL
// state it changes and puts it back after drawing. Needs OpenGL 4.1 (the back
// end's stages are given GLSL 4.10 core).
//
// ImGui is set up on the first begin(), not before: the set-up and the first
// frame (the font's texture) cost some 20 ms, which only pictures that show
// text should pay.
//
// Owns an ImGui context and the back end's GL objects (a program, two
// buffers, the font texture), made in the GL context current at the first
// begin() and freed on destruction while that context is current; move-only.
// Several may live at once: each makes its own ImGui context current while
// it works. If the back end cannot be set up, begin() is
// false and the log says why; ImGui's back end itself then also writes a
// line to standard error.

#include "tessview/core/color_scale.h"

#include <string>

struct ImGuiContext;

namespace tessview {

// A new ImGui context, made current, with no imgui.ini or log file and
// ImGui's OpenGL 3 back end set up in the current GL context; nullptr, with
// a line added to log, when the back end cannot be set up. For TextOverlay
// and the window's control panel.
ImGuiContext* makeImGuiContext(std::string& log);
// Renders the context's frame through the OpenGL 3 back end.
void renderImGuiFrame(ImGuiContext* context);

class TextOverlay {
public:
  TextOverlay() = default;
  ~TextOverlay();
  TextOverlay(TextOverlay&& other) noexcept;
  TextOverlay& operator=(TextOverlay&& other) noexcept;
  TextOverlay(const TextOverlay&) = delete;
  TextOverlay& operator=(const TextOverlay&) = delete;

  // Starts a frame for a picture of width x height pixels (setting ImGui up
  // the first time). False, with the log saying why, when ImGui cannot draw
  // in this context.
  bool begin(int width, int height);

  // Within a frame. Positions are pixels from the picture's top-left corner,
  // x to the right and y down.
  // The width and height a line of text takes.
  void textSize(const std::string& text, float& width, float& height) const;
  // A line of text with its top-left corner at (x, y) (rounded to whole
  // pixels, so the font stays sharp).
  void addText(float x, float y, const Color& color, const std::string& text);
  // A filled box, and a line `thickness` pixels wide.
  void addBox(float x0, float y0, float x1, float y1, const Color& color);
  void addLine(float x0, float y0, float x1, float y1, const Color& color, float thickness);

  // Draws what the frame holds over the bound framebuffer, and ends it.
  void draw();

  // ImGui has been set up (its cost paid).
  bool isSetUp() const { return context != nullptr; }
  const std::string& getLog() const { return log; }

private:
  void release();

  ImGuiContext* context = nullptr;
  bool inFrame = false;
  std::string log;
};

} // namespace tessview
