#include "tessview/gl/heightmap_texture.h"

#include <tesskit/util/gl_context.h>
#include <tesskit/util/gl_errors.h>

#include <cstddef>
#include <utility>

namespace tessview {

HeightmapTexture::~HeightmapTexture() { destroy(); }

HeightmapTexture::HeightmapTexture(HeightmapTexture&& other) noexcept
    : texture(std::exchange(other.texture, 0u)) {}

HeightmapTexture& HeightmapTexture::operator=(HeightmapTexture&& other) noexcept {
  if (this != &other) {
    destroy();
    texture = std::exchange(other.texture, 0u);
  }
  return *this;
}

void HeightmapTexture::destroy() {
  if (texture != 0 && tesskit::hasCurrentGlContext())
    glDeleteTextures(1, &texture);
  texture = 0;
}

bool HeightmapTexture::create(int width, int height, const std::vector<float>& values,
                              std::string& error) {
  destroy();
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width <= 0 || height <= 0) {
    error = "a heightmap of " + size + " has no values";
    return false;
  }
  if (values.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    error = "a heightmap of " + size + " needs " +
            std::to_string(static_cast<size_t>(width) * static_cast<size_t>(height)) +
            " values, not " + std::to_string(values.size());
    return false;
  }
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  if (width > largest || height > largest) {
    error = "a heightmap of " + size + " is larger than this driver's textures (at most " +
            std::to_string(largest) + " on a side)";
    return false;
  }

  glGenTextures(1, &texture);
  bind();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, width, height, 0, GL_RED, GL_FLOAT, nullptr);
  // GL's first row is v = 0: the image's bottom row, so the rows go in
  // reversed, one at a time, without a copy of the whole map.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  for (int row = 0; row < height; ++row)
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, height - 1 - row, width, 1, GL_RED, GL_FLOAT,
                    values.data() + static_cast<size_t>(row) * static_cast<size_t>(width));
  if (const char* name = tesskit::glErrorName()) {
    error = "a heightmap of " + size + " could not be made: " + name;
    destroy();
    return false;
  }
  return true;
}

void HeightmapTexture::bind() const {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
}

} // namespace tessview
