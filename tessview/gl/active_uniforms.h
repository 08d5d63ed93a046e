#pragma once
// The names of a linked program's active uniforms in the default block (the
// ones a program sets with glUniform), each as GLSL names it: an array
// without its "[0]", a struct's members as "s.member"; GL's own (gl_*) left
// out. Needs a current OpenGL 4.1 context with GLEW initialised.

#include <GL/glew.h>

#include <string>
#include <vector>

namespace tessview {

std::vector<std::string> activeUniforms(GLuint program);

} // namespace tessview
