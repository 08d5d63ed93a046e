// Debug output on the real driver: messages reach the stream with their names,
// and without 4.3 or GL_KHR_debug nothing is installed.
#include "gl_fixture.h"

#include <tesskit/util/debug_output.h>

#include <cstdio>
#include <string>

using namespace tesskit;

namespace {

class DebugOutputTest : public GlTest {
protected:
  void SetUp() override {
    GlTest::SetUp();
    wasEnabled = glIsEnabled(GL_DEBUG_OUTPUT);
  }
  void TearDown() override {
    if (wasEnabled)
      glEnable(GL_DEBUG_OUTPUT);
    drainGlErrors();
  }
  GLboolean wasEnabled = GL_FALSE;
};

std::string readAll(FILE* stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  char chunk[256];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0)
    text.append(chunk, got);
  return text;
}

int callbackInstalls = 0;
PFNGLDEBUGMESSAGECALLBACKPROC realDebugMessageCallback = nullptr;

void GLAPIENTRY countingDebugMessageCallback(GLDEBUGPROC callback, const void* userParam) {
  ++callbackInstalls;
  realDebugMessageCallback(callback, userParam);
}

} // namespace

TEST_F(DebugOutputTest, MessagesReachTheStreamNamed) {
  if (!(GLEW_VERSION_4_3 || GLEW_KHR_debug))
    GTEST_SKIP() << "the driver has neither OpenGL 4.3 nor GL_KHR_debug";
  FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(enableDebugOutput(stream));
  EXPECT_TRUE(glIsEnabled(GL_DEBUG_OUTPUT));
  EXPECT_TRUE(glIsEnabled(GL_DEBUG_OUTPUT_SYNCHRONOUS));
  void* userParam = nullptr;
  glGetPointerv(GL_DEBUG_CALLBACK_USER_PARAM, &userParam);
  EXPECT_EQ(userParam, stream);

  glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 42,
                       GL_DEBUG_SEVERITY_NOTIFICATION, -1, "tessview marker");
  glDebugMessageInsert(GL_DEBUG_SOURCE_THIRD_PARTY, GL_DEBUG_TYPE_PORTABILITY, 7,
                       GL_DEBUG_SEVERITY_MEDIUM, 5, "cut here");
  // A GL error of the driver's own.
  glBindBuffer(GL_TEXTURE_2D, 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
  disableDebugOutput();
  glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 43,
                       GL_DEBUG_SEVERITY_NOTIFICATION, -1, "after disabling");
  glGetPointerv(GL_DEBUG_CALLBACK_USER_PARAM, &userParam);
  EXPECT_EQ(userParam, nullptr);

  const std::string text = readAll(stream);
  std::fclose(stream);
  EXPECT_NE(text.find("GL debug (source application, type marker, severity notification, "
                      "id 42): tessview marker\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("GL debug (source third party, type portability, severity medium, "
                      "id 7): cut h\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("GL debug (source API, type error, severity "), std::string::npos) << text;
  EXPECT_EQ(text.find("after disabling"), std::string::npos) << text;
}

TEST_F(DebugOutputTest, WithoutDebugSupportNothingIsInstalled) {
  realDebugMessageCallback = glDebugMessageCallback;
  ASSERT_NE(realDebugMessageCallback, nullptr);
  const GLboolean version43 = __GLEW_VERSION_4_3, khrDebug = __GLEW_KHR_debug;
  const GLboolean synchronous = glIsEnabled(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  __glewDebugMessageCallback = countingDebugMessageCallback;
  callbackInstalls = 0;

  __GLEW_VERSION_4_3 = GL_FALSE;
  __GLEW_KHR_debug = GL_FALSE;
  EXPECT_FALSE(enableDebugOutput(stderr));
  disableDebugOutput();
  EXPECT_EQ(callbackInstalls, 0);
  EXPECT_EQ(glIsEnabled(GL_DEBUG_OUTPUT_SYNCHRONOUS), synchronous);

  // Either of the two is enough.
  __GLEW_KHR_debug = GL_TRUE;
  EXPECT_TRUE(enableDebugOutput(stderr));
  disableDebugOutput();
  EXPECT_EQ(callbackInstalls, 2);

  __GLEW_VERSION_4_3 = version43;
  __GLEW_KHR_debug = khrDebug;
  __glewDebugMessageCallback = realDebugMessageCallback;
}
