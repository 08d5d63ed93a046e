#pragma once
// A real OpenGL 4.1 core, forward-compatible, debug context for tests: one
// hidden freeglut window per test process, made on first use.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

void ensureGlContext();
// Takes every pending error flag off the context.
void drainGlErrors();
// Path of a file in the demo's shader folder.
std::string demoShaderPath(const char* fileName);

class GlTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ensureGlContext(); }
  void SetUp() override { drainGlErrors(); }
};
