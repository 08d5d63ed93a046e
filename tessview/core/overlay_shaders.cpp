#include "overlay_shaders.h"

#include "capture_stages.h"
#include "embedded_glsl.h"
#include "glsl_pieces.h"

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

// The outer edge (its outer level index) that the segment between two
// tessellation coordinates lies on, or -1.
std::string outerEdgeFunction(Domain domain) {
  std::string body;
  switch (domain) {
  case Domain::Triangles:
    body = "  for (int i = 0; i < 3; ++i)\n"
           "    if (a[i] < e && b[i] < e)\n"
           "      return i;\n";
    break;
  case Domain::Quads:
    body = "  if (a.x < e && b.x < e)\n"
           "    return 0;\n"
           "  if (a.y < e && b.y < e)\n"
           "    return 1;\n"
           "  if (a.x > 1.0 - e && b.x > 1.0 - e)\n"
           "    return 2;\n"
           "  if (a.y > 1.0 - e && b.y > 1.0 - e)\n"
           "    return 3;\n";
    break;
  case Domain::Isolines:
    body = "  if (a.y < e && b.y < e)\n"
           "    return 1;\n";
    break;
  }
  return "int outerEdge(vec3 a, vec3 b) {\n"
         "  const float e = 1e-5;\n" +
         body +
         "  return -1;\n"
         "}\n";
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
  const std::string declarations = "\n"
                                   "out vec3 tessview_coord;\n"
                                   "flat out int tessview_patch;\n" +
                                   patchNumberDeclarations(controlStage) + "#line " +
                                   std::to_string(sites.lineDirective) + "\n";
  withAdditions =
      sites.text.substr(0, sites.declarations) + declarations +
      sites.text.substr(sites.declarations, sites.mainBody - sites.declarations) +
      " tessview_coord = gl_TessCoord; tessview_patch = " + patchNumberExpression(controlStage) +
      ";" + sites.text.substr(sites.mainBody);
  return true;
}

std::string overlayGeometryStage(Domain domain, bool pointMode) {
  const std::string fill = number(OverlayShape::Fill);
  const std::string wire = number(OverlayShape::Wire);
  const std::string dots = number(OverlayShape::Dots);
  const std::string edges = number(OverlayShape::OuterEdges);
  std::string layout, main;
  if (pointMode) {
    layout = "layout(points) in;\n"
             "layout(triangle_strip, max_vertices = 4) out;\n";
    main = "void main() {\n"
           "  if (tessview_shape == " +
           edges +
           ")\n"
           "    return;\n"
           "  choose(tessview_patch[0]);\n"
           "  square(gl_in[0].gl_Position);\n"
           "}\n";
  } else if (domain == Domain::Isolines) {
    layout = "layout(lines) in;\n"
             "layout(triangle_strip, max_vertices = 8) out;\n";
    main = "void main() {\n"
           "  choose(tessview_patch[0]);\n"
           "  vec4 a = gl_in[0].gl_Position, b = gl_in[1].gl_Position;\n"
           "  if (tessview_shape == " +
           dots +
           ") {\n"
           "    square(a);\n"
           "    square(b);\n"
           "  } else if (tessview_shape == " +
           edges +
           ") {\n"
           "    int edge = outerEdge(tessview_coord[0], tessview_coord[1]);\n"
           "    if (edge >= 0) {\n"
           "      colour = tessview_edgeColours[edge];\n"
           "      wideLine(a, b);\n"
           "    }\n"
           "  } else {\n"
           "    wideLine(a, b);\n"
           "  }\n"
           "}\n";
  } else {
    layout = "layout(triangles) in;\n"
             "layout(triangle_strip, max_vertices = 12) out;\n";
    main = "void main() {\n"
           "  choose(tessview_patch[0]);\n"
           "  if (tessview_onTop == 0)\n"
           "    setPlane(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_in[2].gl_Position);\n"
           "  if (tessview_shape == " +
           fill +
           ") {\n"
           "    for (int i = 0; i < 3; ++i)\n"
           "      put(gl_in[i].gl_Position);\n"
           "    EndPrimitive();\n"
           "    return;\n"
           "  }\n"
           "  for (int i = 0; i < 3; ++i) {\n"
           "    vec4 a = gl_in[i].gl_Position, b = gl_in[(i + 1) % 3].gl_Position;\n"
           "    if (tessview_shape == " +
           wire +
           ") {\n"
           "      wideLine(a, b);\n"
           "    } else if (tessview_shape == " +
           dots +
           ") {\n"
           "      square(a);\n"
           "    } else {\n"
           "      int edge = outerEdge(tessview_coord[i], tessview_coord[(i + 1) % 3]);\n"
           "      if (edge >= 0) {\n"
           "        colour = tessview_edgeColours[edge];\n"
           "        wideLine(a, b);\n"
           "      }\n"
           "    }\n"
           "  }\n"
           "}\n";
  }
  return "#version 410 core\n" + layout +
         "in vec3 tessview_coord[];\n"
         "flat in int tessview_patch[];\n" +
         geometryCommon() + outerEdgeFunction(domain) + main;
}

std::string overlayFragmentStage() { return glslPiece(kGlsl_overlay, "fragment"); }

std::string overlayLineVertexStage() { return glslPiece(kGlsl_overlay, "line vertex"); }

std::string overlayLineGeometryStage() {
  return fillGlsl(glslPiece(kGlsl_overlay, "line geometry"), {{"COMMON", geometryCommon()}});
}

} // namespace tessview
