#include "gl_fixture.h"

#include <tesskit/util/gl_caps.h>

#include <cstring>

using namespace tesskit;

class GlCapsTest : public GlTest {};

TEST_F(GlCapsTest, GlslVersionIgnoresOnePendingError) {
  const std::string real = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
  glEnable(0xFFFF);
  EXPECT_EQ(glslVersion(), real);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(glslVersion(), real);
  EXPECT_NE(real, "1.051");
}

TEST_F(GlCapsTest, LimitGettersMatchTheRawQuery) {
  // Enumerants written out independently of the header's table.
  const struct {
    GLint (*getter)();
    GLenum enumerant;
    const char* name;
  } limits[] = {
      {maxVertexUniformComponents, 0x8B4A, "maxVertexUniformComponents"},
      {maxVertexAttribs, 0x8869, "maxVertexAttribs"},
      {maxTextureImageUnits, 0x8872, "maxTextureImageUnits"},
      {maxVertexTextureImageUnits, 0x8B4C, "maxVertexTextureImageUnits"},
      {maxCombinedTextureImageUnits, 0x8B4D, "maxCombinedTextureImageUnits"},
      {maxVaryingFloats, 0x8B4B, "maxVaryingFloats"},
      {maxFragmentUniformComponents, 0x8B49, "maxFragmentUniformComponents"},
      {maxGeometryOutputVertices, 0x8DE0, "maxGeometryOutputVertices"},
      {maxTessEvalOutputComponents, 0x8E86, "maxTessEvalOutputComponents"},
      {maxVertexOutputComponents, 0x9122, "maxVertexOutputComponents"},
      {maxGeometryUniformComponents, 0x8DDF, "maxGeometryUniformComponents"},
      {maxGeometryInputComponents, 0x9123, "maxGeometryInputComponents"},
      {maxGeometryTotalOutputComponents, 0x8DE1, "maxGeometryTotalOutputComponents"},
      {maxGeometryOutputComponents, 0x9124, "maxGeometryOutputComponents"},
      {maxTessControlUniformComponents, 0x8E7F, "maxTessControlUniformComponents"},
      {maxCombinedTessControlUniformComponents, 0x8E1E, "maxCombinedTessControlUniformComponents"},
      {maxTessControlInputComponents, 0x886C, "maxTessControlInputComponents"},
      {maxTessControlOutputComponents, 0x8E83, "maxTessControlOutputComponents"},
      {maxTessPatchComponents, 0x8E84, "maxTessPatchComponents"},
      {maxTessControlTotalOutputComponents, 0x8E85, "maxTessControlTotalOutputComponents"},
      {maxTessGenLevel, 0x8E7E, "maxTessGenLevel"},
      {maxTessEvalUniformComponents, 0x8E80, "maxTessEvalUniformComponents"},
      {maxCombinedTessEvalUniformComponents, 0x8E1F, "maxCombinedTessEvalUniformComponents"},
      {maxTessEvalInputComponents, 0x886D, "maxTessEvalInputComponents"},
      {maxTransformFeedbackSeparateAttribs, 0x8C8B, "maxTransformFeedbackSeparateAttribs"},
      {maxTransformFeedbackInterleavedComponents, 0x8C8A,
       "maxTransformFeedbackInterleavedComponents"},
      {maxUniformBufferBindings, 0x8A2F, "maxUniformBufferBindings"},
  };
  for (const auto& limit : limits) {
    drainGlErrors();
    GLint raw = 0;
    glGetIntegerv(limit.enumerant, &raw);
    const GLenum rawError = glGetError();
    EXPECT_EQ(limit.getter(), raw) << limit.name;
    EXPECT_EQ(glGetError(), rawError) << limit.name << ": the getter leaves GL's verdict";
  }
  EXPECT_GE(maxTessGenLevel(), 64) << "OpenGL 4.1 asks for at least 64";
}

TEST_F(GlCapsTest, UnknownLimitGivesZeroAndLeavesTheError) {
  EXPECT_EQ(queryLimit(0xFFFF), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
}

TEST_F(GlCapsTest, TessellationCheckAsksGlewForTheExtension) {
  // GLEW 2.2 builds its table from glGetStringi in a core context, so the
  // answer follows the context's own extension list.
  bool listed = false;
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i)
    listed = listed || std::strcmp(reinterpret_cast<const char*>(
                                       glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))),
                                   "GL_ARB_tessellation_shader") == 0;
  EXPECT_EQ(isTessellationSupported(), listed);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlCapsTest, SupportFlagsFollowGlew) {
  EXPECT_EQ(isGeometryShaderSupported(), bool(GLEW_EXT_geometry_shader4));
  const bool all = GLEW_ARB_shading_language_100 && GLEW_ARB_shader_objects &&
                   GLEW_ARB_vertex_shader && GLEW_ARB_fragment_shader;
  EXPECT_EQ(isGlslSupported(), all);
  // Any one flag missing makes the answer false.
  const GLboolean saved = __GLEW_ARB_vertex_shader;
  __GLEW_ARB_vertex_shader = GL_FALSE;
  EXPECT_FALSE(isGlslSupported());
  __GLEW_ARB_vertex_shader = saved;
}
