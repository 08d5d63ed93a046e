#include "tessview/gl/coordinate_capture.h"

#include "tessview/core/capture_stages.h"
#include "tessview/core/coordinate_stages.h"
#include "tessview/gl/program_build.h"

#include <tesskit/util/gl_context.h>

#include <algorithm>
#include <utility>

namespace tessview {

CoordinateCapture::~CoordinateCapture() {
  if (buffer && tesskit::hasCurrentGlContext())
    glDeleteBuffers(1, &buffer);
}

CoordinateCapture::CoordinateCapture(CoordinateCapture&& other) noexcept
    : program(std::move(other.program)), captureLayout(other.captureLayout),
      buffer(std::exchange(other.buffer, 0u)), capacity(std::exchange(other.capacity, 0)) {}

CoordinateCapture& CoordinateCapture::operator=(CoordinateCapture&& other) noexcept {
  if (this != &other) {
    std::swap(program, other.program);
    std::swap(captureLayout, other.captureLayout);
    std::swap(buffer, other.buffer);
    std::swap(capacity, other.capacity);
  }
  return *this;
}

bool CoordinateCapture::build(const std::vector<StageSource>& stages, std::string& report) {
  program.reset();
  std::vector<StageSource> numbered, kept;
  if (!numberedStages(stages, numbered, report))
    return false;
  const bool controlStage = findStage(stages, tesskit::kCompositeTessControl) != nullptr;
  for (const StageSource& stage : numbered) {
    if (stage.stage == tesskit::kCompositeTessEval) {
      StageSource wrapped = stage;
      if (!coordinateCaptureEvaluationStage(stage.text, controlStage, wrapped.text, report)) {
        report = stage.file + ": " + report;
        return false;
      }
      kept.push_back(wrapped);
    } else if (stage.stage == tesskit::kCompositeVertex ||
               stage.stage == tesskit::kCompositeTessControl) {
      kept.push_back(stage);
    }
  }
  std::unique_ptr<tesskit::ShaderProgram> built = buildProgram(kept, report);
  if (!built)
    return false;
  // The varyings take effect at the next link.
  built->setTransformFeedbackVaryings(kCoordinateCaptureVaryings, GL_INTERLEAVED_ATTRIBS);
  if (!built->link()) {
    report =
        "the coordinate capture does not link:\n" + nameLogLines(built->getLinkLog(), "link", 1);
    return false;
  }
  captureLayout = programLayout(built->getProgramId());
  if (!captureLayout.tessellates) {
    report = "the coordinate capture has no evaluation stage";
    return false;
  }
  if (!buffer)
    glGenBuffers(1, &buffer);
  program = std::move(built);
  return true;
}

bool CoordinateCapture::capture(SceneRenderer& renderer, const FrameState& state,
                                long long sizeHint, std::vector<CapturedVertex>& vertices,
                                std::vector<PatchLevels>& levels, std::string& error) {
  vertices.clear();
  levels.assign(static_cast<size_t>(renderer.patchCount()), PatchLevels());
  for (PatchLevels& patch : levels)
    patch.patch = -1;
  if (!program) {
    error = "the coordinate capture is not built";
    return false;
  }
  struct Record {
    GLint patch;
    float coord[3];
    float position[4];
    float outer[4];
    float inner[2];
  };
  static_assert(sizeof(Record) == kCoordinateRecordComponents * 4, "one record as GL writes it");
  // The picture's own draws; they cover the patches first .. end - 1.
  const std::vector<DrawPart> parts = renderer.parts();
  const int first = parts.front().first;
  const int end = parts.back().first + parts.back().count;
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
  GLuint64 written = 0;
  GLuint64 made = 0;
  for (long long wanted = std::max(sizeHint, 1LL);; wanted = static_cast<long long>(made)) {
    if (wanted > capacity) {
      capacity = wanted;
      glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER,
                   static_cast<GLsizeiptr>(capacity * static_cast<long long>(sizeof(Record))),
                   nullptr, GL_STREAM_READ);
    }
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
    written = renderer.drawFeedback(*program, state, parts, &made);
    // Done when all fit, or when the buffer had room and the driver still
    // wrote fewer than it made (the caller's counts tell the loss).
    if (made <= written || static_cast<long long>(made) <= capacity)
      break;
  }
  // Read where the driver wrote, straight into the vertices.
  const size_t count = static_cast<size_t>(written);
  const Record* records = nullptr;
  if (count > 0) {
    records = static_cast<const Record*>(glMapBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, GL_READ_ONLY));
    if (!records) {
      glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
      glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
      error = "the coordinate capture's buffer cannot be read";
      return false;
    }
  }
  bool ok = true;
  vertices.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const Record& r = records[i];
    if (r.patch < first || r.patch >= end) {
      error = "the coordinate capture wrote a record for patch " + std::to_string(r.patch) +
              ", not one of the patches " + std::to_string(first) + " to " +
              std::to_string(end - 1) + " it drew";
      vertices.clear();
      ok = false;
      break;
    }
    CapturedVertex& v = vertices[i];
    v.patch = r.patch;
    std::copy(r.coord, r.coord + 3, v.coord);
    std::copy(r.position, r.position + 4, v.position);
    PatchLevels& patch = levels[static_cast<size_t>(r.patch)];
    if (patch.patch < 0) {
      patch.patch = r.patch;
      std::copy(r.outer, r.outer + 4, patch.outer);
      std::copy(r.inner, r.inner + 2, patch.inner);
    }
  }
  if (records)
    glUnmapBuffer(GL_TRANSFORM_FEEDBACK_BUFFER);
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
  if (!ok)
    return false;
  return true;
}

} // namespace tessview
