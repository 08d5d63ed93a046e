#pragma once
// The pieces of tessview's GLSL files (tessview/shaders/, embedded at build
// time) that the stage builders put together. No GL.
#include <string>
#include <utility>
#include <vector>

namespace tessview {

// The piece `name` of a GLSL file's text: the lines after its line
// "//@ name", up to the next such line or the end. Empty when there is none.
std::string glslPiece(const char* file, const char* name);

// text with each "${key}" replaced by its value. A value of whole lines (one
// that ends in a newline) given a line of its own takes that line's place.
std::string fillGlsl(std::string text,
                     const std::vector<std::pair<const char*, std::string>>& values);

} // namespace tessview
