// The four-lane Matrix4 operations against plain scalar transcriptions of
// their element formulas and of the Gauss-Jordan steps: equal bit for bit,
// also for zeros of either sign, ties, infinities and NaN.
#include <tesskit/math/matrix4.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <utility>

using namespace tesskit;

namespace {

// Equal bits, zeros' signs included; any NaN equals any NaN (which operand's
// payload survives an addition is the compiler's choice).
bool sameBits(const float* a, const float* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!(std::isnan(a[i]) && std::isnan(b[i])) && std::memcmp(a + i, b + i, sizeof(float)) != 0)
      return false;
  return true;
}

void scalarProduct(const float* a, const float* b, float* r) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[4 * i + j] = ((a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j]) + a[4 * i + 2] * b[8 + j]) +
                     a[4 * i + 3] * b[12 + j];
}

void scalarVector(const float* e, const float* v, float* r) {
  for (int i = 0; i < 4; ++i)
    r[i] = ((e[4 * i] * v[0] + e[4 * i + 1] * v[1]) + e[4 * i + 2] * v[2]) + e[4 * i + 3] * v[3];
}

// The elimination written out step by step on row references, skipping the
// right-hand columns whose pivot-row entry is 0 in the first two steps (the
// four-lane form does not skip them and must still agree).
bool scalarInvert(float* m) {
  float w[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      w[i][j] = m[4 * i + j];
      w[i][4 + j] = i == j ? 1.0f : 0.0f;
    }
  float *r0 = w[0], *r1 = w[1], *r2 = w[2], *r3 = w[3];
  if (std::fabs(r3[0]) > std::fabs(r2[0]))
    std::swap(r3, r2);
  if (std::fabs(r2[0]) > std::fabs(r1[0]))
    std::swap(r2, r1);
  if (std::fabs(r1[0]) > std::fabs(r0[0]))
    std::swap(r1, r0);
  if (r0[0] == 0.0f)
    return false;
  float m1 = r1[0] / r0[0], m2 = r2[0] / r0[0], m3 = r3[0] / r0[0];
  for (int j = 1; j < 4; ++j) {
    r1[j] -= m1 * r0[j];
    r2[j] -= m2 * r0[j];
    r3[j] -= m3 * r0[j];
  }
  for (int j = 4; j < 8; ++j)
    if (r0[j] != 0.0f) {
      r1[j] -= m1 * r0[j];
      r2[j] -= m2 * r0[j];
      r3[j] -= m3 * r0[j];
    }
  if (std::fabs(r3[1]) > std::fabs(r2[1]))
    std::swap(r3, r2);
  if (std::fabs(r2[1]) > std::fabs(r1[1]))
    std::swap(r2, r1);
  if (r1[1] == 0.0f)
    return false;
  m2 = r2[1] / r1[1];
  m3 = r3[1] / r1[1];
  for (int j = 2; j < 4; ++j) {
    r2[j] -= m2 * r1[j];
    r3[j] -= m3 * r1[j];
  }
  for (int j = 4; j < 8; ++j)
    if (r1[j] != 0.0f) {
      r2[j] -= m2 * r1[j];
      r3[j] -= m3 * r1[j];
    }
  if (std::fabs(r3[2]) > std::fabs(r2[2]))
    std::swap(r3, r2);
  if (r2[2] == 0.0f)
    return false;
  m3 = r3[2] / r2[2];
  for (int j = 3; j < 8; ++j)
    r3[j] -= m3 * r2[j];
  if (r3[3] == 0.0f)
    return false;
  float s = 1.0f / r3[3];
  for (int j = 4; j < 8; ++j)
    r3[j] *= s;
  s = 1.0f / r2[2];
  for (int j = 4; j < 8; ++j) {
    r2[j] = (r2[j] - r3[j] * r2[3]) * s;
    r1[j] -= r3[j] * r1[3];
    r0[j] -= r3[j] * r0[3];
  }
  s = 1.0f / r1[1];
  for (int j = 4; j < 8; ++j) {
    r1[j] = (r1[j] - r2[j] * r1[2]) * s;
    r0[j] -= r2[j] * r0[2];
  }
  s = 1.0f / r0[0];
  for (int j = 4; j < 8; ++j)
    r0[j] = (r0[j] - r1[j] * r0[1]) * s;
  for (int j = 0; j < 4; ++j) {
    m[j] = r0[4 + j];
    m[4 + j] = r1[4 + j];
    m[8 + j] = r2[4 + j];
    m[12 + j] = r3[4 + j];
  }
  return true;
}

// Random elements drawn from a mix that makes ties, zero pivots, signed
// zeros and non-finite values common.
float element(std::mt19937& rng) {
  static const float special[] = {0.0f, -0.0f,  1.0f,   -1.0f,    2.0f,
                                  0.5f, 1e-30f, -1e30f, INFINITY, NAN};
  const unsigned pick = rng() % 16;
  if (pick < 10)
    return special[pick];
  return std::uniform_real_distribution<float>(-4, 4)(rng);
}

} // namespace

TEST(Matrix4Exact, LaneOperationsEqualTheScalarFormulas) {
  std::mt19937 rng(7);
  int inverted = 0;
  for (int round = 0; round < 200000; ++round) {
    Matrix4 a, b;
    float v[4];
    const bool special = round % 2 == 0;
    for (int k = 0; k < 16; ++k) {
      a.m[k] = special ? element(rng) : std::uniform_real_distribution<float>(-4, 4)(rng);
      b.m[k] = element(rng);
    }
    for (float& c : v)
      c = element(rng);

    float expected[16];
    scalarProduct(a.m, b.m, expected);
    ASSERT_TRUE(sameBits((a * b).m, expected, 16)) << "product, round " << round;

    float ev[4];
    scalarVector(a.m, v, ev);
    const Vector4 got = a * Vector4(v[0], v[1], v[2], v[3]);
    ASSERT_TRUE(sameBits(&got.x, ev, 4)) << "vector product, round " << round;

    float reference[16];
    std::memcpy(reference, a.m, sizeof reference);
    const bool ok = scalarInvert(reference);
    Matrix4 inverse = a;
    ASSERT_EQ(inverse.invert(), ok) << "round " << round;
    ASSERT_TRUE(sameBits(inverse.m, reference, 16)) << "inverse, round " << round;
    inverted += ok;
  }
  EXPECT_GT(inverted, 1000);
}
