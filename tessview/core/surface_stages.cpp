/*
 * Builds the wrapped evaluation stage by pasting text: it cuts the source where declarations may
 * go, renames the program's main with a macro from there on, and appends a second main at the end.
 */
#include "tessview/core/surface_stages.h"

#include "tessview/core/capture_stages.h"
#include "embedded_glsl.h"
#include "tessview/core/glsl_pieces.h"

namespace tessview {

const char* const kSurfaceCaptureVaryings = "tessview_patch tessview_position";

bool surfaceCaptureEvaluationStage(const std::string& source, std::string& wrapped,
                                   std::string& error) {
  ControlStageSites sites;
  if (!findControlStageSites(source, sites, error)) {
    error = "the evaluation stage has no void main() definition to capture from";
    return false;
  }
  // The #line follows the inserted #define, so compiler messages keep the source's own numbering.
  wrapped = sites.text.substr(0, sites.declarations) + "\n#define main tessview_user_main\n#line " +
            std::to_string(sites.lineDirective) + "\n" + sites.text.substr(sites.declarations) +
            "\n" +
            fillGlsl(kGlsl_surface_capture, {{"PATCH_DECLARATIONS", patchNumberDeclarations(true)},
                                             {"PATCH_NUMBER", patchNumberExpression(true)}});
  return true;
}

} // namespace tessview
