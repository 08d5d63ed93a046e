#include "vk_stages.h"

#include "compile_cache.h"
#include "glsl_preprocessor.h"

#include <glslang/Include/glslang_c_interface.h>
#include <glslang/Public/resource_limits_c.h>
#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace tessview {

namespace {

glslang_stage_t glslangStage(tesskit::CompositeStage stage) {
  switch (stage) {
  case tesskit::kCompositeVertex:
    return GLSLANG_STAGE_VERTEX;
  case tesskit::kCompositeTessControl:
    return GLSLANG_STAGE_TESSCONTROL;
  case tesskit::kCompositeTessEval:
    return GLSLANG_STAGE_TESSEVALUATION;
  case tesskit::kCompositeGeometry:
    return GLSLANG_STAGE_GEOMETRY;
  default:
    return GLSLANG_STAGE_FRAGMENT;
  }
}

// glslang's "ERROR: 0:12: 'x' : undeclared identifier" as "FILE:12: error:
// 'x' : undeclared identifier", the line moved by firstLine - 1; other lines
// get "FILE: " in front; its closing count ("N compilation errors") is left
// out.
std::string glslangLogLines(const std::string& log, const std::string& file, int firstLine) {
  std::string out;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line.find("compilation errors.") != std::string::npos)
      continue;
    std::string kind = "error";
    for (const char* prefix : {"ERROR: ", "WARNING: "}) {
      const std::string p = prefix;
      if (line.compare(0, p.size(), p) == 0) {
        kind = p[0] == 'E' ? "error" : "warning";
        line.erase(0, p.size());
      }
    }
    int source = 0, number = 0, used = 0;
    if (std::sscanf(line.c_str(), "%d:%d: %n", &source, &number, &used) == 2 && used > 0)
      out += file + ":" + std::to_string(number + firstLine - 1) + ": " + kind + ": " +
             line.substr(static_cast<size_t>(used)) + "\n";
    else
      out += file + ": " + line + "\n";
  }
  return out;
}

constexpr uint32_t kSpirvMagic = 0x07230203;

// SPIR-V from bytes: whole words, a header's five at least, the first the
// magic number.
bool spirvOfBytes(const std::string& bytes, std::vector<uint32_t>& code) {
  if (bytes.size() < 20 || bytes.size() % 4 != 0)
    return false;
  code.resize(bytes.size() / 4);
  std::memcpy(code.data(), bytes.data(), bytes.size());
  return code[0] == kSpirvMagic;
}

} // namespace

bool compileStage(const StageSource& source, SpirvStage& compiled, std::string& report) {
  compiled.stage = source.stage;
  compiled.file = source.file;
  // The options below are fixed, so the stage and its text are the whole input.
  const std::string key = "spirv\n" + std::to_string(int(source.stage)) + "\n" + source.text;
  std::string cached;
  if (loadCached(key, cached) && spirvOfBytes(cached, compiled.code))
    return true;
  initializeGlslang();
  glslang_input_t input{};
  input.language = GLSLANG_SOURCE_GLSL;
  input.stage = glslangStage(source.stage);
  input.client = GLSLANG_CLIENT_VULKAN;
  input.client_version = GLSLANG_TARGET_VULKAN_1_2;
  input.target_language = GLSLANG_TARGET_SPV;
  input.target_language_version = GLSLANG_TARGET_SPV_1_5;
  input.code = source.text.c_str();
  input.default_version = 450;
  input.default_profile = GLSLANG_CORE_PROFILE;
  input.messages =
      static_cast<glslang_messages_t>(GLSLANG_MSG_SPV_RULES_BIT | GLSLANG_MSG_VULKAN_RULES_BIT);
  input.resource = glslang_default_resource();
  const std::unique_ptr<glslang_shader_t, void (*)(glslang_shader_t*)> shader(
      glslang_shader_create(&input), glslang_shader_delete);
  const std::unique_ptr<glslang_program_t, void (*)(glslang_program_t*)> program(
      glslang_program_create(), glslang_program_delete);
  if (!shader || !program) {
    report = source.file + ": glslang failed\n";
    return false;
  }
  if (!glslang_shader_preprocess(shader.get(), &input) ||
      !glslang_shader_parse(shader.get(), &input)) {
    report =
        glslangLogLines(glslang_shader_get_info_log(shader.get()), source.file, source.firstLine);
    return false;
  }
  glslang_program_add_shader(program.get(), shader.get());
  if (!glslang_program_link(program.get(),
                            GLSLANG_MSG_SPV_RULES_BIT | GLSLANG_MSG_VULKAN_RULES_BIT)) {
    report =
        glslangLogLines(glslang_program_get_info_log(program.get()), source.file, source.firstLine);
    return false;
  }
  glslang_program_SPIRV_generate(program.get(), input.stage);
  compiled.code.resize(glslang_program_SPIRV_get_size(program.get()));
  glslang_program_SPIRV_get(program.get(), compiled.code.data());
  storeCached(key, std::string(reinterpret_cast<const char*>(compiled.code.data()),
                               compiled.code.size() * sizeof(uint32_t)));
  return true;
}

bool compileStages(const std::vector<StageSource>& sources, std::vector<SpirvStage>& compiled,
                   std::string& report) {
  compiled.clear();
  for (const StageSource& source : sources) {
    SpirvStage stage;
    if (!compileStage(source, stage, report))
      return false;
    compiled.push_back(std::move(stage));
  }
  return true;
}

bool readsPrimitiveId(const std::vector<SpirvStage>& stages) {
  constexpr uint32_t kDecorate = 71, kBuiltIn = 11, kPrimitiveId = 7;
  for (const SpirvStage& stage : stages)
    // The instructions after the five-word header: OpDecorate %id BuiltIn PrimitiveId.
    for (size_t at = 5; at < stage.code.size();) {
      const uint32_t words = stage.code[at] >> 16;
      if ((stage.code[at] & 0xffffu) == kDecorate && words == 4 && at + 3 < stage.code.size() &&
          stage.code[at + 2] == kBuiltIn && stage.code[at + 3] == kPrimitiveId)
        return true;
      at += std::max<uint32_t>(words, 1);
    }
  return false;
}

bool readSpirvFile(const std::string& path, SpirvStage& stage, std::string& error) {
  const std::string suffix = ".spv";
  const size_t slash = path.find_last_of('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.size() <= suffix.size() ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    error = path + ": not a .spv file";
    return false;
  }
  const tesskit::CompositeStage which =
      stageOfFileName(name.substr(0, name.size() - suffix.size()));
  if (which == tesskit::kCompositeStageCount) {
    error = path +
            ": the name names no stage (NAME.vert.spv, .tesc.spv, .tese.spv, .geom.spv, .frag.spv)";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": cannot be read";
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!spirvOfBytes(bytes, stage.code)) {
    error = path + ": not SPIR-V";
    return false;
  }
  stage.stage = which;
  stage.file = path;
  return true;
}

bool readProgramLayout(const std::vector<SpirvStage>& stages, VulkanProgramLayout& result,
                       std::string& error) {
  result = VulkanProgramLayout();
  ProgramLayout& layout = result.layout;
  spvc_context context = nullptr;
  if (spvc_context_create(&context) != SPVC_SUCCESS) {
    error = "SPIRV-Cross failed";
    return false;
  }
  const std::unique_ptr<spvc_context_s, void (*)(spvc_context)> owned(context,
                                                                      spvc_context_destroy);
  bool tessellation = false;
  for (const SpirvStage& stage : stages) {
    const bool control = stage.stage == tesskit::kCompositeTessControl;
    const bool evaluation = stage.stage == tesskit::kCompositeTessEval;
    layout.hasControlStage |= control;
    layout.hasGeometryStage |= stage.stage == tesskit::kCompositeGeometry;
    tessellation |= evaluation;
    if (!control && !evaluation)
      continue;
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    const SpvExecutionMode* modes = nullptr;
    size_t count = 0;
    if (spvc_context_parse_spirv(context, stage.code.data(), stage.code.size(), &ir) !=
            SPVC_SUCCESS ||
        spvc_context_create_compiler(context, SPVC_BACKEND_NONE, ir,
                                     SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) != SPVC_SUCCESS ||
        spvc_compiler_get_execution_modes(compiler, &modes, &count) != SPVC_SUCCESS) {
      error = stage.file +
              ": SPIRV-Cross cannot read it: " + spvc_context_get_last_error_string(context);
      return false;
    }
    for (size_t i = 0; i < count; ++i) {
      switch (modes[i]) {
      case SpvExecutionModeTriangles:
        layout.settings.domain = Domain::Triangles;
        break;
      case SpvExecutionModeQuads:
        layout.settings.domain = Domain::Quads;
        break;
      case SpvExecutionModeIsolines:
        layout.settings.domain = Domain::Isolines;
        break;
      case SpvExecutionModeSpacingEqual:
        layout.settings.spacing = Spacing::Equal;
        break;
      case SpvExecutionModeSpacingFractionalEven:
        layout.settings.spacing = Spacing::FractionalEven;
        break;
      case SpvExecutionModeSpacingFractionalOdd:
        layout.settings.spacing = Spacing::FractionalOdd;
        break;
      case SpvExecutionModeVertexOrderCw:
        layout.clockwise = true;
        break;
      case SpvExecutionModeVertexOrderCcw:
        layout.clockwise = false;
        break;
      case SpvExecutionModePointMode:
        layout.settings.pointMode = true;
        break;
      case SpvExecutionModeOutputVertices:
        result.outputVertices = static_cast<int>(
            spvc_compiler_get_execution_mode_argument(compiler, SpvExecutionModeOutputVertices));
        break;
      default:
        break;
      }
    }
  }
  layout.tessellates = tessellation;
  return true;
}

} // namespace tessview
