/*
 * Asks GL about each active uniform index in turn and keeps the names that a program can set one
 * by one.
 */
#include "tessview/gl/active_uniforms.h"

namespace tessview {

std::vector<std::string> activeUniforms(GLuint program) {
  GLint count = 0, longest = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  std::vector<std::string> names;
  // At least one byte, so GL has a buffer to write to even when the longest length is 0.
  std::vector<char> name(static_cast<size_t>(longest > 0 ? longest : 1));
  for (GLuint i = 0; i < static_cast<GLuint>(count); ++i) {
    GLint block = -1;
    glGetActiveUniformsiv(program, 1, &i, GL_UNIFORM_BLOCK_INDEX, &block);
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, i, static_cast<GLsizei>(name.size()), &length, &size, &type,
                       name.data());
    std::string text(name.data(), static_cast<size_t>(length));
    // Block index -1 means the default block.
    if (block != -1 || text.compare(0, 3, "gl_") == 0)
      continue;
    const std::string first = "[0]";
    // GL reports an array by its first element, so "weights[0]" is listed as "weights".
    if (text.size() > first.size() &&
        text.compare(text.size() - first.size(), first.size(), first) == 0)
      text.erase(text.size() - first.size());
    names.push_back(text);
  }
  return names;
}

} // namespace tessview
