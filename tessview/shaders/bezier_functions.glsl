// The cubic Bernstein weights at t, and their derivatives.
vec4 bernstein(float t) {
  float s = 1.0 - t;
  return vec4(s * s * s, 3.0 * s * s * t, 3.0 * s * t * t, t * t * t);
}
vec4 bernsteinSlope(float t) {
  float s = 1.0 - t;
  return vec4(-3.0 * s * s, 3.0 * s * s - 6.0 * s * t, 6.0 * s * t - 3.0 * t * t, 3.0 * t * t);
}

// The surface's point at uv and its derivatives along u and v. Control point
// 4 * row + column: the row along v, the column along u.
void evaluate(vec2 uv, out vec3 p, out vec3 du, out vec3 dv) {
  vec4 bu = bernstein(uv.x), bv = bernstein(uv.y);
  vec4 su = bernsteinSlope(uv.x), sv = bernsteinSlope(uv.y);
  p = vec3(0.0);
  du = vec3(0.0);
  dv = vec3(0.0);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      vec3 point = gl_in[4 * row + column].gl_Position.xyz;
      p += bv[row] * bu[column] * point;
      du += bv[row] * su[column] * point;
      dv += sv[row] * bu[column] * point;
    }
}

