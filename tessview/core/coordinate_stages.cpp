#include "tessview/core/coordinate_stages.h"

#include "tessview/core/capture_stages.h"
#include "embedded_glsl.h"
#include "tessview/core/glsl_pieces.h"

namespace tessview {

const char* const kCoordinateCaptureVaryings =
    "tessview_patch tessview_coord tessview_position tessview_outer tessview_inner";

bool coordinateCaptureEvaluationStage(const std::string& source, bool controlStage,
                                      std::string& wrapped, std::string& error) {
  ControlStageSites sites;
  if (!findControlStageSites(source, sites, error)) {
    error = "the evaluation stage has no void main() definition to capture from";
    return false;
  }
  wrapped = withMainRenamed(sites, "tessview_user_main") +
            fillGlsl(glslPiece(kGlsl_capture, "coordinate capture end"),
                     {{"PATCH_NUMBER_DECLARATION", patchNumberDeclarations(controlStage)},
                      {"PATCH_NUMBER", patchNumberExpression(controlStage)}});
  return true;
}

} // namespace tessview
