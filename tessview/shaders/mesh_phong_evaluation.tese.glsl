in vec3 controlNormal[];
out vec3 viewNormal;
${CORNER_FUNCTIONS}
${PHONG_PROJECTION}

void main() {
  // Corner i weighs t[i].
  vec3 t = gl_TessCoord;
  vec3 p = t.x * P(0) + t.y * P(1) + t.z * P(2);
  // The flat point projected onto each corner's tangent plane, the
  // projections weighed as the corners are, then blended with the flat point.
  vec3 projected = t.x * project(p, 0) + t.y * project(p, 1) + t.z * project(p, 2);
  p = mix(p, projected, phongAlpha);
  vec3 n = t.x * N(0) + t.y * N(1) + t.z * N(2);
${DISPLACEMENT}
  gl_Position = mvp * vec4(p, 1.0);
  viewNormal = normalMatrix * n;
}
