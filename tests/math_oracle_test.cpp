// The math library against GLM, an independent implementation, on many
// random well-conditioned inputs. GLM stores columns: data crosses over
// transposed.
#include "glm_bridge.h"

#include <gtest/gtest.h>

using namespace tesskit;

#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <random>

namespace {

// |ours - ref| within a few float steps of the reference's scale.
void expectClose(float ours, float ref, float scale, float steps, const char* what, int k) {
  const float tolerance = steps * 1.1920929e-7f * std::max(1.0f, scale);
  EXPECT_NEAR(ours, ref, tolerance) << what << " element " << k;
}
void expectClose(const Matrix4& ours, const glm::mat4& ref, float steps, const char* what) {
  float scale = 0;
  for (int k = 0; k < 16; ++k)
    scale = std::max(scale, std::fabs(ref[k % 4][k / 4]));
  for (int k = 0; k < 16; ++k)
    expectClose(ours.m[k], ref[k % 4][k / 4], scale, steps, what, k);
}
void expectClose(const Matrix3& ours, const glm::mat3& ref, float steps, const char* what) {
  float scale = 0;
  for (int k = 0; k < 9; ++k)
    scale = std::max(scale, std::fabs(ref[k % 3][k / 3]));
  for (int k = 0; k < 9; ++k)
    expectClose(ours.m[k], ref[k % 3][k / 3], scale, steps, what, k);
}

class Oracle : public ::testing::Test {
protected:
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  Vector3 unitVector() {
    Vector3 v;
    do
      v = Vector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
    while (v.length() < 0.2f);
    return normalize(v);
  }
  Matrix4 general() {
    Matrix4 a;
    for (float& e : a.m)
      e = uniform(-2, 2);
    return a;
  }
  // Rotation, scale in [0.5, 2] and translation: far from singular.
  Matrix4 affine() {
    const Matrix4 r = Matrix4::rotate(unitVector(), uniform(-3, 3));
    const Matrix4 s = Matrix4::scale(Vector3(uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2)));
    return Matrix4::translate(Vector3(uniform(-5, 5), uniform(-5, 5), uniform(-5, 5))) * r * s;
  }
  std::mt19937 rng{20261222};
  static constexpr int kRounds = 500;
};

} // namespace

TEST_F(Oracle, ProductsAndVectorProducts) {
  for (int i = 0; i < kRounds; ++i) {
    const Matrix4 a = general(), b = general();
    expectClose(a * b, toGlm(a) * toGlm(b), 4, "product");
    const Vector4 v(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3), uniform(-3, 3));
    const Vector4 ours = a * v;
    const glm::vec4 ref = toGlm(a) * glm::vec4(v.x, v.y, v.z, v.w);
    for (int k = 0; k < 4; ++k)
      expectClose(ours[k], ref[k], 8, 4, "mat4 * vec4", k);
    const Matrix3 c = a.toMatrix3(), d = b.toMatrix3();
    expectClose(c * d, toGlm(c) * toGlm(d), 4, "mat3 product");
  }
}

TEST_F(Oracle, DeterminantsAndInverses) {
  for (int i = 0; i < kRounds; ++i) {
    const Matrix4 a = affine();
    const glm::mat4 g = toGlm(a);
    expectClose(a.det(), glm::determinant(g), std::fabs(glm::determinant(g)), 16, "det", 0);
    Matrix4 inverse = a;
    ASSERT_TRUE(inverse.invert());
    expectClose(inverse, glm::inverse(g), 64, "inverse");

    Matrix3 b = a.toMatrix3();
    const glm::mat3 h = toGlm(b);
    expectClose(b.det(), glm::determinant(h), std::fabs(glm::determinant(h)), 16, "det3", 0);
    ASSERT_TRUE(b.invert());
    expectClose(b, glm::inverse(h), 64, "inverse3");
    expectClose(Matrix4::normalMatrix(a), glm::transpose(glm::inverse(glm::mat3(g))), 64,
                "normal matrix");
  }
}

TEST_F(Oracle, Projections) {
  for (int i = 0; i < kRounds; ++i) {
    const float l = uniform(-4, -0.5f), r = uniform(0.5f, 4), b = uniform(-4, -0.5f),
                t = uniform(0.5f, 4), n = uniform(0.1f, 2), f = uniform(5, 100);
    expectClose(Matrix4::ortho(l, r, b, t, n, f), glm::ortho(l, r, b, t, n, f), 4, "ortho");
    expectClose(Matrix4::frustum(l, r, b, t, n, f), glm::frustum(l, r, b, t, n, f), 4, "frustum");
    const float fovy = uniform(20, 120), aspect = uniform(0.5f, 2);
    expectClose(Matrix4::perspective(fovy, aspect, n, f),
                glm::perspective(toRadians(fovy), aspect, n, f), 8, "perspective");
  }
}

TEST_F(Oracle, RotationsAndLookAt) {
  const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < kRounds; ++i) {
    const float a = uniform(-6, 6);
    expectClose(Matrix4::rotateX(a), glm::rotate(glm::mat4(1), a, axes[0]), 4, "rotateX");
    expectClose(Matrix4::rotateY(a), glm::rotate(glm::mat4(1), a, axes[1]), 4, "rotateY");
    expectClose(Matrix4::rotateZ(a), glm::rotate(glm::mat4(1), a, axes[2]), 4, "rotateZ");
    // Our arbitrary-axis rotation turns the other way.
    const Vector3 axis = unitVector();
    expectClose(Matrix4::rotate(axis, a),
                glm::rotate(glm::mat4(1), -a, glm::vec3(axis.x, axis.y, axis.z)), 16, "rotate");

    // With up perpendicular to the view direction the rows are unit length
    // and match GLM.
    const Vector3 eye(uniform(-9, 9), uniform(-9, 9), uniform(-9, 9));
    const Vector3 dir = unitVector();
    const Vector3 center(eye.x + 3 * dir.x, eye.y + 3 * dir.y, eye.z + 3 * dir.z);
    const Vector3 up = normalize(cross(dir, unitVector()));
    const glm::mat4 ref =
        glm::lookAt(glm::vec3(eye.x, eye.y, eye.z), glm::vec3(center.x, center.y, center.z),
                    glm::vec3(up.x, up.y, up.z));
    expectClose(Matrix4::lookAt(eye, center, up), ref, 64, "lookAt");
  }
}

TEST_F(Oracle, LookAtKeepsUnnormalisedSideAndUpRows) {
  // The demo's view: up at 54.7 degrees to the view direction. GLM
  // renormalises; our first two rows are shorter by the sine of that angle.
  const Matrix4 ours = Matrix4::lookAt(Vector3(3, 3, 3), Vector3::Zero, Vector3(0, 0, 1));
  const glm::mat4 ref = glm::lookAt(glm::vec3(3, 3, 3), glm::vec3(0), glm::vec3(0, 0, 1));
  const float sine = std::sqrt(2.0f / 3.0f);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(ours.m[4 * r + c], ref[c][r] * sine, 1e-6f) << r << "," << c;
  for (int c = 0; c < 4; ++c)
    EXPECT_NEAR(ours.m[8 + c], ref[c][2], 1e-6f);
}
