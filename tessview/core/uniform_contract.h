#pragma once
// The uniforms tessview sets on every program it draws (scene_renderer.h),
// and the lines that name a program's other uniforms, which keep their
// default value 0 and can make a stage draw nothing. Pure; no GL.

#include <string>
#include <vector>

namespace tessview {

// The names tessview sets, in the order scene_renderer.h lists them.
const std::vector<std::string>& tessviewUniforms();

// The names among active (a program's active uniforms) that tessview does
// not set, in their order.
std::vector<std::string> unsetUniforms(const std::vector<std::string>& active);

// "uniform uTessLevels is not set by tessview; it reads 0"
std::string unsetUniformLine(const std::string& name);

} // namespace tessview
