#include "tessview/gl/framebuffer.h"

#include <tesskit/util/gl_context.h>

#include <algorithm>

namespace tessview {

Framebuffer::~Framebuffer() {
  if (!tesskit::hasCurrentGlContext())
    return;
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &color);
  glDeleteRenderbuffers(1, &depth);
}

bool Framebuffer::create(int width, int height) {
  glGenFramebuffers(1, &framebuffer);
  glGenRenderbuffers(1, &color);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  glViewport(0, 0, width, height);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

std::vector<uint8_t> readRgbTopFirst(int width, int height) {
  // RGBA is the framebuffer's own format: llvmpipe reads it about eight
  // times faster than RGB, which it converts pixel by pixel.
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  std::vector<uint8_t> rgba(w * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  std::vector<uint8_t> pixels(w * h * 3);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* from = &rgba[(h - 1 - y) * w * 4];
    uint8_t* to = &pixels[y * w * 3];
    for (size_t x = 0; x < w; ++x, from += 4, to += 3) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
  }
  return pixels;
}

void largestTarget(int& width, int& height) {
  GLint renderbuffer = 0;
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  width = std::min(renderbuffer, viewport[0]);
  height = std::min(renderbuffer, viewport[1]);
}

bool sizeFitsDriver(int width, int height, std::string& error) {
  int maxWidth = 0, maxHeight = 0;
  largestTarget(maxWidth, maxHeight);
  if (width <= maxWidth && height <= maxHeight)
    return true;
  error = "tessview: --size '" + std::to_string(width) + "x" + std::to_string(height) +
          "' is larger than this driver allows (accepted: up to " + std::to_string(maxWidth) + "x" +
          std::to_string(maxHeight) + ")";
  return false;
}

} // namespace tessview
