#pragma once
// The evaluation stage of the coordinate capture: the program's own,
// compiled so that each distinct vertex it evaluates also writes one record
// for transform feedback. Pure text (its GLSL in
// tessview/shaders/capture.glsl); no GL.
//
// The stage is compiled as it is except for three additions, which change
// nothing it computes:
// - `#define main tessview_user_main` before its first declaration (outside
//   any #if block, after #version and #extension), followed by #line so
//   the compiler's messages keep the file's line numbers;
// - at its end `layout(point_mode) in;` (GLSL accepts the layout again), so
//   the tessellator gives every distinct vertex once;
// - a main of ours that calls the stage's own and then writes the record:
//   the patch's index (numbered from gl_VertexID as capture_stages.h
//   describes, so right in a draw of some of the patches too; int),
//   gl_TessCoord (vec3), the
//   gl_Position the stage wrote (vec4), and the patch's levels as the
//   evaluation stage receives them, as the control stage wrote them (or the
//   patch default levels) before any clamping or rounding: the four outer
//   (vec4) and the two inner (vec2), interleaved in that order.
// Every name added starts with tessview_.

#include <string>

namespace tessview {

// The wrapped stage, which reads its patch number from the control stage
// when the program has one; false, with error set (one line), when the
// stage has no plain `void main()` definition to call.
bool coordinateCaptureEvaluationStage(const std::string& source, bool controlStage,
                                      std::string& wrapped, std::string& error);

// The transform feedback varyings, in record order.
extern const char* const kCoordinateCaptureVaryings;
// Floats in one record (the int counts as one 4-byte component).
constexpr int kCoordinateRecordComponents = 14;

} // namespace tessview
