#pragma once
// A GLSL stage's text through glslang's preprocessor (glslang-dev's C API),
// as the compiler would see it. Pure text; no GL context.
//
// The result has no comments, no macros (each use is expanded), no
// conditional blocks (only the taken branches' lines stay) and no line
// continuations. It keeps the #version, #extension, #pragma and #line
// directives, and every line of the text keeps its number: a directive or a
// comment leaves blank lines, a macro use across lines leaves its expansion
// on its first line and blank lines after. Spaces within a line may change,
// so columns are not kept.
//
// The text is read as a tessellation stage of desktop GLSL (so a #version
// below 150 is refused, as the driver refuses it) for OpenGL; macros glslang
// predefines stand for the extensions glslang knows, which may differ from a
// driver's.

#include <string>

namespace tessview {

// False, with error set to glslang's first message (one line), when the
// text does not preprocess (an #error, a malformed directive, no #version
// that allows tessellation).
bool preprocessGlsl(const std::string& source, std::string& preprocessed, std::string& error);

// glslang's process-wide tables, made on the first call and kept to the end
// of the process; every user of glslang's C API calls this first.
void initializeGlslang();

} // namespace tessview
