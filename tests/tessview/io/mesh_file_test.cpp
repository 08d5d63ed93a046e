// The mesh loader against OBJ, PLY, STL, OFF and Collada files the tests
// write themselves, and the shared edges of what it loads.

#include "tessview/io/mesh_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

using tesskit::Vector3;
using tessview::findSharedEdges;
using tessview::kMaxMeshTriangles;
using tessview::loadMesh;
using tessview::MeshData;
using tessview::MeshTriangle;
using tessview::SharedEdge;

const std::string kAccepted = " (accepted: a mesh file with at least one triangle)";
const std::string kAcceptedFinite = " (accepted: finite coordinates)";
const std::string kAcceptedPly = " (accepted: a complete PLY file)";
const std::string kAcceptedFormats =
    " (accepted: a mesh file in a format assimp reads, such as OBJ, PLY, STL or OFF)";

struct Folder {
  std::filesystem::path path = freshTestFolder("mesh");
  ~Folder() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  // Writes bytes to the named file and returns its path.
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string file = *this / name;
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    EXPECT_TRUE(out.good()) << file;
    return file;
  }
};

// The message loadMesh gives for a file, with the file's name in front.
std::string errorFor(const std::string& path, const std::string& message) {
  return "'" + path + "' " + message;
}

std::string loadError(const std::string& path) {
  MeshData mesh;
  std::string error;
  EXPECT_FALSE(loadMesh(path, mesh, error)) << path;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  return error;
}

// A polyhedron: corners and faces (corner numbers from 0, counter-clockwise
// seen from outside).
struct Solid {
  std::vector<std::array<float, 3>> corners;
  std::vector<std::vector<int>> faces;
};

// The cube from (-1,-1,-1) to (1,1,1), as six squares.
Solid cube() {
  return {{{-1, -1, -1},
           {1, -1, -1},
           {1, 1, -1},
           {-1, 1, -1},
           {-1, -1, 1},
           {1, -1, 1},
           {1, 1, 1},
           {-1, 1, 1}},
          {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}};
}

double dot3(const std::array<float, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The icosahedron with corners (0, ±1, ±φ) and their cyclic turns: its faces
// are the triples of corners 2 apart from each other, turned to face out.
Solid icosahedron() {
  const float phi = static_cast<float>((1 + std::sqrt(5.0)) / 2);
  Solid s;
  for (float a : {-1.0f, 1.0f})
    for (float b : {-phi, phi}) {
      s.corners.push_back({0, a, b});
      s.corners.push_back({a, b, 0});
      s.corners.push_back({b, 0, a});
    }
  const auto corner = [&](int i) -> const auto& { return s.corners[static_cast<size_t>(i)]; };
  const auto edge = [&](int i, int j) {
    double d = 0;
    for (size_t k = 0; k < 3; ++k)
      d += (corner(i)[k] - corner(j)[k]) * (corner(i)[k] - corner(j)[k]);
    return std::fabs(d - 4) < 1e-4;
  };
  const int n = static_cast<int>(s.corners.size());
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int k = j + 1; k < n; ++k)
        if (edge(i, j) && edge(j, k) && edge(i, k)) {
          const auto& a = corner(i);
          const auto& b = corner(j);
          const auto& c = corner(k);
          const std::array<double, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
          const std::array<double, 3> v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
          const std::array<double, 3> normal{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                             u[0] * v[1] - u[1] * v[0]};
          if (dot3(a, normal) > 0)
            s.faces.push_back({i, j, k});
          else
            s.faces.push_back({i, k, j});
        }
  return s;
}

std::string number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

std::string objText(const Solid& s) {
  std::string text = "# written by the test\n";
  for (const auto& c : s.corners)
    text += "v " + number(c[0]) + " " + number(c[1]) + " " + number(c[2]) + "\n";
  for (const auto& face : s.faces) {
    text += "f";
    for (int i : face)
      text += " " + std::to_string(i + 1);
    text += "\n";
  }
  return text;
}

// An ASCII PLY file of the solid; with normals, every face has corners of
// its own, each with the face's outward normal times 2 (not unit length).
std::string plyText(const Solid& s, bool faceNormals) {
  std::string vertices, faces;
  size_t vertexCount = 0;
  for (const auto& face : s.faces) {
    faces += std::to_string(face.size());
    if (!faceNormals) {
      for (int i : face)
        faces += " " + std::to_string(i);
      faces += "\n";
      continue;
    }
    // The face's normal from its first three corners.
    const auto& a = s.corners[static_cast<size_t>(face[0])];
    const auto& b = s.corners[static_cast<size_t>(face[1])];
    const auto& c = s.corners[static_cast<size_t>(face[2])];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& x : n)
      x = 2 * x / length;
    for (int i : face) {
      const auto& p = s.corners[static_cast<size_t>(i)];
      vertices += number(p[0]) + " " + number(p[1]) + " " + number(p[2]) + " " +
                  number(float(n[0])) + " " + number(float(n[1])) + " " + number(float(n[2])) +
                  "\n";
      faces += " " + std::to_string(vertexCount++);
    }
    faces += "\n";
  }
  if (!faceNormals) {
    vertexCount = s.corners.size();
    for (const auto& p : s.corners)
      vertices += number(p[0]) + " " + number(p[1]) + " " + number(p[2]) + "\n";
  }
  std::string header = "ply\nformat ascii 1.0\ncomment written by the test\nelement vertex " +
                       std::to_string(vertexCount) +
                       "\nproperty float x\nproperty float y\nproperty float z\n";
  if (faceNormals)
    header += "property float nx\nproperty float ny\nproperty float nz\n";
  header += "element face " + std::to_string(s.faces.size()) +
            "\nproperty list uchar int vertex_indices\nend_header\n";
  return header + vertices + faces;
}

Vector3 minus(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 crossOf(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float dotOf(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 normalized(const Vector3& v) {
  const float l = v.length();
  return {v.x / l, v.y / l, v.z / l};
}
Vector3 faceNormal(const MeshTriangle& t) {
  return normalized(crossOf(minus(t.corners[1].position, t.corners[0].position),
                            minus(t.corners[2].position, t.corners[0].position)));
}

#define EXPECT_VECTOR_NEAR(expected, actual, tolerance)                                            \
  do {                                                                                             \
    const Vector3 e_ = (expected), a_ = (actual);                                                  \
    EXPECT_NEAR(e_.x, a_.x, tolerance);                                                            \
    EXPECT_NEAR(e_.y, a_.y, tolerance);                                                            \
    EXPECT_NEAR(e_.z, a_.z, tolerance);                                                            \
  } while (0)

// What a corner's normal must be: the direction from the solid's centre (the
// smooth normal of a cube's or an icosahedron's corner: for the cube, the
// diagonals (±1,±1,±1)/√3, however its squares were split), or its face's.
enum class Truth { Radial, Face };

struct SolidCase {
  const char* file;
  std::string text;
  size_t triangles;
  float extent; // the bounds are -extent to extent on every axis
  Truth normals;
};

TEST(MeshFileSolids, LoadWithTheirWindingBoundsAndNormals) {
  const float phi = static_cast<float>((1 + std::sqrt(5.0)) / 2);
  const SolidCase cases[] = {
      {"cube.obj", objText(cube()), 12, 1, Truth::Radial},
      {"cube.ply", plyText(cube(), false), 12, 1, Truth::Radial},
      {"cube-normals.ply", plyText(cube(), true), 12, 1, Truth::Face},
      {"icosahedron.obj", objText(icosahedron()), 20, phi, Truth::Radial},
      {"icosahedron.ply", plyText(icosahedron(), false), 20, phi, Truth::Radial},
      {"icosahedron-normals.ply", plyText(icosahedron(), true), 20, phi, Truth::Face},
  };
  ASSERT_EQ(icosahedron().faces.size(), 20u);
  Folder folder;
  for (const SolidCase& c : cases) {
    SCOPED_TRACE(c.file);
    MeshData mesh;
    std::string error;
    ASSERT_TRUE(loadMesh(folder.write(c.file, c.text), mesh, error)) << error;
    ASSERT_EQ(mesh.triangles.size(), c.triangles);
    EXPECT_EQ(mesh.degenerateDropped, 0u);
    EXPECT_EQ(mesh.pointsDropped, 0u);
    EXPECT_EQ(mesh.linesDropped, 0u);
    EXPECT_VECTOR_NEAR(Vector3(-c.extent), mesh.boundsMin, 0);
    EXPECT_VECTOR_NEAR(Vector3(c.extent), mesh.boundsMax, 0);
    for (const MeshTriangle& t : mesh.triangles) {
      // The file's winding: counter-clockwise seen from outside.
      const Vector3 centre(
          (t.corners[0].position.x + t.corners[1].position.x + t.corners[2].position.x) / 3,
          (t.corners[0].position.y + t.corners[1].position.y + t.corners[2].position.y) / 3,
          (t.corners[0].position.z + t.corners[1].position.z + t.corners[2].position.z) / 3);
      EXPECT_GT(dotOf(faceNormal(t), centre), 0);
      for (const auto& corner : t.corners) {
        const Vector3 truth =
            c.normals == Truth::Radial ? normalized(corner.position) : faceNormal(t);
        EXPECT_VECTOR_NEAR(truth, corner.normal, 1e-6);
      }
    }
  }
}

TEST(MeshFileContents, DropsAndCountsWhatIsNoTriangle) {
  // One triangle, one with a repeated corner, one with collinear corners, a
  // line and a point; corner 4 is used by the dropped triangle alone.
  Folder folder;
  MeshData mesh;
  std::string error;
  ASSERT_TRUE(loadMesh(folder.write("mixed.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 0 0\n"
                                                 "f 2 3 1\nf 1 1 2\nf 1 2 4\nl 1 3\np 2\n"),
                       mesh, error))
      << error;
  ASSERT_EQ(mesh.triangles.size(), 1u);
  EXPECT_EQ(mesh.degenerateDropped, 2u);
  EXPECT_EQ(mesh.linesDropped, 1u);
  EXPECT_EQ(mesh.pointsDropped, 1u);
  const MeshTriangle& t = mesh.triangles[0];
  EXPECT_VECTOR_NEAR(Vector3(1, 0, 0), t.corners[0].position, 0);
  EXPECT_VECTOR_NEAR(Vector3(0, 1, 0), t.corners[1].position, 0);
  EXPECT_VECTOR_NEAR(Vector3(0, 0, 0), t.corners[2].position, 0);
  for (const auto& corner : t.corners)
    EXPECT_VECTOR_NEAR(Vector3(0, 0, 1), corner.normal, 0);
  EXPECT_VECTOR_NEAR(Vector3(0, 0, 0), mesh.boundsMin, 0);
  EXPECT_VECTOR_NEAR(Vector3(1, 1, 0), mesh.boundsMax, 0);
}

TEST(MeshFileContents, KeepsTheFilesNormalsAndComputesTheMissingOnes) {
  // Two triangles in the plane z = 0: the first with a normal that is not
  // its geometric one (kept, normalized), the second with none (computed).
  Folder folder;
  MeshData mesh;
  std::string error;
  ASSERT_TRUE(
      loadMesh(folder.write("some-normals.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvn 3 0 0\n"
                                                "f 1//1 2//1 3//1\nf 2 4 3\n"),
               mesh, error))
      << error;
  ASSERT_EQ(mesh.triangles.size(), 2u);
  for (const auto& corner : mesh.triangles[0].corners)
    EXPECT_VECTOR_NEAR(Vector3(1, 0, 0), corner.normal, 0);
  for (const auto& corner : mesh.triangles[1].corners)
    EXPECT_VECTOR_NEAR(Vector3(0, 0, 1), corner.normal, 0);
}

TEST(MeshFileContents, BackToBackTrianglesKeepTheirOwnNormals) {
  Folder folder;
  MeshData mesh;
  std::string error;
  ASSERT_TRUE(loadMesh(folder.write("sheet.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 3 2\n"),
                       mesh, error))
      << error;
  ASSERT_EQ(mesh.triangles.size(), 2u);
  for (const auto& corner : mesh.triangles[0].corners)
    EXPECT_VECTOR_NEAR(Vector3(0, 0, 1), corner.normal, 0);
  for (const auto& corner : mesh.triangles[1].corners)
    EXPECT_VECTOR_NEAR(Vector3(0, 0, -1), corner.normal, 0);
}

TEST(MeshFileContents, MinusZeroIsTheSamePositionAsZero) {
  // Two triangles with corners of their own, meeting where one file writes
  // 0 and the other -0: one position, one shared edge, one smooth normal.
  Folder folder;
  MeshData mesh;
  std::string error;
  ASSERT_TRUE(loadMesh(folder.write("zeros.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                                 "v -0 -0 0\nv 0 -1 -1\nv 1 -0 0\n"
                                                 "f 1 2 3\nf 4 5 6\n"),
                       mesh, error))
      << error;
  ASSERT_EQ(mesh.triangles.size(), 2u);
  uint32_t bits;
  std::memcpy(&bits, &mesh.triangles[1].corners[0].position.x, 4);
  EXPECT_EQ(bits, 0u);
  const std::vector<SharedEdge> shared = findSharedEdges(mesh.triangles);
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].triangle[0], 0u);
  EXPECT_EQ(shared[0].edge[0], 0);
  EXPECT_EQ(shared[0].triangle[1], 1u);
  EXPECT_EQ(shared[0].edge[1], 2);
  EXPECT_VECTOR_NEAR(mesh.triangles[0].corners[0].normal, mesh.triangles[1].corners[0].normal, 0);
  EXPECT_VECTOR_NEAR(mesh.triangles[0].corners[1].normal, mesh.triangles[1].corners[2].normal, 0);
}

// Node transforms apply: a triangle placed 10, 20, 30 away.
TEST(MeshFileContents, AppliesNodeTransforms) {
  Folder folder;
  MeshData mesh;
  std::string error;
  const std::string collada = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><up_axis>Y_UP</up_axis></asset>
  <library_geometries>
    <geometry id="tri">
      <mesh>
        <source id="tri-pos">
          <float_array id="tri-pos-array" count="9">0 0 0 1 0 0 0 1 0</float_array>
          <technique_common>
            <accessor source="#tri-pos-array" count="3" stride="3">
              <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
            </accessor>
          </technique_common>
        </source>
        <vertices id="tri-vtx"><input semantic="POSITION" source="#tri-pos"/></vertices>
        <triangles count="1"><input semantic="VERTEX" source="#tri-vtx" offset="0"/><p>0 1 2</p></triangles>
      </mesh>
    </geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="scene">
      <node id="moved"><translate>10 20 30</translate><instance_geometry url="#tri"/></node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";
  ASSERT_TRUE(loadMesh(folder.write("moved.dae", collada), mesh, error)) << error;
  ASSERT_EQ(mesh.triangles.size(), 1u);
  EXPECT_VECTOR_NEAR(Vector3(10, 20, 30), mesh.boundsMin, 0);
  EXPECT_VECTOR_NEAR(Vector3(11, 21, 30), mesh.boundsMax, 0);
  EXPECT_VECTOR_NEAR(Vector3(11, 20, 30), mesh.triangles[0].corners[1].position, 0);
}

// The tetrahedron with corners at the origin and on the three axes.
const char* const kTetrahedronOff = "OFF\n4 4 6\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
                                    "3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n";

void appendBytes(std::string& out, const void* data, size_t size) {
  out.append(static_cast<const char*>(data), size);
}

// A binary STL of the tetrahedron's faces, with zero normals or the faces'.
std::string tetrahedronBinaryStl(bool normals) {
  const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  const float third = static_cast<float>(1 / std::sqrt(3.0));
  const float faceNormals[4][3] = {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {third, third, third}};
  std::string out(80, ' ');
  const uint32_t count = 4;
  appendBytes(out, &count, 4);
  for (int f = 0; f < 4; ++f) {
    const float zero[3] = {0, 0, 0};
    appendBytes(out, normals ? faceNormals[f] : zero, 12);
    for (int k = 0; k < 3; ++k)
      appendBytes(out, corners[faces[f][k]], 12);
    out += std::string(2, '\0');
  }
  return out;
}

// The smooth normal at the tetrahedron's origin is (-1,-1,-1)/√3, and those
// at the corners on the axes are turns of each other.
void expectTetrahedronSmoothNormals(const MeshData& mesh) {
  const float third = static_cast<float>(1 / std::sqrt(3.0));
  Vector3 onAxis[3] = {};
  for (const MeshTriangle& t : mesh.triangles)
    for (const auto& corner : t.corners) {
      const Vector3& p = corner.position;
      if (p.x == 0 && p.y == 0 && p.z == 0)
        EXPECT_VECTOR_NEAR(Vector3(-third), corner.normal, 1e-7);
      else
        onAxis[p.x == 1 ? 0 : p.y == 1 ? 1 : 2] = corner.normal;
    }
  EXPECT_NEAR(onAxis[0].length(), 1, 1e-6);
  EXPECT_VECTOR_NEAR(Vector3(onAxis[0].x, onAxis[0].y, onAxis[0].z),
                     Vector3(onAxis[1].y, onAxis[1].x, onAxis[1].z), 1e-7);
  EXPECT_VECTOR_NEAR(Vector3(onAxis[0].x, onAxis[0].y, onAxis[0].z),
                     Vector3(onAxis[2].z, onAxis[2].y, onAxis[2].x), 1e-7);
}

TEST(MeshFileFormats, ReadsOffAndStl) {
  Folder folder;
  struct Case {
    const char* file;
    std::string bytes;
    bool faceNormals; // the file gives the faces' normals
  };
  const Case cases[] = {
      {"tetrahedron.off", kTetrahedronOff, false},
      {"tetrahedron.stl", tetrahedronBinaryStl(false), false},
      {"tetrahedron-normals.stl", tetrahedronBinaryStl(true), true},
      {"tetrahedron-text.stl",
       "solid tetrahedron\n"
       "facet normal 0 0 -1\nouter loop\nvertex 0 0 0\nvertex 0 1 0\nvertex 1 0 "
       "0\nendloop\nendfacet\n"
       "facet normal 0 -1 0\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 0 "
       "1\nendloop\nendfacet\n"
       "facet normal -1 0 0\nouter loop\nvertex 0 0 0\nvertex 0 0 1\nvertex 0 1 "
       "0\nendloop\nendfacet\n"
       "facet normal 0.57735027 0.57735027 0.57735027\nouter loop\n"
       "vertex 1 0 0\nvertex 0 1 0\nvertex 0 0 1\nendloop\nendfacet\n"
       "endsolid tetrahedron\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    MeshData mesh;
    std::string error;
    ASSERT_TRUE(loadMesh(folder.write(c.file, c.bytes), mesh, error)) << error;
    ASSERT_EQ(mesh.triangles.size(), 4u);
    EXPECT_VECTOR_NEAR(Vector3(0), mesh.boundsMin, 0);
    EXPECT_VECTOR_NEAR(Vector3(1), mesh.boundsMax, 0);
    // The first face as written: the origin, (0,1,0), (1,0,0).
    EXPECT_VECTOR_NEAR(Vector3(0, 0, 0), mesh.triangles[0].corners[0].position, 0);
    EXPECT_VECTOR_NEAR(Vector3(0, 1, 0), mesh.triangles[0].corners[1].position, 0);
    EXPECT_VECTOR_NEAR(Vector3(1, 0, 0), mesh.triangles[0].corners[2].position, 0);
    if (c.faceNormals) {
      for (const MeshTriangle& t : mesh.triangles)
        for (const auto& corner : t.corners)
          EXPECT_VECTOR_NEAR(faceNormal(t), corner.normal, 1e-6);
    } else {
      expectTetrahedronSmoothNormals(mesh);
    }
  }
}

struct BrokenCase {
  const char* file;
  std::string bytes;
  std::string message; // after the quoted path
};

TEST(MeshFileErrors, BrokenFilesGiveOneLineNamingTheReason) {
  const std::string triangleHeader =
      "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
      "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
  const BrokenCase cases[] = {
      {"empty.obj", "", "is empty" + kAccepted},
      {"empty.ply", "", "is empty" + kAccepted},
      {"empty.stl", "", "is empty" + kAccepted},
      {"words.obj", "hello world\nthis is not a mesh\n", "has no triangles" + kAccepted},
      {"nan.obj", "v 0 0 0\nv nan 1 0\nv 0 1 0\nf 1 2 3\n",
       "has a corner at (nan, 1, 0)" + kAcceptedFinite},
      {"infinity.obj", "v 0 0 0\nv 1 0 0\nv 0 1 -inf\nf 1 2 3\n",
       "has a corner at (0, 1, -inf)" + kAcceptedFinite},
      {"too-large.obj", "v 0 0 0\nv 1e39 0 0\nv 0 1 0\nf 1 2 3\n",
       "has a corner at (inf, 0, 0)" + kAcceptedFinite},
      {"nan-normal.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 nan 1\nf 1//1 2//1 3//1\n",
       "has a normal (0, nan, 1)" + kAcceptedFinite},
      {"flat.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\nf 1 1 2\nl 1 2\nl 2 3\n",
       "has no triangles, only 2 degenerate triangles, 2 lines" + kAccepted},
      {"points.obj", "v 0 0 0\nv 1 0 0\np 1\np 2\n", "has no triangles, only 2 points" + kAccepted},
      {"point.obj", "v 0 0 0\nv 1 0 0\nf 1 1 2\np 1\n",
       "has no triangles, only 1 degenerate triangle, 1 point" + kAccepted},
      {"index.ply", triangleHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1 9\n",
       "has a face with vertex index 9 beyond its 3 vertices (accepted: indices below the vertex "
       "count)"},
      {"negative.ply", triangleHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1 -1\n",
       "has a face with vertex index 4294967295 beyond its 3 vertices (accepted: indices below "
       "the vertex count)"},
      {"cut-vertex.ply", triangleHeader + "0 0 0\n1 0 0\n0 1",
       "is cut short at vertex 3 of 3" + kAcceptedPly},
      {"cut-face.ply", triangleHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1",
       "is cut short at face 1 of 1" + kAcceptedPly},
      {"cut-header.ply", triangleHeader.substr(0, 60), "is cut short in its header" + kAcceptedPly},
  };
  Folder folder;
  for (const BrokenCase& c : cases) {
    const std::string path = folder.write(c.file, c.bytes);
    EXPECT_EQ(loadError(path), errorFor(path, c.message));
  }
}

TEST(MeshFileErrors, FilesThatCannotBeReadNameTheSystemsReason) {
  Folder folder;
  const std::string missing = folder / "missing.obj";
  EXPECT_EQ(loadError(missing),
            errorFor(missing, std::string("cannot be opened: ") + std::strerror(ENOENT) +
                                  " (accepted: a readable mesh file)"));
  const std::string dir = folder / "folder.obj";
  std::filesystem::create_directory(dir);
  EXPECT_EQ(loadError(dir), errorFor(dir, std::string("cannot be read: ") + std::strerror(EISDIR) +
                                              " (accepted: a readable mesh file)"));
}

// assimp's own reason, when it reads no mesh, is kept on the line.
TEST(MeshFileErrors, FilesAssimpReadsNoMeshFromGiveItsReason) {
  Folder folder;
  for (const char* file : {"words.xyz", "words.ply", "words.stl", "words.off"}) {
    const std::string path = folder.write(file, "hello world\nthis is no mesh\n");
    const std::string error = loadError(path);
    const std::string start = errorFor(path, "is not a mesh assimp reads: ");
    EXPECT_EQ(error.compare(0, start.size(), start), 0) << error;
    EXPECT_GT(error.size(), start.size() + kAcceptedFormats.size()) << error;
    EXPECT_EQ(
        error.compare(error.size() - kAcceptedFormats.size(), std::string::npos, kAcceptedFormats),
        0)
        << error;
  }
}

// Control characters in the name are written out, here and in assimp's
// reason (which names the file too), so the error stays one line.
TEST(MeshFileErrors, ControlCharactersInTheNameAreWrittenOut) {
  Folder folder;
  const std::string empty = folder.write("a\tb\nc\x01.obj", "");
  EXPECT_EQ(loadError(empty), "'" + (folder / "a\\tb\\nc\\x01.obj") + "' is empty" + kAccepted);
  const std::string words = folder.write("d\ne.xyz", "hello\n");
  EXPECT_EQ(loadError(words).find("'" + (folder / "d\\ne.xyz") + "' is not a mesh"), 0u);
}

// A binary PLY of one triangle repeated count times.
std::string repeatedTrianglePly(uint32_t count) {
  std::string out = "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
                    "property float y\nproperty float z\nelement face " +
                    std::to_string(count) +
                    "\nproperty list uchar int vertex_indices\nend_header\n";
  const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  appendBytes(out, corners, sizeof corners);
  std::string face(13, '\0');
  face[0] = 3;
  const int32_t indices[3] = {0, 1, 2};
  std::memcpy(&face[1], indices, sizeof indices);
  out.reserve(out.size() + face.size() * count);
  for (uint32_t i = 0; i < count; ++i)
    out += face;
  return out;
}

TEST(MeshFileErrors, RefusesMoreThanAMillionTriangles) {
  Folder folder;
  const std::string big = folder.write("big.ply", repeatedTrianglePly(kMaxMeshTriangles + 1));
  EXPECT_EQ(loadError(big), errorFor(big, "has 1000001 triangles (accepted: at most 1000000)"));
  MeshData mesh;
  std::string error;
  EXPECT_TRUE(
      loadMesh(folder.write("most.ply", repeatedTrianglePly(kMaxMeshTriangles)), mesh, error))
      << error;
  EXPECT_EQ(mesh.triangles.size(), kMaxMeshTriangles);
}

// Every prefix of a PLY file is refused (assimp alone would wait forever
// on a cut header, or make up the missing lines), and so is every prefix of
// a binary one; none of them stops the process.
TEST(MeshFileErrors, EveryCutOfAPlyFileIsRefused) {
  Folder folder;
  const std::string text = plyText(cube(), true);
  const size_t headerEnd = text.find("end_header\n") + std::string("end_header\n").size();
  // The last line without its line feed, or without the last digit of its
  // last number, is still a whole line.
  for (size_t n = 3; n + 2 < text.size(); ++n) {
    const std::string path = folder.write("cut.ply", text.substr(0, n));
    const std::string error = loadError(path);
    const std::string expected = n + 1 < headerEnd
                                     ? errorFor(path, "is cut short in its header" + kAcceptedPly)
                                     : errorFor(path, "is cut short at ");
    EXPECT_EQ(error.compare(0, expected.size(), expected), 0) << n << ": " << error;
  }
  const std::string binary = repeatedTrianglePly(2);
  for (size_t n = 1; n < binary.size(); ++n)
    loadError(folder.write("cut-binary.ply", binary.substr(0, n)));
  // A count beyond what the body can hold, at a byte for each face, is
  // refused before assimp makes room for it.
  std::string declared = binary;
  declared.replace(declared.find("face 2"), 6, "face 1000000000");
  const std::string path = folder.write("declared.ply", declared);
  EXPECT_EQ(
      loadError(path),
      errorFor(path, "is cut short: its 62 bytes after the header cannot hold 1000000000 face "
                     "elements" +
                         kAcceptedPly));
}

// assimp's OFF reader takes the numbers missing from a file cut short for 0,
// which can make a whole face, and claims polygons for faces it left without
// corners; such a file loads or is refused, but never stops the process.
TEST(MeshFileErrors, EveryCutOfAnOffFileIsSafe) {
  Folder folder;
  const std::string text = kTetrahedronOff;
  for (size_t n = 1; n + 1 < text.size(); ++n) {
    SCOPED_TRACE(n);
    MeshData mesh;
    std::string error;
    if (loadMesh(folder.write("cut.off", text.substr(0, n)), mesh, error))
      EXPECT_LE(mesh.triangles.size(), 4u);
    else
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// A text PLY file whose last line, without a line feed, is shorter than the
// line before reads as the same file with the line feed.
TEST(MeshFileContents, PlyWithoutTheLastLineFeed) {
  Folder folder;
  std::string text = plyText(cube(), true);
  // The first face's line ("4 0 1 2 3") moved to the end, without its line feed.
  const size_t first = text.find("\n4 0 1 2 3\n") + 1;
  const std::string line = text.substr(first, 10);
  text.erase(first, 10);
  MeshData whole, cut;
  std::string error;
  ASSERT_TRUE(loadMesh(folder.write("whole.ply", text + line), whole, error)) << error;
  ASSERT_TRUE(loadMesh(folder.write("no-line-feed.ply", text + line.substr(0, 9)), cut, error))
      << error;
  ASSERT_EQ(cut.triangles.size(), whole.triangles.size());
  for (size_t t = 0; t < whole.triangles.size(); ++t)
    for (int k = 0; k < 3; ++k) {
      EXPECT_VECTOR_NEAR(whole.triangles[t].corners[k].position,
                         cut.triangles[t].corners[k].position, 0);
      EXPECT_VECTOR_NEAR(whole.triangles[t].corners[k].normal, cut.triangles[t].corners[k].normal,
                         0);
    }
}

// The process's standard output and error go to files while fn runs.
std::string capturedOutput(void (*fn)()) {
  std::cout.flush();
  std::fflush(nullptr);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("mesh-output-" + std::to_string(::getpid())))
          .string();
  const int file = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  const int savedOut = ::dup(1);
  const int savedErr = ::dup(2);
  ::dup2(file, 1);
  ::dup2(file, 2);
  fn();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::dup2(savedOut, 1);
  ::dup2(savedErr, 2);
  ::close(savedOut);
  ::close(savedErr);
  ::close(file);
  const std::string text = readText(path);
  std::filesystem::remove(path);
  return text;
}

TEST(MeshFileErrors, AssimpPrintsNothing) {
  const std::string output = capturedOutput([] {
    Folder folder;
    const std::string files[][2] = {
        {"cube.obj", objText(cube())},
        {"cube.ply", plyText(cube(), true)},
        {"words.obj", "hello world\n"},
        {"words.ply", "hello world\n"},
        {"words.xyz", "hello world\n"},
        {"cut.ply", repeatedTrianglePly(2).substr(0, 200)},
        {"cut.off", std::string(kTetrahedronOff).substr(0, 40)},
        {"index.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n"},
        {"nan.obj", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
    };
    for (const auto& file : files) {
      MeshData mesh;
      std::string error;
      loadMesh(folder.write(file[0], file[1]), mesh, error);
    }
    MeshData mesh;
    std::string error;
    loadMesh(folder / "missing.stl", mesh, error);
  });
  EXPECT_EQ(output, "");
}

// A failed load leaves the mesh as it was.
TEST(MeshFileErrors, FailureKeepsTheMesh) {
  Folder folder;
  MeshData mesh;
  std::string error;
  ASSERT_TRUE(loadMesh(folder.write("cube.obj", objText(cube())), mesh, error)) << error;
  EXPECT_FALSE(
      loadMesh(folder.write("nan.obj", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"), mesh, error));
  EXPECT_EQ(mesh.triangles.size(), 12u);
}

// (triangle, edge) of every use in the entries, each once; and each entry's
// two edges join the same two positions, in opposite directions when the
// triangles are wound alike.
void expectEdgesJoin(const std::vector<MeshTriangle>& triangles,
                     const std::vector<SharedEdge>& shared) {
  std::set<std::pair<uint32_t, int>> uses;
  for (const SharedEdge& e : shared) {
    EXPECT_LT(e.triangle[0], e.triangle[1]);
    EXPECT_TRUE(uses.insert({e.triangle[0], e.edge[0]}).second);
    EXPECT_TRUE(uses.insert({e.triangle[1], e.edge[1]}).second);
    const auto& a = triangles[e.triangle[0]].corners;
    const auto& b = triangles[e.triangle[1]].corners;
    EXPECT_VECTOR_NEAR(a[e.edge[0]].position, b[(e.edge[1] + 1) % 3].position, 0);
    EXPECT_VECTOR_NEAR(a[(e.edge[0] + 1) % 3].position, b[e.edge[1]].position, 0);
  }
  EXPECT_TRUE(
      std::is_sorted(shared.begin(), shared.end(), [](const SharedEdge& x, const SharedEdge& y) {
        return x.triangle[0] != y.triangle[0] ? x.triangle[0] < y.triangle[0]
                                              : x.edge[0] < y.edge[0];
      }));
}

TEST(MeshFileSharedEdges, EveryEdgeOfAClosedSolidOnce) {
  // 3 edges a triangle, each shared by two: 12 triangles share 18, 20 share
  // 30. The cube with normals has corners of its own on every face.
  Folder folder;
  const struct {
    const char* file;
    std::string text;
    size_t shared;
  } cases[] = {
      {"cube.obj", objText(cube()), 18},
      {"cube-normals.ply", plyText(cube(), true), 18},
      {"icosahedron.obj", objText(icosahedron()), 30},
      {"icosahedron-normals.ply", plyText(icosahedron(), true), 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    MeshData mesh;
    std::string error;
    ASSERT_TRUE(loadMesh(folder.write(c.file, c.text), mesh, error)) << error;
    const std::vector<SharedEdge> shared = findSharedEdges(mesh.triangles);
    EXPECT_EQ(shared.size(), c.shared);
    EXPECT_EQ(2 * shared.size(), 3 * mesh.triangles.size());
    expectEdgesJoin(mesh.triangles, shared);
  }
}

MeshTriangle triangle(Vector3 a, Vector3 b, Vector3 c) {
  MeshTriangle t;
  t.corners[0] = {a, Vector3(0, 0, 1)};
  t.corners[1] = {b, Vector3(0, 0, 1)};
  t.corners[2] = {c, Vector3(0, 0, 1)};
  return t;
}

TEST(MeshFileSharedEdges, OpenSurfaceSharesItsInnerEdgesOnly) {
  // Two squares side by side, each split along its diagonal from (x,0):
  //   (0,1)--(1,1)--(2,1)
  //     | 1 / | 3 /  |
  //     |  /0 |  / 2 |
  //   (0,0)--(1,0)--(2,0)
  const std::vector<MeshTriangle> strip = {
      triangle({0, 0, 0}, {1, 0, 0}, {1, 1, 0}), triangle({0, 0, 0}, {1, 1, 0}, {0, 1, 0}),
      triangle({1, 0, 0}, {2, 0, 0}, {2, 1, 0}), triangle({1, 0, 0}, {2, 1, 0}, {1, 1, 0})};
  const std::vector<SharedEdge> shared = findSharedEdges(strip);
  ASSERT_EQ(shared.size(), 3u);
  // The edge between the squares, the first square's diagonal, the second's.
  const SharedEdge expected[] = {{{0, 3}, {1, 2}}, {{0, 1}, {2, 0}}, {{2, 3}, {2, 0}}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shared[i].triangle[0], expected[i].triangle[0]);
    EXPECT_EQ(shared[i].triangle[1], expected[i].triangle[1]);
    EXPECT_EQ(shared[i].edge[0], expected[i].edge[0]);
    EXPECT_EQ(shared[i].edge[1], expected[i].edge[1]);
  }
  expectEdgesJoin(strip, shared);
}

TEST(MeshFileSharedEdges, EdgesOfThreeTrianglesAreNotShared) {
  // Three fins on the edge from the origin to (0,0,1), and one triangle wound
  // the other way against the first fin along its outer edge.
  const std::vector<MeshTriangle> fins = {
      triangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), triangle({0, 0, 0}, {0, 0, 1}, {0, 1, 0}),
      triangle({0, 0, 1}, {0, 0, 0}, {-1, -1, 0}), triangle({0, 0, 1}, {1, 0, 0}, {1, 0, 1})};
  const std::vector<SharedEdge> shared = findSharedEdges(fins);
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].triangle[0], 0u);
  EXPECT_EQ(shared[0].edge[0], 1);
  EXPECT_EQ(shared[0].triangle[1], 3u);
  EXPECT_EQ(shared[0].edge[1], 0);
  EXPECT_TRUE(findSharedEdges({}).empty());
}

} // namespace
