#include <tesskit/math/matrix4.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace tesskit;

namespace {
void expectElements(const Matrix4& a, const float (&e)[16], float tolerance = 0.0f) {
  for (int k = 0; k < 16; ++k)
    EXPECT_NEAR(a.m[k], e[k], tolerance) << "element " << k;
}
bool sameBits(const Matrix4& a, const Matrix4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }
const Matrix4 kCount(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
} // namespace

TEST(Matrix4, Constructors) {
  expectElements(Matrix4(2.0f), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2});
  expectElements(Matrix4(Vector3(1, 2, 3)), {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1});
  expectElements(Matrix4(Vector4(1, 2, 3, 4)), {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4});
  EXPECT_EQ(kCount.m[4 * 0 + 3], 3.0f); // row 0, column 3
  EXPECT_EQ(kCount.m[4 * 3 + 0], 12.0f);
  EXPECT_TRUE(sameBits(Matrix4(static_cast<const float*>(kCount)), kCount));
  expectElements(Matrix4::identity(), kIdentity);
}

TEST(Matrix4, VectorProducts) {
  Matrix4 a = kCount;
  const Vector3 origin = a * Vector3(0, 0, 0);
  EXPECT_EQ(origin.x, 3.0f);
  EXPECT_EQ(origin.y, 7.0f);
  EXPECT_EQ(origin.z, 11.0f);
  const Vector3 before = a * Vector3(1, 2, 3);
  a.m[12] = 99;
  a.m[15] = -5;
  const Vector3 after = a * Vector3(1, 2, 3);
  EXPECT_EQ(before.x, after.x);
  EXPECT_EQ(before.z, after.z);
  const Vector4 v4 = kCount * Vector4(1, 0, 0, 1);
  EXPECT_EQ(v4.x, 3.0f);
  EXPECT_EQ(v4.w, 27.0f);
  const Matrix4 b = Matrix4::rotateX(0.3f) * Matrix4::translate(Vector3(1, 2, 3));
  const Vector4 v(0.5f, -1, 2, 1);
  const Vector4 left = (kCount * b) * v, right = kCount * (b * v);
  EXPECT_NEAR(left.x, right.x, 1e-4f);
  EXPECT_NEAR(left.w, right.w, 1e-4f);
}

TEST(Matrix4, ArithmeticAndSelfProduct) {
  Matrix4 a = kCount;
  const Matrix4 square = kCount * kCount;
  a *= a;
  EXPECT_TRUE(sameBits(a, square));
  EXPECT_EQ(square.m[0], 56.0f); // 0*0 + 1*4 + 2*8 + 3*12
  EXPECT_TRUE(sameBits(kCount * 2.0f, 2.0f * kCount));
  EXPECT_EQ((kCount + kCount).m[15], 30.0f);
  EXPECT_EQ((kCount - kCount).m[7], 0.0f);
  Matrix4 d = kCount;
  d /= 4.0f;
  EXPECT_EQ(d.m[6], 1.5f);
}

TEST(Matrix4, TransposeAndBlock) {
  Matrix4 t = kCount;
  t.transpose();
  EXPECT_EQ(t.m[3], 12.0f);
  EXPECT_EQ(t.m[12], 3.0f);
  EXPECT_EQ(t.m[14], 11.0f);
  t.transpose();
  EXPECT_TRUE(sameBits(t, kCount));
  const Matrix3 block = kCount.toMatrix3();
  const float expected[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
  for (int k = 0; k < 9; ++k)
    EXPECT_EQ(block.m[k], expected[k]);
}

TEST(Matrix4, Determinant) {
  EXPECT_EQ(Matrix4(1.0f).det(), 1.0f);
  EXPECT_EQ(Matrix4(2.0f).det(), 16.0f);
  const Matrix4 a(2, 1, 0, 3, 0, 1, 4, 1, 5, 0, 1, 2, 1, 1, 1, 1);
  Matrix4 swapped = a;
  for (int c = 0; c < 4; ++c)
    std::swap(swapped.m[c], swapped.m[4 + c]);
  EXPECT_EQ(swapped.det(), -a.det());
  EXPECT_NE(a.det(), 0.0f);
}

TEST(Matrix4, InverseCases) {
  Matrix4 diagonal(Vector4(2, 4, 8, 1));
  ASSERT_TRUE(diagonal.invert());
  expectElements(diagonal, {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1});

  const Matrix4 permutation(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  Matrix4 p = permutation;
  ASSERT_TRUE(p.invert());
  EXPECT_TRUE(sameBits(p, permutation));

  Matrix4 t = Matrix4::translate(Vector3(1.5f, -2, 7));
  ASSERT_TRUE(t.invert());
  expectElements(t, {1, 0, 0, -1.5f, 0, 1, 0, 2, 0, 0, 1, -7, 0, 0, 0, 1});

  const Matrix4 a(2, 1, 0, 3, 0, 1, 4, 1, 5, 0, 1, 2, 1, 1, 1, 1);
  Matrix4 inverse = a;
  ASSERT_TRUE(inverse.invert());
  expectElements(a * inverse, kIdentity, 1e-5f);
}

TEST(Matrix4, SingularMatricesAreUntouched) {
  // NaN payloads and negative zero must survive bit for bit.
  const float nan = std::nanf("0x123");
  const Matrix4 cases[] = {
      Matrix4(0.0f),
      Matrix4(1, 0, 2, 3, -0.0f, 0, 5, 6, 7, 0, nan, 9, 1, 0, 1, 1), // column 1 all zero
      Matrix4(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1),       // equal rows: pivot 1 is zero
      Matrix4(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 0),       // last pivot zero
  };
  for (const Matrix4& c : cases) {
    Matrix4 m = c;
    EXPECT_FALSE(m.invert());
    EXPECT_TRUE(sameBits(m, c));
  }
}

TEST(Matrix4, TinyPivotsAreUsed) {
  Matrix4 tiny(Vector4(1e-30f, 1, 1, 1));
  ASSERT_TRUE(tiny.invert());
  EXPECT_FLOAT_EQ(tiny.m[0], 1e30f);
}

TEST(Matrix4, AxisRotations) {
  const float halfPi = 1.5707964f;
  const Vector3 x = Matrix4::rotateX(halfPi) * Vector3(0, 1, 0);
  EXPECT_NEAR(x.z, 1.0f, 1e-7f);
  EXPECT_NEAR(x.y, 0.0f, 1e-7f);
  const Vector3 y = Matrix4::rotateY(halfPi) * Vector3(0, 0, 1);
  EXPECT_NEAR(y.x, 1.0f, 1e-7f);
  const Vector3 z = Matrix4::rotateZ(halfPi) * Vector3(1, 0, 0);
  EXPECT_NEAR(z.y, 1.0f, 1e-7f);
  // cos(pi/2) of the float angle, as a float.
  EXPECT_EQ(Matrix4::rotateZ(halfPi).m[0], static_cast<float>(std::cos(double(halfPi))));
}

TEST(Matrix4, ArbitraryAxisTurnsTheOtherWay) {
  for (float a : {0.25f, -1.0f, 3.0f}) {
    const Matrix4 pairs[3][2] = {
        {Matrix4::rotate(Vector3(1, 0, 0), a), Matrix4::rotateX(-a)},
        {Matrix4::rotate(Vector3(0, 1, 0), a), Matrix4::rotateY(-a)},
        {Matrix4::rotate(Vector3(0, 0, 1), a), Matrix4::rotateZ(-a)},
    };
    for (const auto& pair : pairs)
      for (int k = 0; k < 16; ++k)
        EXPECT_EQ(pair[0].m[k], pair[1].m[k]) << "angle " << a << " element " << k;
  }
}

TEST(Matrix4, RotateEuler) {
  expectElements(Matrix4::rotateEuler(0, 0, 0), kIdentity);
  EXPECT_TRUE(sameBits(Matrix4::rotateEuler(0.6f, 0, 0), Matrix4::rotateY(0.6f)));
  const Matrix4 zx = Matrix4::rotateZ(-0.8f) * Matrix4::rotateX(1.1f);
  expectElements(Matrix4::rotateEuler(0, 1.1f, -0.8f), zx.m, 1e-7f);
  const Matrix4 all = (Matrix4::rotateY(0.3f) * Matrix4::rotateZ(0.2f)) * Matrix4::rotateX(0.1f);
  EXPECT_TRUE(sameBits(Matrix4::rotateEuler(0.3f, 0.1f, 0.2f), all));
}

TEST(Matrix4, TranslateScaleMirror) {
  const Vector3 p = Matrix4::translate(Vector3(1, 2, 3)) * Vector3(10, 20, 30);
  EXPECT_EQ(p.x, 11.0f);
  EXPECT_EQ(p.z, 33.0f);
  EXPECT_EQ(Matrix4::scale(Vector3(2, 3, 4)).m[15], 1.0f);
  const Vector3 m = Matrix4::mirrorX() * Vector3(1, 2, 3);
  EXPECT_EQ(m.x, -1.0f);
  EXPECT_EQ(m.y, 2.0f);
  EXPECT_EQ(Matrix4::mirrorY().m[5], -1.0f);
  EXPECT_EQ(Matrix4::mirrorZ().m[10], -1.0f);
}

TEST(Matrix4, Projections) {
  const Matrix4 o = Matrix4::ortho(-1, 1, -1, 1, -1, 1);
  expectElements(o, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1});
  EXPECT_TRUE(std::signbit(o.m[3]) || std::signbit(o.m[7]) || std::signbit(o.m[11]));

  expectElements(Matrix4::frustum(-1, 1, -2, 2, 1, 10),
                 {1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -11.0f / 9, -20.0f / 9, 0, 0, -1, 0}, 1e-6f);

  const Matrix4 p = Matrix4::perspective(60, 1, 0.5f, 15);
  EXPECT_EQ(p.m[0], 1.7320509f);
  EXPECT_EQ(p.m[5], 1.7320509f);
  EXPECT_EQ(p.m[10], -1.0689656f);
  EXPECT_EQ(p.m[11], -1.0344827f);
  EXPECT_EQ(p.m[14], -1.0f);
  EXPECT_EQ(p.m[15], 0.0f);
  const Vector4 nearPoint = p * Vector4(0, 0, -0.5f, 1), farPoint = p * Vector4(0, 0, -15, 1);
  EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-6f);
  EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-6f);
}

TEST(Matrix4, LookAt) {
  const Matrix4 v = Matrix4::lookAt(Vector3(3, 3, 3), Vector3(0, 0, 0), Vector3(0, 0, 1));
  expectElements(v,
                 {-0.5773503f, 0.5773503f, 0, 0, -0.3333334f, -0.3333334f, 0.6666668f, 0,
                  0.5773503f, 0.5773503f, 0.5773503f, -5.1961527f, 0, 0, 0, 1},
                 1e-6f);
  const Matrix4 parallel = Matrix4::lookAt(Vector3(0, 0, 5), Vector3(0, 0, 0), Vector3(0, 0, 1));
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(parallel.m[k], 0.0f) << k;
  const Matrix4 same = Matrix4::lookAt(Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(0, 0, 1));
  EXPECT_FALSE(std::isfinite(same.m[8]));
}

TEST(Matrix4, NormalMatrix) {
  const Matrix3 t = Matrix4::normalMatrix(Matrix4::translate(Vector3(4, 5, 6)));
  for (int k = 0; k < 9; ++k)
    EXPECT_EQ(t.m[k], k % 4 == 0 ? 1.0f : 0.0f);
  const Matrix3 s = Matrix4::normalMatrix(Matrix4::scale(Vector3(2, 4, 8)));
  EXPECT_EQ(s.m[0], 0.5f);
  EXPECT_EQ(s.m[4], 0.25f);
  EXPECT_EQ(s.m[8], 0.125f);
  const Matrix3 singular = Matrix4::normalMatrix(Matrix4::scale(Vector3(0, 1, 1)));
  EXPECT_EQ(singular.m[0], 0.0f);
  EXPECT_EQ(singular.m[4], 1.0f);
  // A shear shows the transpose.
  Matrix4 shear(1.0f);
  shear.m[1] = 2.0f;
  const Matrix3 n = Matrix4::normalMatrix(shear);
  EXPECT_EQ(n.m[3], -2.0f);
  EXPECT_EQ(n.m[1], 0.0f);
}

TEST(Matrix4, ToRadians) {
  EXPECT_EQ(toRadians(90), 1.5707964f);
  EXPECT_EQ(toRadians(60), 1.0471976f);
  EXPECT_EQ(toRadians(180), 3.1415927f);
  EXPECT_EQ(toRadians(0), 0.0f);
}
