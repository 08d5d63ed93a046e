#pragma once
// The pieces of tessview's GLSL files (tessview/shaders/, embedded at build
// time) that the stage builders put together. No GL.
//
// A file is one stage, or pieces each after a line "//@ name". A piece's
// lines may end in "//@if FLAG" (kept only when the stage has FLAG, see
// glslLinesFor), and its text may hold "${KEY}" placeholders (fillGlsl).
#include <string>
#include <utility>
#include <vector>

namespace tessview {

// The piece `name` of a GLSL file's text: the lines after its line
// "//@ name", up to the next such line or the end. Empty when there is none.
std::string glslPiece(const char* file, const char* name);

// The piece `name` of one line, without its line end, for a place within a
// line (an expression, statements after a brace).
std::string glslInline(const char* file, const char* name);

// text with each line that ends in "//@if FLAG" kept, without that ending
// and the spaces before it, when FLAG is one of flags ("//@if !FLAG": when
// it is not), and left out otherwise. Other lines stay as they are.
std::string glslLinesFor(const std::string& text, const std::vector<std::string>& flags);

// text with each "${key}" replaced by its value. A value of whole lines (one
// that ends in a newline, or none at all) given a line of its own takes that
// line's place.
std::string fillGlsl(std::string text,
                     const std::vector<std::pair<const char*, std::string>>& values);

} // namespace tessview
