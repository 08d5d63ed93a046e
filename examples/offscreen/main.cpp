// Draws one triangle into an offscreen framebuffer and reads a pixel back.
// The context comes from a hidden freeglut window; the two shader stages
// come from one composite file, SHADER_FILE (offscreen.glsl beside this).
#include <tesskit/math/matrix4.h>
#include <tesskit/shaders/shader_program.h>
#include <tesskit/util/gl_errors.h>

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cmath>
#include <cstdio>

using tesskit::Matrix4;
using tesskit::ShaderProgram;
using tesskit::Vector3;
using tesskit::Vector4;

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  glutInitContextVersion(4, 1);
  glutInitContextProfile(GLUT_CORE_PROFILE);
  glutInitContextFlags(GLUT_FORWARD_COMPATIBLE);
  glutCreateWindow("offscreen");
  glutHideWindow();
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK || !GLEW_VERSION_4_1) {
    std::fprintf(stderr, "no OpenGL 4.1\n");
    return 1;
  }
  glGetError(); // GLEW can leave an error flag, which would fail the next load

  const int size = 64;
  GLuint color = 0, framebuffer = 0;
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  if (const char* status = tesskit::framebufferStatusName()) {
    std::fprintf(stderr, "framebuffer: %s\n", status);
    return 1;
  }

  ShaderProgram program; // owns the program and its shaders
  if (!program.loadComposite(SHADER_FILE)) {
    std::fprintf(stderr, "%s", program.getLog().c_str());
    return 1;
  }

  const float triangle[] = {-1, -1, 0, 1, -1, 0, 0, 1, 0};
  GLuint vertexArray = 0, buffer = 0;
  glGenVertexArrays(1, &vertexArray);
  glBindVertexArray(vertexArray);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STATIC_DRAW);

  // The setters address the bound program. Matrices act on column vectors:
  // the rotation applies first, the projection last.
  const Matrix4 view = Matrix4::lookAt(Vector3(0, 0, 3), Vector3(0, 0, 0), Vector3(0, 1, 0));
  const Matrix4 transform = Matrix4::perspective(45, 1, 0.1f, 10) * view * Matrix4::rotateZ(0.5f);
  const Vector4 orange(1.0f, 0.6f, 0.2f, 1.0f);
  program.bind();
  program.setAttribute("position", 3, 3 * sizeof(float), 0, GL_FLOAT, false);
  program.setUniform("transform", transform);
  program.setUniform("color", orange);

  glViewport(0, 0, size, size);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  unsigned char pixel[4] = {};
  glReadPixels(size / 2, size / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  std::printf("centre pixel: %d %d %d %d\n", pixel[0], pixel[1], pixel[2], pixel[3]);

  glDeleteBuffers(1, &buffer);
  glDeleteVertexArrays(1, &vertexArray);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &color);
  const float expected[] = {orange.x, orange.y, orange.z, orange.w};
  for (int k = 0; k < 4; ++k)
    if (std::fabs(pixel[k] - expected[k] * 255) > 1)
      return 1;
  return 0;
}
