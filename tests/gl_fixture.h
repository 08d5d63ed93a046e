#pragma once
// GoogleTest fixture for tests on the real GL context of gl_context.h.

#include "support/gl_context.h"

#include <gtest/gtest.h>

class GlTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ensureGlContext(); }
  void SetUp() override { drainGlErrors(); }
};
