patch in vec4 firstHalf;
patch in vec4 secondHalf;
out vec3 viewNormal;

${BEZIER_FUNCTIONS}

// The de Casteljau split at 1/2 of the cubic p0..p3: h[0..3] its first
// half, h[3..6] its second. The scene welded the finer patches along a
// transition edge to these points (the same sums and halvings, correctly
// rounded), so the coarse patch evaluates their curves.
void splitAtHalf(vec3 p0, vec3 p1, vec3 p2, vec3 p3, out vec3 h[7]) {
  precise vec3 a = 0.5 * (p0 + p1), b = 0.5 * (p1 + p2), c = 0.5 * (p2 + p3);
  precise vec3 d = 0.5 * (a + b), e = 0.5 * (b + c);
  precise vec3 m = 0.5 * (d + e);
  h = vec3[7](p0, a, d, m, e, c, p3);
}

// GL's segments on an edge under equal spacing.
int segments(float level) {
  return int(ceil(clamp(level, 1.0, float(gl_MaxTessGenLevel))));
}

// A vertex on an outer edge: the point of that edge's cubic alone, at its
// segment's index over the segments, which both patches along the edge
// count alike. A transition edge's segments are its halves': the first
// half's lie on the first finer patch's curve, the second's on the
// second's. t becomes the vertex's coordinate along the coarse edge.
vec3 edgeVertex(int edge, inout float t) {
  int n = segments(gl_TessLevelOuter[edge]);
  int k = int(round(t * float(n)));
  vec3 p0 = edgeControl(edge, 0), p1 = edgeControl(edge, 1);
  vec3 p2 = edgeControl(edge, 2), p3 = edgeControl(edge, 3);
  int first = int(firstHalf[edge]);
  if (first > 0) {
    vec3 h[7];
    splitAtHalf(p0, p1, p2, p3, h);
    bool inFirst = k <= first;
    p0 = inFirst ? h[0] : h[3];
    p1 = inFirst ? h[1] : h[4];
    p2 = inFirst ? h[2] : h[5];
    p3 = inFirst ? h[3] : h[6];
    k = inFirst ? k : k - first;
    n = inFirst ? first : n - first;
    t = (inFirst ? 0.0 : 0.5) + 0.5 * float(k) / float(n);
  }
  return edgeCurve(p0, p1, p2, p3, float(n - k) / float(n), float(k) / float(n));
}

void main() {
  vec2 uv = gl_TessCoord.xy;
  float t;
  int edge = outerEdge(uv, t);
  vec3 onEdge = edge >= 0 ? edgeVertex(edge, t) : vec3(0.0);
  if (edge == 0 || edge == 2)
    uv.y = t;
  else if (edge >= 0)
    uv.x = t;
  vec3 p, du, dv;
  evaluate(uv, p, du, dv);
  if (edge >= 0)
    p = onEdge;
  vec3 n = cross(du, dv);
  // At an end cap's corner a derivative may vanish: take the normal from a
  // point 1% of the way to the middle.
  if (dot(n, n) < 1e-12) {
    vec3 q;
    evaluate(mix(uv, vec2(0.5), 0.01), q, du, dv);
    n = cross(du, dv);
  }
  if (dot(n, n) < 1e-12)
    n = vec3(0.0, 0.0, 1.0);
  gl_Position = mvp * vec4(p, 1.0);
  viewNormal = normalMatrix * n;
}
