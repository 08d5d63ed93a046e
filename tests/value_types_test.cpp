// Comparison and arithmetic of the math value types, with GLM as the oracle:
// the same float operations on the same values give the same bits.
#include "glm_bridge.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace tesskit;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Same value, or both NaN; 0 and -0 are told apart unless told otherwise.
bool sameFloat(float a, float b, bool zeroSign = true) {
  if (std::isnan(a) || std::isnan(b))
    return std::isnan(a) && std::isnan(b);
  return a == b && (!zeroSign || std::signbit(a) == std::signbit(b));
}

template <int N>
struct Types;
template <>
struct Types<2> {
  using Ours = Vector2;
  using Glm = glm::vec2;
};
template <>
struct Types<3> {
  using Ours = Vector3;
  using Glm = glm::vec3;
};
template <>
struct Types<4> {
  using Ours = Vector4;
  using Glm = glm::vec4;
};

template <int N>
typename Types<N>::Ours ours(const float* f) {
  if constexpr (N == 2)
    return Vector2(f[0], f[1]);
  else if constexpr (N == 3)
    return Vector3(f[0], f[1], f[2]);
  else
    return Vector4(f[0], f[1], f[2], f[3]);
}
template <int N>
typename Types<N>::Glm theirs(const float* f) {
  typename Types<N>::Glm g;
  for (int k = 0; k < N; ++k)
    g[k] = f[k];
  return g;
}
template <int N>
void expectSame(const typename Types<N>::Ours& v, const typename Types<N>::Glm& g,
                const std::string& row, bool zeroSign = true) {
  for (int k = 0; k < N; ++k)
    EXPECT_TRUE(sameFloat(v[k], g[k], zeroSign))
        << row << " component " << k << ": " << v[k] << " vs " << g[k];
}

// Pairs of component lists; a row is a and b with the scalar s.
struct Row {
  const char* name;
  float a[4];
  float b[4];
  float s;
};
const Row kRows[] = {
    {"equal", {1, 2, 3, 4}, {1, 2, 3, 4}, 2},
    {"x differs", {1, 2, 3, 4}, {5, 2, 3, 4}, 0.5f},
    {"y differs", {1, 2, 3, 4}, {1, 5, 3, 4}, -3},
    {"z differs", {1, 2, 3, 4}, {1, 2, 5, 4}, 1e30f},
    {"w differs", {1, 2, 3, 4}, {1, 2, 3, 5}, 1e-30f},
    {"zero and negative zero", {0, -0.0f, 0, -0.0f}, {-0.0f, 0, -0.0f, 0}, -0.0f},
    {"NaN against NaN", {kNaN, 2, 3, 4}, {kNaN, 2, 3, 4}, kNaN},
    {"NaN in the last lane", {1, 2, 3, kNaN}, {1, 2, 3, kNaN}, 1},
    {"infinities", {kInf, -kInf, kInf, 1}, {kInf, -kInf, -kInf, 1}, kInf},
    {"rounding", {0.1f, 1e-7f, 3e38f, -2.5f}, {0.2f, 1.0f, 3e38f, 7.25f}, 3.0f},
};

template <int N>
void checkVectors() {
  for (const Row& row : kRows) {
    const std::string name = std::string(row.name) + " (Vector" + std::to_string(N) + ")";
    const auto a = ours<N>(row.a), b = ours<N>(row.b);
    const auto ga = theirs<N>(row.a), gb = theirs<N>(row.b);
    EXPECT_EQ(a == b, ga == gb) << name;
    EXPECT_EQ(a != b, ga != gb) << name;
    EXPECT_EQ(a == b, !(a != b)) << name;
    expectSame<N>(a + b, ga + gb, name + " a + b");
    expectSame<N>(a - b, ga - gb, name + " a - b");
    // GLM forms -v of a vec4 as 0 - v, which turns -(0) into +0; ours is the
    // IEEE negation, checked for the sign of zero on its own below.
    expectSame<N>(-a, -ga, name + " -a", N != 4);
    expectSame<N>(a * row.s, ga * row.s, name + " a * s");
    expectSame<N>(row.s * a, row.s * ga, name + " s * a");
  }
}

} // namespace

TEST(ValueTypes, VectorOperatorsMatchGlm) {
  checkVectors<2>();
  checkVectors<3>();
  checkVectors<4>();
}

TEST(ValueTypes, ComparisonLooksAtValuesNotAddresses) {
  // Distinct objects with the same values: the float view would compare
  // two different addresses.
  const Vector3 a(1, 2, 3), b(1, 2, 3);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  const Vector3 n(kNaN, 0, 0);
  EXPECT_FALSE(n == n) << "NaN differs from itself, even in the same object";
  EXPECT_TRUE(n != n);
  EXPECT_TRUE(Vector4(0, 0, 0, 0) == Vector4(-0.0f, -0.0f, -0.0f, -0.0f));
  const Vector4 negated = -Vector4::Zero;
  EXPECT_TRUE(std::signbit(negated.x) && std::signbit(negated.w)) << "negation flips the sign of 0";
  const Matrix4 m(2.0f), same(2.0f);
  EXPECT_TRUE(m == same);
  Matrix3 k(1.0f);
  k.m[4] = kNaN;
  EXPECT_FALSE(k == k);
}

TEST(ValueTypes, Vector3DifferenceAndQuotientKeepTheirForms) {
  // The quotient is a true division: 1/s times v would round differently.
  const Vector3 v(1.0f, 2.0f, 0.3f);
  const float s = 3.0f;
  const glm::vec3 q = glm::vec3(1.0f, 2.0f, 0.3f) / s;
  expectSame<3>(v / s, q, "v / 3");
  const float inverse = 1.0f / s;
  EXPECT_FALSE(sameFloat(v.z * inverse, (v / s).z)) << "the row must tell the two forms apart";
  expectSame<3>(Vector3(1, 2, 3) - Vector3(1, 1, 1), glm::vec3(0, 1, 2), "difference");
}

TEST(ValueTypes, MatrixComparisonMatchesGlm) {
  struct Case {
    std::string name;
    Matrix4 a, b;
  };
  std::vector<Case> cases;
  const Matrix4 base(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  cases.push_back({"equal", base, Matrix4(base.m)});
  for (int k = 0; k < 16; ++k) {
    Matrix4 other = base;
    other.m[k] += 0.5f;
    cases.push_back({"element " + std::to_string(k) + " differs", base, other});
    Matrix4 nan = base;
    nan.m[k] = kNaN;
    cases.push_back({"NaN at element " + std::to_string(k), nan, nan});
  }
  cases.push_back({"zero and negative zero", Matrix4(0.0f), Matrix4(-0.0f)});
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, toGlm(c.a) == toGlm(c.b)) << c.name;
    EXPECT_EQ(c.a != c.b, toGlm(c.a) != toGlm(c.b)) << c.name;
    // The upper-left blocks as Matrix3 follow the same rule.
    const Matrix3 a3 = c.a.toMatrix3(), b3 = c.b.toMatrix3();
    EXPECT_EQ(a3 == b3, toGlm(a3) == toGlm(b3)) << c.name << " (3x3 block)";
    EXPECT_EQ(a3 != b3, toGlm(a3) != toGlm(b3)) << c.name << " (3x3 block)";
  }
}

// Constant expressions: the constants need no static initialisation.
static_assert(Vector2::Zero == Vector2(0, 0) && Vector2::One == Vector2(1, 1));
static_assert(Vector3::Zero == Vector3(0.0f) && Vector3::One == Vector3(1, 1, 1));
static_assert(Vector4::Zero == Vector4(0, 0, 0, 0) && Vector4::One == Vector4(1, 1, 1, 1));
static_assert(Vector3(1, 2, 3) + -Vector3::One * 2.0f == Vector3(-1, 0, 1));
static_assert(cross(Vector3(1, 0, 0), Vector3(0, 1, 0)) == Vector3(0, 0, 1));
static_assert(Matrix4(Vector4::One) == Matrix4(1.0f) && Matrix4(2.0f) != Matrix4(1.0f));
static_assert(Matrix3(Vector3::One) == Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1));

// No comparison or integer offset falls back to the float view's addresses.
template <typename A, typename B, typename = void>
struct CanLess : std::false_type {};
template <typename A, typename B>
struct CanLess<A, B, std::void_t<decltype(std::declval<A>() < std::declval<B>())>>
    : std::true_type {};
template <typename A, typename B, typename = void>
struct CanAdd : std::false_type {};
template <typename A, typename B>
struct CanAdd<A, B, std::void_t<decltype(std::declval<A>() + std::declval<B>())>> : std::true_type {
};
template <typename A, typename B, typename = void>
struct CanSubtract : std::false_type {};
template <typename A, typename B>
struct CanSubtract<A, B, std::void_t<decltype(std::declval<A>() - std::declval<B>())>>
    : std::true_type {};
static_assert(!CanLess<Vector2, Vector2>::value && !CanLess<Vector3, Vector3>::value &&
              !CanLess<Vector4, Vector4>::value && !CanLess<Matrix3, Matrix3>::value &&
              !CanLess<Matrix4, Matrix4>::value && !CanLess<Vector3, const float*>::value);
static_assert(!CanAdd<Vector3, int>::value && !CanAdd<int, Vector2>::value &&
              !CanSubtract<Vector4, long>::value && !CanAdd<Matrix4, int>::value &&
              !CanSubtract<Matrix3, unsigned>::value);
static_assert(CanAdd<Vector3, Vector3>::value && CanSubtract<Matrix4, Matrix4>::value &&
              CanAdd<const float*, int>::value);
