#pragma once
// A real OpenGL 4.1 core, forward-compatible, debug context for tests and
// benchmarks: one hidden freeglut window per process, made on first use.

#include <GL/glew.h>

#include <string>

void ensureGlContext();
// Takes every pending error flag off the context.
void drainGlErrors();
// Path of a file in the demo's shader folder.
std::string demoShaderPath(const char* fileName);
