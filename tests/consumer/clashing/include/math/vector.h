#pragma once
// The consumer's own vector header and a global Vector3 of its own.

struct Vector3 {
  double a, b, c;
};

inline double sum(const Vector3& v) { return v.a + v.b + v.c; }
