#pragma once
// The queries around the stages' draw: the pipeline statistics (patches the
// control stage took, evaluation and geometry invocations, from
// ARB_pipeline_statistics_query where the driver has it) and the draw's
// GL_TIME_ELAPSED, read back into DrawCounts.
//
// Owns four query objects; create() makes them and the destructor deletes
// them while a GL context is current. Copying is disabled. Needs OpenGL 3.3
// (GL_TIME_ELAPSED) with GLEW initialised.

#include "tessview/gl/program_layout.h"

#include <GL/glew.h>

#include <string>

namespace tessview {

// What one picture's draw counted, and how it was drawn.
struct DrawCounts {
  long long counted = 0; // what the prediction is compared with
  const char* countedBy = "GL_PRIMITIVES_GENERATED";
  // GL_TESS_CONTROL_SHADER_PATCHES (the patches drawn, for a program without
  // a control stage); -1: the driver has no pipeline statistics queries.
  long long patches = -1;
  long long evaluationInvocations = -1; // GL_TESS_EVALUATION_SHADER_INVOCATIONS; -1 as above
  double gpuMs = -1.0;                  // GL_TIME_ELAPSED of the draw, as the driver reports it
  size_t parts = 1;                     // the draws the picture was made in (draw_parts.h)
  std::string partsNote;                // why, as partsLine says it; empty for one draw
  // Drawn in one draw (stages that read gl_PrimitiveID), which on this
  // driver loses patches past kPartVertices tessellated vertices.
  bool oneDrawAliases = false;
};

class DrawQueries {
public:
  DrawQueries() = default;
  ~DrawQueries();
  DrawQueries(const DrawQueries&) = delete;
  DrawQueries& operator=(const DrawQueries&) = delete;

  void create();

  // Starts the queries for a draw with the program laid out so: with stats,
  // the pipeline statistics and the time; with a geometry stage, always its
  // invocations, which are then what the count compares.
  void begin(const ProgramLayout& layout, bool stats);
  // Ends them and reads them into counts; patches: the patches drawn, which
  // a program without a control stage sends straight to the tessellator.
  void end(DrawCounts& counts, int patches);

private:
  // Tessellation patches, evaluation invocations, geometry invocations, time.
  GLuint queries[4] = {0, 0, 0, 0};
  bool timerPrimed = false;
  bool stats_ = false;
  bool pipeline = false;
  bool geometry = false;
  bool controlStage = false;
};

} // namespace tessview
