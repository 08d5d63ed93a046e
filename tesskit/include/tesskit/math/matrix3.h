#pragma once
// Matrix3: a 3x3 float32 matrix, row-major (element (r, c) is m[3r + c]),
// acting on column vectors. Exactly nine floats; converts to const float*
// for glUniformMatrix3fv with transpose GL_TRUE. Default construction leaves
// the elements unset; the other constructors are constexpr. == and != compare
// the elements, never the addresses. Angles are radians; sines and cosines are single
// precision. Note the sense of the axis rotations: they turn clockwise seen
// from the positive end of the axis, the opposite of Matrix4::rotateX/Y/Z.

#include <tesskit/math/vector.h>

#include <cmath>
#include <type_traits>

namespace tesskit {

struct Matrix3 {
  float m[9];

  Matrix3() = default;
  constexpr Matrix3(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7,
                    float a8)
      : m{a0, a1, a2, a3, a4, a5, a6, a7, a8} {}
  constexpr explicit Matrix3(float d) : m{d, 0, 0, 0, d, 0, 0, 0, d} {}
  constexpr explicit Matrix3(const Vector3& d) : m{d.x, 0, 0, 0, d.y, 0, 0, 0, d.z} {}
  constexpr explicit Matrix3(const float* p)
      : m{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]} {}

  operator const float*() const { return m; }

  Matrix3& operator+=(const Matrix3& b) {
    for (int k = 0; k < 9; ++k)
      m[k] += b.m[k];
    return *this;
  }
  Matrix3& operator-=(const Matrix3& b) {
    for (int k = 0; k < 9; ++k)
      m[k] -= b.m[k];
    return *this;
  }
  inline Matrix3& operator*=(const Matrix3& b);
  Matrix3& operator*=(float s) {
    for (float& e : m)
      e *= s;
    return *this;
  }
  Matrix3& operator/=(float s) {
    for (float& e : m)
      e /= s;
    return *this;
  }

  float det() const {
    const float p = m[4] * m[8] - m[5] * m[7];
    const float q = m[3] * m[8] - m[5] * m[6];
    const float r = m[3] * m[7] - m[4] * m[6];
    return (p * m[0] - q * m[1]) + r * m[2];
  }

  // Adjugate inverse; false (unchanged) when |det| < 0.0001.
  bool invert() {
    const float d = det();
    if (std::fabs(d) < 0.0001f)
      return false;
    const float inv = 1.0f / d;
    const float* a = m;
    const Matrix3 r((a[4] * a[8] - a[5] * a[7]) * inv, (a[2] * a[7] - a[1] * a[8]) * inv,
                    (a[1] * a[5] - a[2] * a[4]) * inv, (a[5] * a[6] - a[3] * a[8]) * inv,
                    (a[0] * a[8] - a[2] * a[6]) * inv, (a[2] * a[3] - a[0] * a[5]) * inv,
                    (a[3] * a[7] - a[4] * a[6]) * inv, (a[1] * a[6] - a[0] * a[7]) * inv,
                    (a[0] * a[4] - a[1] * a[3]) * inv);
    *this = r;
    return true;
  }

  Matrix3& transpose() {
    *this = Matrix3(m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]);
    return *this;
  }

  static Matrix3 identity() { return Matrix3(1.0f); }
  static Matrix3 scale(const Vector3& v) { return Matrix3(v); }
  static Matrix3 rotateX(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return Matrix3(1, 0, 0, 0, c, s, 0, -s, c);
  }
  static Matrix3 rotateY(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return Matrix3(c, 0, -s, 0, 1, 0, s, 0, c);
  }
  static Matrix3 rotateZ(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return Matrix3(c, s, 0, -s, c, 0, 0, 0, 1);
  }
  // The axis is used as passed; a unit axis is the caller's duty.
  static Matrix3 rotate(const Vector3& axis, float a) {
    const float x = axis.x, y = axis.y, z = axis.z;
    const float c = std::cos(a), s = std::sin(a), t = 1.0f - c;
    return Matrix3(x * x + (1 - x * x) * c, (x * y) * t + z * s, (x * z) * t - y * s,
                   (x * y) * t - z * s, y * y + (1 - y * y) * c, (y * z) * t + x * s,
                   (x * z) * t + y * s, (y * z) * t - x * s, z * z + (1 - z * z) * c);
  }
  // Angles about Y, X, Z in that argument order; X acts first, then Y, then Z.
  static inline Matrix3 rotateEuler(float a, float b, float g);
  static Matrix3 mirrorX() { return Matrix3(Vector3(-1, 1, 1)); }
  static Matrix3 mirrorY() { return Matrix3(Vector3(1, -1, 1)); }
  static Matrix3 mirrorZ() { return Matrix3(Vector3(1, 1, -1)); }
};

static_assert(sizeof(Matrix3) == 9 * sizeof(float) && std::is_standard_layout_v<Matrix3>);
static_assert(std::is_trivially_copyable_v<Matrix3>);

inline Matrix3 operator*(const Matrix3& a, const Matrix3& b) {
  Matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[3 * i + j] =
          (a.m[3 * i] * b.m[j] + a.m[3 * i + 1] * b.m[3 + j]) + a.m[3 * i + 2] * b.m[6 + j];
  return r;
}
inline Matrix3& Matrix3::operator*=(const Matrix3& b) { return *this = *this * b; }

// Element by element with IEEE rules (NaN differs from itself, 0 equals -0).
constexpr bool operator==(const Matrix3& a, const Matrix3& b) {
  for (int k = 0; k < 9; ++k)
    if (!(a.m[k] == b.m[k]))
      return false;
  return true;
}
constexpr bool operator!=(const Matrix3& a, const Matrix3& b) { return !(a == b); }

inline Matrix3 operator+(const Matrix3& a, const Matrix3& b) { return Matrix3(a) += b; }
inline Matrix3 operator-(const Matrix3& a, const Matrix3& b) { return Matrix3(a) -= b; }
inline Matrix3 operator*(const Matrix3& a, float s) { return Matrix3(a) *= s; }
inline Matrix3 operator*(float s, const Matrix3& a) { return Matrix3(a) *= s; }
inline Matrix3 operator/(const Matrix3& a, float s) { return Matrix3(a) /= s; }
inline Vector3 operator*(const Matrix3& a, const Vector3& v) {
  return Vector3(a.m[0] * v.x + a.m[1] * v.y + a.m[2] * v.z,
                 a.m[3] * v.x + a.m[4] * v.y + a.m[5] * v.z,
                 a.m[6] * v.x + a.m[7] * v.y + a.m[8] * v.z);
}

inline Matrix3 Matrix3::rotateEuler(float a, float b, float g) {
  return (rotateZ(g) * rotateY(a)) * rotateX(b);
}

} // namespace tesskit
