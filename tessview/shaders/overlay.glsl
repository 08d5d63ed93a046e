//@ geometry common
uniform int tessview_shape;
uniform int tessview_colouring;
uniform vec4 tessview_colour;
uniform vec4 tessview_edgeColours[4];
uniform samplerBuffer tessview_patchColours;
uniform vec2 tessview_viewport;
uniform float tessview_width;
uniform int tessview_onTop;
flat out vec4 tessview_fragColour;
flat out int tessview_striped;
vec4 colour;
int striped;
// The depth (z / w) of the triangle drawn over, as a plane over the
// screen: z = dot(plane, vec3(x, y, 1)), kept within the depths of its
// corners (beyond the triangle a plane seen edge-on would come far
// forward).
vec3 plane;
vec2 planeDepths;
bool onPlane = false;

void setPlane(vec4 a, vec4 b, vec4 c) {
  if (a.w <= 0.0 || b.w <= 0.0 || c.w <= 0.0)
    return;
  vec3 pa = a.xyz / a.w, pb = b.xyz / b.w, pc = c.xyz / c.w;
  vec2 e1 = pb.xy - pa.xy, e2 = pc.xy - pa.xy;
  float det = e1.x * e2.y - e1.y * e2.x;
  if (abs(det) < 1e-12)
    return;
  float dz1 = pb.z - pa.z, dz2 = pc.z - pa.z;
  float gx = (dz1 * e2.y - dz2 * e1.y) / det, gy = (dz2 * e1.x - dz1 * e2.x) / det;
  plane = vec3(gx, gy, pa.z - gx * pa.x - gy * pa.y);
  planeDepths = vec2(min(pa.z, min(pb.z, pc.z)), max(pa.z, max(pb.z, pc.z)));
  onPlane = true;
}

void choose(int index) {
  striped = 0;
  colour = tessview_colour;
  if (tessview_colouring == ${PER_PATCH}) {
    vec4 texel = texelFetch(tessview_patchColours, index);
    colour = vec4(texel.rgb, 1.0);
    striped = texel.a < 0.5 ? 1 : 0;
  } else if (tessview_colouring == ${SHADE}) {
    colour = vec4(vec3(0.55 + 0.4 * fract(float(gl_PrimitiveIDIn) * 0.618034)), 1.0);
  }
}

void put(vec4 p) {
  if (tessview_onTop != 0)
    p.z = -0.9999 * p.w;
  gl_Position = p;
  tessview_fragColour = colour;
  tessview_striped = striped;
  EmitVertex();
}

// p moved across the screen by so many pixels, on the plane if one is
// set, else at its own depth.
vec4 moved(vec4 p, vec2 pixels) {
  vec4 q = vec4(p.xy + pixels / (0.5 * tessview_viewport) * p.w, p.zw);
  if (onPlane)
    q.z = clamp(dot(plane, vec3(q.xy / q.w, 1.0)), planeDepths.x, planeDepths.y) * q.w;
  return q;
}

void wideLine(vec4 a, vec4 b) {
  if (a.w <= 0.0 || b.w <= 0.0)
    return;
  vec2 toPixels = 0.5 * tessview_viewport;
  vec2 along = b.xy / b.w * toPixels - a.xy / a.w * toPixels;
  float size = length(along);
  along = (size > 0.0 ? along / size : vec2(1.0, 0.0)) * (0.5 * tessview_width);
  vec2 across = vec2(-along.y, along.x);
  put(moved(a, -along + across));
  put(moved(a, -along - across));
  put(moved(b, along + across));
  put(moved(b, along - across));
  EndPrimitive();
}

void square(vec4 p) {
  if (p.w <= 0.0)
    return;
  float r = 0.5 * tessview_width;
  put(moved(p, vec2(-r, -r)));
  put(moved(p, vec2(r, -r)));
  put(moved(p, vec2(-r, r)));
  put(moved(p, vec2(r, r)));
  EndPrimitive();
}
//@ fragment
#version 410 core
flat in vec4 tessview_fragColour;
flat in int tessview_striped;
uniform vec4 tessview_stripeColour;
out vec4 tessview_pixel;
void main() {
  tessview_pixel = tessview_fragColour;
  if (tessview_striped != 0 && mod(floor((gl_FragCoord.x + gl_FragCoord.y) / 4.0), 2.0) < 1.0)
    tessview_pixel = tessview_stripeColour;
}
//@ line vertex
#version 410 core
in vec3 position;
uniform mat4 mvp;
void main() {
  gl_Position = mvp * vec4(position, 1.0);
}
//@ line geometry
#version 410 core
layout(lines) in;
layout(triangle_strip, max_vertices = 4) out;
${COMMON}
void main() {
  choose(0);
  wideLine(gl_in[0].gl_Position, gl_in[1].gl_Position);
}
//@ evaluation declarations

out vec3 tessview_coord;
flat out int tessview_patch;
${PATCH_NUMBER_DECLARATION}
//@ evaluation statements
 tessview_coord = gl_TessCoord; tessview_patch = ${PATCH_NUMBER};
//@ triangles geometry
#version 410 core
layout(triangles) in;
layout(triangle_strip, max_vertices = 12) out;
in vec3 tessview_coord[];
flat in int tessview_patch[];
${COMMON}
${OUTER_EDGE}
void main() {
  choose(tessview_patch[0]);
  if (tessview_onTop == 0)
    setPlane(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_in[2].gl_Position);
  if (tessview_shape == ${FILL}) {
    for (int i = 0; i < 3; ++i)
      put(gl_in[i].gl_Position);
    EndPrimitive();
    return;
  }
  for (int i = 0; i < 3; ++i) {
    vec4 a = gl_in[i].gl_Position, b = gl_in[(i + 1) % 3].gl_Position;
    if (tessview_shape == ${WIRE}) {
      wideLine(a, b);
    } else if (tessview_shape == ${DOTS}) {
      square(a);
    } else {
      int edge = outerEdge(tessview_coord[i], tessview_coord[(i + 1) % 3]);
      if (edge >= 0) {
        colour = tessview_edgeColours[edge];
        wideLine(a, b);
      }
    }
  }
}
//@ lines geometry
#version 410 core
layout(lines) in;
layout(triangle_strip, max_vertices = 8) out;
in vec3 tessview_coord[];
flat in int tessview_patch[];
${COMMON}
${OUTER_EDGE}
void main() {
  choose(tessview_patch[0]);
  vec4 a = gl_in[0].gl_Position, b = gl_in[1].gl_Position;
  if (tessview_shape == ${DOTS}) {
    square(a);
    square(b);
  } else if (tessview_shape == ${OUTER_EDGES}) {
    int edge = outerEdge(tessview_coord[0], tessview_coord[1]);
    if (edge >= 0) {
      colour = tessview_edgeColours[edge];
      wideLine(a, b);
    }
  } else {
    wideLine(a, b);
  }
}
//@ points geometry
#version 410 core
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;
in vec3 tessview_coord[];
flat in int tessview_patch[];
${COMMON}
${OUTER_EDGE}
void main() {
  if (tessview_shape == ${OUTER_EDGES})
    return;
  choose(tessview_patch[0]);
  square(gl_in[0].gl_Position);
}
//@ triangles outer edge
int outerEdge(vec3 a, vec3 b) {
  const float e = 1e-5;
  for (int i = 0; i < 3; ++i)
    if (a[i] < e && b[i] < e)
      return i;
  return -1;
}
//@ quads outer edge
int outerEdge(vec3 a, vec3 b) {
  const float e = 1e-5;
  if (a.x < e && b.x < e)
    return 0;
  if (a.y < e && b.y < e)
    return 1;
  if (a.x > 1.0 - e && b.x > 1.0 - e)
    return 2;
  if (a.y > 1.0 - e && b.y > 1.0 - e)
    return 3;
  return -1;
}
//@ isolines outer edge
int outerEdge(vec3 a, vec3 b) {
  const float e = 1e-5;
  if (a.y < e && b.y < e)
    return 1;
  return -1;
}
