#include "tessview/core/draw_parts.h"

#include <algorithm>

namespace tessview {

int patchesABatch(int verticesPerPatch) {
  return std::max(1, kBatchVertices / std::max(1, verticesPerPatch));
}

std::vector<long long> tessellatedVertices(const TessSettings& layout,
                                           const std::vector<PatchLevels>& levels, int maxLevel) {
  TessSettings points = layout;
  points.pointMode = true;
  std::vector<long long> vertices;
  vertices.reserve(levels.size());
  for (const PatchLevels& patch : levels)
    vertices.push_back(predictPrimitives(withLevels(points, patch), maxLevel));
  return vertices;
}

std::vector<DrawPart> drawParts(const std::vector<long long>& vertices, int verticesPerPatch) {
  const int batch = patchesABatch(verticesPerPatch);
  const int patches = static_cast<int>(vertices.size());
  std::vector<DrawPart> parts;
  int first = 0;
  long long inBatch = 0; // the vertices of the part's current batch so far
  for (int p = 0; p < patches; ++p) {
    if ((p - first) % batch == 0)
      inBatch = 0;
    const long long own = vertices[static_cast<size_t>(p)];
    // A patch that would take its batch past the bound starts a part (and so
    // a batch) of its own.
    if (p > first && inBatch + own > kPartVertices) {
      parts.push_back({first, p - first});
      first = p;
      inBatch = 0;
    }
    inBatch += own;
  }
  if (patches > 0)
    parts.push_back({first, patches - first});
  return parts;
}

std::vector<DrawPart> partsOfPatches(const std::vector<int>& patches, long long vertices,
                                     int verticesPerPatch) {
  std::vector<DrawPart> parts;
  for (size_t i = 0; i < patches.size();) {
    size_t end = i + 1;
    while (end < patches.size() && patches[end] == patches[end - 1] + 1)
      ++end;
    for (DrawPart part : drawParts(std::vector<long long>(end - i, vertices), verticesPerPatch)) {
      part.first += patches[i];
      parts.push_back(part);
    }
    i = end;
  }
  return parts;
}

bool oneDrawAliases(const std::vector<long long>& vertices, int verticesPerPatch) {
  const size_t batch = static_cast<size_t>(patchesABatch(verticesPerPatch));
  for (size_t first = 0; first < vertices.size(); first += batch) {
    long long sum = 0;
    for (size_t p = first; p < std::min(first + batch, vertices.size()); ++p)
      sum += vertices[p];
    if (sum > kPartVertices)
      return true;
  }
  return false;
}

BatchedDraw batchedDraw(const std::vector<long long>& vertices, int verticesPerPatch,
                        bool readsPrimitiveId) {
  BatchedDraw drawn;
  drawn.parts = drawParts(vertices, verticesPerPatch);
  if (readsPrimitiveId && drawn.parts.size() > 1)
    drawn.parts = {DrawPart{0, static_cast<int>(vertices.size())}};
  drawn.oneDrawAliases = drawn.parts.size() == 1 && oneDrawAliases(vertices, verticesPerPatch);
  return drawn;
}

int primitiveIdRestartsEvery(int patches, int verticesPerPatch, bool readsPrimitiveId) {
  const int batch = patchesABatch(verticesPerPatch);
  return readsPrimitiveId && patches > batch ? batch : 0;
}

std::string partsLine(size_t parts) {
  if (parts <= 1)
    return "";
  return "driver: drawn in " + std::to_string(parts) +
         " parts; one draw of this scene loses patches on this driver past " +
         std::to_string(kPartVertices) + " tessellated vertices";
}

} // namespace tessview
