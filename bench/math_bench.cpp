// The math library against GLM on the same inputs (GLM gets the transposed
// storage, that is the same matrices). Each iteration does kCount operations.
#include <tesskit/math/matrix4.h>
#include "glm_bridge.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <random>
#include <vector>

using namespace tesskit;

namespace {

constexpr int kCount = 1024;

struct Inputs {
  std::vector<Matrix4> a, b, affine;
  std::vector<Vector4> v;
  std::vector<Vector3> eye, center;
  std::vector<float> fovy, aspect;
  std::vector<glm::mat4> ga, gb, gaffine;
  std::vector<glm::vec4> gv;
  std::vector<glm::vec3> geye, gcenter;

  Inputs() {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> u(-2, 2), pos(0.5f, 2), angle(-3, 3);
    for (int i = 0; i < kCount; ++i) {
      Matrix4 x, y;
      for (int k = 0; k < 16; ++k) {
        x.m[k] = u(rng);
        y.m[k] = u(rng);
      }
      a.push_back(x);
      b.push_back(y);
      const Vector3 axis = normalize(Vector3(u(rng), u(rng), u(rng) + 2.5f));
      affine.push_back(Matrix4::translate(Vector3(u(rng), u(rng), u(rng))) *
                       Matrix4::rotate(axis, angle(rng)) *
                       Matrix4::scale(Vector3(pos(rng), pos(rng), pos(rng))));
      v.emplace_back(u(rng), u(rng), u(rng), 1.0f);
      eye.emplace_back(u(rng) * 5, u(rng) * 5, u(rng) * 5 + 12);
      center.emplace_back(u(rng), u(rng), u(rng));
      fovy.push_back(30 + 20 * pos(rng));
      aspect.push_back(pos(rng));
      ga.push_back(toGlm(x));
      gb.push_back(toGlm(y));
      gaffine.push_back(toGlm(affine.back()));
      gv.emplace_back(v.back().x, v.back().y, v.back().z, v.back().w);
      geye.emplace_back(eye.back().x, eye.back().y, eye.back().z);
      gcenter.emplace_back(center.back().x, center.back().y, center.back().z);
    }
  }
};

const Inputs& inputs() {
  static const Inputs in;
  return in;
}

// Runs op(i) for every input, keeping each result.
template <typename Result, typename Op>
void run(benchmark::State& state, Op op) {
  std::vector<Result> out(kCount);
  for (auto _ : state) {
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = op(i);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

const Vector3 kUp(0, 0, 1);
const glm::vec3 kGlmUp(0, 0, 1);

void OursMat4Mul(benchmark::State& s) {
  const Inputs& in = inputs();
  run<Matrix4>(s, [&](size_t i) { return in.a[i] * in.b[i]; });
}
void RefMat4Mul(benchmark::State& s) {
  const Inputs& in = inputs();
  run<glm::mat4>(s, [&](size_t i) { return in.ga[i] * in.gb[i]; });
}
void OursMat4MulVec4(benchmark::State& s) {
  const Inputs& in = inputs();
  run<Vector4>(s, [&](size_t i) { return in.a[i] * in.v[i]; });
}
void RefMat4MulVec4(benchmark::State& s) {
  const Inputs& in = inputs();
  run<glm::vec4>(s, [&](size_t i) { return in.ga[i] * in.gv[i]; });
}
void OursMat4Invert(benchmark::State& s) {
  const Inputs& in = inputs();
  run<Matrix4>(s, [&](size_t i) {
    Matrix4 m = in.affine[i];
    m.invert();
    return m;
  });
}
void RefMat4Invert(benchmark::State& s) {
  const Inputs& in = inputs();
  run<glm::mat4>(s, [&](size_t i) { return glm::inverse(in.gaffine[i]); });
}
void OursMat4Det(benchmark::State& s) {
  const Inputs& in = inputs();
  run<float>(s, [&](size_t i) { return in.a[i].det(); });
}
void RefMat4Det(benchmark::State& s) {
  const Inputs& in = inputs();
  run<float>(s, [&](size_t i) { return glm::determinant(in.ga[i]); });
}
void OursMat3Invert(benchmark::State& s) {
  const Inputs& in = inputs();
  run<Matrix3>(s, [&](size_t i) {
    Matrix3 m = in.affine[i].toMatrix3();
    m.invert();
    return m;
  });
}
void RefMat3Invert(benchmark::State& s) {
  const Inputs& in = inputs();
  run<glm::mat3>(s, [&](size_t i) { return glm::inverse(glm::mat3(in.gaffine[i])); });
}
void OursLookAt(benchmark::State& s) {
  const Inputs& in = inputs();
  run<Matrix4>(s, [&](size_t i) { return Matrix4::lookAt(in.eye[i], in.center[i], kUp); });
}
void RefLookAt(benchmark::State& s) {
  const Inputs& in = inputs();
  run<glm::mat4>(s, [&](size_t i) { return glm::lookAt(in.geye[i], in.gcenter[i], kGlmUp); });
}
void OursPerspective(benchmark::State& s) {
  const Inputs& in = inputs();
  run<Matrix4>(s,
               [&](size_t i) { return Matrix4::perspective(in.fovy[i], in.aspect[i], 0.5f, 15); });
}
void RefPerspective(benchmark::State& s) {
  const Inputs& in = inputs();
  run<glm::mat4>(s, [&](size_t i) {
    return glm::perspective(glm::radians(in.fovy[i]), in.aspect[i], 0.5f, 15.0f);
  });
}
void OursNormalMatrix(benchmark::State& s) {
  const Inputs& in = inputs();
  run<Matrix3>(s, [&](size_t i) { return Matrix4::normalMatrix(in.affine[i]); });
}
void RefNormalMatrix(benchmark::State& s) {
  const Inputs& in = inputs();
  run<glm::mat3>(s,
                 [&](size_t i) { return glm::transpose(glm::inverse(glm::mat3(in.gaffine[i]))); });
}

} // namespace

BENCHMARK(OursMat4Mul)->Name("Ours/Mat4Mul");
BENCHMARK(RefMat4Mul)->Name("Ref/Mat4Mul");
BENCHMARK(OursMat4MulVec4)->Name("Ours/Mat4MulVec4");
BENCHMARK(RefMat4MulVec4)->Name("Ref/Mat4MulVec4");
BENCHMARK(OursMat4Invert)->Name("Ours/Mat4Invert");
BENCHMARK(RefMat4Invert)->Name("Ref/Mat4Invert");
BENCHMARK(OursMat4Det)->Name("Ours/Mat4Det");
BENCHMARK(RefMat4Det)->Name("Ref/Mat4Det");
BENCHMARK(OursMat3Invert)->Name("Ours/Mat3Invert");
BENCHMARK(RefMat3Invert)->Name("Ref/Mat3Invert");
BENCHMARK(OursLookAt)->Name("Ours/LookAt");
BENCHMARK(RefLookAt)->Name("Ref/LookAt");
BENCHMARK(OursPerspective)->Name("Ours/Perspective");
BENCHMARK(RefPerspective)->Name("Ref/Perspective");
BENCHMARK(OursNormalMatrix)->Name("Ours/NormalMatrix");
BENCHMARK(RefNormalMatrix)->Name("Ref/NormalMatrix");
BENCHMARK_MAIN();
