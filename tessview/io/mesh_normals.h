#pragma once
// A mesh's corner normals chosen again: smooth across positions, the faces'
// own, and whether the normals a mesh has are all its faces' own (a mesh
// whose file gives each face its normal, as every STL file does, stays flat
// under PN triangles and Phong tessellation). Pure.

#include "tessview/io/mesh_file.h"

#include <vector>

namespace tessview {

// For each corner (3 a triangle, in order): the angle-weighted smooth normal
// of its position, the sum of the unit normals of the triangles at every
// corner of bitwise-equal position, each times the triangle's angle there,
// normalized. Where the sum is zero (triangles back to back), the corner's
// own triangle's normal.
std::vector<tesskit::Vector3> smoothNormals(const std::vector<MeshTriangle>& triangles);

// The triangle's unit normal, from its winding (counter-clockwise seen from
// the front); (0, 0, 0) for a triangle of zero area.
tesskit::Vector3 faceNormal(const MeshTriangle& triangle);

// (x, y, z) over its length, in double precision; (0, 0, 0) for zero.
tesskit::Vector3 unitVector(double x, double y, double z);

// Sets every corner's normal to smoothNormals', or to its triangle's own.
void useSmoothNormals(std::vector<MeshTriangle>& triangles);
void useFlatNormals(std::vector<MeshTriangle>& triangles);

// Whether every corner's normal is its triangle's own, within
// kFaceNormalDegrees (normals written with a few digits still count).
constexpr double kFaceNormalDegrees = 0.5;
bool normalsAreFaceNormals(const std::vector<MeshTriangle>& triangles);

} // namespace tessview
