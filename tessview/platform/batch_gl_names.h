#pragma once
// The GLEW names that tesskit and tessview's batch and check paths use: the
// GL functions beyond OpenGL 1.1 (those come from libOpenGL itself), the
// extension flags and the version flags, as X-macro lists. Read by the
// loading (gl_entry_points.cpp) and by the program's own definitions of
// them (glew_batch.cpp).

// The functions, by GLEW's name without its "gl".
// A list of names, as many a line as fit: laid out by hand.
// clang-format off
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
// clang-format on

// The extension flags read, by GLEW's name without its "GLEW_".
// A list of names, as many a line as fit: laid out by hand.
// clang-format off
#define BATCH_GL_EXTENSIONS(X)                                                                    \
  X(ARB_fragment_shader) X(ARB_get_program_binary) X(ARB_pipeline_statistics_query)              \
  X(ARB_shader_objects) X(ARB_shading_language_100) X(ARB_tessellation_shader)                   \
  X(ARB_vertex_buffer_object) X(ARB_vertex_shader) X(EXT_geometry_shader4) X(KHR_debug)
// clang-format on

// A list of names, as many a line as fit: laid out by hand.
// clang-format off
#define BATCH_GL_VERSIONS(X)                                                                      \
  X(1, 1) X(1, 2) X(1, 3) X(1, 4) X(1, 5) X(2, 0) X(2, 1) X(3, 0) X(3, 1) X(3, 2) X(3, 3)         \
  X(4, 0) X(4, 1) X(4, 2) X(4, 3) X(4, 4) X(4, 5) X(4, 6)
// clang-format on
