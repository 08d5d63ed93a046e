#pragma once
// GL capability and limit queries. Each asks GLEW or GL when called; all need
// a current GL context with GLEW initialised. Nothing here prints.

#include <GL/glew.h>

#include <string>

namespace tesskit {

// GLSL vertex and fragment shaders (the four ARB flags, in order).
bool isGlslSupported();
// GL_EXT_geometry_shader4 as GLEW reports it.
bool isGeometryShaderSupported();
// glewGetExtension("GL_ARB_tessellation_shader"). GLEW 2.2 answers from the
// extension list it read at glewInit (through glGetStringi in a core
// profile), so this is true in a 4.x core context that lists the extension,
// as Mesa's do, and it leaves no GL error. It says nothing about a context
// that offers OpenGL 4.0 without listing the extension.
bool isTessellationSupported();

// The GLSL version text; "1.051" when the query fails. Drops one pending GL
// error first, so one stale flag does not count against the query.
std::string glslVersion();

// One glGetIntegerv; 0 when the context rejects the enumerant (GL's error is
// left pending).
GLint queryLimit(GLenum limit);

// The limit getters, one row each: name and enumerant. The rows marked 4.0
// need OpenGL 4.0 or GL_ARB_tessellation_shader (0 and GL_INVALID_ENUM
// before); the others need at most OpenGL 3.2.
#define TESSKIT_LIMITS(X)                                                                          \
  X(maxVertexUniformComponents, GL_MAX_VERTEX_UNIFORM_COMPONENTS)                                  \
  X(maxVertexAttribs, GL_MAX_VERTEX_ATTRIBS)                                                       \
  X(maxTextureImageUnits, GL_MAX_TEXTURE_IMAGE_UNITS)                                              \
  X(maxVertexTextureImageUnits, GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS)                                 \
  X(maxCombinedTextureImageUnits, GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS)                             \
  X(maxVaryingFloats, GL_MAX_VARYING_FLOATS)                                                       \
  X(maxFragmentUniformComponents, GL_MAX_FRAGMENT_UNIFORM_COMPONENTS)                              \
  X(maxGeometryOutputVertices, GL_MAX_GEOMETRY_OUTPUT_VERTICES)                                    \
  X(maxTessEvalOutputComponents, GL_MAX_TESS_EVALUATION_OUTPUT_COMPONENTS) /* 4.0 */               \
  X(maxVertexOutputComponents, GL_MAX_VERTEX_OUTPUT_COMPONENTS)                                    \
  X(maxGeometryUniformComponents, GL_MAX_GEOMETRY_UNIFORM_COMPONENTS)                              \
  X(maxGeometryInputComponents, GL_MAX_GEOMETRY_INPUT_COMPONENTS)                                  \
  X(maxGeometryTotalOutputComponents, GL_MAX_GEOMETRY_TOTAL_OUTPUT_COMPONENTS)                     \
  X(maxGeometryOutputComponents, GL_MAX_GEOMETRY_OUTPUT_COMPONENTS)                                \
  X(maxTessControlUniformComponents, GL_MAX_TESS_CONTROL_UNIFORM_COMPONENTS) /* 4.0 */             \
  X(maxCombinedTessControlUniformComponents,                                                       \
    GL_MAX_COMBINED_TESS_CONTROL_UNIFORM_COMPONENTS)                                  /* 4.0 */    \
  X(maxTessControlInputComponents, GL_MAX_TESS_CONTROL_INPUT_COMPONENTS)              /* 4.0 */    \
  X(maxTessControlOutputComponents, GL_MAX_TESS_CONTROL_OUTPUT_COMPONENTS)            /* 4.0 */    \
  X(maxTessPatchComponents, GL_MAX_TESS_PATCH_COMPONENTS)                             /* 4.0 */    \
  X(maxTessControlTotalOutputComponents, GL_MAX_TESS_CONTROL_TOTAL_OUTPUT_COMPONENTS) /* 4.0 */    \
  X(maxTessGenLevel, GL_MAX_TESS_GEN_LEVEL)                                           /* 4.0 */    \
  X(maxTessEvalUniformComponents, GL_MAX_TESS_EVALUATION_UNIFORM_COMPONENTS)          /* 4.0 */    \
  X(maxCombinedTessEvalUniformComponents,                                                          \
    GL_MAX_COMBINED_TESS_EVALUATION_UNIFORM_COMPONENTS)                  /* 4.0 */                 \
  X(maxTessEvalInputComponents, GL_MAX_TESS_EVALUATION_INPUT_COMPONENTS) /* 4.0 */                 \
  X(maxTransformFeedbackSeparateAttribs, GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_ATTRIBS)               \
  X(maxTransformFeedbackInterleavedComponents, GL_MAX_TRANSFORM_FEEDBACK_INTERLEAVED_COMPONENTS)   \
  X(maxUniformBufferBindings, GL_MAX_UNIFORM_BUFFER_BINDINGS)

#define TESSKIT_LIMIT_GETTER(name, enumerant)                                                      \
  inline GLint name() { return queryLimit(enumerant); }
TESSKIT_LIMITS(TESSKIT_LIMIT_GETTER)
#undef TESSKIT_LIMIT_GETTER

} // namespace tesskit
