//@ lit fragment
#version 410 core
// Lit surfaces: ambient plus diffuse light from a fixed direction in view
// space.
in vec3 viewNormal;
out vec4 color;
const vec3 towardsLight = ${TOWARDS_LIGHT}; // view space, normalised below
const vec3 surfaceColor = ${SURFACE};
const float ambient = ${AMBIENT};
void main() {
  vec3 n = normalize(viewNormal);
  float diffuse = max(dot(n, normalize(towardsLight)), 0.0);
  color = vec4(surfaceColor * (ambient + (1.0 - ambient) * diffuse), 1.0);
}
//@ evaluation head
#version 410 core
// Tessellation evaluation stage of the ${SCENE}:
// ${WHAT}
${LAYOUT}
uniform mat4 mvp;
uniform mat3 normalMatrix;
//@ corner functions

// Corner i's position and unit normal.
vec3 P(int i) { return gl_in[i].gl_Position.xyz; }
vec3 N(int i) { return normalize(${NORMALS}[i]); }
//@ phong projection

const float phongAlpha = ${ALPHA};

// Point q projected onto the tangent plane of corner i.
vec3 project(vec3 q, int i) { return q - dot(q - P(i), N(i)) * N(i); }
//@ phong functions
${PHONG_PROJECTION}

// The Phong triangle is a quadratic triangle: the control point of its
// edge i-j (the corners are the others).
vec3 phongEdge(int i, int j) {
  return mix(0.5 * (P(i) + P(j)), 0.5 * (project(P(j), i) + project(P(i), j)), phongAlpha);
}
//@ cull function

// True when all the points lie beyond one and the same clip plane (x, y
// or z below -w or above w): the patch's surface, which lies within their
// convex hull, is then out of view.
bool outsideView(vec3 points[${POINTS}]) {
  // For each plane, the least of the points' distances beyond it.
  vec4 clip = mvp * vec4(points[0], 1.0);
  vec3 beyondLow = -clip.xyz - clip.w;
  vec3 beyondHigh = clip.xyz - clip.w;
  for (int i = 1; i < ${POINTS}; ++i) {
    clip = mvp * vec4(points[i], 1.0);
    beyondLow = min(beyondLow, -clip.xyz - clip.w);
    beyondHigh = min(beyondHigh, clip.xyz - clip.w);
  }
  return any(greaterThan(beyondLow, vec3(0.0))) || any(greaterThan(beyondHigh, vec3(0.0)));
}
//@ to pixels

// A point's place on screen, in pixels from the viewport's centre. A
// point behind the eye counts as just in front of it.
vec2 toPixels(vec3 p) {
  precise vec4 clip = mvp * vec4(p, 1.0);
  precise vec2 pixels = clip.xy / max(clip.w, 1e-5) * 0.5 * viewport;
  return pixels;
}
