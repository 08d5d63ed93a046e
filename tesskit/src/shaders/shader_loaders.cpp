// ShaderProgram: loaders that take several stages at once.
#include <tesskit/shaders/shader_program.h>

#include <tesskit/shaders/composite_scan.h>
#include <tesskit/util/data_buffer.h>

namespace tesskit {

namespace {
bool hasBytes(const DataBuffer& buffer) { return buffer.isOk() && buffer.getLength() >= 1; }
} // namespace

bool ShaderProgram::loadComposite(const char* fileName) {
  DataBuffer composite(fileName);
  if (hasBytes(composite))
    return loadComposite(&composite);
  log += "Error loading shader from ";
  log += fileName;
  log += "\n";
  return false;
}

bool ShaderProgram::loadComposite(const DataBuffer* composite) {
  if (!hasSource(composite))
    return false;
  log += "Started loading composite shader from " + composite->getFileName() + "\n";
  const CompositeSections sections =
      scanComposite(composite->getPtr(0), composite->getLength(), composite->getPos());
  for (int k = 0; k < kCompositeStageCount; ++k) {
    const SectionRange& range = sections.ranges[k];
    if (range.empty())
      continue;
    // A view into the composite's block: nothing is copied.
    DataBuffer section(composite->getPtr(range.start), range.end - range.start);
    if (!loadShader(&section, kShaderStages[k].type))
      return false;
  }
  return link();
}

bool ShaderProgram::loadShaders(const DataBuffer* vertex, const DataBuffer* fragment) {
  linked = false;
  if (vertex) {
    log += "Loading vertex shader\n";
    if (!loadShader(vertex, GL_VERTEX_SHADER))
      return false;
  }
  if (fragment) {
    log += "Loading fragment shader\n";
    if (!loadShader(fragment, GL_FRAGMENT_SHADER))
      return false;
  }
  return link();
}

bool ShaderProgram::loadShaders(const char* vertexFile, const char* fragmentFile) {
  linked = false;
  DataBuffer vertex(vertexFile);
  const bool vertexOk = hasBytes(vertex);
  if (!vertexOk) {
    log += "Error loading vertex shader ";
    log += vertexFile;
    log += "\n";
  }
  DataBuffer fragment(fragmentFile);
  const bool fragmentOk = hasBytes(fragment);
  if (!fragmentOk) {
    log += "Error loading fragment shader ";
    log += fragmentFile;
    log += "\n";
  }
  const bool result = loadShaders(vertexOk ? &vertex : nullptr, fragmentOk ? &fragment : nullptr);
  return fragmentOk && result;
}

} // namespace tesskit
