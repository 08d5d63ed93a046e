#include "gl_fixture.h"

#include <tesskit/util/buffer_object.h>

#include <cstring>

using namespace tesskit;

class BufferObjectTest : public GlTest {};

TEST_F(BufferObjectTest, CreateGivesANameThatBecomesABufferAtItsFirstBind) {
  BufferObject buffer;
  EXPECT_EQ(buffer.getId(), 0u);
  EXPECT_FALSE(buffer.create());
  EXPECT_FALSE(buffer.isCreated());
  EXPECT_NE(buffer.getId(), 0u);
  buffer.bind(GL_ARRAY_BUFFER);
  EXPECT_TRUE(glIsBuffer(buffer.getId()));
  EXPECT_EQ(buffer.getTarget(), static_cast<GLenum>(GL_ARRAY_BUFFER));
  const GLuint first = buffer.getId();
  buffer.create();
  EXPECT_NE(buffer.getId(), first) << "a second create replaces the name";
  glDeleteBuffers(1, &first);
  buffer.destroy();
  EXPECT_FALSE(glIsBuffer(buffer.getId()));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BufferObjectTest, CreateFallsBackToTheCoreEntryPoint) {
  const PFNGLGENBUFFERSARBPROC saved = __glewGenBuffersARB;
  __glewGenBuffersARB = nullptr;
  BufferObject buffer;
  buffer.create();
  __glewGenBuffersARB = saved;
  EXPECT_NE(buffer.getId(), 0u);
  buffer.destroy();
}

TEST_F(BufferObjectTest, DataRoundTrip) {
  BufferObject buffer;
  buffer.create();
  buffer.bind(GL_ARRAY_BUFFER);
  const char initial[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  buffer.setData(8, initial, GL_DYNAMIC_DRAW);
  buffer.setSubData(2, 3, "XYZ");
  char back[8] = {};
  buffer.getSubData(0, 8, back);
  EXPECT_EQ(std::memcmp(back, "abXYZfgh", 8), 0);

  char* mapped = static_cast<char*>(buffer.map(GL_READ_WRITE));
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped[2], 'X');
  mapped[7] = '!';
  EXPECT_TRUE(buffer.unmap());
  buffer.getSubData(7, 1, back);
  EXPECT_EQ(back[0], '!');
  EXPECT_FALSE(buffer.unmap()) << "not mapped";
  drainGlErrors();
  buffer.unbind();
  GLint bound = -1;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
  buffer.destroy();
}

TEST_F(BufferObjectTest, BindBaseAndRangeOnUniformBuffers) {
  BufferObject buffer;
  buffer.create();
  buffer.bindBase(GL_UNIFORM_BUFFER, 1);
  EXPECT_EQ(buffer.getTarget(), static_cast<GLenum>(GL_UNIFORM_BUFFER));
  GLint general = 0, indexed = 0;
  glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &general);
  glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 1, &indexed);
  EXPECT_EQ(static_cast<GLuint>(general), buffer.getId());
  EXPECT_EQ(static_cast<GLuint>(indexed), buffer.getId());
  buffer.setData(512, nullptr, GL_STATIC_DRAW); // goes to the general binding
  GLint size = 0;
  glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
  EXPECT_EQ(size, 512);
  GLint alignment = 256;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
  buffer.bindRange(GL_UNIFORM_BUFFER, 2, alignment, 64);
  GLint64 start = -1, length = -1;
  glGetInteger64i_v(GL_UNIFORM_BUFFER_START, 2, &start);
  glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, 2, &length);
  EXPECT_EQ(start, alignment);
  EXPECT_EQ(length, 64);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  buffer.destroy();
}

TEST_F(BufferObjectTest, UnbindOnAFreshObjectLeavesInvalidEnum) {
  BufferObject buffer;
  buffer.unbind();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
}
