#include <tesskit/math/matrix3.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace tesskit;

namespace {
void expectRows(const Matrix3& a, const float (&rows)[9], float tolerance = 0.0f) {
  for (int k = 0; k < 9; ++k)
    EXPECT_NEAR(a.m[k], rows[k], tolerance) << "element " << k;
}
const Matrix3 kOneToNine(1, 2, 3, 4, 5, 6, 7, 8, 9);
} // namespace

TEST(Matrix3, ConstructorsAndTranspose) {
  expectRows(kOneToNine, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  Matrix3 t = kOneToNine;
  t.transpose();
  expectRows(t, {1, 4, 7, 2, 5, 8, 3, 6, 9});
  t.transpose();
  expectRows(t, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  expectRows(Matrix3(3.0f), {3, 0, 0, 0, 3, 0, 0, 0, 3});
  expectRows(Matrix3::scale(Vector3(3, 3, 3)), {3, 0, 0, 0, 3, 0, 0, 0, 3});
  const float raw[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  expectRows(Matrix3(raw), raw);
  const float* p = kOneToNine;
  EXPECT_EQ(p[5], 6.0f);
}

TEST(Matrix3, ProductsWithVectorsAndMatrices) {
  const Vector3 v = kOneToNine * Vector3(1, 1, 1);
  EXPECT_EQ(v.x, 6.0f);
  EXPECT_EQ(v.y, 15.0f);
  EXPECT_EQ(v.z, 24.0f);
  const Vector3 column = kOneToNine * Vector3(1, 0, 0);
  EXPECT_EQ(column.x, 1.0f);
  EXPECT_EQ(column.y, 4.0f);
  EXPECT_EQ(column.z, 7.0f);
  const float square[9] = {30, 36, 42, 66, 81, 96, 102, 126, 150};
  expectRows(kOneToNine * kOneToNine, square);
  Matrix3 self = kOneToNine;
  self *= self;
  expectRows(self, square);
  const Vector3 mirrored = Matrix3::mirrorY() * Vector3(1, 2, 3);
  EXPECT_EQ(mirrored.y, -2.0f);
  EXPECT_EQ(mirrored.z, 3.0f);
}

TEST(Matrix3, ElementWiseArithmetic) {
  expectRows(kOneToNine + kOneToNine, {2, 4, 6, 8, 10, 12, 14, 16, 18});
  expectRows(kOneToNine - kOneToNine, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  expectRows(2.0f * kOneToNine, {2, 4, 6, 8, 10, 12, 14, 16, 18});
  expectRows(kOneToNine * 2.0f, {2, 4, 6, 8, 10, 12, 14, 16, 18});
  expectRows(kOneToNine / 2.0f, {0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f});
}

TEST(Matrix3, DeterminantAndInverse) {
  Matrix3 singular = kOneToNine;
  EXPECT_EQ(singular.det(), 0.0f);
  EXPECT_FALSE(singular.invert());
  expectRows(singular, {1, 2, 3, 4, 5, 6, 7, 8, 9});

  Matrix3 a(1, 2, 3, 4, 5, 6, 7, 8, 10);
  EXPECT_FLOAT_EQ(a.det(), -3.0f);
  ASSERT_TRUE(a.invert());
  expectRows(a, {-2.0f / 3, -4.0f / 3, 1, -2.0f / 3, 11.0f / 3, -2, 1, -2, 1}, 2e-6f);

  Matrix3 diagonal(Vector3(2, 4, 8));
  ASSERT_TRUE(diagonal.invert());
  expectRows(diagonal, {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f});

  // The threshold is absolute: a well-shaped but small matrix is refused.
  Matrix3 small(Vector3(0.01f, 0.1f, 0.05f));
  EXPECT_FALSE(small.invert());
  EXPECT_EQ(small.m[0], 0.01f);

  Matrix3 nan(Vector3(NAN, 1, 1)); // NaN is not below the threshold
  EXPECT_TRUE(nan.invert());
}

TEST(Matrix3, Rotations) {
  const float halfPi = 1.5707964f;
  const Vector3 z = Matrix3::rotateZ(halfPi) * Vector3(1, 0, 0);
  EXPECT_NEAR(z.x, 0.0f, 1e-7f);
  EXPECT_NEAR(z.y, -1.0f, 1e-7f);
  const Vector3 x = Matrix3::rotateX(halfPi) * Vector3(0, 1, 0);
  EXPECT_NEAR(x.z, -1.0f, 1e-7f);
  const Vector3 y = Matrix3::rotateY(halfPi) * Vector3(0, 0, 1);
  EXPECT_NEAR(y.x, -1.0f, 1e-7f);
  for (float angle : {0.3f, -1.2f, 2.5f}) {
    const Matrix3 axisX = Matrix3::rotate(Vector3(1, 0, 0), angle);
    const Matrix3 axisY = Matrix3::rotate(Vector3(0, 1, 0), angle);
    const Matrix3 axisZ = Matrix3::rotate(Vector3(0, 0, 1), angle);
    for (int k = 0; k < 9; ++k) {
      EXPECT_EQ(axisX.m[k], Matrix3::rotateX(angle).m[k]) << k;
      EXPECT_EQ(axisY.m[k], Matrix3::rotateY(angle).m[k]) << k;
      EXPECT_EQ(axisZ.m[k], Matrix3::rotateZ(angle).m[k]) << k;
    }
  }
  expectRows(Matrix3::rotateEuler(0, 0, 0), {1, 0, 0, 0, 1, 0, 0, 0, 1});
  // Argument order (Y, X, Z); X acts first.
  const Matrix3 e = Matrix3::rotateEuler(0.4f, 0.7f, -1.1f);
  const Matrix3 expected =
      (Matrix3::rotateZ(-1.1f) * Matrix3::rotateY(0.4f)) * Matrix3::rotateX(0.7f);
  for (int k = 0; k < 9; ++k)
    EXPECT_EQ(e.m[k], expected.m[k]);
  expectRows(Matrix3::mirrorX(), {-1, 0, 0, 0, 1, 0, 0, 0, 1});
  expectRows(Matrix3::mirrorZ(), {1, 0, 0, 0, 1, 0, 0, 0, -1});
  expectRows(Matrix3::identity(), {1, 0, 0, 0, 1, 0, 0, 0, 1});
}
