#pragma once
// Vector2, Vector3, Vector4: float32 value types.
//
// Each is exactly its components, packed, so it converts to a const float* for
// GL (glUniform{2,3,4}fv with a count of 1). In C++, read a component by name
// or with v[i], not through that pointer: past the first component it would
// point beyond x, which C++ leaves undefined. Default construction leaves the
// components unset; the other constructors, indexing and the Zero and One
// constants are constexpr. == and != compare component by component with IEEE
// rules (NaN differs from itself, 0 equals -0), never the addresses. +, -,
// unary - and the scalar * return new vectors. No operation allocates or
// reports errors: degenerate input gives IEEE infinities or NaN. random()
// draws from the standard rand() and is not thread-safe; the library never
// seeds it.

#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace tesskit {

namespace vector_detail {
// One random component in [-1, 1]: r in 0..32767, computed as 2r / 32767 - 1.
inline float randomComponent() {
  const int r = std::rand() % 32768;
  return static_cast<float>(static_cast<double>(r) * 2.0 / 32767.0 - 1.0);
}
// Rejection threshold for random directions: too short to normalise.
constexpr float kRandomMinLengthSquared = 0.0001f;
// What indexing past the last component gives.
constexpr float kOutOfRange = std::numeric_limits<float>::quiet_NaN();

// Limits c to [lo, hi]; with crossed bounds lo wins below, hi above.
constexpr void clampComponent(float& c, float lo, float hi) {
  if (lo > c)
    c = lo;
  else if (c > hi)
    c = hi;
}
} // namespace vector_detail

struct Vector2 {
  float x, y;

  Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vector2& operator*=(float s) {
    x *= s;
    y *= s;
    return *this;
  }
  float lengthSquared() const { return x * x + y * y; }
  float length() const { return std::sqrt(lengthSquared()); }
  Vector2& clamp(float lo, float hi) {
    vector_detail::clampComponent(x, lo, hi);
    vector_detail::clampComponent(y, lo, hi);
    return *this;
  }
  // Component i: 0 is x, 1 is y; any other index gives a quiet NaN.
  constexpr float operator[](int i) const {
    switch (i) {
    case 0:
      return x;
    case 1:
      return y;
    default:
      return vector_detail::kOutOfRange;
    }
  }
  operator const float*() const { return &x; }

  static Vector2 random(float len);
  static const Vector2 Zero;
  static const Vector2 One;
};

struct Vector3 {
  float x, y, z;

  Vector3() = default;
  constexpr explicit Vector3(float s) : x(s), y(s), z(s) {}
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  constexpr Vector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  float lengthSquared() const { return (x * x + y * y) + z * z; }
  float length() const { return std::sqrt(lengthSquared()); }
  Vector3& clamp(float lo, float hi) {
    vector_detail::clampComponent(x, lo, hi);
    vector_detail::clampComponent(y, lo, hi);
    vector_detail::clampComponent(z, lo, hi);
    return *this;
  }
  // Component i: 0 is x, 1 is y, 2 is z; any other index gives a quiet NaN.
  constexpr float operator[](int i) const {
    switch (i) {
    case 0:
      return x;
    case 1:
      return y;
    case 2:
      return z;
    default:
      return vector_detail::kOutOfRange;
    }
  }
  // Index of the largest |component|; ties keep the lower index.
  int maxAbsComponentIndex() const {
    int index = 0;
    float best = std::fabs(x);
    if (best < std::fabs(y)) {
      best = std::fabs(y);
      index = 1;
    }
    if (best < std::fabs(z))
      index = 2;
    return index;
  }
  operator const float*() const { return &x; }

  static Vector3 random(float len);
  static const Vector3 Zero;
  static const Vector3 One;
};

struct Vector4 {
  float x, y, z, w;

  Vector4() = default;
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  constexpr Vector4& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    w *= s;
    return *this;
  }
  // Four-dimensional: w counts.
  float lengthSquared() const { return ((x * x + y * y) + z * z) + w * w; }
  float length() const { return std::sqrt(lengthSquared()); }
  Vector4& clamp(float lo, float hi) {
    vector_detail::clampComponent(x, lo, hi);
    vector_detail::clampComponent(y, lo, hi);
    vector_detail::clampComponent(z, lo, hi);
    vector_detail::clampComponent(w, lo, hi);
    return *this;
  }
  // Component i: 0 is x, 1 is y, 2 is z, 3 is w; any other index gives a
  // quiet NaN.
  constexpr float operator[](int i) const {
    switch (i) {
    case 0:
      return x;
    case 1:
      return y;
    case 2:
      return z;
    case 3:
      return w;
    default:
      return vector_detail::kOutOfRange;
    }
  }
  // Index of the largest |component|; ties keep the lower index.
  int maxAbsComponentIndex() const {
    int index = 0;
    float best = std::fabs(x);
    for (int i = 1; i < 4; ++i) {
      const float a = std::fabs((*this)[i]);
      if (best < a) {
        best = a;
        index = i;
      }
    }
    return index;
  }
  operator const float*() const { return &x; }

  static Vector4 random(float len);
  static const Vector4 Zero;
  static const Vector4 One;
};

static_assert(sizeof(Vector2) == 2 * sizeof(float) && std::is_standard_layout_v<Vector2>);
static_assert(sizeof(Vector3) == 3 * sizeof(float) && std::is_standard_layout_v<Vector3>);
static_assert(sizeof(Vector4) == 4 * sizeof(float) && std::is_standard_layout_v<Vector4>);
static_assert(std::is_trivially_copyable_v<Vector3> &&
              std::is_trivially_default_constructible_v<Vector3>);

// Defined here, where the types are complete: constant expressions, so no
// other static initialiser can see them unset.
inline constexpr Vector2 Vector2::Zero(0.0f, 0.0f);
inline constexpr Vector2 Vector2::One(1.0f, 1.0f);
inline constexpr Vector3 Vector3::Zero(0.0f);
inline constexpr Vector3 Vector3::One(1.0f);
inline constexpr Vector4 Vector4::Zero(0.0f, 0.0f, 0.0f, 0.0f);
inline constexpr Vector4 Vector4::One(1.0f, 1.0f, 1.0f, 1.0f);

constexpr bool operator==(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator==(const Vector3& a, const Vector3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
constexpr bool operator==(const Vector4& a, const Vector4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
constexpr bool operator!=(const Vector2& a, const Vector2& b) { return !(a == b); }
constexpr bool operator!=(const Vector3& a, const Vector3& b) { return !(a == b); }
constexpr bool operator!=(const Vector4& a, const Vector4& b) { return !(a == b); }

constexpr Vector2 operator+(const Vector2& a, const Vector2& b) {
  return Vector2(a.x + b.x, a.y + b.y);
}
constexpr Vector2 operator-(const Vector2& a, const Vector2& b) {
  return Vector2(a.x - b.x, a.y - b.y);
}
constexpr Vector2 operator-(const Vector2& v) { return Vector2(-v.x, -v.y); }
constexpr Vector2 operator*(const Vector2& v, float s) { return Vector2(v.x * s, v.y * s); }
constexpr Vector2 operator*(float s, const Vector2& v) { return v * s; }

constexpr Vector3 operator+(const Vector3& a, const Vector3& b) {
  return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}
constexpr Vector3 operator-(const Vector3& a, const Vector3& b) {
  return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
constexpr Vector3 operator-(const Vector3& v) { return Vector3(-v.x, -v.y, -v.z); }
constexpr Vector3 operator*(const Vector3& v, float s) {
  return Vector3(v.x * s, v.y * s, v.z * s);
}
constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }
// A true division of each component, not a product with 1/s.
constexpr Vector3 operator/(const Vector3& v, float s) {
  return Vector3(v.x / s, v.y / s, v.z / s);
}

constexpr Vector4 operator+(const Vector4& a, const Vector4& b) {
  return Vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
constexpr Vector4 operator-(const Vector4& a, const Vector4& b) {
  return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
constexpr Vector4 operator-(const Vector4& v) { return Vector4(-v.x, -v.y, -v.z, -v.w); }
constexpr Vector4 operator*(const Vector4& v, float s) {
  return Vector4(v.x * s, v.y * s, v.z * s, v.w * s);
}
constexpr Vector4 operator*(float s, const Vector4& v) { return v * s; }

// Through the float view, v < w would compare addresses and v + 1 would
// offset one; both are refused at compile time, for the matrices too.
struct Matrix3;
struct Matrix4;
namespace vector_detail {
template <typename T>
struct HasFloatView : std::false_type {};
template <>
struct HasFloatView<Vector2> : std::true_type {};
template <>
struct HasFloatView<Vector3> : std::true_type {};
template <>
struct HasFloatView<Vector4> : std::true_type {};
template <>
struct HasFloatView<Matrix3> : std::true_type {};
template <>
struct HasFloatView<Matrix4> : std::true_type {};
template <typename A, typename B>
using EitherViewed = std::enable_if_t<HasFloatView<A>::value || HasFloatView<B>::value, int>;
template <typename V, typename I>
using ViewedAndIntegral = std::enable_if_t<HasFloatView<V>::value && std::is_integral_v<I>, int>;
} // namespace vector_detail
template <typename A, typename B, vector_detail::EitherViewed<A, B> = 0>
bool operator<(const A&, const B&) = delete;
template <typename A, typename B, vector_detail::EitherViewed<A, B> = 0>
bool operator>(const A&, const B&) = delete;
template <typename A, typename B, vector_detail::EitherViewed<A, B> = 0>
bool operator<=(const A&, const B&) = delete;
template <typename A, typename B, vector_detail::EitherViewed<A, B> = 0>
bool operator>=(const A&, const B&) = delete;
template <typename V, typename I, vector_detail::ViewedAndIntegral<V, I> = 0>
void operator+(const V&, I) = delete;
template <typename V, typename I, vector_detail::ViewedAndIntegral<V, I> = 0>
void operator+(I, const V&) = delete;
// Likewise ==, != and binary - between two different types (Vector3 and
// Vector4, Matrix4 and Matrix3) or with a pointer, null or an integer; for two
// values of one type the exact operators above and in the matrix headers win.
template <typename A, typename B, vector_detail::EitherViewed<A, B> = 0>
void operator-(const A&, const B&) = delete;
template <typename A, typename B, vector_detail::EitherViewed<A, B> = 0>
bool operator==(const A&, const B&) = delete;
template <typename A, typename B, vector_detail::EitherViewed<A, B> = 0>
bool operator!=(const A&, const B&) = delete;

constexpr float dot(const Vector3& a, const Vector3& b) {
  return (a.x * b.x + a.y * b.y) + a.z * b.z;
}
constexpr Vector3 cross(const Vector3& a, const Vector3& b) {
  return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// No test of the length: a zero vector gives NaN components.
inline Vector3 normalize(const Vector3& v) { return v / v.length(); }

namespace vector_detail {
// Draws a direction in the cube [-1, 1]^n (retrying too short ones) and
// scales it to the requested length.
template <typename V, typename Draw>
V randomOfLength(float len, Draw draw) {
  V v;
  do
    v = draw();
  while (v.lengthSquared() < kRandomMinLengthSquared);
  v *= len / v.length();
  return v;
}
} // namespace vector_detail

inline Vector2 Vector2::random(float len) {
  return vector_detail::randomOfLength<Vector2>(len, [] {
    const float rx = vector_detail::randomComponent();
    const float ry = vector_detail::randomComponent();
    return Vector2(rx, ry);
  });
}
inline Vector3 Vector3::random(float len) {
  return vector_detail::randomOfLength<Vector3>(len, [] {
    const float rx = vector_detail::randomComponent();
    const float ry = vector_detail::randomComponent();
    const float rz = vector_detail::randomComponent();
    return Vector3(rx, ry, rz);
  });
}
inline Vector4 Vector4::random(float len) {
  return vector_detail::randomOfLength<Vector4>(len, [] {
    const float rx = vector_detail::randomComponent();
    const float ry = vector_detail::randomComponent();
    const float rz = vector_detail::randomComponent();
    const float rw = vector_detail::randomComponent();
    return Vector4(rx, ry, rz, rw);
  });
}

} // namespace tesskit
