/*
 * Compiles GLSL stages to SPIR-V with glslang, through a cache, and reads SPIR-V with SPIRV-Cross
 * to learn a program's tessellation layout, uniforms, descriptors and vertex inputs. Code enters
 * through compileStage or readSpirvFile, which fill a SpirvStage; the functions that inspect
 * stages take those and depend on no order among themselves. A function that uses SPIRV-Cross
 * makes its own context, which owns the compilers, lists and strings obtained from it, so results
 * are copied out before the context goes at the return. A failure comes back as false with a
 * message in the last parameter.
 */
#include "tessview/vk/vk_stages.h"

#include "tessview/vk/compile_cache.h"
#include "tessview/core/glsl_preprocessor.h"

#include <glslang/Include/glslang_c_interface.h>
#include <glslang/Public/resource_limits_c.h>
#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>

namespace tessview {

namespace {

// A value outside the four named cases, kCompositeStageCount included, maps to the fragment stage,
// so a caller has to pass a real stage.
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
    // The count is dropped because it tells the user nothing that the error lines above it do not.
    if (line.empty() || line.find("compilation errors.") != std::string::npos)
      continue;
    std::string kind = "error";
    // The prefix is cut off as well as noted, so that the scan below finds the source and line
    // numbers at the very start of the line.
    for (const char* prefix : {"ERROR: ", "WARNING: "}) {
      const std::string p = prefix;
      if (line.compare(0, p.size(), p) == 0) {
        kind = p[0] == 'E' ? "error" : "warning";
        line.erase(0, p.size());
      }
    }
    // %n stores how many characters were read and does not add to sscanf's result, so used stays 0
    // when the second colon is missing, and the line then takes the plain form. For "0:12: 'x'"
    // the scan gives number 12 and used 6; with firstLine 5 the line reported is 12 + 5 - 1 = 16.
    int source = 0, number = 0, used = 0;
    if (std::sscanf(line.c_str(), "%d:%d: %n", &source, &number, &used) == 2 && used > 0)
      out += file + ":" + std::to_string(number + firstLine - 1) + ": " + kind + ": " +
             line.substr(static_cast<size_t>(used)) + "\n";
    else
      out += file + ": " + line + "\n";
  }
  return out;
}

// Compared as a word in the host's byte order, so a module written in the other order is refused,
// not swapped.
constexpr uint32_t kSpirvMagic = 0x07230203;

// SPIR-V from bytes: whole words, a header's five at least, the first the
// magic number.
bool spirvOfBytes(const std::string& bytes, std::vector<uint32_t>& code) {
  if (bytes.size() < 20 || bytes.size() % 4 != 0)
    return false;
  code.resize(bytes.size() / 4);
  // Copied, not cast, because a string's bytes need not be aligned for 32-bit words. The copy
  // comes before the magic number is tested, so code is overwritten even when the answer is false.
  std::memcpy(code.data(), bytes.data(), bytes.size());
  return code[0] == kSpirvMagic;
}

using SpvcContext = std::unique_ptr<spvc_context_s, void (*)(spvc_context)>;

// Null, with error set, when no context can be made. The caller must hold the result for as long
// as it uses a compiler, resource list or text pointer that came from it.
SpvcContext spvcContext(std::string& error) {
  spvc_context context = nullptr;
  if (spvc_context_create(&context) != SPVC_SUCCESS) {
    error = "SPIRV-Cross failed";
    // unique_ptr skips its deleter on null, so nothing is destroyed after a failed create.
    context = nullptr;
  }
  return SpvcContext(context, spvc_context_destroy);
}

// Takes the context's latest error, so it has to be called right after the failing call and while
// the context is alive.
std::string cannotRead(spvc_context context, const SpirvStage& stage) {
  return stage.file +
         ": SPIRV-Cross cannot read it: " + spvc_context_get_last_error_string(context);
}

// A compiler of the stage's SPIR-V for backend, owned by context; null, with
// error set, when SPIRV-Cross cannot parse it.
spvc_compiler spvcCompiler(spvc_context context, const SpirvStage& stage, spvc_backend backend,
                           std::string& error) {
  // The compiler takes ownership of the parsed module, so ir must not be used again once the
  // compiler exists. A parse failure short-circuits the second call, which would otherwise get a
  // null ir.
  spvc_parsed_ir ir = nullptr;
  spvc_compiler compiler = nullptr;
  if (spvc_context_parse_spirv(context, stage.code.data(), stage.code.size(), &ir) !=
          SPVC_SUCCESS ||
      spvc_context_create_compiler(context, backend, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                   &compiler) != SPVC_SUCCESS) {
    error = cannotRead(context, stage);
    return nullptr;
  }
  return compiler;
}

} // namespace

// Looks in the cache, and on a miss preprocesses, parses, links and generates, in that order,
// storing the code at the end so that failures are not cached. The stage and file name are set
// first and hold even when it returns false. The name and firstLine stay out of the key since they
// affect the messages alone; changing an option below without changing the key would keep serving
// code made with the old one.
bool compileStage(const StageSource& source, SpirvStage& compiled, std::string& report) {
  compiled.stage = source.stage;
  compiled.file = source.file;
  // The options below are fixed, so the stage and its text are the whole input.
  const std::string key = "spirv\n" + std::to_string(int(source.stage)) + "\n" + source.text;
  std::string cached;
  // A cached entry has to pass the SPIR-V check too; a truncated one counts as a miss and is
  // compiled and stored anew.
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
  // Applies to a text without a #version line; a version the text states itself is kept.
  input.default_version = 450;
  input.default_profile = GLSLANG_CORE_PROFILE;
  input.messages =
      static_cast<glslang_messages_t>(GLSLANG_MSG_SPV_RULES_BIT | GLSLANG_MSG_VULKAN_RULES_BIT);
  input.resource = glslang_default_resource();
  // Declared before the program so that it is destroyed after it: glslang wants a linked program
  // destroyed before the shaders linked into it.
  const std::unique_ptr<glslang_shader_t, void (*)(glslang_shader_t*)> shader(
      glslang_shader_create(&input), glslang_shader_delete);
  const std::unique_ptr<glslang_program_t, void (*)(glslang_program_t*)> program(
      glslang_program_create(), glslang_program_delete);
  if (!shader || !program) {
    report = source.file + ": glslang failed\n";
    return false;
  }
  // glslang throws on some malformed texts (std::length_error from a
  // continued #extension line, say); such a stage is refused like any other.
  bool parsed = false;
  // Parsing works on the text that preprocessing leaves in the shader, so the two cannot change
  // places, and && skips the parse when preprocessing fails.
  try {
    parsed = glslang_shader_preprocess(shader.get(), &input) &&
             glslang_shader_parse(shader.get(), &input);
  } catch (const std::exception& e) {
    report = source.file + ": glslang failed: " + e.what() + "\n";
    return false;
  }
  if (!parsed) {
    report =
        glslangLogLines(glslang_shader_get_info_log(shader.get()), source.file, source.firstLine);
    return false;
  }
  glslang_program_add_shader(program.get(), shader.get());
  // The program holds this one stage, so linking checks the stage by itself; a mismatch between
  // one stage's outputs and the next one's inputs is not noticed here.
  if (!glslang_program_link(program.get(),
                            GLSLANG_MSG_SPV_RULES_BIT | GLSLANG_MSG_VULKAN_RULES_BIT)) {
    report =
        glslangLogLines(glslang_program_get_info_log(program.get()), source.file, source.firstLine);
    return false;
  }
  glslang_program_SPIRV_generate(program.get(), input.stage);
  // The size is in 32-bit words, not bytes, and is known only after the generate call above. The
  // cache stores bytes, hence the sizeof factor below.
  compiled.code.resize(glslang_program_SPIRV_get_size(program.get()));
  glslang_program_SPIRV_get(program.get(), compiled.code.data());
  storeCached(key, std::string(reinterpret_cast<const char*>(compiled.code.data()),
                               compiled.code.size() * sizeof(uint32_t)));
  return true;
}

// Keeps the order of the sources and stops at the first that fails; compiled then holds the stages
// before it, and report that one stage's messages.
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

// Walks the instruction words directly, without SPIRV-Cross. An instruction's first word holds its
// word count in the high half and its opcode in the low half, so the one sought starts with
// 0x00040047: 4 words, opcode 71. The decoration alone decides; whether any code loads the
// variable is not looked at.
bool readsPrimitiveId(const std::vector<SpirvStage>& stages) {
  constexpr uint32_t kDecorate = 71, kBuiltIn = 11, kPrimitiveId = 7;
  for (const SpirvStage& stage : stages)
    // The instructions after the five-word header: OpDecorate %id BuiltIn PrimitiveId.
    for (size_t at = 5; at < stage.code.size();) {
      const uint32_t words = stage.code[at] >> 16;
      if ((stage.code[at] & 0xffffu) == kDecorate && words == 4 && at + 3 < stage.code.size() &&
          stage.code[at + 2] == kBuiltIn && stage.code[at + 3] == kPrimitiveId)
        return true;
      // A word count of 0 occurs only in malformed code and would keep the loop in place for ever,
      // so the step is at least one word.
      at += std::max<uint32_t>(words, 1);
    }
  return false;
}

// The stage comes from the file name, not from the module's entry point: "a/wave.tese.spv" loses
// its directory and ".spv", and "wave.tese" names the evaluation stage. The name is tested before
// the file is opened, so a wrong name is reported even for a file that does not exist.
bool readSpirvFile(const std::string& path, SpirvStage& stage, std::string& error) {
  const std::string suffix = ".spv";
  const size_t slash = path.find_last_of('/');
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // With <= a file called just ".spv" is refused too, which leaves at least one character for the
  // stage lookup.
  if (name.size() <= suffix.size() ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    error = path + ": not a .spv file";
    return false;
  }
  const tesskit::CompositeStage which =
      stageOfFileName(name.substr(0, name.size() - suffix.size()));
  // stageOfFileName's answer for a name without a known stage suffix.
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
  // On failure stage.code may already hold the file's words, while stage.stage and stage.file are
  // still untouched.
  if (!spirvOfBytes(bytes, stage.code)) {
    error = path + ": not SPIR-V";
    return false;
  }
  stage.stage = which;
  stage.file = path;
  return true;
}

// Gathers the execution modes of the control and evaluation stages together, because Vulkan lets a
// tessellation mode stand in either of them. Where two stages state the same property differently,
// the later in the vector wins; a property that none states keeps its default. After a failure the
// result is partly filled and must not be used.
bool readProgramLayout(const std::vector<SpirvStage>& stages, VulkanProgramLayout& result,
                       std::string& error) {
  result = VulkanProgramLayout();
  ProgramLayout& layout = result.layout;
  const SpvcContext owned = spvcContext(error);
  if (!owned)
    return false;
  const spvc_context context = owned.get();
  bool tessellation = false;
  for (const SpirvStage& stage : stages) {
    const bool control = stage.stage == tesskit::kCompositeTessControl;
    const bool evaluation = stage.stage == tesskit::kCompositeTessEval;
    layout.hasControlStage |= control;
    layout.hasGeometryStage |= stage.stage == tesskit::kCompositeGeometry;
    // An evaluation stage is what makes the program tessellate; a control stage alone sets
    // hasControlStage and no more.
    tessellation |= evaluation;
    if (!control && !evaluation)
      continue;
    const SpvExecutionMode* modes = nullptr;
    size_t count = 0;
    const spvc_compiler compiler = spvcCompiler(context, stage, SPVC_BACKEND_NONE, error);
    if (!compiler)
      return false;
    if (spvc_compiler_get_execution_modes(compiler, &modes, &count) != SPVC_SUCCESS) {
      error = cannotRead(context, stage);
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
      // The list holds bare modes, so this one's operand, the control stage's output patch size,
      // takes a second call.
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

// Gives Vulkan GLSL 4.50, so sets, bindings and push-constant blocks survive in the text. The
// options take effect once installed, which has to come before the compile, and the || chain stops
// at the first failure so that the message is about that call.
bool decompileStage(const SpirvStage& stage, StageSource& source, std::string& error) {
  const SpvcContext owned = spvcContext(error);
  if (!owned)
    return false;
  const spvc_context context = owned.get();
  const spvc_compiler compiler = spvcCompiler(context, stage, SPVC_BACKEND_GLSL, error);
  if (!compiler)
    return false;
  spvc_compiler_options options = nullptr;
  const char* text = nullptr;
  if (spvc_compiler_create_compiler_options(compiler, &options) != SPVC_SUCCESS ||
      spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450) !=
          SPVC_SUCCESS ||
      spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE) !=
          SPVC_SUCCESS ||
      spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS,
                                     SPVC_TRUE) != SPVC_SUCCESS ||
      spvc_compiler_install_compiler_options(compiler, options) != SPVC_SUCCESS ||
      spvc_compiler_compile(compiler, &text) != SPVC_SUCCESS) {
    error = cannotRead(context, stage);
    return false;
  }
  source.stage = stage.stage;
  source.file = stage.file;
  // Line numbers in later messages therefore count lines of the generated text, not of whatever
  // the SPIR-V was compiled from.
  source.firstLine = 1;
  // Copies the characters; text points into memory of the context, which is freed at the return.
  source.text = text;
  return true;
}

// Lists block members, push-constant members and images, stage after stage. Nothing is merged: a
// block declared in two stages appears twice. A member that is itself a struct makes one entry,
// since its own members are not visited.
bool declaredUniforms(const std::vector<SpirvStage>& stages,
                      std::vector<DeclaredVulkanUniform>& uniforms, std::string& error) {
  using Kind = DeclaredVulkanUniform::Kind;
  uniforms.clear();
  const SpvcContext owned = spvcContext(error);
  if (!owned)
    return false;
  const spvc_context context = owned.get();
  for (const SpirvStage& stage : stages) {
    const spvc_compiler compiler = spvcCompiler(context, stage, SPVC_BACKEND_NONE, error);
    spvc_resources resources = nullptr;
    if (!compiler)
      return false;
    if (spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS) {
      error = cannotRead(context, stage);
      return false;
    }
    for (const spvc_resource_type type :
         {SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, SPVC_RESOURCE_TYPE_PUSH_CONSTANT,
          SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, SPVC_RESOURCE_TYPE_SEPARATE_IMAGE}) {
      const spvc_reflected_resource* list = nullptr;
      size_t count = 0;
      if (spvc_resources_get_resource_list_for_type(resources, type, &list, &count) !=
          SPVC_SUCCESS) {
        error = cannotRead(context, stage);
        return false;
      }
      for (size_t r = 0; r < count; ++r) {
        DeclaredVulkanUniform uniform;
        uniform.kind = type == SPVC_RESOURCE_TYPE_UNIFORM_BUFFER  ? Kind::BlockMember
                       : type == SPVC_RESOURCE_TYPE_PUSH_CONSTANT ? Kind::PushConstant
                                                                  : Kind::Sampler;
        // A missing decoration reads as 0, so push constants come out with set 0 and binding 0;
        // kind has to be looked at before these two mean anything.
        uniform.set = static_cast<int>(
            spvc_compiler_get_decoration(compiler, list[r].id, SpvDecorationDescriptorSet));
        uniform.binding = static_cast<int>(
            spvc_compiler_get_decoration(compiler, list[r].id, SpvDecorationBinding));
        if (uniform.kind == Kind::Sampler) {
          uniform.name = list[r].name;
          uniforms.push_back(uniform);
          continue;
        }
        // GL names a member after its block's name when the block has an
        // instance name, by its own name when it has none.
        const std::string instance = spvc_compiler_get_name(compiler, list[r].id);
        // Member names and offsets hang on the base type, which is the block without pointers and
        // arrays. A block Params with instance p and member scale gives "Params.scale"; without
        // the instance name it gives "scale".
        const std::string block = spvc_compiler_get_name(compiler, list[r].base_type_id);
        const spvc_type blockType = spvc_compiler_get_type_handle(compiler, list[r].base_type_id);
        for (unsigned m = 0; m < spvc_type_get_num_member_types(blockType); ++m) {
          unsigned offset = 0;
          if (spvc_compiler_type_struct_member_offset(compiler, blockType, m, &offset) !=
              SPVC_SUCCESS) {
            error = cannotRead(context, stage);
            return false;
          }
          uniform.member = spvc_compiler_get_member_name(compiler, list[r].base_type_id, m);
          uniform.named = !uniform.member.empty();
          // The third member without a name becomes "_m2"; named stays false so that a caller can
          // tell this from a name found in the module.
          if (!uniform.named) // as SPIRV-Cross's GLSL names it
            uniform.member = "_m" + std::to_string(m);
          uniform.offset = offset;
          uniform.name = instance.empty() ? uniform.member : block + "." + uniform.member;
          uniforms.push_back(uniform);
        }
      }
    }
  }
  return true;
}

namespace {

// Takes an image's or a combined image sampler's base type. Dimensions other than 1D, 3D and cube
// keep the shape's default, and sampled types other than 32-bit integers count as Float.
VulkanImageShape imageShape(spvc_compiler compiler, spvc_type type) {
  VulkanImageShape shape;
  switch (spvc_type_get_image_dimension(type)) {
  case SpvDim1D:
    shape.dim = VulkanImageShape::Dim::D1;
    break;
  case SpvDim3D:
    shape.dim = VulkanImageShape::Dim::D3;
    break;
  case SpvDimCube:
    shape.dim = VulkanImageShape::Dim::Cube;
    break;
  default:
    break;
  }
  const spvc_basetype sampled = spvc_type_get_basetype(
      spvc_compiler_get_type_handle(compiler, spvc_type_get_image_sampled_type(type)));
  shape.type = sampled == SPVC_BASETYPE_INT32    ? VulkanImageShape::Type::Int
               : sampled == SPVC_BASETYPE_UINT32 ? VulkanImageShape::Type::Uint
                                                 : VulkanImageShape::Type::Float;
  shape.arrayed = spvc_type_get_image_arrayed(type);
  shape.multisampled = spvc_type_get_image_multisampled(type);
  shape.depth = spvc_type_get_image_is_depth(type);
  return shape;
}

} // namespace

// Lists the descriptors stage by stage without merging, so a binding that two stages share appears
// twice, with each one's file, for the caller to compare. On failure resources may hold the
// entries found so far.
bool declaredResources(const std::vector<SpirvStage>& stages,
                       std::vector<VulkanResource>& resources, size_t& pushConstantBytes,
                       std::string& error) {
  using Kind = VulkanResourceKind;
  resources.clear();
  pushConstantBytes = 0;
  const SpvcContext owned = spvcContext(error);
  if (!owned)
    return false;
  const spvc_context context = owned.get();
  struct Listed {
    spvc_resource_type type;
    Kind kind;
  };
  const Listed listed[] = {
      {SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, Kind::UniformBuffer},
      {SPVC_RESOURCE_TYPE_STORAGE_BUFFER, Kind::StorageBuffer},
      {SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, Kind::CombinedImageSampler},
      {SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, Kind::SampledImage},
      {SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS, Kind::Sampler},
      {SPVC_RESOURCE_TYPE_STORAGE_IMAGE, Kind::StorageImage},
      {SPVC_RESOURCE_TYPE_SUBPASS_INPUT, Kind::InputAttachment},
      {SPVC_RESOURCE_TYPE_ACCELERATION_STRUCTURE, Kind::AccelerationStructure},
  };
  // In pipeline order, whatever order the files came in, so that of two
  // stages that disagree the later one is named.
  std::vector<const SpirvStage*> ordered;
  for (const SpirvStage& stage : stages)
    ordered.push_back(&stage);
  const auto rank = [](const SpirvStage* s) {
    switch (s->stage) {
    case tesskit::kCompositeVertex:
      return 0;
    case tesskit::kCompositeTessControl:
      return 1;
    case tesskit::kCompositeTessEval:
      return 2;
    case tesskit::kCompositeGeometry:
      return 3;
    default:
      return 4;
    }
  };
  // Stable, so two stages of the same rank keep the order they were given in.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [&](const SpirvStage* a, const SpirvStage* b) { return rank(a) < rank(b); });
  for (const SpirvStage* each : ordered) {
    const SpirvStage& stage = *each;
    const spvc_compiler compiler = spvcCompiler(context, stage, SPVC_BACKEND_NONE, error);
    spvc_resources reflected = nullptr;
    if (!compiler)
      return false;
    if (spvc_compiler_create_shader_resources(compiler, &reflected) != SPVC_SUCCESS) {
      error = cannotRead(context, stage);
      return false;
    }
    const auto list = [&](spvc_resource_type type, const spvc_reflected_resource*& items,
                          size_t& count) {
      if (spvc_resources_get_resource_list_for_type(reflected, type, &items, &count) ==
          SPVC_SUCCESS)
        return true;
      error = cannotRead(context, stage);
      return false;
    };
    const spvc_reflected_resource* items = nullptr;
    size_t count = 0;
    if (!list(SPVC_RESOURCE_TYPE_PUSH_CONSTANT, items, count))
      return false;
    for (size_t i = 0; i < count; ++i) {
      size_t size = 0;
      if (spvc_compiler_get_declared_struct_size(
              compiler, spvc_compiler_get_type_handle(compiler, items[i].base_type_id), &size) !=
          SPVC_SUCCESS) {
        error = cannotRead(context, stage);
        return false;
      }
      // The largest block, not the sum, because the stages' blocks overlay the same bytes: 64
      // bytes in one stage and 80 in another need 80.
      pushConstantBytes = std::max(pushConstantBytes, size);
    }
    for (const Listed& kind : listed) {
      if (!list(kind.type, items, count))
        return false;
      for (size_t i = 0; i < count; ++i) {
        VulkanResource r;
        r.kind = kind.kind;
        r.file = stage.file;
        r.set = static_cast<int>(
            spvc_compiler_get_decoration(compiler, items[i].id, SpvDecorationDescriptorSet));
        r.binding = static_cast<int>(
            spvc_compiler_get_decoration(compiler, items[i].id, SpvDecorationBinding));
        // type keeps the array dimensions, which give the descriptor count; base is without them
        // and gives block sizes and image properties.
        const spvc_type type = spvc_compiler_get_type_handle(compiler, items[i].type_id);
        const spvc_type base = spvc_compiler_get_type_handle(compiler, items[i].base_type_id);
        // A block is named by its type (Params), anything else by its variable.
        const bool block = kind.kind == Kind::UniformBuffer || kind.kind == Kind::StorageBuffer;
        r.name = block ? spvc_compiler_get_name(compiler, items[i].base_type_id) : items[i].name;
        // SPIR-V may come without a name for the block's type; the reflected resource's own name
        // then serves in messages.
        if (r.name.empty())
          r.name = items[i].name;
        // Dimensions multiply, so tex[2][3] contributes a factor of 6. A runtime-sized array has
        // dimension 0 and makes the count 0.
        for (unsigned d = 0; d < spvc_type_get_num_array_dimensions(type); ++d)
          r.count *= spvc_type_get_array_dimension(type, d);
        // The size is asked for blocks alone, as images and samplers have none. A storage block
        // that ends in a runtime-sized array is measured without that array's elements.
        if (block &&
            spvc_compiler_get_declared_struct_size(compiler, base, &r.size) != SPVC_SUCCESS) {
          error = cannotRead(context, stage);
          return false;
        }
        // Buffer textures arrive in the same lists as ordinary images but need a texel buffer
        // descriptor, so they are told apart by their dimension. The tests use the list's kind,
        // since r.kind may be changed on the way.
        if (kind.kind == Kind::CombinedImageSampler || kind.kind == Kind::SampledImage) {
          r.image = imageShape(compiler, base);
          if (spvc_type_get_image_dimension(base) == SpvDimBuffer)
            r.kind = Kind::TexelBuffer;
        }
        if (kind.kind == Kind::StorageImage && spvc_type_get_image_dimension(base) == SpvDimBuffer)
          r.kind = Kind::TexelBuffer;
        resources.push_back(r);
      }
    }
  }
  return true;
}

// Finds the vertex inputs past locations 0 to 2, which the scene's own vertices feed. No vertex
// stage is no error: the list is just empty. Should there be several, the first one is read.
bool extraVertexInputs(const std::vector<SpirvStage>& stages,
                       std::vector<VulkanVertexInput>& inputs, std::string& error) {
  inputs.clear();
  const auto vertex = std::find_if(stages.begin(), stages.end(), [](const SpirvStage& s) {
    return s.stage == tesskit::kCompositeVertex;
  });
  if (vertex == stages.end())
    return true;
  const SpvcContext owned = spvcContext(error);
  if (!owned)
    return false;
  const spvc_compiler compiler = spvcCompiler(owned.get(), *vertex, SPVC_BACKEND_NONE, error);
  spvc_resources reflected = nullptr;
  const spvc_reflected_resource* items = nullptr;
  size_t count = 0;
  if (!compiler || spvc_compiler_create_shader_resources(compiler, &reflected) != SPVC_SUCCESS ||
      spvc_resources_get_resource_list_for_type(reflected, SPVC_RESOURCE_TYPE_STAGE_INPUT, &items,
                                                &count) != SPVC_SUCCESS) {
    // A message from spvcCompiler is kept; the other two calls set none themselves. This counts on
    // error being empty on entry, as an older message would be kept too.
    if (error.empty())
      error = cannotRead(owned.get(), *vertex);
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    VulkanVertexInput input;
    input.location = static_cast<int>(
        spvc_compiler_get_decoration(compiler, items[i].id, SpvDecorationLocation));
    if (input.location <= 2)
      continue;
    input.name = items[i].name;
    const spvc_type type = spvc_compiler_get_type_handle(compiler, items[i].type_id);
    // A matrix takes a location for each column and a vector or scalar has one column, so a mat3
    // counts 3 and, with the array loop below, a mat3[2] counts 6.
    input.locations = static_cast<int>(std::max(1u, spvc_type_get_columns(type)));
    for (unsigned d = 0; d < spvc_type_get_num_array_dimensions(type); ++d)
      input.locations *= static_cast<int>(spvc_type_get_array_dimension(type, d));
    switch (spvc_type_get_basetype(type)) {
    case SPVC_BASETYPE_FP32:
      input.type = VulkanVertexInput::Type::Float;
      break;
    case SPVC_BASETYPE_INT32:
      input.type = VulkanVertexInput::Type::Int;
      break;
    case SPVC_BASETYPE_UINT32:
      input.type = VulkanVertexInput::Type::Uint;
      break;
    // Doubles, 64-bit integers and the like end up here as Other, so the caller can see that the
    // input is none of the three 32-bit types.
    default:
      input.type = VulkanVertexInput::Type::Other;
      break;
    }
    inputs.push_back(input);
  }
  return true;
}

} // namespace tessview
