#pragma once
// BufferObject: a handle to one GL buffer object and the target it was last
// bound to, so the data operations need no target argument.
//
// A plain value: copies share the one GL name, so destruction deletes
// nothing; call destroy() when the buffer is no longer wanted. Every
// operation is one GL call on the current context (OpenGL 1.5 /
// ARB_vertex_buffer_object; bindBase and bindRange need 3.0). No GL error is
// checked: GL keeps its own for the caller's next check (see gl_errors.h).

#include <GL/glew.h>

namespace tesskit {

class BufferObject {
public:
  // Generates a name (glGenBuffersARB, or glGenBuffers where the loader has
  // no ARB entry point). GL makes it a buffer only at its first bind, so on a
  // conforming driver this returns false while getId() is already usable.
  bool create();
  void destroy(); // glDeleteBuffers; the fields keep their values
  void bind(GLenum target);
  void unbind(); // glBindBuffer(last target, 0)
  void setData(GLsizeiptr size, const void* data, GLenum usage);
  void setSubData(GLintptr offset, GLsizeiptr size, const void* data);
  void getSubData(GLintptr offset, GLsizeiptr size, void* destination);
  void* map(GLenum access); // null on failure
  bool unmap();
  void bindBase(GLenum target, GLuint index);
  void bindRange(GLenum target, GLuint index, GLintptr offset, GLsizeiptr size);

  GLuint getId() const { return id; }
  GLenum getTarget() const { return target; }
  bool isCreated() const { return created; }

private:
  GLuint id = 0;
  GLenum target = 0;
  bool created = false;
};

// GLEW reports GL_ARB_vertex_buffer_object.
bool isBufferObjectSupported();

} // namespace tesskit
