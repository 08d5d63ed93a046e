#include "tessview/io/mesh_file.h"

#include "tessview/io/mesh_normals.h"
#include "tessview/core/quoted.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

namespace tessview {

namespace {

const char* const kAccepted = "(accepted: a mesh file with at least one triangle)";
const char* const kAcceptedFinite = "(accepted: finite coordinates)";
const char* const kAcceptedPly = "(accepted: a complete PLY file)";
const char* const kAcceptedFormats =
    "(accepted: a mesh file in a format assimp reads, such as OBJ, PLY, STL or OFF)";

bool fail(std::string& error, const std::string& path, const std::string& message) {
  error = quoted(path) + " " + message;
  return false;
}

std::string vectorText(const aiVector3D& v) {
  char text[128];
  std::snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
  return text;
}

bool isFinite(const aiVector3D& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void splitWords(const std::string& line, std::vector<std::string>& words) {
  words.clear();
  size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t\r\f\v", at);
    if (at == std::string::npos)
      return;
    const size_t end = std::min(line.find_first_of(" \t\r\f\v", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
}

struct PlyElement {
  std::string name;
  unsigned long count = 0;
  std::vector<bool> lists; // for each property, whether it is a list
  size_t leastBytes = 0;   // of one, in a binary file: its values, and its lists' counts
};

// The bytes of a PLY value type, 0 for an unknown name.
size_t plyTypeSize(const std::string& type) {
  if (type == "char" || type == "uchar" || type == "int8" || type == "uint8")
    return 1;
  if (type == "short" || type == "ushort" || type == "int16" || type == "uint16")
    return 2;
  if (type == "int" || type == "uint" || type == "float" || type == "int32" || type == "uint32" ||
      type == "float32")
    return 4;
  return type == "double" || type == "float64" ? 8 : 0;
}

// The line of bytes from at up to the next line feed; at moves past it.
bool nextLine(const std::string& bytes, size_t& at, std::string& line) {
  if (at >= bytes.size())
    return false;
  const size_t end = std::min(bytes.find('\n', at), bytes.size());
  line.assign(bytes, at, end - at);
  at = end + 1;
  return true;
}

// assimp 5.2's PLY reader never returns on a file that ends inside its
// header, fills a text body that ends early with copies of its last line,
// and makes room for as many elements as the header declares before it
// reads them. So a PLY file must hold its whole header and, as text, a line
// with every value of each element the header declares; a binary body must
// have room for the elements at their least size (assimp reports one that
// ends early itself). text tells whether it is text.
bool checkPlyComplete(const std::string& bytes, bool& text, std::string& problem) {
  size_t at = 0;
  std::string line;
  std::vector<std::string> words;
  std::vector<PlyElement> elements;
  text = false;
  bool ended = false;
  while (!ended && nextLine(bytes, at, line)) {
    splitWords(line, words);
    if (words.empty())
      continue;
    if (words[0] == "end_header")
      ended = true;
    else if (words[0] == "format" && words.size() > 1)
      text = words[1] == "ascii";
    else if (words[0] == "element" && words.size() > 2)
      elements.push_back({words[1], std::strtoul(words[2].c_str(), nullptr, 10), {}});
    else if (words[0] == "property" && !elements.empty() && words.size() > 1) {
      const bool list = words[1] == "list";
      elements.back().lists.push_back(list);
      elements.back().leastBytes += plyTypeSize(list && words.size() > 2 ? words[2] : words[1]);
    }
  }
  if (!ended) {
    problem = "is cut short in its header";
    return false;
  }
  if (!text) {
    const size_t body = at < bytes.size() ? bytes.size() - at : 0;
    size_t left = body;
    for (const PlyElement& element : elements) {
      if (element.leastBytes == 0)
        continue;
      if (element.count > left / element.leastBytes) {
        problem = "is cut short: its " + std::to_string(body) +
                  " bytes after the header cannot hold " + std::to_string(element.count) + " " +
                  element.name + " elements";
        return false;
      }
      left -= element.count * element.leastBytes;
    }
    return true;
  }
  for (const PlyElement& element : elements) {
    for (unsigned long i = 0; i < element.count; ++i) {
      words.clear();
      while (words.empty() && nextLine(bytes, at, line))
        splitWords(line, words);
      // The values a line needs: one for each property, and a list's count
      // of values after its count.
      size_t needed = 0;
      for (bool list : element.lists) {
        if (list) {
          const unsigned long values =
              needed < words.size() ? std::strtoul(words[needed].c_str(), nullptr, 10) : 0;
          needed += std::min<unsigned long>(values, words.size());
        }
        ++needed;
      }
      if (words.empty() || needed > words.size()) {
        problem = "is cut short at " + element.name + " " + std::to_string(i + 1) + " of " +
                  std::to_string(element.count);
        return false;
      }
    }
  }
  return true;
}

// Reads the file's first three bytes, or all of it when they are "ply" in
// either case (as assimp takes a file for PLY). False, with reason set, when
// it cannot be opened or read.
bool readStart(const std::string& path, std::string& bytes, bool& ply, std::string& reason) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    reason = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  char buffer[1 << 16];
  size_t got = std::fread(buffer, 1, 3, file);
  bytes.assign(buffer, got);
  const auto letter = [&](size_t i, char c) { return bytes[i] == c || bytes[i] == c - 'a' + 'A'; };
  ply = got == 3 && letter(0, 'p') && letter(1, 'l') && letter(2, 'y');
  while (ply && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.append(buffer, got);
  const int readError = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (readError != 0) {
    reason = std::string("cannot be read: ") + std::strerror(readError);
    return false;
  }
  return true;
}

// Every face has corners, each one of its mesh's vertices. assimp's
// triangulation aborts on a face without corners, which its OFF reader
// leaves for a file cut short, and reads past the vertices for an index
// beyond them, which its PLY reader passes on.
bool checkFaces(const aiScene& scene, const std::string& path, std::string& error) {
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh& mesh = *scene.mMeshes[m];
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      if (face.mNumIndices == 0)
        return fail(error, path,
                    "has a face without corners (accepted: faces of 1 or more corners)");
      for (unsigned k = 0; k < face.mNumIndices; ++k)
        if (face.mIndices[k] >= mesh.mNumVertices)
          return fail(error, path,
                      "has a face with vertex index " + std::to_string(face.mIndices[k]) +
                          " beyond its " + std::to_string(mesh.mNumVertices) +
                          " vertices (accepted: indices below the vertex count)");
    }
  }
  return true;
}

// assimp's error, without its closing full stop, control characters
// written out as in a quoted value (it often names the file).
std::string assimpReason(const Assimp::Importer& importer) {
  std::string reason = importer.GetErrorString();
  if (!reason.empty() && reason.back() == '.')
    reason.pop_back();
  const std::string inQuotes = quoted(reason);
  return inQuotes.substr(1, inQuotes.size() - 2);
}

using PositionKey = std::array<uint32_t, 3>;
PositionKey keyOf(const tesskit::Vector3& p) {
  PositionKey key;
  std::memcpy(&key[0], &p.x, 4);
  std::memcpy(&key[1], &p.y, 4);
  std::memcpy(&key[2], &p.z, 4);
  return key;
}

// The scene's faces of 3 or more corners over welded positions (-0 as 0),
// each without a position repeated.
MeshPolygons polygonsOf(const aiScene& scene) {
  MeshPolygons polygons;
  std::map<PositionKey, int> welded;
  std::vector<int> face;
  for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
    const aiMesh& source = *scene.mMeshes[m];
    for (unsigned f = 0; f < source.mNumFaces; ++f) {
      const aiFace& corners = source.mFaces[f];
      if (corners.mNumIndices < 3)
        continue;
      face.clear();
      for (unsigned k = 0; k < corners.mNumIndices; ++k) {
        const aiVector3D& p = source.mVertices[corners.mIndices[k]];
        const tesskit::Vector3 position{p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
        const auto at =
            welded.emplace(keyOf(position), static_cast<int>(polygons.positions.size()));
        if (at.second)
          polygons.positions.push_back(position);
        face.push_back(at.first->second);
      }
      std::vector<int> sorted = face;
      std::sort(sorted.begin(), sorted.end());
      if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        continue;
      polygons.faceSizes.push_back(static_cast<int>(face.size()));
      polygons.faceVertices.insert(polygons.faceVertices.end(), face.begin(), face.end());
    }
  }
  return polygons;
}

// "2 degenerate triangles, 1 line": what was dropped, for a file left with
// no triangle.
std::string droppedText(const MeshData& mesh) {
  std::string text;
  const auto add = [&](size_t count, const char* one, const char* many) {
    if (count == 0)
      return;
    text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + (count == 1 ? one : many);
  };
  add(mesh.degenerateDropped, "degenerate triangle", "degenerate triangles");
  add(mesh.pointsDropped, "point", "points");
  add(mesh.linesDropped, "line", "lines");
  return text;
}

} // namespace

bool loadMesh(const std::string& path, MeshData& mesh, std::string& error) {
  // assimp gives no system reason for a file it cannot open, and tells an
  // empty file differently for each format: both are found here first.
  std::string bytes;
  bool ply = false;
  std::string reason;
  if (!readStart(path, bytes, ply, reason))
    return fail(error, path, reason + " (accepted: a readable mesh file)");
  if (bytes.empty())
    return fail(error, path, std::string("is empty ") + kAccepted);
  if (ply) {
    bool text = false;
    if (!checkPlyComplete(bytes, text, reason))
      return fail(error, path, reason + " " + kAcceptedPly);
    // assimp 5.2 reads characters of the line before into a last line
    // without a line feed.
    if (text && bytes.back() != '\n')
      bytes += '\n';
  }

  Assimp::Importer importer;
  const aiScene* read = ply ? importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "ply")
                            : importer.ReadFile(path, 0);
  if (!read)
    return fail(error, path,
                "is not a mesh assimp reads: " + assimpReason(importer) + " " + kAcceptedFormats);
  if (!checkFaces(*read, path, error))
    return false;
  const aiScene* scene = importer.ApplyPostProcessing(aiProcess_PreTransformVertices);
  MeshPolygons polygons;
  if (scene) {
    polygons = polygonsOf(*scene);
    scene = importer.ApplyPostProcessing(aiProcess_Triangulate);
  }
  if (!scene)
    return fail(error, path,
                "cannot be triangulated: " + assimpReason(importer) + " " + kAcceptedFormats);

  size_t triangleCount = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m)
    for (unsigned f = 0; f < scene->mMeshes[m]->mNumFaces; ++f)
      triangleCount += scene->mMeshes[m]->mFaces[f].mNumIndices == 3;
  if (triangleCount > kMaxMeshTriangles)
    return fail(error, path,
                "has " + std::to_string(triangleCount) + " triangles (accepted: at most " +
                    std::to_string(kMaxMeshTriangles) + ")");

  MeshData out;
  out.triangles.reserve(triangleCount);
  out.polygons = std::move(polygons);
  out.normalsFromFile = true;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh& source = *scene->mMeshes[m];
    for (unsigned f = 0; f < source.mNumFaces; ++f) {
      const aiFace& face = source.mFaces[f];
      if (face.mNumIndices == 1)
        ++out.pointsDropped;
      else if (face.mNumIndices == 2)
        ++out.linesDropped;
      if (face.mNumIndices != 3)
        continue; // triangulation left no polygon
      MeshTriangle triangle;
      for (int k = 0; k < 3; ++k) {
        const unsigned index = face.mIndices[k];
        const aiVector3D& p = source.mVertices[index];
        if (!isFinite(p))
          return fail(error, path, "has a corner at " + vectorText(p) + " " + kAcceptedFinite);
        // Adding 0 turns -0 into 0, so the two are one position.
        triangle.corners[k].position = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
        triangle.corners[k].normal = {0, 0, 0}; // none yet
        if (source.mTextureCoords[0]) {
          const aiVector3D& uv = source.mTextureCoords[0][index];
          triangle.corners[k].uv = {uv.x, uv.y};
        }
        if (source.mNormals) {
          const aiVector3D& n = source.mNormals[index];
          if (!isFinite(n))
            return fail(error, path, "has a normal " + vectorText(n) + " " + kAcceptedFinite);
          triangle.corners[k].normal = unitVector(n.x, n.y, n.z);
        }
      }
      const tesskit::Vector3 normal = faceNormal(triangle);
      if (normal.x == 0 && normal.y == 0 && normal.z == 0) { // no area
        ++out.degenerateDropped;
        continue;
      }
      out.triangles.push_back(triangle);
    }
  }
  if (out.triangles.empty()) {
    const std::string dropped = droppedText(out);
    return fail(error, path,
                std::string("has no triangles") + (dropped.empty() ? "" : ", only " + dropped) +
                    " " + kAccepted);
  }
  // Corners without a normal get their position's smooth one.
  std::vector<tesskit::Vector3> smooth;
  for (size_t t = 0; t < out.triangles.size(); ++t)
    for (MeshCorner& c : out.triangles[t].corners)
      if (c.normal.lengthSquared() == 0) {
        if (smooth.empty())
          smooth = smoothNormals(out.triangles);
        c.normal = smooth[3 * t + static_cast<size_t>(&c - out.triangles[t].corners)];
        out.normalsFromFile = false;
      }

  out.boundsMin = out.boundsMax = out.triangles[0].corners[0].position;
  for (const MeshTriangle& t : out.triangles)
    for (const MeshCorner& c : t.corners) {
      out.boundsMin = {std::min(out.boundsMin.x, c.position.x),
                       std::min(out.boundsMin.y, c.position.y),
                       std::min(out.boundsMin.z, c.position.z)};
      out.boundsMax = {std::max(out.boundsMax.x, c.position.x),
                       std::max(out.boundsMax.y, c.position.y),
                       std::max(out.boundsMax.z, c.position.z)};
    }
  mesh = std::move(out);
  return true;
}

bool meshReaderReady(std::string&) { return true; }

std::vector<SharedEdge> findSharedEdges(const std::vector<MeshTriangle>& triangles) {
  struct EdgeUse {
    std::array<uint32_t, 6> ends; // the lesser corner position's key, then the greater's
    uint32_t triangle;
    int edge;
    bool operator<(const EdgeUse& o) const {
      return std::tie(ends, triangle, edge) < std::tie(o.ends, o.triangle, o.edge);
    }
  };
  std::vector<EdgeUse> uses;
  uses.reserve(3 * triangles.size());
  for (uint32_t t = 0; t < triangles.size(); ++t)
    for (int i = 0; i < 3; ++i) {
      PositionKey a = keyOf(triangles[t].corners[i].position);
      PositionKey b = keyOf(triangles[t].corners[(i + 1) % 3].position);
      if (b < a)
        std::swap(a, b);
      uses.push_back({{a[0], a[1], a[2], b[0], b[1], b[2]}, t, i});
    }
  std::sort(uses.begin(), uses.end());
  std::vector<SharedEdge> shared;
  for (size_t begin = 0; begin < uses.size();) {
    size_t end = begin + 1;
    while (end < uses.size() && uses[end].ends == uses[begin].ends)
      ++end;
    // Two uses within one triangle only happen for zero area; no pair then.
    if (end - begin == 2 && uses[begin].triangle != uses[begin + 1].triangle)
      shared.push_back({{uses[begin].triangle, uses[begin + 1].triangle},
                        {uses[begin].edge, uses[begin + 1].edge}});
    begin = end;
  }
  std::sort(shared.begin(), shared.end(), [](const SharedEdge& a, const SharedEdge& b) {
    return std::tie(a.triangle[0], a.edge[0]) < std::tie(b.triangle[0], b.edge[0]);
  });
  return shared;
}

} // namespace tessview
