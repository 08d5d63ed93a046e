#include "tessview/io/mesh_normals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace tessview {

namespace {

struct Vec {
  double x, y, z;
};
Vec toVec(const tesskit::Vector3& v) { return {v.x, v.y, v.z}; }
Vec operator-(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(const Vec& a, const Vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(const Vec& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Vec cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const Vec& a) { return std::sqrt(dot(a, a)); }
// a over its length, (0, 0, 0) for zero.
tesskit::Vector3 unit(const Vec& a) {
  const double l = length(a);
  if (l == 0)
    return {0, 0, 0};
  return {static_cast<float>(a.x / l), static_cast<float>(a.y / l), static_cast<float>(a.z / l)};
}

// The triangle's unit normal times its angle at corner k.
Vec angleWeightedNormal(const MeshTriangle& t, int k) {
  const Vec a = toVec(t.corners[k].position);
  const Vec e1 = toVec(t.corners[(k + 1) % 3].position) - a;
  const Vec e2 = toVec(t.corners[(k + 2) % 3].position) - a;
  const Vec n = cross(e1, e2);
  const double l = length(n);
  return l > 0 ? n * (std::atan2(l, dot(e1, e2)) / l) : Vec{0, 0, 0};
}

using PositionKey = std::array<uint32_t, 3>;
PositionKey keyOf(const tesskit::Vector3& p) {
  PositionKey key;
  std::memcpy(&key[0], &p.x, 4);
  std::memcpy(&key[1], &p.y, 4);
  std::memcpy(&key[2], &p.z, 4);
  return key;
}

} // namespace

tesskit::Vector3 unitVector(double x, double y, double z) { return unit({x, y, z}); }

tesskit::Vector3 faceNormal(const MeshTriangle& t) {
  const Vec a = toVec(t.corners[0].position);
  return unit(cross(toVec(t.corners[1].position) - a, toVec(t.corners[2].position) - a));
}

std::vector<tesskit::Vector3> smoothNormals(const std::vector<MeshTriangle>& triangles) {
  std::vector<std::pair<PositionKey, uint32_t>> corners; // position, 3 * triangle + corner
  corners.reserve(3 * triangles.size());
  for (uint32_t t = 0; t < triangles.size(); ++t)
    for (uint32_t k = 0; k < 3; ++k)
      corners.push_back({keyOf(triangles[t].corners[k].position), 3 * t + k});
  std::sort(corners.begin(), corners.end());
  std::vector<tesskit::Vector3> normals(corners.size());
  for (size_t begin = 0; begin < corners.size();) {
    size_t end = begin;
    Vec sum{0, 0, 0};
    for (; end < corners.size() && corners[end].first == corners[begin].first; ++end)
      sum = sum + angleWeightedNormal(triangles[corners[end].second / 3], corners[end].second % 3);
    for (size_t c = begin; c < end; ++c) {
      const uint32_t corner = corners[c].second;
      normals[corner] = length(sum) > 0 ? unit(sum) : faceNormal(triangles[corner / 3]);
    }
    begin = end;
  }
  return normals;
}

void useSmoothNormals(std::vector<MeshTriangle>& triangles) {
  const std::vector<tesskit::Vector3> normals = smoothNormals(triangles);
  for (size_t t = 0; t < triangles.size(); ++t)
    for (size_t k = 0; k < 3; ++k)
      triangles[t].corners[k].normal = normals[3 * t + k];
}

void useFlatNormals(std::vector<MeshTriangle>& triangles) {
  for (MeshTriangle& t : triangles) {
    const tesskit::Vector3 n = faceNormal(t);
    for (MeshCorner& c : t.corners)
      c.normal = n;
  }
}

bool normalsAreFaceNormals(const std::vector<MeshTriangle>& triangles) {
  const double least = std::cos(kFaceNormalDegrees * std::acos(-1.0) / 180);
  for (const MeshTriangle& t : triangles) {
    const Vec face = toVec(faceNormal(t));
    for (const MeshCorner& c : t.corners) {
      const Vec n = toVec(c.normal);
      if (dot(n, face) < least * length(n))
        return false;
    }
  }
  return true;
}

} // namespace tessview
