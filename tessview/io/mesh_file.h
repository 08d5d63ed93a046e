#pragma once
// Mesh files (OBJ, PLY, STL, OFF and the other formats assimp 5.2 reads)
// read into plain triangles with a normal and a uv at every corner, the
// file's polygons (before triangulation) over welded positions, and the edges
// that triangles share. No GL.

#include <tesskit/math/vector.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessview {

struct MeshCorner {
  tesskit::Vector3 position;
  tesskit::Vector3 normal;   // unit length
  tesskit::Vector2 uv{0, 0}; // the file's first texture coordinates, or (0, 0)
};

struct MeshTriangle {
  MeshCorner corners[3]; // in the file's winding
};

// The file's faces as polygons, over positions welded by bit pattern: a
// cage for subdivision. One position a distinct corner position (UV seams
// and split normals do not split it), the faces as their sizes and the
// indices of their corners, face after face, in the file's winding.
struct MeshPolygons {
  std::vector<tesskit::Vector3> positions;
  std::vector<int> faceSizes; // 3 or more each
  std::vector<int> faceVertices;
};

struct MeshData {
  std::vector<MeshTriangle> triangles;
  MeshPolygons polygons;
  bool normalsFromFile = false; // whether the file gave every corner a normal
  tesskit::Vector3 boundsMin{}; // the least and greatest coordinates of the triangles' corners
  tesskit::Vector3 boundsMax{};
  // What the file holds that is no triangle, left out.
  size_t degenerateDropped = 0; // triangles of zero area: repeated or collinear corners
  size_t pointsDropped = 0;
  size_t linesDropped = 0;
};

// More triangles than this are refused.
constexpr size_t kMaxMeshTriangles = 1000000;

// Reads a mesh file through assimp: polygons are split into triangles, node
// transforms are applied, points, lines and triangles of zero area are
// dropped and counted. A position of -0 is stored as 0. A normal the file
// gives is kept, normalized; where it gives none (or a zero one), the corner
// gets the smooth normal of its position: the average of the normals of the
// triangles around it (corners at bitwise-equal positions), each weighted by
// the triangle's angle at that corner, so the triangles a polygon was split
// into count as the polygon (a cube's corners get the diagonals (±1,±1,±1)
// over √3). Where those normals cancel out (triangles back to back), the
// corner takes its own triangle's normal. Each corner's uv is the file's
// first set of texture coordinates (u, v), (0, 0) where it has none.
// polygons holds the faces of 3 or more corners as the file gives them
// (node transforms applied), each polygon with a position repeated left out.
// False, with error set to one line naming the file in single quotes, the
// reason and what is accepted, when the file cannot be opened or read, is
// empty, is no mesh assimp reads, is a PLY file cut short, has a face
// without corners or with a vertex index beyond its vertices, has more than
// kMaxMeshTriangles triangles (counted before dropping), has a corner
// position or a normal that is not finite, or has no triangle left after
// dropping. mesh is left as it was then.
bool loadMesh(const std::string& path, MeshData& mesh, std::string& error);

// Whether loadMesh can read at all: always where the reader is linked in;
// where it is a module loaded on demand (the tessview program), whether the
// module loads. False, with error set to the reason, when it does not (an
// installation without it).
bool meshReaderReady(std::string& error);

// An edge two triangles share: edge i of a triangle goes from corner i to
// corner (i + 1) % 3.
struct SharedEdge {
  uint32_t triangle[2]; // triangle[0] < triangle[1]
  int edge[2];          // the edge's index within each
};

// The edges shared by exactly two of the triangles, found by the
// bitwise-equal positions of their two corners (in either direction), so
// corners split by their normals still meet. Edges of one triangle (a border)
// or of three or more are left out. In order of triangle[0], then edge[0].
std::vector<SharedEdge> findSharedEdges(const std::vector<MeshTriangle>& triangles);

} // namespace tessview
