#include "overlay_shaders.h"

#include "capture_stages.h"

namespace tessview {

namespace {

std::string number(OverlayShape shape) {
  return std::to_string(static_cast<int>(shape));
}
std::string number(OverlayColouring colouring) {
  return std::to_string(static_cast<int>(colouring));
}

// Declarations and helpers of both geometry stages: the colour of the
// primitive being emitted, wide edges and dots.
std::string geometryCommon() {
  return "uniform int tessview_shape;\n"
         "uniform int tessview_colouring;\n"
         "uniform vec4 tessview_colour;\n"
         "uniform vec4 tessview_edgeColours[4];\n"
         "uniform samplerBuffer tessview_patchColours;\n"
         "uniform vec2 tessview_viewport;\n"
         "uniform float tessview_width;\n"
         "uniform int tessview_onTop;\n"
         "flat out vec4 tessview_fragColour;\n"
         "flat out int tessview_striped;\n"
         "vec4 colour;\n"
         "int striped;\n"
         "// The depth (z / w) of the triangle drawn over, as a plane over the\n"
         "// screen: z = dot(plane, vec3(x, y, 1)), kept within the depths of its\n"
         "// corners (beyond the triangle a plane seen edge-on would come far\n"
         "// forward).\n"
         "vec3 plane;\n"
         "vec2 planeDepths;\n"
         "bool onPlane = false;\n"
         "\n"
         "void setPlane(vec4 a, vec4 b, vec4 c) {\n"
         "  if (a.w <= 0.0 || b.w <= 0.0 || c.w <= 0.0)\n"
         "    return;\n"
         "  vec3 pa = a.xyz / a.w, pb = b.xyz / b.w, pc = c.xyz / c.w;\n"
         "  vec2 e1 = pb.xy - pa.xy, e2 = pc.xy - pa.xy;\n"
         "  float det = e1.x * e2.y - e1.y * e2.x;\n"
         "  if (abs(det) < 1e-12)\n"
         "    return;\n"
         "  float dz1 = pb.z - pa.z, dz2 = pc.z - pa.z;\n"
         "  float gx = (dz1 * e2.y - dz2 * e1.y) / det, gy = (dz2 * e1.x - dz1 * e2.x) / det;\n"
         "  plane = vec3(gx, gy, pa.z - gx * pa.x - gy * pa.y);\n"
         "  planeDepths = vec2(min(pa.z, min(pb.z, pc.z)), max(pa.z, max(pb.z, pc.z)));\n"
         "  onPlane = true;\n"
         "}\n"
         "\n"
         "void choose(int index) {\n"
         "  striped = 0;\n"
         "  colour = tessview_colour;\n"
         "  if (tessview_colouring == " + number(OverlayColouring::PerPatch) + ") {\n"
         "    vec4 texel = texelFetch(tessview_patchColours, index);\n"
         "    colour = vec4(texel.rgb, 1.0);\n"
         "    striped = texel.a < 0.5 ? 1 : 0;\n"
         "  } else if (tessview_colouring == " + number(OverlayColouring::Shade) + ") {\n"
         "    colour = vec4(vec3(0.55 + 0.4 * fract(float(gl_PrimitiveIDIn) * 0.618034)), 1.0);\n"
         "  }\n"
         "}\n"
         "\n"
         "void put(vec4 p) {\n"
         "  if (tessview_onTop != 0)\n"
         "    p.z = -0.9999 * p.w;\n"
         "  gl_Position = p;\n"
         "  tessview_fragColour = colour;\n"
         "  tessview_striped = striped;\n"
         "  EmitVertex();\n"
         "}\n"
         "\n"
         "// p moved across the screen by so many pixels, on the plane if one is\n"
         "// set, else at its own depth.\n"
         "vec4 moved(vec4 p, vec2 pixels) {\n"
         "  vec4 q = vec4(p.xy + pixels / (0.5 * tessview_viewport) * p.w, p.zw);\n"
         "  if (onPlane)\n"
         "    q.z = clamp(dot(plane, vec3(q.xy / q.w, 1.0)), planeDepths.x, planeDepths.y) * q.w;\n"
         "  return q;\n"
         "}\n"
         "\n"
         "void wideLine(vec4 a, vec4 b) {\n"
         "  if (a.w <= 0.0 || b.w <= 0.0)\n"
         "    return;\n"
         "  vec2 toPixels = 0.5 * tessview_viewport;\n"
         "  vec2 along = b.xy / b.w * toPixels - a.xy / a.w * toPixels;\n"
         "  float size = length(along);\n"
         "  along = (size > 0.0 ? along / size : vec2(1.0, 0.0)) * (0.5 * tessview_width);\n"
         "  vec2 across = vec2(-along.y, along.x);\n"
         "  put(moved(a, -along + across));\n"
         "  put(moved(a, -along - across));\n"
         "  put(moved(b, along + across));\n"
         "  put(moved(b, along - across));\n"
         "  EndPrimitive();\n"
         "}\n"
         "\n"
         "void square(vec4 p) {\n"
         "  if (p.w <= 0.0)\n"
         "    return;\n"
         "  float r = 0.5 * tessview_width;\n"
         "  put(moved(p, vec2(-r, -r)));\n"
         "  put(moved(p, vec2(r, -r)));\n"
         "  put(moved(p, vec2(-r, r)));\n"
         "  put(moved(p, vec2(r, r)));\n"
         "  EndPrimitive();\n"
         "}\n";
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
  withAdditions = sites.text.substr(0, sites.declarations) + declarations +
                  sites.text.substr(sites.declarations, sites.mainBody - sites.declarations) +
                  " tessview_coord = gl_TessCoord; tessview_patch = " +
                  patchNumberExpression(controlStage) + ";" +
                  sites.text.substr(sites.mainBody);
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
           "  if (tessview_shape == " + edges + ")\n"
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
           "  if (tessview_shape == " + dots + ") {\n"
           "    square(a);\n"
           "    square(b);\n"
           "  } else if (tessview_shape == " + edges + ") {\n"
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
           "  if (tessview_shape == " + fill + ") {\n"
           "    for (int i = 0; i < 3; ++i)\n"
           "      put(gl_in[i].gl_Position);\n"
           "    EndPrimitive();\n"
           "    return;\n"
           "  }\n"
           "  for (int i = 0; i < 3; ++i) {\n"
           "    vec4 a = gl_in[i].gl_Position, b = gl_in[(i + 1) % 3].gl_Position;\n"
           "    if (tessview_shape == " + wire + ") {\n"
           "      wideLine(a, b);\n"
           "    } else if (tessview_shape == " + dots + ") {\n"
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

std::string overlayFragmentStage() {
  return "#version 410 core\n"
         "flat in vec4 tessview_fragColour;\n"
         "flat in int tessview_striped;\n"
         "uniform vec4 tessview_stripeColour;\n"
         "out vec4 tessview_pixel;\n"
         "void main() {\n"
         "  tessview_pixel = tessview_fragColour;\n"
         "  if (tessview_striped != 0 && mod(floor((gl_FragCoord.x + gl_FragCoord.y) / 4.0), 2.0) "
         "< 1.0)\n"
         "    tessview_pixel = tessview_stripeColour;\n"
         "}\n";
}

std::string overlayLineVertexStage() {
  return "#version 410 core\n"
         "in vec3 position;\n"
         "uniform mat4 mvp;\n"
         "void main() {\n"
         "  gl_Position = mvp * vec4(position, 1.0);\n"
         "}\n";
}

std::string overlayLineGeometryStage() {
  return "#version 410 core\n"
         "layout(lines) in;\n"
         "layout(triangle_strip, max_vertices = 4) out;\n" +
         geometryCommon() +
         "void main() {\n"
         "  choose(0);\n"
         "  wideLine(gl_in[0].gl_Position, gl_in[1].gl_Position);\n"
         "}\n";
}

} // namespace tessview
