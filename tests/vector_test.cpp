#include <tesskit/math/vector.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace tesskit;

namespace {
// Equal, or both NaN.
bool sameValue(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
} // namespace

TEST(Vector, ConstructorsAndConstants) {
  const Vector3 zero(0.0f), half(2.5f);
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
  EXPECT_EQ(half.x, 2.5f);
  EXPECT_EQ(half.y, 2.5f);
  EXPECT_EQ(half.z, 2.5f);
  EXPECT_EQ(Vector3::Zero.x + Vector3::Zero.y + Vector3::Zero.z, 0.0f);
  EXPECT_EQ(Vector3::One.x * Vector3::One.y * Vector3::One.z, 1.0f);
  EXPECT_EQ(Vector2::One.y, 1.0f);
  EXPECT_EQ(Vector4::One.w, 1.0f);
  EXPECT_EQ(Vector4::Zero.w, 0.0f);
  // The float view, for GL, starts at x, and the bytes are the components
  // in order.
  const Vector4 v(1, 2, 3, 4);
  EXPECT_EQ(static_cast<const float*>(v), &v.x);
  float f[4];
  std::memcpy(f, &v, sizeof f);
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[1], 2.0f);
  EXPECT_EQ(f[2], 3.0f);
  EXPECT_EQ(f[3], 4.0f);
}

namespace {
// Components 1..N at indices 0..N-1, NaN at -1 and N.
template <int N, typename V>
constexpr bool indexesAsNamed(const V& v) {
  for (int i = 0; i < N; ++i)
    if (!(v[i] == static_cast<float>(i + 1)))
      return false;
  return v[-1] != v[-1] && v[N] != v[N];
}
} // namespace

// Evaluated by the compiler, which refuses undefined behaviour there: the
// indexing is defined for every index.
static_assert(indexesAsNamed<2>(Vector2(1, 2)));
static_assert(indexesAsNamed<3>(Vector3(1, 2, 3)));
static_assert(indexesAsNamed<4>(Vector4(1, 2, 3, 4)));

TEST(Vector, IndexingNamesTheComponentsAndGivesNaNOutOfRange) {
  const Vector2 a(1, 2);
  const Vector3 b(1, 2, 3);
  const Vector4 c(1, 2, 3, 4);
  for (const int i : {-1000000, -1, 0, 1, 2, 3, 4, 5, 1000000}) {
    volatile int at = i; // known only at run time
    const auto expected = [i](int n) { return i >= 0 && i < n ? float(i + 1) : NAN; };
    EXPECT_TRUE(sameValue(a[at], expected(2))) << i;
    EXPECT_TRUE(sameValue(b[at], expected(3))) << i;
    EXPECT_TRUE(sameValue(c[at], expected(4))) << i;
  }
}

TEST(Vector, Lengths) {
  EXPECT_EQ(Vector2(3, 4).lengthSquared(), 25.0f);
  EXPECT_EQ(Vector2(3, 4).length(), 5.0f);
  EXPECT_EQ(Vector3(2, 3, 6).length(), 7.0f);
  EXPECT_EQ(Vector4(1, 1, 1, 1).length(), 2.0f); // w counts
  Vector3 v(1, 2, 3);
  v *= 2.0f;
  EXPECT_EQ(v.z, 6.0f);
}

TEST(Vector, Clamp) {
  Vector3 a(-0.5f, 0.5f, 2.0f);
  a.clamp(0.0f, 1.0f);
  EXPECT_EQ(a.x, 0.0f);
  EXPECT_EQ(a.y, 0.5f);
  EXPECT_EQ(a.z, 1.0f);
  Vector3 crossed(0.5f, 2.0f, -1.0f);
  crossed.clamp(1.0f, 0.0f); // lower bound tested first
  EXPECT_EQ(crossed.x, 1.0f);
  EXPECT_EQ(crossed.y, 0.0f);
  EXPECT_EQ(crossed.z, 1.0f);
  Vector4 nan(NAN, 5.0f, -5.0f, 0.5f);
  nan.clamp(-1.0f, 1.0f);
  EXPECT_TRUE(std::isnan(nan.x));
  EXPECT_EQ(nan.y, 1.0f);
  EXPECT_EQ(nan.z, -1.0f);
  Vector2 two(-3.0f, 3.0f);
  two.clamp(-1.0f, 1.0f);
  EXPECT_EQ(two.x, -1.0f);
  EXPECT_EQ(two.y, 1.0f);
}

TEST(Vector, MaxAbsComponentIndex) {
  EXPECT_EQ(Vector3(1, -3, 3).maxAbsComponentIndex(), 1);
  EXPECT_EQ(Vector3(0, 0, 0).maxAbsComponentIndex(), 0);
  EXPECT_EQ(Vector3(0, 0, -0.5f).maxAbsComponentIndex(), 2);
  EXPECT_EQ(Vector3(NAN, 5, 6).maxAbsComponentIndex(), 0);
  EXPECT_EQ(Vector4(0, 0, 0, -0.1f).maxAbsComponentIndex(), 3);
  EXPECT_EQ(Vector4(2, -2, 2, 2).maxAbsComponentIndex(), 0);
}

TEST(Vector, FreeFunctions) {
  const Vector3 c = cross(Vector3(1, 0, 0), Vector3(0, 1, 0));
  EXPECT_EQ(c.x, 0.0f);
  EXPECT_EQ(c.y, 0.0f);
  EXPECT_EQ(c.z, 1.0f);
  EXPECT_EQ(dot(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32.0f);
  const Vector3 d = Vector3(1, 2, 3) - Vector3(1, 1, 1);
  EXPECT_EQ(d.x, 0.0f);
  EXPECT_EQ(d.y, 1.0f);
  EXPECT_EQ(d.z, 2.0f);
  const Vector3 q = Vector3(1, 2, 3) / 2.0f;
  EXPECT_EQ(q.x, 0.5f);
  EXPECT_EQ(q.z, 1.5f);
  // A true division: 1/3 is not 1 * (1/3) in float.
  EXPECT_EQ((Vector3(1, 1, 1) / 3.0f).x, 1.0f / 3.0f);
  const Vector3 n = normalize(Vector3(0, 0, 5));
  EXPECT_EQ(n.z, 1.0f);
  const Vector3 nan = normalize(Vector3(0, 0, 0));
  EXPECT_TRUE(std::isnan(nan.x) && std::isnan(nan.y) && std::isnan(nan.z));
}

TEST(Vector, RandomFollowsTheRandSequence) {
  // The same draws, made by hand from the same generator state.
  std::srand(7);
  const Vector3 v = Vector3::random(2.0f);
  std::srand(7);
  float c[3];
  for (float& component : c)
    component = static_cast<float>((std::rand() % 32768) * 2.0 / 32767.0 - 1.0);
  Vector3 expected(c[0], c[1], c[2]);
  ASSERT_GE(expected.lengthSquared(), 0.0001f);
  expected *= 2.0f / expected.length();
  EXPECT_EQ(v.x, expected.x);
  EXPECT_EQ(v.y, expected.y);
  EXPECT_EQ(v.z, expected.z);
}

TEST(Vector, RandomHasTheRequestedLength) {
  std::srand(1);
  for (int i = 0; i < 2000; ++i) {
    const Vector3 v = Vector3::random(2.0f);
    EXPECT_NEAR(v.length(), 2.0f, 2e-6f);
    EXPECT_LE(std::fabs(v.x), 2.0f);
    const Vector4 w = Vector4::random(0.5f);
    EXPECT_NEAR(w.length(), 0.5f, 1e-6f);
    const Vector2 u = Vector2::random(-1.0f); // the opposite direction
    EXPECT_NEAR(u.length(), 1.0f, 1e-6f);
  }
  const Vector3 zero = Vector3::random(0.0f);
  EXPECT_EQ(zero.lengthSquared(), 0.0f);
}

TEST(Vector, RandomRetriesShortDraws) {
  // Find a seed whose first Vector2 draw is too short, then check that
  // random() skipped it.
  for (unsigned seed = 0; seed < 2000000; ++seed) {
    std::srand(seed);
    const float x = static_cast<float>((std::rand() % 32768) * 2.0 / 32767.0 - 1.0);
    const float y = static_cast<float>((std::rand() % 32768) * 2.0 / 32767.0 - 1.0);
    if (Vector2(x, y).lengthSquared() >= 0.0001f)
      continue;
    std::srand(seed);
    const Vector2 v = Vector2::random(1.0f);
    std::srand(seed);
    std::rand();
    std::rand();
    const float x2 = static_cast<float>((std::rand() % 32768) * 2.0 / 32767.0 - 1.0);
    const float y2 = static_cast<float>((std::rand() % 32768) * 2.0 / 32767.0 - 1.0);
    Vector2 expected(x2, y2);
    expected *= 1.0f / expected.length();
    EXPECT_EQ(v.x, expected.x) << "seed " << seed;
    EXPECT_EQ(v.y, expected.y) << "seed " << seed;
    return;
  }
  GTEST_SKIP() << "no short first draw found";
}
