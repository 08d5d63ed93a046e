#include "gl_fixture.h"

#include <tesskit/util/gl_errors.h>

#include <cstdio>
#include <unistd.h>

using namespace tesskit;

namespace {

class GlErrorsTest : public GlTest {};

// Everything a call prints on standard output.
template <typename F>
std::string printed(F call) {
  std::fflush(stdout);
  char path[] = "/tmp/stdout-XXXXXX";
  const int fd = mkstemp(path);
  const int saved = dup(STDOUT_FILENO);
  dup2(fd, STDOUT_FILENO);
  call();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string text;
  char chunk[256];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<size_t>(n));
  close(fd);
  unlink(path);
  return text;
}

} // namespace

TEST_F(GlErrorsTest, ErrorCodeNames) {
  const struct {
    GLenum code;
    const char* text;
  } cases[] = {{0x0500, "GL_INVALID_ENUM"},      {0x0501, "GL_INVALID_VALUE"},
               {0x0502, "GL_INVALID_OPERATION"}, {0x0503, "UNKNOWN ERROR"}, // GL_STACK_OVERFLOW
               {0x0504, "UNKNOWN ERROR"},                                   // GL_STACK_UNDERFLOW
               {0x0505, "GL_OUT_OF_MEMORY"},     {0x0506, "GL_INVALID_FRAMEBUFFER_OPERATION"},
               {0x1234, "UNKNOWN ERROR"}};
  EXPECT_EQ(glErrorCodeName(0), nullptr);
  for (const auto& c : cases)
    EXPECT_STREQ(glErrorCodeName(c.code), c.text) << c.code;
}

TEST_F(GlErrorsTest, NoErrorGivesNullAndPrintsNothing) {
  EXPECT_EQ(glErrorName(), nullptr);
  EXPECT_EQ(printed([] { reportGlError("idle"); }), "");
}

TEST_F(GlErrorsTest, OneBadEnumerantPrintsOneLine) {
  glEnable(0xFFFF);
  EXPECT_EQ(printed([] { reportGlError("after glEnable"); }),
            "after glEnable - OpenGL error: GL_INVALID_ENUM\n");
  EXPECT_EQ(printed([] { reportGlError("again"); }), "");
  glBindBuffer(GL_ARRAY_BUFFER, 0xFFFFFF); // not a generated name
  EXPECT_STREQ(glErrorName(), "GL_INVALID_OPERATION");
  EXPECT_EQ(glErrorName(), nullptr);
}

TEST_F(GlErrorsTest, FramebufferStatus) {
  EXPECT_EQ(framebufferStatusName(), nullptr) << "the window's framebuffer is complete";
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  EXPECT_STREQ(framebufferStatusName(), "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT");
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  EXPECT_STREQ(framebufferStatusName(), "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteTextures(1, &texture);
  glDeleteFramebuffers(1, &fbo);
  EXPECT_STREQ(framebufferStatusText(0), "UNKNOWN ERROR");
  EXPECT_STREQ(framebufferStatusText(0x8DA8), "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS");
  EXPECT_STREQ(framebufferStatusText(0x8219), "GL_FRAMEBUFFER_UNDEFINED");
}
