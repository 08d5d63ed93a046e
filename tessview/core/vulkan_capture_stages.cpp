#include "vulkan_capture_stages.h"

#include "capture_stages.h"
#include "embedded_glsl.h"
#include "glsl_pieces.h"

namespace tessview {

namespace {

const char* const kRecordBuffer = "layout(std430, set = 0, binding = 2) buffer TessviewRecords {\n"
                                  "  uint tessview_count;\n"
                                  "  uint tessview_unused[3];\n"
                                  "  float tessview_records[];\n"
                                  "};\n";

// The text with extra declarations before its first one, then a #line that
// keeps the file's numbering; main renamed to rename when given.
bool withDeclarations(const std::string& source, const std::string& declarations,
                      const std::string& rename, std::string& wrapped, std::string& error) {
  ControlStageSites sites;
  if (!findControlStageSites(source, sites, error))
    return false;
  wrapped = sites.text.substr(0, sites.declarations) + "\n" + declarations +
            (rename.empty() ? "" : "#define main " + rename + "\n") + "#line " +
            std::to_string(sites.lineDirective) + "\n" + sites.text.substr(sites.declarations) +
            (rename.empty() ? "" : "\n#undef main\n");
  return true;
}

} // namespace

bool vulkanNumberedVertexStage(const std::string& source, std::string& wrapped,
                               std::string& error) {
  if (!withDeclarations(source, "", "tessview_vertex_main", wrapped, error)) {
    error = "the vertex stage has no void main() definition to number its vertices from";
    return false;
  }
  wrapped += "layout(location = 31) flat out int tessview_vertex;\n"
             "void main() {\n"
             "  tessview_vertex_main();\n"
             "  tessview_vertex = gl_VertexIndex;\n"
             "}\n";
  return true;
}

bool vulkanNumberedControlStage(const std::string& source, bool levels, std::string& wrapped,
                                std::string& error, int level) {
  ControlStageSites sites;
  if (!findControlStageSites(source, sites, error))
    return false;
  std::string declarations = "\n"
                             "layout(location = 31) flat in int tessview_vertex[];\n"
                             "layout(location = 29) patch out int tessview_patchNumber;\n";
  std::string statements = " tessview_patchNumber = tessview_vertex[0] / gl_PatchVerticesIn;";
  if (levels) {
    const std::string l = std::to_string(level) + ".0";
    declarations += "layout(location = 23) patch out float tessview_levelOuter[4];\n"
                    "layout(location = 27) patch out float tessview_levelInner[2];\n"
                    "void tessview_prologue() {\n"
                    "  for (int i = 0; i < 4; ++i)\n"
                    "    gl_TessLevelOuter[i] = " +
                    l +
                    ";\n"
                    "  gl_TessLevelInner[0] = " +
                    l +
                    ";\n"
                    "  gl_TessLevelInner[1] = " +
                    l +
                    ";\n"
                    "}\n"
                    "#define gl_TessLevelOuter tessview_levelOuter\n"
                    "#define gl_TessLevelInner tessview_levelInner\n";
    statements += " tessview_prologue();";
  }
  wrapped = sites.text.substr(0, sites.declarations) + declarations + "#line " +
            std::to_string(sites.lineDirective) + "\n" +
            sites.text.substr(sites.declarations, sites.mainBody - sites.declarations) +
            statements + sites.text.substr(sites.mainBody);
  return true;
}

bool vulkanCoordinateEvaluationStage(const std::string& source, std::string& wrapped,
                                     std::string& error) {
  if (!withDeclarations(source, "", "tessview_user_main", wrapped, error)) {
    error = "the tess evaluation stage has no void main() definition to call";
    return false;
  }
  wrapped += std::string("layout(point_mode) in;\n"
                         "layout(location = 29) patch in int tessview_patchNumber;\n") +
             kRecordBuffer +
             "void main() {\n"
             "  tessview_user_main();\n"
             "  uint i = atomicAdd(tessview_count, 1u);\n"
             "  if (i >= uint(tessview_records.length()) / 8u)\n"
             "    return;\n"
             "  uint at = i * 8u;\n"
             "  tessview_records[at] = float(tessview_patchNumber);\n"
             "  tessview_records[at + 1u] = gl_TessCoord.x;\n"
             "  tessview_records[at + 2u] = gl_TessCoord.y;\n"
             "  tessview_records[at + 3u] = gl_TessCoord.z;\n"
             "  for (uint c = 0u; c < 4u; ++c)\n"
             "    tessview_records[at + 4u + c] = gl_Position[c];\n"
             "}\n";
  return true;
}

bool vulkanSurfaceEvaluationStage(const std::string& source, std::string& wrapped,
                                  std::string& error) {
  if (!withDeclarations(source, "", "tessview_user_main", wrapped, error)) {
    error = "the tess evaluation stage has no void main() definition to call";
    return false;
  }
  wrapped += glslPiece(kGlsl_vulkan_surface_capture, "evaluation");
  return true;
}

std::string vulkanSurfaceGeometryStage(int corners) {
  const char* primitive = corners == 1 ? "points" : corners == 2 ? "lines" : "triangles";
  return fillGlsl(
      glslPiece(kGlsl_vulkan_surface_capture, "geometry"),
      {{"PRIMITIVE", primitive}, {"CORNERS", std::to_string(corners)}, {"RECORDS", kRecordBuffer}});
}

std::string vulkanLevelEvaluationStage() {
  return std::string("#version 450\n"
                     "layout(isolines, point_mode) in;\n"
                     "layout(location = 23) patch in float tessview_levelOuter[4];\n"
                     "layout(location = 27) patch in float tessview_levelInner[2];\n"
                     "layout(location = 29) patch in int tessview_patchNumber;\n") +
         kRecordBuffer +
         "void main() {\n"
         "  gl_Position = vec4(0.0);\n"
         "  if (gl_TessCoord.x != 0.0)\n"
         "    return;\n"
         "  atomicAdd(tessview_count, 1u);\n"
         "  uint at = uint(tessview_patchNumber) * 8u;\n"
         "  if (at + 8u > uint(tessview_records.length()))\n"
         "    return;\n"
         "  tessview_records[at] = 1.0;\n"
         "  tessview_records[at + 1u] = float(tessview_patchNumber);\n"
         "  for (int i = 0; i < 4; ++i)\n"
         "    tessview_records[at + 2u + uint(i)] = tessview_levelOuter[i];\n"
         "  tessview_records[at + 6u] = tessview_levelInner[0];\n"
         "  tessview_records[at + 7u] = tessview_levelInner[1];\n"
         "}\n";
}

} // namespace tessview
