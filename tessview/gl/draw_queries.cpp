#include "tessview/gl/draw_queries.h"

#include <tesskit/util/gl_context.h>

namespace tessview {

DrawQueries::~DrawQueries() {
  if (queries[0] && tesskit::hasCurrentGlContext())
    glDeleteQueries(4, queries);
}

void DrawQueries::create() { glGenQueries(4, queries); }

void DrawQueries::begin(const ProgramLayout& layout, bool stats) {
  stats_ = stats;
  pipeline = GLEW_ARB_pipeline_statistics_query != 0;
  geometry = layout.hasGeometryStage && pipeline;
  controlStage = layout.hasControlStage;
  if (stats && !timerPrimed) {
    // On llvmpipe the first time query of a context gives the absolute clock.
    glBeginQuery(GL_TIME_ELAPSED, queries[3]);
    glEndQuery(GL_TIME_ELAPSED);
    GLuint64 ignored = 0;
    glGetQueryObjectui64v(queries[3], GL_QUERY_RESULT, &ignored);
    timerPrimed = true;
  }
  if (stats && pipeline) {
    glBeginQuery(GL_TESS_CONTROL_SHADER_PATCHES_ARB, queries[0]);
    glBeginQuery(GL_TESS_EVALUATION_SHADER_INVOCATIONS_ARB, queries[1]);
  }
  if (geometry)
    glBeginQuery(GL_GEOMETRY_SHADER_INVOCATIONS, queries[2]);
  if (stats)
    glBeginQuery(GL_TIME_ELAPSED, queries[3]);
}

void DrawQueries::end(DrawCounts& counts, int patches) {
  if (stats_)
    glEndQuery(GL_TIME_ELAPSED);
  if (geometry)
    glEndQuery(GL_GEOMETRY_SHADER_INVOCATIONS);
  if (stats_ && pipeline) {
    glEndQuery(GL_TESS_EVALUATION_SHADER_INVOCATIONS_ARB);
    glEndQuery(GL_TESS_CONTROL_SHADER_PATCHES_ARB);
  }
  GLuint64 value = 0;
  if (stats_ && pipeline) {
    glGetQueryObjectui64v(queries[0], GL_QUERY_RESULT, &value);
    // The query counts what a control stage processed; without one, every
    // patch drawn went straight to the tessellator.
    counts.patches = controlStage ? static_cast<long long>(value) : patches;
    glGetQueryObjectui64v(queries[1], GL_QUERY_RESULT, &value);
    counts.evaluationInvocations = static_cast<long long>(value);
  }
  if (geometry) {
    glGetQueryObjectui64v(queries[2], GL_QUERY_RESULT, &value);
    counts.counted = static_cast<long long>(value);
    counts.countedBy = "GL_GEOMETRY_SHADER_INVOCATIONS";
  }
  if (stats_) {
    glGetQueryObjectui64v(queries[3], GL_QUERY_RESULT, &value);
    counts.gpuMs = static_cast<double>(value) / 1e6;
  }
}

} // namespace tessview
