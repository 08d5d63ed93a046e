#include "tessview/core/vulkan_capture_stages.h"

#include "tessview/core/capture_stages.h"
#include "embedded_glsl.h"
#include "tessview/core/glsl_pieces.h"

namespace tessview {

namespace {

std::string records() { return glslPiece(kGlsl_vulkan_capture, "record buffer"); }

} // namespace

bool vulkanNumberedVertexStage(const std::string& source, std::string& wrapped,
                               std::string& error) {
  ControlStageSites sites;
  if (!findControlStageSites(source, sites, error)) {
    error = "the vertex stage has no void main() definition to number its vertices from";
    return false;
  }
  wrapped = withMainRenamed(sites, "tessview_vertex_main") +
            glslPiece(kGlsl_vulkan_capture, "numbered vertex end");
  return true;
}

bool vulkanNumberedControlStage(const std::string& source, bool levels, std::string& wrapped,
                                std::string& error, int level) {
  ControlStageSites sites;
  if (!findControlStageSites(source, sites, error))
    return false;
  std::string declarations = glslPiece(kGlsl_vulkan_capture, "numbered control declarations");
  std::string statements = glslInline(kGlsl_capture, "numbered control statements");
  if (levels) {
    declarations += fillGlsl(glslPiece(kGlsl_vulkan_capture, "level capture declarations"),
                             {{"PROLOGUE", levelCapturePrologue(level)}});
    statements += glslInline(kGlsl_capture, "level capture statements");
  }
  wrapped = withAdditions(sites, declarations, statements);
  return true;
}

bool vulkanCoordinateEvaluationStage(const std::string& source, std::string& wrapped,
                                     std::string& error) {
  ControlStageSites sites;
  if (!findControlStageSites(source, sites, error)) {
    error = "the tess evaluation stage has no void main() definition to call";
    return false;
  }
  wrapped =
      withMainRenamed(sites, "tessview_user_main") +
      fillGlsl(glslPiece(kGlsl_vulkan_capture, "coordinate capture end"), {{"RECORDS", records()}});
  return true;
}

bool vulkanSurfaceEvaluationStage(const std::string& source, std::string& wrapped,
                                  std::string& error) {
  ControlStageSites sites;
  if (!findControlStageSites(source, sites, error)) {
    error = "the tess evaluation stage has no void main() definition to call";
    return false;
  }
  wrapped = withMainRenamed(sites, "tessview_user_main") +
            glslPiece(kGlsl_vulkan_surface_capture, "evaluation");
  return true;
}

std::string vulkanSurfaceGeometryStage(int corners) {
  const char* primitive = corners == 1 ? "points" : corners == 2 ? "lines" : "triangles";
  return fillGlsl(
      glslPiece(kGlsl_vulkan_surface_capture, "geometry"),
      {{"PRIMITIVE", primitive}, {"CORNERS", std::to_string(corners)}, {"RECORDS", records()}});
}

std::string vulkanLevelEvaluationStage() {
  return fillGlsl(glslPiece(kGlsl_vulkan_capture, "level capture evaluation"),
                  {{"RECORDS", records()}});
}

} // namespace tessview
