#pragma once
// The stages of the level capture: a program that records, for every patch,
// the tessellation levels its control stage wrote, discarded patches
// included, one record a patch. Pure text (its GLSL in
// tessview/shaders/capture.glsl); no GL.
//
// The control stage is the one under study, compiled as it is except for
// two additions that change nothing it computes:
// - its writes and reads of gl_TessLevelOuter and gl_TessLevelInner go to two
//   patch outputs of ours (tessview_levelOuter[4], tessview_levelInner[2])
//   by macros, so the levels as written reach the capture's evaluation stage
//   even when they would make GL discard the patch;
// - its main first calls a function of ours that sets GL's own levels to 1,
//   so that no patch is discarded and each makes a single isoline.
// Its main stays main: a stage that calls barrier() (allowed only in main)
// still compiles. The text wrapped is the preprocessed one (so conditionals
// and macros decide where main is, as for the compiler), and the inserted
// lines are followed by #line, so the compiler's messages keep the file's
// line numbers.
//
// The capture's evaluation stage (isolines, point mode: two points a patch)
// and geometry stage (keeps the first) write one record a patch for
// transform feedback: the patch's index (int, numbered as below), the four
// outer levels (vec4) and the two inner levels (vec2), interleaved, in that
// order.
//
// Patch numbers: every capture and tessview's passes number patches from
// gl_VertexID, which counts from the draw's first vertex over the whole
// draw, and not from gl_PrimitiveID, which some drivers start again within
// one draw (Mesa every floor(4096 / P) patches) and which a draw of some of
// the patches starts at 0. The vertex stage is wrapped (its main renamed,
// a main of ours calls it and writes `flat out int tessview_vertex =
// gl_VertexID`); the control stage's main, which cannot be renamed
// (barrier()), first writes `patch out int tessview_patchNumber`, the
// patch's first vertex over gl_PatchVerticesIn (P); an evaluation stage
// reads that, or without a control stage the vertex itself.

#include "tessview/core/stage_sources.h"

#include <string>
#include <vector>

namespace tessview {

// Where a stage's text can take a capture's additions. The text is taken as
// the compiler sees it, through glslang's preprocessor (glsl_preprocessor.h):
// text is that, with the lines numbered as in the file, and the wrapped
// stages are made of it. The sites are offsets in text: the line before
// which the declarations go (the first line with a declaration or
// statement) and the point just after the opening brace of main's
// definition. False, with error set (one line), when the text does not
// preprocess, or has no such line or no definition of main.
struct ControlStageSites {
  std::string text;
  size_t declarations = 0;
  size_t mainBody = 0;
  int declarationLine = 1; // the compiler's number of the line at declarations
  // The number for a "#line" just before declarations that keeps that
  // line's number (GLSL before 3.30 numbers the line after "#line N" N + 1).
  int lineDirective = 1;
};
bool findControlStageSites(const std::string& source, ControlStageSites& sites, std::string& error);

// The sites' text with its main renamed `name` (a #define before the
// declarations, then a #line that keeps the file's numbering), ending in
// the #undef after which a main of ours that calls it goes.
std::string withMainRenamed(const ControlStageSites& sites, const char* name);

// The sites' text with declarations before its declarations (followed by a
// #line that keeps the file's numbering) and statements just after main's
// opening brace, on its line.
std::string withAdditions(const ControlStageSites& sites, const std::string& declarations,
                          const std::string& statements);

// The vertex stage with its main renamed and ours after it, which numbers
// the vertex; false, with error set, when it has no declarations.
bool numberedVertexStage(const std::string& source, std::string& wrapped, std::string& error);

// The control stage with the patch number's declarations and first
// statement, and any more given (declarations before the #line, a
// statement at main's start); false as findControlStageSites.
bool numberedControlStage(const std::string& source, std::string& wrapped, std::string& error,
                          const std::string& moreDeclarations = "",
                          const std::string& moreStatements = "");

// The stages with the vertex and control stages numbered as above, the
// others as they are; false, with error set ("file: reason"), when one
// cannot be numbered.
bool numberedStages(const std::vector<StageSource>& stages, std::vector<StageSource>& numbered,
                    std::string& error);

// What an evaluation stage declares to read its patch's number, and the
// expression that reads it, with or without a control stage before it.
std::string patchNumberDeclarations(bool controlStage);
std::string patchNumberExpression(bool controlStage);

// The control stage with the capture's additions; false as above. level:
// the one GL's levels are set to (the surface capture, surface_stages.h,
// sets a higher one to see the surface the program's stages evaluate).
bool levelCaptureControlStage(const std::string& source, std::string& wrapped, std::string& error,
                              int level = 1);
// The prologue that sets GL's levels to level (in both the GL and the
// Vulkan control stages).
std::string levelCapturePrologue(int level);

// The capture's own evaluation and geometry stages (GLSL 4.10).
std::string levelCaptureEvaluationStage();
std::string levelCaptureGeometryStage();

// The transform feedback varyings of the geometry stage, in record order.
extern const char* const kLevelCaptureVaryings;
// Floats in one record (the int counts as one 4-byte component).
constexpr int kLevelRecordComponents = 7;

} // namespace tessview
