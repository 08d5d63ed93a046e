#pragma once
// Matrix4: a 4x4 float32 matrix, row-major (element (r, c) is m[4r + c]),
// acting on column vectors: in a * b, b applies first; translation sits in
// m[3], m[7], m[11]. Exactly sixteen floats; converts to const float* for
// glUniformMatrix4fv with transpose GL_TRUE, so shaders see the same rows.
// Default construction leaves the elements unset; the other constructors
// are constexpr. == and != compare the elements, never the addresses.
//
// The transform builders are static members. Angles are radians, except the
// field of view of perspective(), which is degrees. Sines, cosines and the
// tangent are the double-precision functions of the float angle, rounded to
// float. rotateX/Y/Z turn counter-clockwise seen from the positive end of the
// axis; rotate(axis, angle) turns the other way (rotate(X, a) == rotateX(-a)),
// and lookAt() does not renormalise its side and up rows.

#include <tesskit/math/float4.h>
#include <tesskit/math/matrix3.h>
#include <tesskit/math/vector.h>

#include <cmath>
#include <type_traits>
#include <utility>

namespace tesskit {

// Degrees to radians with pi as the float 3.1415927, computed in double.
inline float toRadians(float degrees) {
  return static_cast<float>(static_cast<double>(degrees) * static_cast<double>(3.1415927f) / 180.0);
}

struct Matrix4 {
  float m[16];

  Matrix4() = default;
  constexpr explicit Matrix4(float d) : m{d, 0, 0, 0, 0, d, 0, 0, 0, 0, d, 0, 0, 0, 0, d} {}
  constexpr explicit Matrix4(const Vector3& v)
      : m{v.x, 0, 0, 0, 0, v.y, 0, 0, 0, 0, v.z, 0, 0, 0, 0, 1} {}
  constexpr explicit Matrix4(const Vector4& v)
      : m{v.x, 0, 0, 0, 0, v.y, 0, 0, 0, 0, v.z, 0, 0, 0, 0, v.w} {}
  constexpr Matrix4(float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7,
                    float e8, float e9, float e10, float e11, float e12, float e13, float e14,
                    float e15)
      : m{e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15} {}
  constexpr explicit Matrix4(const float* p)
      : m{p[0], p[1], p[2],  p[3],  p[4],  p[5],  p[6],  p[7],
          p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]} {}

  operator const float*() const { return m; }

  Matrix4& operator+=(const Matrix4& b) {
    for (int k = 0; k < 16; ++k)
      m[k] += b.m[k];
    return *this;
  }
  Matrix4& operator-=(const Matrix4& b) {
    for (int k = 0; k < 16; ++k)
      m[k] -= b.m[k];
    return *this;
  }
  inline Matrix4& operator*=(const Matrix4& b);
  Matrix4& operator*=(float s) {
    for (float& e : m)
      e *= s;
    return *this;
  }
  Matrix4& operator/=(float s) {
    for (float& e : m)
      e /= s;
    return *this;
  }

  Matrix4& transpose() {
    std::swap(m[1], m[4]);
    std::swap(m[2], m[8]);
    std::swap(m[3], m[12]);
    std::swap(m[6], m[9]);
    std::swap(m[7], m[13]);
    std::swap(m[11], m[14]);
    return *this;
  }

  // Expansion by the 2x2 minors of rows 0-1 against those of rows 2-3.
  float det() const {
    const float* e = m;
    return (e[0] * e[5] - e[1] * e[4]) * (e[10] * e[15] - e[11] * e[14]) -
           (e[0] * e[6] - e[2] * e[4]) * (e[9] * e[15] - e[11] * e[13]) +
           (e[0] * e[7] - e[3] * e[4]) * (e[9] * e[14] - e[10] * e[13]) +
           (e[1] * e[6] - e[2] * e[5]) * (e[8] * e[15] - e[11] * e[12]) -
           (e[1] * e[7] - e[3] * e[5]) * (e[8] * e[14] - e[10] * e[12]) +
           (e[2] * e[7] - e[3] * e[6]) * (e[8] * e[13] - e[9] * e[12]);
  }

  // Gauss-Jordan elimination with partial pivoting; false, with the matrix
  // untouched, when a pivot is exactly zero.
  inline bool invert();

  Matrix3 toMatrix3() const {
    return Matrix3(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]);
  }

  static Matrix4 identity() { return Matrix4(1.0f); }
  static Matrix4 translate(const Vector3& t) {
    return Matrix4(1, 0, 0, t.x, 0, 1, 0, t.y, 0, 0, 1, t.z, 0, 0, 0, 1);
  }
  static Matrix4 scale(const Vector3& v) { return Matrix4(v); }
  static Matrix4 mirrorX() { return Matrix4(Vector3(-1, 1, 1)); }
  static Matrix4 mirrorY() { return Matrix4(Vector3(1, -1, 1)); }
  static Matrix4 mirrorZ() { return Matrix4(Vector3(1, 1, -1)); }
  static Matrix4 rotateX(float angle) {
    const float c = cosOf(angle), s = sinOf(angle);
    return Matrix4(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1);
  }
  static Matrix4 rotateY(float angle) {
    const float c = cosOf(angle), s = sinOf(angle);
    return Matrix4(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1);
  }
  static Matrix4 rotateZ(float angle) {
    const float c = cosOf(angle), s = sinOf(angle);
    return Matrix4(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  }
  static Matrix4 rotate(const Vector3& axis, float angle) {
    const float x = axis.x, y = axis.y, z = axis.z;
    const float c = cosOf(angle), s = sinOf(angle), t = 1.0f - c;
    return Matrix4(x * x + (1 - x * x) * c, x * y * t + z * s, x * z * t - y * s, 0,
                   x * y * t - z * s, y * y + (1 - y * y) * c, y * z * t + x * s, 0,
                   x * z * t + y * s, y * z * t - x * s, z * z + (1 - z * z) * c, 0, 0, 0, 0, 1);
  }
  // Arguments in the order y, x, z; x acts first, then z, then y.
  static inline Matrix4 rotateEuler(float ay, float ax, float az);
  static Matrix4 ortho(float l, float r, float b, float t, float n, float f) {
    return Matrix4(2 / (r - l), 0, 0, (l + r) / (l - r), 0, 2 / (t - b), 0, (b + t) / (b - t), 0, 0,
                   2 / (n - f), (n + f) / (n - f), 0, 0, 0, 1);
  }
  static Matrix4 frustum(float l, float r, float b, float t, float n, float f) {
    return Matrix4(2 * n / (r - l), 0, (r + l) / (r - l), 0, 0, 2 * n / (t - b), (t + b) / (t - b),
                   0, 0, 0, (n + f) / (n - f), 2 * n * f / (n - f), 0, 0, -1, 0);
  }
  static Matrix4 perspective(float fovy, float aspect, float n, float f) {
    const float h = toRadians(fovy) * 0.5f;
    const float F = 1.0f / static_cast<float>(std::tan(static_cast<double>(h)));
    return Matrix4(F / aspect, 0, 0, 0, 0, F, 0, 0, 0, 0, (n + f) / (n - f), 2 * f * n / (n - f), 0,
                   0, -1, 0);
  }
  static Matrix4 lookAt(const Vector3& eye, const Vector3& center, const Vector3& up) {
    const Vector3 Z = normalize(eye - center);
    const Vector3 U = normalize(up);
    const Vector3 X = cross(U, Z);
    const Vector3 Y = cross(Z, X);
    return Matrix4(X.x, X.y, X.z, -dot(X, eye), Y.x, Y.y, Y.z, -dot(Y, eye), Z.x, Z.y, Z.z,
                   -dot(Z, eye), 0, 0, 0, 1);
  }
  // Inverse transpose of the upper-left block; the plain transpose of that
  // block when a cannot be inverted.
  static Matrix3 normalMatrix(const Matrix4& a) {
    Matrix4 inverse(a);
    inverse.invert();
    Matrix3 n = inverse.toMatrix3();
    n.transpose();
    return n;
  }

private:
  static float cosOf(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
  static float sinOf(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
};

static_assert(sizeof(Matrix4) == 16 * sizeof(float) && std::is_standard_layout_v<Matrix4>);
static_assert(std::is_trivially_copyable_v<Matrix4>);

// Row i of a * b is a(i,0)·b.row0 + a(i,1)·b.row1 + a(i,2)·b.row2 + a(i,3)·b.row3,
// summed in that order: four lanes of the element formula at once.
inline Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  using namespace float4_detail;
  const float4 b0 = load4(b.m), b1 = load4(b.m + 4), b2 = load4(b.m + 8), b3 = load4(b.m + 12);
  Matrix4 r;
  for (int i = 0; i < 4; ++i) {
    const float4 ai = load4(a.m + 4 * i);
    store4(r.m + 4 * i, ((broadcast<0>(ai) * b0 + broadcast<1>(ai) * b1) + broadcast<2>(ai) * b2) +
                            broadcast<3>(ai) * b3);
  }
  return r;
}
inline Matrix4& Matrix4::operator*=(const Matrix4& b) { return *this = *this * b; }

// Element by element with IEEE rules (NaN differs from itself, 0 equals -0).
constexpr bool operator==(const Matrix4& a, const Matrix4& b) {
  for (int k = 0; k < 16; ++k)
    if (!(a.m[k] == b.m[k]))
      return false;
  return true;
}
constexpr bool operator!=(const Matrix4& a, const Matrix4& b) { return !(a == b); }

inline Matrix4 operator+(const Matrix4& a, const Matrix4& b) { return Matrix4(a) += b; }
inline Matrix4 operator-(const Matrix4& a, const Matrix4& b) { return Matrix4(a) -= b; }
inline Matrix4 operator*(const Matrix4& a, float s) { return Matrix4(a) *= s; }
inline Matrix4 operator*(float s, const Matrix4& a) { return Matrix4(a) *= s; }

// v as a point (w = 1); the fourth row is unused and there is no division.
inline Vector3 operator*(const Matrix4& a, const Vector3& v) {
  const float* e = a.m;
  return Vector3(e[0] * v.x + e[1] * v.y + e[2] * v.z + e[3],
                 e[4] * v.x + e[5] * v.y + e[6] * v.z + e[7],
                 e[8] * v.x + e[9] * v.y + e[10] * v.z + e[11]);
}
// Component r is e(4r)·x + e(4r+1)·y + e(4r+2)·z + e(4r+3)·w: the four
// products of each row are formed at once, then summed in that order.
inline Vector4 operator*(const Matrix4& a, const Vector4& v) {
  using namespace float4_detail;
  float4 vv;
  std::memcpy(&vv, &v, sizeof vv); // the whole vector, not the bytes past its x
  float4 p0, p1, p2, p3;           // p_k holds the k-th product of every row
  transpose4(load4(a.m) * vv, load4(a.m + 4) * vv, load4(a.m + 8) * vv, load4(a.m + 12) * vv, p0,
             p1, p2, p3);
  const float4 r = ((p0 + p1) + p2) + p3;
  Vector4 out;
  std::memcpy(&out, &r, sizeof out);
  return out;
}

inline Matrix4 Matrix4::rotateEuler(float ay, float ax, float az) {
  return (rotateY(ay) * rotateZ(az)) * rotateX(ax);
}

inline bool Matrix4::invert() {
  using namespace float4_detail;
  // Working rows: the matrix (left) beside the identity (right), four lanes
  // each. Rows are exchanged as whole values, never element by element. Lanes
  // left of the pivot are updated too; they are never read again. Every
  // right-hand lane is updated as well: where the pivot row holds 0 the
  // update subtracts a zero product, which leaves the lane as it was unless
  // the multiplier is not finite, and then the whole result is NaN anyway.
  struct Row {
    float4 l, r;
  };
  Row r0{load4(m), float4{1, 0, 0, 0}}, r1{load4(m + 4), float4{0, 1, 0, 0}},
      r2{load4(m + 8), float4{0, 0, 1, 0}}, r3{load4(m + 12), float4{0, 0, 0, 1}};

  // Column 0.
  if (std::fabs(r3.l[0]) > std::fabs(r2.l[0]))
    std::swap(r3, r2);
  if (std::fabs(r2.l[0]) > std::fabs(r1.l[0]))
    std::swap(r2, r1);
  if (std::fabs(r1.l[0]) > std::fabs(r0.l[0]))
    std::swap(r1, r0);
  if (r0.l[0] == 0.0f)
    return false;
  {
    const float4 m1 = splat(r1.l[0] / r0.l[0]), m2 = splat(r2.l[0] / r0.l[0]),
                 m3 = splat(r3.l[0] / r0.l[0]);
    r1.l -= m1 * r0.l;
    r2.l -= m2 * r0.l;
    r3.l -= m3 * r0.l;
    r1.r -= m1 * r0.r;
    r2.r -= m2 * r0.r;
    r3.r -= m3 * r0.r;
  }

  // Column 1.
  if (std::fabs(r3.l[1]) > std::fabs(r2.l[1]))
    std::swap(r3, r2);
  if (std::fabs(r2.l[1]) > std::fabs(r1.l[1]))
    std::swap(r2, r1);
  if (r1.l[1] == 0.0f)
    return false;
  {
    const float4 m2 = splat(r2.l[1] / r1.l[1]), m3 = splat(r3.l[1] / r1.l[1]);
    r2.l -= m2 * r1.l;
    r3.l -= m3 * r1.l;
    r2.r -= m2 * r1.r;
    r3.r -= m3 * r1.r;
  }

  // Column 2.
  if (std::fabs(r3.l[2]) > std::fabs(r2.l[2]))
    std::swap(r3, r2);
  if (r2.l[2] == 0.0f)
    return false;
  {
    const float4 m3 = splat(r3.l[2] / r2.l[2]);
    r3.l -= m3 * r2.l;
    r3.r -= m3 * r2.r;
  }
  if (r3.l[3] == 0.0f)
    return false;

  // Back substitution on the right-hand columns.
  r3.r *= splat(1.0f / r3.l[3]);
  r2.r = (r2.r - r3.r * splat(r2.l[3])) * splat(1.0f / r2.l[2]);
  r1.r -= r3.r * splat(r1.l[3]);
  r0.r -= r3.r * splat(r0.l[3]);
  r1.r = (r1.r - r2.r * splat(r1.l[2])) * splat(1.0f / r1.l[1]);
  r0.r -= r2.r * splat(r0.l[2]);
  r0.r = (r0.r - r1.r * splat(r0.l[1])) * splat(1.0f / r0.l[0]);

  store4(m, r0.r);
  store4(m + 4, r1.r);
  store4(m + 8, r2.r);
  store4(m + 12, r3.r);
  return true;
}

} // namespace tesskit
