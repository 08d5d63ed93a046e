#include "tessview/core/glsl_preprocessor.h"

#include <glslang/Include/glslang_c_interface.h>
#include <glslang/Public/resource_limits_c.h>

#include <exception>
#include <memory>

namespace tessview {

namespace {

// The first line of glslang's log, without its "ERROR: " prefix.
std::string firstMessage(const char* log) {
  std::string line = log ? log : "";
  line = line.substr(0, line.find('\n'));
  line.erase(line.find_last_not_of(" \t\r") + 1);
  const std::string prefix = "ERROR: ";
  if (line.compare(0, prefix.size(), prefix) == 0)
    line.erase(0, prefix.size());
  return line.empty() ? "glslang's preprocessor failed" : line;
}

} // namespace

// Made once: making them again for every stage would cost more than the
// preprocessing.
void initializeGlslang() {
  static const bool initialized = glslang_initialize_process() != 0;
  (void)initialized;
}

bool preprocessGlsl(const std::string& source, std::string& preprocessed, std::string& error) {
  initializeGlslang();
  glslang_input_t input{};
  input.language = GLSLANG_SOURCE_GLSL;
  input.stage = GLSLANG_STAGE_TESSCONTROL;
  input.client = GLSLANG_CLIENT_OPENGL;
  input.client_version = GLSLANG_TARGET_OPENGL_450;
  input.target_language = GLSLANG_TARGET_NONE;
  input.code = source.c_str();
  input.default_version = 110; // GLSL's version for a text without #version
  input.default_profile = GLSLANG_NO_PROFILE;
  input.messages = GLSLANG_MSG_ONLY_PREPROCESSOR_BIT;
  input.resource = glslang_default_resource();
  const std::unique_ptr<glslang_shader_t, void (*)(glslang_shader_t*)> shader(
      glslang_shader_create(&input), glslang_shader_delete);
  if (!shader) {
    error = "glslang's preprocessor failed";
    return false;
  }
  // glslang throws on some malformed texts (std::length_error from a
  // continued #extension line, say); such a text is refused like any other.
  bool done = false;
  try {
    done = glslang_shader_preprocess(shader.get(), &input) != 0;
  } catch (const std::exception& e) {
    error = std::string("glslang's preprocessor failed: ") + e.what();
    return false;
  }
  if (!done) {
    error = firstMessage(glslang_shader_get_info_log(shader.get()));
    return false;
  }
  const char* code = glslang_shader_get_preprocessed_code(shader.get());
  preprocessed = code ? code : "";
  return true;
}

} // namespace tessview
