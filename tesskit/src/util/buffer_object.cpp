#include <tesskit/util/buffer_object.h>

namespace tesskit {

bool BufferObject::create() {
  if (__glewGenBuffersARB)
    glGenBuffersARB(1, &id);
  else
    glGenBuffers(1, &id);
  created = glIsBuffer(id) == GL_TRUE;
  return created;
}

void BufferObject::destroy() { glDeleteBuffers(1, &id); }

void BufferObject::bind(GLenum target_) {
  target = target_;
  glBindBuffer(target, id);
}

void BufferObject::unbind() { glBindBuffer(target, 0); }

void BufferObject::setData(GLsizeiptr size, const void* data, GLenum usage) {
  glBufferData(target, size, data, usage);
}

void BufferObject::setSubData(GLintptr offset, GLsizeiptr size, const void* data) {
  glBufferSubData(target, offset, size, data);
}

void BufferObject::getSubData(GLintptr offset, GLsizeiptr size, void* destination) {
  glGetBufferSubData(target, offset, size, destination);
}

void* BufferObject::map(GLenum access) { return glMapBuffer(target, access); }

bool BufferObject::unmap() { return glUnmapBuffer(target) == GL_TRUE; }

void BufferObject::bindBase(GLenum target_, GLuint index) {
  target = target_;
  glBindBufferBase(target, index, id);
}

void BufferObject::bindRange(GLenum target_, GLuint index, GLintptr offset, GLsizeiptr size) {
  target = target_;
  glBindBufferRange(target, index, id, offset, size);
}

bool isBufferObjectSupported() { return GLEW_ARB_vertex_buffer_object; }

} // namespace tesskit
