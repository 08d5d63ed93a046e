#include "tessview/gl/program_build.h"

#include "tessview/core/builtin_shaders.h"

#include <tesskit/util/data_buffer.h>

using tesskit::ShaderProgram;

namespace tessview {

namespace {

// While one lives, the shader compiler's debug messages stay away from the
// installed debug callback: the build's report holds the same messages with
// each file and line. Every other message is passed on to the callback, which
// is put back, with its parameter, on destruction. The message selection
// (glDebugMessageControl) is left alone, as GL gives no way to read it back.
// Needs OpenGL 4.3 or GL_KHR_debug; does nothing without either, or when no
// callback is installed.
class CompilerMessagesLeftOut {
public:
  CompilerMessagesLeftOut() {
    if (!GLEW_VERSION_4_3 && !GLEW_KHR_debug)
      return;
    void* function = nullptr;
    glGetPointerv(GL_DEBUG_CALLBACK_FUNCTION, &function);
    glGetPointerv(GL_DEBUG_CALLBACK_USER_PARAM, &parameter);
    callback = reinterpret_cast<GLDEBUGPROC>(function);
    if (callback)
      glDebugMessageCallback(passOn, this);
  }
  ~CompilerMessagesLeftOut() {
    if (callback)
      glDebugMessageCallback(callback, parameter);
  }
  CompilerMessagesLeftOut(const CompilerMessagesLeftOut&) = delete;
  CompilerMessagesLeftOut& operator=(const CompilerMessagesLeftOut&) = delete;

private:
  static void GLAPIENTRY passOn(GLenum source, GLenum type, GLuint id, GLenum severity,
                                GLsizei length, const GLchar* message, const void* self) {
    const auto* filter = static_cast<const CompilerMessagesLeftOut*>(self);
    if (source != GL_DEBUG_SOURCE_SHADER_COMPILER)
      filter->callback(source, type, id, severity, length, message, filter->parameter);
  }

  GLDEBUGPROC callback = nullptr;
  void* parameter = nullptr;
};

// What GL said about a failed step: its info log, or the GL error that
// stopped the step before GL compiled or linked (the program is new, so any
// error it holds came from this build).
const std::string& failure(const std::string& infoLog, const ShaderProgram& program) {
  return infoLog.empty() ? program.getLastGlError() : infoLog;
}

} // namespace

std::vector<StageSource> builtinStages(const SceneStageChoice& choice) {
  const StageSources sources = sceneSources(choice);
  const struct {
    tesskit::CompositeStage stage;
    const std::string* text;
  } parts[] = {{tesskit::kCompositeVertex, &sources.vertex},
               {tesskit::kCompositeFragment, &sources.fragment},
               {tesskit::kCompositeTessControl, &sources.control},
               {tesskit::kCompositeTessEval, &sources.evaluation}};
  std::vector<StageSource> stages;
  for (const auto& part : parts)
    stages.push_back({part.stage, std::string("built-in ") + stageName(part.stage), 1, *part.text});
  return stages;
}

std::unique_ptr<ShaderProgram> buildProgram(const std::vector<StageSource>& stages,
                                            std::string& report) {
  const CompilerMessagesLeftOut quiet;
  auto program = std::make_unique<ShaderProgram>();
  for (const StageSource& source : stages) {
    tesskit::DataBuffer text(const_cast<char*>(source.text.data()),
                             static_cast<int32_t>(source.text.size()));
    if (!program->loadShader(&text, tesskit::kShaderStages[source.stage].type)) {
      report =
          source.file + ": the " + stageName(source.stage) + " stage does not compile:\n" +
          nameLogLines(failure(program->getCompileLog(), *program), source.file, source.firstLine);
      return nullptr;
    }
  }
  if (!program->link()) {
    std::string files;
    for (const StageSource& source : stages)
      if (files.find(source.file) == std::string::npos)
        files += (files.empty() ? "" : ", ") + source.file;
    report = "the stages (" + files + ") do not link:\n" +
             nameLogLines(failure(program->getLinkLog(), *program), "link", 1);
    return nullptr;
  }
  return program;
}

} // namespace tessview
