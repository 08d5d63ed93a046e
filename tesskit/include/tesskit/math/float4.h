#pragma once
// Four floats in one register (GCC and Clang vector extensions), used inside
// the Matrix4 operations. Lane-wise + - * are the same float operations as
// the scalar formulas, in the same order, so results are bit for bit equal.

#include <cstdint>
#include <cstring>

namespace tesskit {

namespace float4_detail {

typedef float float4 __attribute__((vector_size(16)));
typedef int32_t int4 __attribute__((vector_size(16)));

inline float4 load4(const float* p) {
  float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float* p, float4 v) { std::memcpy(p, &v, sizeof v); }
inline float4 splat(float s) { return float4{s, s, s, s}; }
// The columns of the 4x4 block whose rows are r0..r3.
inline void transpose4(float4 r0, float4 r1, float4 r2, float4 r3, float4& c0, float4& c1,
                       float4& c2, float4& c3) {
  const float4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
  const float4 t1 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
  const float4 t2 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
  const float4 t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
  c0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  c1 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  c2 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  c3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}
// Lanes of a where mask is set, of b elsewhere.
inline float4 select(int4 mask, float4 a, float4 b) {
  return reinterpret_cast<float4>((reinterpret_cast<int4>(a) & mask) |
                                  (reinterpret_cast<int4>(b) & ~mask));
}

} // namespace float4_detail

} // namespace tesskit
