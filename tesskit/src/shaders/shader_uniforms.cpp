// ShaderProgram: uniforms, uniform blocks, output bindings and queries.
#include <tesskit/shaders/shader_program.h>

#include <tesskit/math/matrix3.h>
#include <tesskit/math/matrix4.h>
#include <tesskit/math/vector.h>
#include <tesskit/shaders/varying_names.h>
#include <tesskit/util/gl_caps.h>

#include <vector>

namespace tesskit {

namespace {
// The shader-objects extension entry points, or the core ones where the
// loader did not resolve them.
void uniform4fv(GLint location, const GLfloat* v) {
  if (__glewUniform4fvARB)
    glUniform4fvARB(location, 1, v);
  else
    glUniform4fv(location, 1, v);
}
void uniform3fv(GLint location, const GLfloat* v) {
  if (__glewUniform3fvARB)
    glUniform3fvARB(location, 1, v);
  else
    glUniform3fv(location, 1, v);
}
} // namespace

GLint ShaderProgram::getUniformLocation(const char* name) const {
  return glGetUniformLocation(program, name);
}

bool ShaderProgram::setUniform(const char* name, const Vector4& value) {
  const GLint location = getUniformLocation(name);
  if (location < 0)
    return false;
  uniform4fv(location, value);
  return true;
}

bool ShaderProgram::setUniform(const char* name, const Vector3& value) {
  const GLint location = getUniformLocation(name);
  if (location < 0)
    return false;
  uniform3fv(location, value);
  return true;
}

bool ShaderProgram::setUniform(const char* name, const Vector2& value) {
  const GLint location = getUniformLocation(name);
  return location >= 0 && setUniform(location, value);
}

bool ShaderProgram::setUniform(const char* name, float value) {
  const GLint location = getUniformLocation(name);
  return location >= 0 && setUniform(location, value);
}

bool ShaderProgram::setUniform(const char* name, GLint value) {
  const GLint location = getUniformLocation(name);
  return location >= 0 && setUniform(location, value);
}

bool ShaderProgram::setUniform(const char* name, GLuint value) {
  const GLint location = getUniformLocation(name);
  return location >= 0 && setUniform(location, value);
}

bool ShaderProgram::setUniform(const char* name, const Matrix4& value) {
  const GLint location = getUniformLocation(name);
  if (location < 0)
    return false;
  glUniformMatrix4fv(location, 1, GL_TRUE, value);
  return true;
}

bool ShaderProgram::setUniform(const char* name, const Matrix3& value) {
  const GLint location = getUniformLocation(name);
  if (location < 0)
    return false;
  glUniformMatrix3fv(location, 1, GL_TRUE, value);
  return true;
}

bool ShaderProgram::setUniformMatrix(const char* name, const float* values) {
  const GLint location = getUniformLocation(name);
  if (location < 0)
    return false;
  glUniformMatrix4fv(location, 1, GL_FALSE, values);
  return true;
}

bool ShaderProgram::setUniform(GLint location, const Vector4& value) {
  glUniform4fv(location, 1, value);
  return true;
}

bool ShaderProgram::setUniform(GLint location, const Vector3& value) {
  glUniform3fv(location, 1, value);
  return true;
}

bool ShaderProgram::setUniform(GLint location, const Vector2& value) {
  glUniform2fv(location, 1, value);
  return true;
}

bool ShaderProgram::setUniform(GLint location, float value) {
  glUniform1f(location, value);
  return true;
}

bool ShaderProgram::setUniform(GLint location, GLint value) {
  glUniform1i(location, value);
  return true;
}

bool ShaderProgram::setUniform(GLint location, GLuint value) {
  glUniform1ui(location, value);
  return true;
}

bool ShaderProgram::setUniformChecked(GLint location, GLint value) {
  if (location < 0)
    return false;
  glUniform1i(location, value);
  return true;
}

bool ShaderProgram::setUniformChecked(const char* name, GLint value) {
  // GL answers -1, its only negative location, for an absent name.
  return setUniformChecked(getUniformLocation(name), value);
}

Vector4 ShaderProgram::getUniformVector(const char* name) const {
  const GLint location = getUniformLocation(name);
  if (location < 0)
    return Vector4::Zero;
  // One location holds at most a 4x4 matrix: 16 floats.
  GLfloat values[16] = {};
  glGetUniformfv(program, location, values);
  return Vector4(values[0], values[1], values[2], values[3]);
}

GLuint ShaderProgram::getUniformBlockIndex(const char* name) const {
  return glGetUniformBlockIndex(program, name);
}

GLint ShaderProgram::blockParameter(GLuint index, GLenum parameter) const {
  GLint value = 0;
  glGetActiveUniformBlockiv(program, index, parameter, &value);
  return value;
}

GLint ShaderProgram::getUniformBlockSize(GLuint index) const {
  return blockParameter(index, GL_UNIFORM_BLOCK_DATA_SIZE);
}

GLint ShaderProgram::getUniformBlockBinding(GLuint index) const {
  return blockParameter(index, GL_UNIFORM_BLOCK_BINDING);
}

GLint ShaderProgram::getUniformBlockActiveUniforms(GLuint index) const {
  return blockParameter(index, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS);
}

void ShaderProgram::setUniformBlockBinding(GLuint index, GLuint binding) {
  glUniformBlockBinding(program, index, binding);
}

bool ShaderProgram::getUniformOffsetAndSize(const char* name, GLint& offset, GLint& size) const {
  GLuint index = GL_INVALID_INDEX;
  glGetUniformIndices(program, 1, &name, &index);
  if (index == GL_INVALID_INDEX)
    return false;
  glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_SIZE, &size);
  glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
  return true;
}

bool ShaderProgram::bindFragDataLocation(const char* name, GLuint colorNumber) {
  glBindFragDataLocation(program, colorNumber, name);
  relinkNeeded = true;
  return true;
}

bool ShaderProgram::bindFragDataLocationIndexed(const char* name, GLuint colorNumber,
                                                GLuint index) {
  glBindFragDataLocationIndexed(program, colorNumber, index, name);
  relinkNeeded = true;
  return true;
}

void ShaderProgram::setTransformFeedbackVaryings(const char* list, GLenum bufferMode) {
  const std::vector<std::string> names = splitVaryingNames(list);
  std::vector<const GLchar*> pointers;
  pointers.reserve(names.size());
  for (const std::string& name : names)
    pointers.push_back(name.c_str());
  glTransformFeedbackVaryings(program, static_cast<GLsizei>(pointers.size()), pointers.data(),
                              bufferMode);
  relinkNeeded = true;
}

GLint ShaderProgram::programParameter(GLenum parameter) const {
  GLint value = 0;
  glGetProgramiv(program, parameter, &value);
  return value;
}

GLint ShaderProgram::getGeometryInputType() const {
  return programParameter(GL_GEOMETRY_INPUT_TYPE);
}
GLint ShaderProgram::getGeometryOutputType() const {
  return programParameter(GL_GEOMETRY_OUTPUT_TYPE);
}
GLint ShaderProgram::getGeometryVerticesOut() const {
  return programParameter(GL_GEOMETRY_VERTICES_OUT);
}
GLint ShaderProgram::getTessControlOutputVertices() const {
  return programParameter(GL_TESS_CONTROL_OUTPUT_VERTICES);
}

void ShaderProgram::setPatchDefaultOuterLevel(const float* values) {
  if (isTessellationSupported())
    glPatchParameterfv(GL_PATCH_DEFAULT_OUTER_LEVEL, values);
}

void ShaderProgram::setPatchDefaultInnerLevel(const float* values) {
  if (isTessellationSupported())
    glPatchParameterfv(GL_PATCH_DEFAULT_INNER_LEVEL, values);
}

} // namespace tesskit
