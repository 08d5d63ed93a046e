#include "gl_entry_points.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

namespace tessview {

namespace {

// Every GL function beyond OpenGL 1.1 (those come from libOpenGL itself)
// that tesskit and tessview's batch and check paths call, by GLEW's name
// without its "gl".
#define BATCH_GL_FUNCTIONS(X)                                                                     \
  X(ActiveTexture) X(AttachShader) X(BeginQuery) X(BeginTransformFeedback) X(BindBuffer)          \
  X(BindBufferBase) X(BindBufferRange) X(BindFragDataLocation) X(BindFragDataLocationIndexed)     \
  X(BindFramebuffer) X(BindRenderbuffer) X(BindVertexArray) X(BufferData) X(BufferSubData)        \
  X(CheckFramebufferStatus) X(CompileShader) X(CreateProgram) X(CreateShader)                     \
  X(DebugMessageCallback) X(DeleteBuffers) X(DeleteFramebuffers) X(DeleteProgram)                 \
  X(DeleteQueries) X(DeleteRenderbuffers) X(DeleteShader) X(DeleteVertexArrays)                   \
  X(EnableVertexAttribArray) X(EndQuery) X(EndTransformFeedback) X(FramebufferRenderbuffer)       \
  X(GenBuffers) X(GenBuffersARB) X(GenFramebuffers) X(GenQueries) X(GenRenderbuffers)             \
  X(GenVertexArrays) X(GetActiveUniform) X(GetActiveUniformBlockiv) X(GetActiveUniformsiv)       \
  X(GetAttachedShaders)                                                                           \
  X(GetAttribLocation) X(GetBufferSubData) X(GetProgramBinary) X(GetProgramInfoLog)               \
  X(GetProgramiv) X(GetQueryObjectui64v) X(GetShaderInfoLog) X(GetShaderiv) X(GetStringi)         \
  X(GetUniformBlockIndex) X(GetUniformIndices) X(GetUniformLocation) X(GetUniformfv) X(IsBuffer)  \
  X(LinkProgram) X(MapBuffer) X(PatchParameterfv) X(PatchParameteri) X(ProgramBinary)            \
  X(ProgramParameteri) X(RenderbufferStorage) X(ShaderSource) X(TexBuffer)                        \
  X(TransformFeedbackVaryings) X(Uniform1f) X(Uniform1i) X(Uniform1ui) X(Uniform2fv)              \
  X(Uniform3fv) X(Uniform3fvARB) X(Uniform4fv) X(Uniform4fvARB) X(UniformBlockBinding)            \
  X(UniformMatrix3fv) X(UniformMatrix4fv) X(UnmapBuffer) X(UseProgram) X(VertexAttribPointer)

// The extension flags read, by GLEW's name without its "GLEW_".
#define BATCH_GL_EXTENSIONS(X)                                                                    \
  X(ARB_fragment_shader) X(ARB_get_program_binary) X(ARB_pipeline_statistics_query)              \
  X(ARB_shader_objects) X(ARB_shading_language_100) X(ARB_tessellation_shader)                   \
  X(ARB_vertex_buffer_object) X(ARB_vertex_shader) X(EXT_geometry_shader4) X(KHR_debug)

#define BATCH_GL_VERSIONS(X)                                                                      \
  X(1, 1) X(1, 2) X(1, 3) X(1, 4) X(1, 5) X(2, 0) X(2, 1) X(3, 0) X(3, 1) X(3, 2) X(3, 3)         \
  X(4, 0) X(4, 1) X(4, 2) X(4, 3) X(4, 4) X(4, 5) X(4, 6)

} // namespace

bool loadBatchGlEntryPoints(GlProcLookup lookup) {
  bool all = true;
#define BATCH_LOAD(name)                                                                          \
  __glew##name = reinterpret_cast<decltype(__glew##name)>(lookup("gl" #name));                   \
  all = all && __glew##name;
  BATCH_GL_FUNCTIONS(BATCH_LOAD)
#undef BATCH_LOAD
  if (!all)
    return false;

  int major = 0, minor = 0;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2)
    return false;
  const int have = major * 10 + minor;
#define BATCH_VERSION(a, b) __GLEW_VERSION_##a##_##b = have >= a * 10 + b;
  BATCH_GL_VERSIONS(BATCH_VERSION)
#undef BATCH_VERSION

#define BATCH_CLEAR(name) __GLEW_##name = GL_FALSE;
  BATCH_GL_EXTENSIONS(BATCH_CLEAR)
#undef BATCH_CLEAR
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (!name || std::strncmp(name, "GL_", 3) != 0)
      continue;
#define BATCH_SET(ext)                                                                            \
  if (std::strcmp(name + 3, #ext) == 0)                                                           \
    __GLEW_##ext = GL_TRUE;
    BATCH_GL_EXTENSIONS(BATCH_SET)
#undef BATCH_SET
  }
  return true;
}

} // namespace tessview
