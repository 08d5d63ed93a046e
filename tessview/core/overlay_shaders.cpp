#include "tessview/core/overlay_shaders.h"

#include "tessview/core/capture_stages.h"
#include "embedded_glsl.h"
#include "tessview/core/glsl_pieces.h"

namespace tessview {

namespace {

std::string number(OverlayShape shape) { return std::to_string(static_cast<int>(shape)); }
std::string number(OverlayColoring coloring) { return std::to_string(static_cast<int>(coloring)); }

// Declarations and helpers of both geometry stages: the colour of the
// primitive being emitted, wide edges and dots.
std::string geometryCommon() {
  return fillGlsl(glslPiece(kGlsl_overlay, "geometry common"),
                  {{"PER_PATCH", number(OverlayColoring::PerPatch)},
                   {"SHADE", number(OverlayColoring::Shade)}});
}

} // namespace

bool overlayEvaluationStage(const std::string& source, bool controlStage,
                            std::string& withAdditions, std::string& error) {
  ControlStageSites sites;
  if (!findControlStageSites(source, sites, error)) {
    error = "the evaluation stage has no declarations or no plain definition of main() for "
            "tessview's passes";
    return false;
  }
  withAdditions = tessview::withAdditions(
      sites,
      fillGlsl(glslPiece(kGlsl_overlay, "evaluation declarations"),
               {{"PATCH_NUMBER_DECLARATION", patchNumberDeclarations(controlStage)}}),
      fillGlsl(glslInline(kGlsl_overlay, "evaluation statements"),
               {{"PATCH_NUMBER", patchNumberExpression(controlStage)}}));
  return true;
}

// Each domain's outerEdge(a, b): the outer edge (its outer level index)
// that the segment between two tessellation coordinates lies on, or -1.
std::string overlayGeometryStage(Domain domain, bool pointMode) {
  const char* primitives = pointMode                    ? "points geometry"
                           : domain == Domain::Isolines ? "lines geometry"
                                                        : "triangles geometry";
  return fillGlsl(
      glslPiece(kGlsl_overlay, primitives),
      {{"COMMON", geometryCommon()},
       {"OUTER_EDGE",
        glslPiece(kGlsl_overlay, (std::string(domainName(domain)) + " outer edge").c_str())},
       {"FILL", number(OverlayShape::Fill)},
       {"WIRE", number(OverlayShape::Wire)},
       {"DOTS", number(OverlayShape::Dots)},
       {"OUTER_EDGES", number(OverlayShape::OuterEdges)}});
}

std::string overlayFragmentStage() { return glslPiece(kGlsl_overlay, "fragment"); }

std::string overlayLineVertexStage() { return glslPiece(kGlsl_overlay, "line vertex"); }

std::string overlayLineGeometryStage() {
  return fillGlsl(glslPiece(kGlsl_overlay, "line geometry"), {{"COMMON", geometryCommon()}});
}

} // namespace tessview
