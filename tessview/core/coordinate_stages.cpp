#include "coordinate_stages.h"

#include "capture_stages.h"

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
  wrapped = sites.text.substr(0, sites.declarations) + "\n#define main tessview_user_main\n#line " +
            std::to_string(sites.lineDirective) + "\n" + sites.text.substr(sites.declarations) +
            "\n#undef main\n"
            "layout(point_mode) in;\n" +
            patchNumberDeclarations(controlStage) +
            "flat out int tessview_patch;\n"
            "out vec3 tessview_coord;\n"
            "out vec4 tessview_position;\n"
            "out vec4 tessview_outer;\n"
            "out vec2 tessview_inner;\n"
            "void main() {\n"
            "  tessview_user_main();\n"
            "  tessview_patch = " +
            patchNumberExpression(controlStage) +
            ";\n"
            "  tessview_coord = gl_TessCoord;\n"
            "  tessview_position = gl_Position;\n"
            "  tessview_outer = vec4(gl_TessLevelOuter[0], gl_TessLevelOuter[1],\n"
            "                        gl_TessLevelOuter[2], gl_TessLevelOuter[3]);\n"
            "  tessview_inner = vec2(gl_TessLevelInner[0], gl_TessLevelInner[1]);\n"
            "}\n";
  return true;
}

} // namespace tessview
