#include "tessview/gl/surface_capture.h"

#include "tessview/core/capture_stages.h"
#include "tessview/core/draw_parts.h"
#include "tessview/gl/program_build.h"
#include "tessview/core/rules.h"
#include "tessview/core/surface_stages.h"

#include <tesskit/util/gl_context.h>

#include <utility>

namespace tessview {

SurfaceCapture::~SurfaceCapture() {
  if (buffer && tesskit::hasCurrentGlContext())
    glDeleteBuffers(1, &buffer);
}

SurfaceCapture::SurfaceCapture(SurfaceCapture&& other) noexcept
    : program(std::move(other.program)), captureLayout(other.captureLayout),
      buffer(std::exchange(other.buffer, 0u)) {}

SurfaceCapture& SurfaceCapture::operator=(SurfaceCapture&& other) noexcept {
  if (this != &other) {
    std::swap(program, other.program);
    std::swap(captureLayout, other.captureLayout);
    std::swap(buffer, other.buffer);
  }
  return *this;
}

bool SurfaceCapture::build(const std::vector<StageSource>& stages, std::string& report) {
  program.reset();
  if (!findStage(stages, tesskit::kCompositeTessControl)) {
    report = "the surface capture needs the program's control stage";
    return false;
  }
  std::vector<StageSource> kept;
  for (const StageSource& stage : stages) {
    StageSource wrapped = stage;
    bool ok = true;
    if (stage.stage == tesskit::kCompositeVertex)
      ok = numberedVertexStage(stage.text, wrapped.text, report);
    else if (stage.stage == tesskit::kCompositeTessControl)
      ok = levelCaptureControlStage(stage.text, wrapped.text, report, kSurfaceCaptureLevel);
    else if (stage.stage == tesskit::kCompositeTessEval)
      ok = surfaceCaptureEvaluationStage(stage.text, wrapped.text, report);
    else
      continue;
    if (!ok) {
      report = stage.file + ": " + report;
      return false;
    }
    kept.push_back(std::move(wrapped));
  }
  std::unique_ptr<tesskit::ShaderProgram> made = buildProgram(kept, report);
  if (!made)
    return false;
  // The varyings take effect at the next link.
  made->setTransformFeedbackVaryings(kSurfaceCaptureVaryings, GL_INTERLEAVED_ATTRIBS);
  if (!made->link()) {
    report = "the surface capture does not link:\n" + nameLogLines(made->getLinkLog(), "link", 1);
    return false;
  }
  captureLayout = programLayout(made->getProgramId());
  if (!captureLayout.tessellates) {
    report = "the surface capture has no evaluation stage";
    return false;
  }
  if (!buffer)
    glGenBuffers(1, &buffer);
  program = std::move(made);
  return true;
}

bool SurfaceCapture::capture(SceneRenderer& renderer, const FrameState& state,
                             const std::vector<int>& patches, bool oneDraw, int verticesPerPatch,
                             int maxLevel, std::vector<EvaluatedSurface>& surfaces,
                             std::string& error) {
  surfaces.clear();
  if (!program) {
    error = "the surface capture is not built";
    return false;
  }
  if (patches.empty())
    return true;
  struct Record {
    GLint patch;
    float position[4];
  };
  static_assert(sizeof(Record) == kSurfaceRecordComponents * 4, "one record as GL writes it");
  TessSettings levels = captureLayout.settings;
  for (float& l : levels.inner)
    l = static_cast<float>(kSurfaceCaptureLevel);
  for (float& l : levels.outer)
    l = static_cast<float>(kSurfaceCaptureLevel);
  const TessSettings& layout = captureLayout.settings;
  const int corners = layout.pointMode ? 1 : layout.domain == Domain::Isolines ? 2 : 3;
  const GLenum mode = corners == 1 ? GL_POINTS : corners == 2 ? GL_LINES : GL_TRIANGLES;
  const std::vector<DrawPart> parts =
      oneDraw ? std::vector<DrawPart>{{0, patches.back() + 1}}
              : partsOfPatches(patches,
                               tessellatedVertices(layout, {levelsOf(levels, 0)}, maxLevel).front(),
                               verticesPerPatch);
  long long drawn = 0;
  for (const DrawPart& part : parts)
    drawn += part.count;
  const long long primitives = predictPrimitives(levels, maxLevel) * drawn;
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
  glBufferData(
      GL_TRANSFORM_FEEDBACK_BUFFER,
      static_cast<GLsizeiptr>(primitives * corners * static_cast<long long>(sizeof(Record))),
      nullptr, GL_STREAM_READ);
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
  GLuint64 made = 0;
  const GLuint64 written = renderer.drawFeedback(*program, state, parts, &made, mode);
  std::vector<Record> records(static_cast<size_t>(written) * static_cast<size_t>(corners));
  if (!records.empty())
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0,
                       static_cast<GLsizeiptr>(records.size() * sizeof(Record)), records.data());
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
  if (written < made) {
    error = "the surface capture wrote " + std::to_string(written) + " of the " +
            std::to_string(made) + " primitives it made";
    return false;
  }
  // Each patch asked for, by its number; the others a one-draw capture
  // drew are left out.
  std::vector<int> slot(static_cast<size_t>(renderer.patchCount()), -1);
  for (int p : patches) {
    slot[static_cast<size_t>(p)] = static_cast<int>(surfaces.size());
    surfaces.push_back(EvaluatedSurface{p, corners, {}});
  }
  for (size_t i = 0; i < records.size(); i += static_cast<size_t>(corners)) {
    const int patch = records[i].patch;
    if (patch < 0 || patch >= renderer.patchCount()) {
      error = "the surface capture wrote a record for patch " + std::to_string(patch) +
              ", which it did not draw";
      surfaces.clear();
      return false;
    }
    if (slot[static_cast<size_t>(patch)] < 0)
      continue;
    EvaluatedSurface& surface = surfaces[static_cast<size_t>(slot[static_cast<size_t>(patch)])];
    for (size_t k = i; k < i + static_cast<size_t>(corners); ++k) {
      const float* p = records[k].position;
      surface.vertices.push_back(tesskit::Vector4(p[0], p[1], p[2], p[3]));
    }
  }
  return true;
}

} // namespace tessview
