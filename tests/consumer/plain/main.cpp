// Uses the installed headers and library without a GL context.
#include <tesskit/math/matrix4.h>
#include <tesskit/shaders/shader_program.h>
#include <tesskit/util/string_utils.h>

#include <cstdio>

using namespace tesskit;

int main() {
  ShaderProgram program; // needs no context until a stage is loaded
  const Matrix4 view = Matrix4::lookAt(Vector3(3, 3, 3), Vector3::Zero, Vector3(0, 0, 1));
  std::printf("%s %.4f %zu\n", trim("  ok  ").c_str(), view.m[11], program.getLog().size());
  return view.m[11] < -5.19f && view.m[11] > -5.20f ? 0 : 1;
}
