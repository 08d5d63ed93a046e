/*
 * Draws a scene's patches through one vertex buffer and counts or captures what the tessellator
 * makes of them. Picture, line and feedback draws first go through the same setup, which binds the
 * buffer and program and sends the frame's uniforms and patch state, and they unbind both when
 * done. The picture takes its count from a query, while the level capture sends records through
 * transform feedback and sorts them back by patch number. The GL objects must be created before
 * the upload, and the upload must come before any draw.
 */
#include "tessview/gl/scene_renderer.h"

#include "tessview/core/capture_stages.h"
#include "tessview/platform/driver_crash_guard.h"
#include "tessview/core/vulkan_uniforms.h"

#include <tesskit/util/data_buffer.h>
#include <tesskit/util/gl_context.h>

#include <cstddef>
#include <cstring>

using tesskit::Vector2;
using tesskit::Vector4;

namespace tessview {

// The depth value comes from the context's clear depth, which is 1 by default and is not set here.
// glClear also obeys the scissor box and the write masks, so a caller must not leave those
// restricting it.
void clearToBackground() {
  glClearColor(kBackground[0], kBackground[1], kBackground[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

SceneRenderer::~SceneRenderer() {
  // GL calls need a current context, so without one the names are left alone. Names still 0, when
  // create() never ran, are ignored by the deletes.
  if (!tesskit::hasCurrentGlContext())
    return;
  const GLuint queries[] = {generated, written};
  glDeleteQueries(2, queries);
  const GLuint buffers[] = {buffer, feedback, block};
  glDeleteBuffers(3, buffers);
  glDeleteVertexArrays(1, &vao);
}

void SceneRenderer::create() {
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &buffer);
  glGenBuffers(1, &feedback);
  glGenBuffers(1, &block);
  glGenQueries(1, &generated);
  glGenQueries(1, &written);
}

void SceneRenderer::upload(const Scene& scene) {
  verticesPerPatch = scene.verticesPerPatch;
  patches = scene.patchCount();
  // Parts are ranges of patch numbers in the scene they were chosen for, so they must not outlive
  // it. Empty makes parts() fall back to one range over the new patches.
  parts_.clear();
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(scene.vertices.size() * sizeof(SceneVertex)),
               scene.vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Leaves the vertex array and the program bound for the draw that follows, and the caller unbinds
// them. It touches no transform feedback binding, which captureLevels relies on, since it binds
// its buffer before drawFeedback calls this.
void SceneRenderer::prepare(tesskit::ShaderProgram& program, const FrameState& s) {
  glBindVertexArray(vao);
  // Attribute pointers refer to the array buffer bound when they are set, so this must precede the
  // setAttribute calls.
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  program.bind();
  const GLsizei stride = sizeof(SceneVertex);
  program.setAttribute("position", 3, stride, offsetof(SceneVertex, position), GL_FLOAT, false);
  program.setAttribute("normal", 3, stride, offsetof(SceneVertex, normal), GL_FLOAT, false);
  program.setAttribute("uv", 2, stride, offsetof(SceneVertex, uv), GL_FLOAT, false);
  const TessSettings& t = s.settings;
  program.setUniform("tessInner", Vector2(t.inner[0], t.inner[1]));
  program.setUniform("tessOuter", Vector4(t.outer[0], t.outer[1], t.outer[2], t.outer[3]));
  program.setUniform("mvp", s.mvp);
  program.setUniform("modelView", s.modelView);
  program.setUniform("normalMatrix", s.normalMatrix);
  program.setUniform("eye", s.eye);
  program.setUniform("viewport", Vector2(s.viewport[0], s.viewport[1]));
  program.setUniform("heightScale", s.heightScale);
  program.setUniform("time", s.time);
  program.setUniform("fittedDistance", s.fittedDistance);
  program.setUniform("edgePixels", s.edgePixels);
  program.setUniform("heightmap", GLint(0));
  const GLuint id = program.getProgramId();
  const GLuint index = glGetUniformBlockIndex(id, "TessviewUniforms");
  if (index != GL_INVALID_INDEX) {
    const VulkanUniforms values = vulkanUniforms(s);
    GLint binding = 0;
    // The binding is read from the linked program, so a block declared at another binding than 0
    // still gets its values.
    glGetActiveUniformBlockiv(id, index, GL_UNIFORM_BLOCK_BINDING, &binding);
    glBindBuffer(GL_UNIFORM_BUFFER, block);
    glBufferData(GL_UNIFORM_BUFFER, sizeof values, &values, GL_STREAM_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), block);
  }
  // For a program without a control stage.
  glPatchParameterfv(GL_PATCH_DEFAULT_OUTER_LEVEL, t.outer);
  glPatchParameterfv(GL_PATCH_DEFAULT_INNER_LEVEL, t.inner);
  glPatchParameteri(GL_PATCH_VERTICES, verticesPerPatch);
}

std::vector<DrawPart> SceneRenderer::parts() const {
  if (parts_.empty())
    return {DrawPart{0, patches}};
  return parts_;
}

long long SceneRenderer::draw(tesskit::ShaderProgram& program, const FrameState& state, bool fill) {
  prepare(program, state);
  // The driver may crash on the user's stages, at the draw or at the wait
  // for its count.
  const DriverCrashGuard guard;
  // Solid scenes hide what lies behind; a flat patch's own lines pass.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glPolygonMode(GL_FRONT_AND_BACK, fill ? GL_FILL : GL_LINE);
  glPointSize(3.0f);
  glBeginQuery(GL_PRIMITIVES_GENERATED, generated);
  // All parts run inside one query, so their primitives add up: parts making 100 and 60 give 160.
  // Offsets are in vertices: with 4 vertices a patch, a part of 24 patches from patch 1000 starts
  // at vertex 4000 and draws 96.
  for (const DrawPart& part : parts())
    glDrawArrays(GL_PATCHES, part.first * verticesPerPatch, part.count * verticesPerPatch);
  glEndQuery(GL_PRIMITIVES_GENERATED);
  GLuint64 count = 0;
  // Asking for the result waits until the GPU has finished the draw, which is why the guard is
  // still in scope here.
  glGetQueryObjectui64v(generated, GL_QUERY_RESULT, &count);
  program.unbind();
  glBindVertexArray(0);
  return static_cast<long long>(count);
}

// GL accepts GL_LINES only from a program without tessellation stages. The patch vertex count set
// by prepare() then has no effect, and vertices are paired in buffer order.
void SceneRenderer::drawLines(tesskit::ShaderProgram& program, const FrameState& state) {
  prepare(program, state);
  glDrawArrays(GL_LINES, 0, patches * verticesPerPatch);
  program.unbind();
  glBindVertexArray(0);
}

bool SceneRenderer::captureLevels(tesskit::ShaderProgram& capture, const FrameState& state,
                                  std::vector<PatchLevels>& levels, std::string& error) {
  // Mirrors one interleaved record: 1 + 4 + 2 components of 4 bytes, 28 bytes in all. The field
  // order must follow the order of the captured varyings.
  struct Record {
    GLint patch;
    float outer[4];
    float inner[2];
  };
  static_assert(sizeof(Record) == kLevelRecordComponents * 4, "one record as GL writes it");
  // One spare record, so that a stage writing more than one is seen.
  const GLsizeiptr size =
      static_cast<GLsizeiptr>(static_cast<size_t>(patches + 1) * sizeof(Record));
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, feedback);
  glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, size, nullptr, GL_STREAM_READ);
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, feedback);
  const std::vector<DrawPart> batches =
      drawParts(std::vector<long long>(static_cast<size_t>(patches), 2), verticesPerPatch);
  const GLuint64 records = drawFeedback(capture, state, batches);
  // Sized before the checks, so after a failure the vector still has one entry a patch, but its
  // contents are not to be used.
  levels.assign(static_cast<size_t>(patches), PatchLevels());
  bool ok = records == static_cast<GLuint64>(patches);
  if (ok) {
    std::vector<Record> data(static_cast<size_t>(patches));
    // Reads back only once the count matches, and leaves out the spare record. drawFeedback has
    // already waited for its query, so the records are written by now.
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0,
                       static_cast<GLsizeiptr>(data.size() * sizeof(Record)), data.data());
    std::vector<bool> seen(data.size(), false);
    for (const Record& r : data) {
      // Records are placed by the patch number they carry, not by their position. As there are
      // exactly as many records as patches, numbers in range without a repeat cover every patch:
      // for 3 patches 2, 0, 1 passes, while 0, 1, 1 stops at the third. The range tests come first
      // because they protect the index into seen.
      if (r.patch < 0 || r.patch >= patches || seen[static_cast<size_t>(r.patch)]) {
        ok = false;
        break;
      }
      seen[static_cast<size_t>(r.patch)] = true;
      PatchLevels& out = levels[static_cast<size_t>(r.patch)];
      out.patch = r.patch;
      for (int i = 0; i < 4; ++i)
        out.outer[i] = r.outer[i];
      out.inner[0] = r.inner[0];
      out.inner[1] = r.inner[1];
    }
  }
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
  if (!ok && records == static_cast<GLuint64>(patches))
    error = "the level capture wrote records that do not name each of the " +
            std::to_string(patches) + " patches once";
  else if (!ok)
    error = "the level capture wrote " + std::to_string(records) + " records for " +
            std::to_string(patches) + " patches";
  return ok;
}

GLuint64 SceneRenderer::drawFeedback(tesskit::ShaderProgram& program, const FrameState& state,
                                     const std::vector<DrawPart>& drawn, GLuint64* made,
                                     GLenum primitives) {
  prepare(program, state);
  const DriverCrashGuard guard; // as in draw(), to the query results
  glEnable(GL_RASTERIZER_DISCARD);
  glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, written);
  if (made)
    glBeginQuery(GL_PRIMITIVES_GENERATED, generated);
  // One begin and end spans all the parts, so each part's records follow the last one's; beginning
  // again for each part would write from the start of the buffer over them. The program is already
  // bound, as GL requires, and must not change until the end.
  glBeginTransformFeedback(primitives);
  for (const DrawPart& part : drawn)
    glDrawArrays(GL_PATCHES, part.first * verticesPerPatch, part.count * verticesPerPatch);
  glEndTransformFeedback();
  if (made)
    glEndQuery(GL_PRIMITIVES_GENERATED);
  glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
  glDisable(GL_RASTERIZER_DISCARD);
  program.unbind();
  glBindVertexArray(0);
  GLuint64 records = 0;
  glGetQueryObjectui64v(written, GL_QUERY_RESULT, &records);
  if (made)
    glGetQueryObjectui64v(generated, GL_QUERY_RESULT, made);
  return records;
}

namespace {

bool loadStage(tesskit::ShaderProgram& program, const std::string& text, GLenum type) {
  tesskit::DataBuffer source(const_cast<char*>(text.data()), static_cast<int32_t>(text.size()));
  return program.loadShader(&source, type);
}

} // namespace

bool buildLevelCapture(tesskit::ShaderProgram& capture, const std::string& vertex,
                       const std::string& control, std::string& error) {
  std::string numbered, wrapped;
  if (!numberedVertexStage(vertex, numbered, error) ||
      !levelCaptureControlStage(control, wrapped, error))
    return false;
  // Stops at the first stage that fails to load, so the link below is tried only when all four
  // loaded.
  const bool built = loadStage(capture, numbered, GL_VERTEX_SHADER) &&
                     loadStage(capture, wrapped, GL_TESS_CONTROL_SHADER) &&
                     loadStage(capture, levelCaptureEvaluationStage(), GL_TESS_EVALUATION_SHADER) &&
                     loadStage(capture, levelCaptureGeometryStage(), GL_GEOMETRY_SHADER);
  if (built)
    capture.setTransformFeedbackVaryings(kLevelCaptureVaryings, GL_INTERLEAVED_ATTRIBS);
  if (!built || !capture.link()) {
    // The compile log comes first, since a failed stage means no link was tried; the link log is
    // next, and the program's general log serves when both are empty.
    error = capture.getCompileLog().empty() ? capture.getLinkLog() : capture.getCompileLog();
    if (error.empty())
      error = capture.getLog();
    return false;
  }
  return true;
}

} // namespace tessview
