// The mesh reader's uvs and polygons, and the normals chosen again, on
// small OBJ and STL files the tests write.

#include "tessview/io/mesh_file.h"
#include "tessview/io/mesh_normals.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using tesskit::Vector3;
using tessview::loadMesh;
using tessview::MeshData;

struct Folder {
  std::filesystem::path path = freshTestFolder("mesh-normals");
  ~Folder() { std::filesystem::remove_all(path); }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string file = (path / name).string();
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    EXPECT_TRUE(out.good()) << file;
    return file;
  }
};

MeshData load(const Folder& folder, const std::string& name, const std::string& bytes) {
  MeshData mesh;
  std::string error;
  EXPECT_TRUE(loadMesh(folder.write(name, bytes), mesh, error)) << error;
  return mesh;
}

// Two quads sharing the edge x = 1, with a UV seam there: the left quad's
// corners on it have u = 1, the right quad's u = 0.
const char* const kSeam = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\nv 2 1 0\n"
                          "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0\nvt 0.5 1\n"
                          "f 1/1 2/2 3/3 4/4\nf 2/1 5/5 6/6 3/4\n";

TEST(MeshUvs, SeamKeepsBothUvsOfOnePosition) {
  Folder folder;
  const MeshData mesh = load(folder, "seam.obj", kSeam);
  ASSERT_EQ(mesh.triangles.size(), 4u);
  // The uvs at each corner position, over all triangles.
  std::set<std::pair<float, float>> atSeamBottom, all;
  for (const tessview::MeshTriangle& t : mesh.triangles)
    for (const tessview::MeshCorner& c : t.corners) {
      all.insert({c.uv.x, c.uv.y});
      if (c.position.x == 1 && c.position.y == 0)
        atSeamBottom.insert({c.uv.x, c.uv.y});
      // Each corner's uv is its own vertex's: u follows x on the left quad.
      if (c.position.x < 1) {
        EXPECT_EQ(c.uv.x, 0.0f);
      }
    }
  EXPECT_EQ(atSeamBottom, (std::set<std::pair<float, float>>{{0, 0}, {1, 0}}));
  EXPECT_EQ(all.size(), 6u);
  // The polygons weld the seam: one position each.
  EXPECT_EQ(mesh.polygons.positions.size(), 6u);
  EXPECT_EQ(mesh.polygons.faceSizes, (std::vector<int>{4, 4}));
  const std::vector<int>& v = mesh.polygons.faceVertices;
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[1], v[4]); // (1, 0, 0)
  EXPECT_EQ(v[2], v[7]); // (1, 1, 0)
}

TEST(MeshUvs, NoTextureCoordinatesGiveZero) {
  Folder folder;
  const MeshData mesh = load(folder, "plain.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  for (const tessview::MeshCorner& c : mesh.triangles[0].corners)
    EXPECT_TRUE(c.uv.x == 0 && c.uv.y == 0);
}

// A cube of quads, corners shared: 8 positions, 6 faces of 4 in the file's
// winding; a pentagon stays one face of 5.
TEST(MeshPolygons, KeepsFacesBeforeTriangulation) {
  Folder folder;
  const MeshData cube =
      load(folder, "cube.obj",
           "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
           "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
  EXPECT_EQ(cube.triangles.size(), 12u);
  EXPECT_EQ(cube.polygons.positions.size(), 8u);
  EXPECT_EQ(cube.polygons.faceSizes, (std::vector<int>(6, 4)));
  ASSERT_EQ(cube.polygons.faceVertices.size(), 24u);
  const Vector3 first = cube.polygons.positions[static_cast<size_t>(cube.polygons.faceVertices[1])];
  EXPECT_TRUE(first.x == -1 && first.y == 1 && first.z == -1); // f 1 4 ...: vertex 4
  const MeshData pentagon =
      load(folder, "pentagon.obj", "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 2 0\nv -1 1 0\nf 1 2 3 4 5\n");
  EXPECT_EQ(pentagon.triangles.size(), 3u);
  EXPECT_EQ(pentagon.polygons.faceSizes, std::vector<int>{5});
  EXPECT_EQ(pentagon.polygons.faceVertices, (std::vector<int>{0, 1, 2, 3, 4}));
}

// An STL of a tetrahedron: every corner has its facet's normal.
std::string tetrahedronStl() {
  const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  std::string text = "solid t\n";
  for (const auto& f : faces) {
    const Vector3 a(p[f[0]][0], p[f[0]][1], p[f[0]][2]), b(p[f[1]][0], p[f[1]][1], p[f[1]][2]),
        c(p[f[2]][0], p[f[2]][1], p[f[2]][2]);
    const Vector3 n = tesskit::normalize(tesskit::cross(b - a, c - a));
    text += "facet normal " + std::to_string(n.x) + " " + std::to_string(n.y) + " " +
            std::to_string(n.z) + "\nouter loop\n";
    for (const Vector3& v : {a, b, c})
      text += "vertex " + std::to_string(v.x) + " " + std::to_string(v.y) + " " +
              std::to_string(v.z) + "\n";
    text += "endloop\nendfacet\n";
  }
  return text + "endsolid t\n";
}

TEST(MeshNormals, StlFaceNormalsAreFoundAndSmoothed) {
  Folder folder;
  MeshData mesh = load(folder, "tetrahedron.stl", tetrahedronStl());
  ASSERT_EQ(mesh.triangles.size(), 4u);
  EXPECT_TRUE(mesh.normalsFromFile);
  EXPECT_TRUE(tessview::normalsAreFaceNormals(mesh.triangles));
  tessview::useSmoothNormals(mesh.triangles);
  EXPECT_FALSE(tessview::normalsAreFaceNormals(mesh.triangles));
  // The corners at one position share one normal, pointing away from the
  // opposite face (outwards).
  for (const tessview::MeshTriangle& t : mesh.triangles)
    for (const tessview::MeshCorner& c : t.corners) {
      EXPECT_NEAR(c.normal.length(), 1.0f, 1e-6f);
      if (c.position.x == 0 && c.position.y == 0 && c.position.z == 0) {
        EXPECT_NEAR(c.normal.x, -1 / std::sqrt(3.0f), 1e-6f);
      }
    }
  tessview::useFlatNormals(mesh.triangles);
  EXPECT_TRUE(tessview::normalsAreFaceNormals(mesh.triangles));
  for (const tessview::MeshTriangle& t : mesh.triangles) {
    const Vector3 n = tessview::faceNormal(t);
    for (const tessview::MeshCorner& c : t.corners)
      EXPECT_TRUE(c.normal == n);
  }
}

// Smooth file normals, and no file normals at all, are no face normals.
TEST(MeshNormals, SmoothOrMissingNormalsAreNotFaceNormals) {
  Folder folder;
  const std::string cube =
      "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
      "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";
  const MeshData computed = load(folder, "cube.obj", cube);
  EXPECT_FALSE(computed.normalsFromFile);
  EXPECT_FALSE(tessview::normalsAreFaceNormals(computed.triangles));
  // Each corner's smooth normal is the cube's diagonal there.
  for (const tessview::MeshTriangle& t : computed.triangles)
    for (const tessview::MeshCorner& c : t.corners)
      EXPECT_NEAR(c.normal.x, c.position.x / std::sqrt(3.0f), 1e-6f);
  const MeshData tilted =
      load(folder, "tilted.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0.1 1\nf 1//1 2//1 3//1\n");
  EXPECT_TRUE(tilted.normalsFromFile);
  EXPECT_FALSE(tessview::normalsAreFaceNormals(tilted.triangles));
}

} // namespace

namespace {

// The shipped samples: the cage's valences, and the seam's two uvs.
TEST(MeshExamples, CageAndSeamAreWhatTheySay) {
  MeshData house, seam;
  std::string error;
  ASSERT_TRUE(loadMesh(TESSVIEW_EXAMPLES "/house.obj", house, error)) << error;
  std::vector<int> faces(house.polygons.positions.size()); // faces at each position
  for (int v : house.polygons.faceVertices)
    ++faces[static_cast<size_t>(v)];
  EXPECT_EQ(std::count(faces.begin(), faces.end(), 3), 5); // the floor's corners
  EXPECT_EQ(std::count(faces.begin(), faces.end(), 5), 1); // the apex
  ASSERT_TRUE(loadMesh(TESSVIEW_EXAMPLES "/seam.obj", seam, error)) << error;
  EXPECT_EQ(seam.polygons.positions.size(), 16u);
  std::set<float> us;
  for (const tessview::MeshTriangle& t : seam.triangles)
    for (const tessview::MeshCorner& c : t.corners)
      if (c.position.x == 1 && c.position.z == 0)
        us.insert(c.uv.x);
  EXPECT_EQ(us, (std::set<float>{0.0f, 1.0f}));
}

} // namespace
