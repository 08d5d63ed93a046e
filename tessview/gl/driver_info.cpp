#include "tessview/gl/driver_info.h"

#include <GL/glew.h>

namespace tessview {

namespace {

std::string glText(GLenum name) {
  const char* text = reinterpret_cast<const char*>(glGetString(name));
  return text ? text : "";
}

} // namespace

DriverInfo readDriverInfo() {
  DriverInfo driver;
  driver.vendor = glText(GL_VENDOR);
  driver.renderer = glText(GL_RENDERER);
  driver.version = glText(GL_VERSION);
  driver.glsl = glText(GL_SHADING_LANGUAGE_VERSION);
  glGetIntegerv(GL_MAX_TESS_GEN_LEVEL, &driver.maxTessGenLevel);
  glGetIntegerv(GL_MAX_PATCH_VERTICES, &driver.maxPatchVertices);
  return driver;
}

} // namespace tessview
