in vec3 controlNormal[];
patch in vec3 b210, b120, b021, b012, b102, b201, b111;
patch in vec3 n110, n011, n101;
out vec3 viewNormal;

// The cubic along one edge, from corner a (weight s) through its control
// points ca (next to a) and cb to corner b (weight t), evaluated from the
// edge's corner of least position (x, then y, then z): both patches along
// the edge give its vertices the same bits.
vec3 edgeCurve(vec3 a, vec3 ca, vec3 cb, vec3 b, float s, float t) {
  bool ordered = a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z <= b.z;
  vec3 p0 = ordered ? a : b, p1 = ordered ? ca : cb, p2 = ordered ? cb : ca, p3 = ordered ? b : a;
  float u = ordered ? s : t, v = ordered ? t : s;
  precise vec3 p = p0 * (u * u * u) + p1 * (3.0 * u * u * v) + p2 * (3.0 * u * v * v) +
                   p3 * (v * v * v);
  return p;
}

void main() {
  // Corner i weighs t[i]; b_ijk weighs t.x^i t.y^j t.z^k, and the corners
  // are b300, b030, b003.
  vec3 t = gl_TessCoord;
  vec3 b300 = gl_in[0].gl_Position.xyz;
  vec3 b030 = gl_in[1].gl_Position.xyz;
  vec3 b003 = gl_in[2].gl_Position.xyz;
  vec3 p;
  if (t.z == 0.0)
    p = edgeCurve(b300, b210, b120, b030, t.x, t.y);
  else if (t.x == 0.0)
    p = edgeCurve(b030, b021, b012, b003, t.y, t.z);
  else if (t.y == 0.0)
    p = edgeCurve(b003, b102, b201, b300, t.z, t.x);
  else
    p = b300 * t.x * t.x * t.x + b030 * t.y * t.y * t.y + b003 * t.z * t.z * t.z +
        3.0 * (b210 * t.x * t.x * t.y + b120 * t.x * t.y * t.y + b201 * t.x * t.x * t.z +
               b021 * t.y * t.y * t.z + b102 * t.x * t.z * t.z + b012 * t.y * t.z * t.z) +
        6.0 * b111 * t.x * t.y * t.z;
  // The quadratic normal field: the corners' normals and the mid-edge ones.
  vec3 n200 = normalize(controlNormal[0]);
  vec3 n020 = normalize(controlNormal[1]);
  vec3 n002 = normalize(controlNormal[2]);
  vec3 n = n200 * t.x * t.x + n020 * t.y * t.y + n002 * t.z * t.z +
           n110 * t.x * t.y + n011 * t.y * t.z + n101 * t.x * t.z;
${DISPLACEMENT}
  gl_Position = mvp * vec4(p, 1.0);
  viewNormal = normalMatrix * n;
}
