#pragma once
// The stages of the surface capture: the program's own vertex, control and
// evaluation stages, compiled so that every primitive the tessellator makes
// of a patch is recorded, with GL's levels set to one moderate level
// (kSurfaceCaptureLevel), so that no patch is discarded and each shows
// where the program's stages put its surface. The cull inspector
// (culling.h) judges a patch the program's control stage discarded by that
// surface. Pure text; no GL.
//
// - the vertex stage is numbered (capture_stages.h);
// - the control stage is the level capture's (levelCaptureControlStage):
//   its level writes go to patch outputs of ours, and GL's levels are set
//   to kSurfaceCaptureLevel before its main runs;
// - the evaluation stage is the program's with its main renamed, and a
//   main of ours (tessview/shaders/surface_capture.tese.glsl) that calls it
//   and then writes one record a vertex for transform feedback: the
//   patch's number (int) and the gl_Position the stage wrote (vec4). It
//   keeps its own domain, spacing and point mode, so the records come
//   primitive after primitive: three a triangle, two a line, one a point.
// Every name added starts with tessview_.

#include <string>

namespace tessview {

// The level GL tessellates every patch with in the surface capture.
constexpr int kSurfaceCaptureLevel = 8;

// The wrapped evaluation stage, which reads its patch number from the
// control stage; false, with error set (one line), when the stage has no
// plain `void main()` definition to call.
bool surfaceCaptureEvaluationStage(const std::string& source, std::string& wrapped,
                                   std::string& error);

// The transform feedback varyings, in record order.
extern const char* const kSurfaceCaptureVaryings;
// Floats in one record (the int counts as one 4-byte component).
constexpr int kSurfaceRecordComponents = 5;

} // namespace tessview
