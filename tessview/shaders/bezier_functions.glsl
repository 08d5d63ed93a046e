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

// Whether point a comes before point b in the order of positions (x, then
// y, then z), which every patch sharing them agrees on.
bool before(vec3 a, vec3 b) {
  return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
}

// The cubic along an edge, from p0 (weight s) through p1 and p2 to p3
// (weight t), evaluated from its end that comes first (and, for an edge
// closed into a loop, its second point that does): both patches along the
// edge give its vertices the same bits.
vec3 edgeCurve(vec3 p0, vec3 p1, vec3 p2, vec3 p3, float s, float t) {
  bool flip = before(p3, p0) || (p3 == p0 && before(p2, p1));
  vec3 a = flip ? p3 : p0, b = flip ? p2 : p1, c = flip ? p1 : p2, d = flip ? p0 : p3;
  float u = flip ? t : s, v = flip ? s : t;
  precise vec3 p = a * (u * u * u) + b * (3.0 * u * u * v) + c * (3.0 * u * v * v) +
                   d * (v * v * v);
  return p;
}

// Control point j of the edge of outer level i, in the order of the domain
// coordinate along it: [0] u = 0 (column 0), [1] v = 0 (row 0), [2] u = 1
// (column 3), [3] v = 1 (row 3). (Mesa 22.3 crashes on gl_in indexed
// through a constant array.)
vec3 edgeControl(int edge, int j) {
  int start = edge == 2 ? 3 : edge == 3 ? 12 : 0;
  int step = edge == 0 || edge == 2 ? 4 : 1;
  return gl_in[start + step * j].gl_Position.xyz;
}

// The outer edge (by level index) the domain point c lies on, with the
// coordinate along it, or -1 inside the patch.
int outerEdge(vec2 c, out float t) {
  t = 0.0;
  if (c.x == 0.0 || c.x == 1.0) {
    t = c.y;
    return c.x == 0.0 ? 0 : 2;
  }
  if (c.y == 0.0 || c.y == 1.0) {
    t = c.x;
    return c.y == 0.0 ? 1 : 3;
  }
  return -1;
}
