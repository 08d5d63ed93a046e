#pragma once
// Four floats in one register (GCC and Clang vector extensions), used inside
// the Matrix4 operations. Lane-wise + - * are the same float operations as
// the scalar formulas, in the same order, so results are bit for bit equal.

#include <cstring>

namespace tesskit {

namespace float4_detail {

typedef float float4 __attribute__((vector_size(16)));

inline float4 load4(const float* p) {
  float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float* p, float4 v) { std::memcpy(p, &v, sizeof v); }
inline float4 splat(float s) { return float4{s, s, s, s}; }
// Lanes i0..i3 of the eight lanes of a followed by b. GCC before 12 has only
// __builtin_shuffle, which takes the lane numbers as a vector.
template <int i0, int i1, int i2, int i3>
inline float4 shuffle(float4 a, float4 b) {
#if defined(__clang__) || __GNUC__ >= 12
  return __builtin_shufflevector(a, b, i0, i1, i2, i3);
#else
  typedef int lanes __attribute__((vector_size(16)));
  return __builtin_shuffle(a, b, lanes{i0, i1, i2, i3});
#endif
}
// Lane i of a in all four lanes.
template <int i>
inline float4 broadcast(float4 a) {
  return shuffle<i, i, i, i>(a, a);
}
// The columns of the 4x4 block whose rows are r0..r3.
inline void transpose4(float4 r0, float4 r1, float4 r2, float4 r3, float4& c0, float4& c1,
                       float4& c2, float4& c3) {
  const float4 t0 = shuffle<0, 4, 1, 5>(r0, r1);
  const float4 t1 = shuffle<2, 6, 3, 7>(r0, r1);
  const float4 t2 = shuffle<0, 4, 1, 5>(r2, r3);
  const float4 t3 = shuffle<2, 6, 3, 7>(r2, r3);
  c0 = shuffle<0, 1, 4, 5>(t0, t2);
  c1 = shuffle<2, 3, 6, 7>(t0, t2);
  c2 = shuffle<0, 1, 4, 5>(t1, t3);
  c3 = shuffle<2, 3, 6, 7>(t1, t3);
}

} // namespace float4_detail

} // namespace tesskit
