out vec3 viewNormal;

${BEZIER_FUNCTIONS}
void main() {
  vec3 p, du, dv;
  evaluate(gl_TessCoord.xy, p, du, dv);
  // A vertex on an outer edge is a point of that edge's cubic alone, so
  // that the patches along the edge meet bit for bit.
  float t;
  int edge = outerEdge(gl_TessCoord.xy, t);
  if (edge >= 0)
    p = edgeCurve(edgeControl(edge, 0), edgeControl(edge, 1), edgeControl(edge, 2),
                  edgeControl(edge, 3), 1.0 - t, t);
  vec3 n = cross(du, dv);
  // Where a row or column of control points meets in one point a derivative
  // vanishes there: take the normal from a point 1% of the way to the middle.
  // (Scenes are fitted to a size of 1.)
  if (dot(n, n) < 1e-12) {
    vec3 q;
    evaluate(mix(gl_TessCoord.xy, vec2(0.5), 0.01), q, du, dv);
    n = cross(du, dv);
  }
  if (dot(n, n) < 1e-12)
    n = vec3(0.0, 0.0, 1.0); // a patch collapsed to a line or a point
  gl_Position = mvp * vec4(p, 1.0);
  viewNormal = normalMatrix * n;
}
