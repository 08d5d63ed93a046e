void main() {
  vec3 p, du, dv;
  evaluate(gl_TessCoord.xy, p, du, dv);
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
