
// The control point on edge i-j next to corner i: a third of the way to j,
// projected onto corner i's tangent plane.
vec3 edgePoint(int i, int j) {
  precise vec3 q = (2.0 * P(i) + P(j) - dot(P(j) - P(i), N(i)) * N(i)) / 3.0;
  return q;
}

// Whether corner i comes before corner j in the order of their positions
// (x, then y, then z), which every patch sharing them agrees on.
bool before(int i, int j) {
  vec3 a = P(i), b = P(j);
  return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
}

// Edge i-j's two control points, next to i and next to j, computed from
// its corners in their order, whichever patch computes them: neighbours
// get the same bits.
void edgePoints(int i, int j, out vec3 nearI, out vec3 nearJ) {
  bool ordered = !before(j, i);
  vec3 first = edgePoint(ordered ? i : j, ordered ? j : i);
  vec3 second = edgePoint(ordered ? j : i, ordered ? i : j);
  nearI = ordered ? first : second;
  nearJ = ordered ? second : first;
}

// The normal halfway along edge i-j: the sum of the corners' normals
// reflected in the plane across the middle of the edge.
vec3 edgeNormal(int i, int j) {
  vec3 d = P(j) - P(i);
  float dd = dot(d, d);
  float v = dd > 0.0 ? 2.0 * dot(d, N(i) + N(j)) / dd : 0.0;
  vec3 n = N(i) + N(j) - v * d;
  return dot(n, n) > 0.0 ? normalize(n) : N(i);
}
