#pragma once
// Builds the explorer's GL program, with tesskit::ShaderProgram, from the
// built-in sources or a user's stages. Needs a current OpenGL 4.1 context
// with GLEW initialised.

#include "tessview/core/scene_shaders.h"
#include "tessview/core/stage_sources.h"
#include "tessview/core/tess_settings.h"

#include <tesskit/shaders/shader_program.h>

#include <memory>
#include <string>
#include <vector>

namespace tessview {

// The built-in stages of a scene's choice, named "built-in <stage>".
std::vector<StageSource> builtinStages(const SceneStageChoice& choice);

// Loads every stage and links. On success returns the program; otherwise null,
// with report holding what went wrong: for a stage, its compiler messages
// with the file and line of each (nameLogLines); for the link, the linker's
// log; for a step that a GL error stopped, the error's name. While it builds,
// the shader compiler's debug messages do not reach the installed debug
// callback (they are the same messages in the driver's numbering); other
// debug messages do, and the callback is restored afterwards (OpenGL 4.3 or
// GL_KHR_debug, else nothing changes).
std::unique_ptr<tesskit::ShaderProgram> buildProgram(const std::vector<StageSource>& stages,
                                                     std::string& report);

} // namespace tessview
