#include "support/gl_context.h"

#include <GL/freeglut.h>

void ensureGlContext() {
  static bool ready = false;
  if (ready)
    return;
  int argc = 1;
  char name[] = "tests";
  char* argv[] = {name, nullptr};
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH | GLUT_RGBA);
  glutInitWindowSize(64, 64);
  glutInitContextVersion(4, 1);
  glutInitContextFlags(GLUT_DEBUG | GLUT_FORWARD_COMPATIBLE);
  glutInitContextProfile(GLUT_CORE_PROFILE);
  glutCreateWindow("tesskit tests");
  glutHideWindow();
  glewExperimental = GL_TRUE;
  glewInit();
  drainGlErrors();
  ready = true;
}

void drainGlErrors() {
  while (glGetError() != GL_NO_ERROR) {
  }
}

std::string demoShaderPath(const char* fileName) {
  return std::string(TESS_SHADER_DIR) + "/" + fileName;
}
