#include "draw_parts.h"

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
  for (int first = 0; first < patches;) {
    long long sum = vertices[static_cast<size_t>(first)];
    int end = first + 1;
    while (end < patches && end - first < batch &&
           sum + vertices[static_cast<size_t>(end)] <= kPartVertices)
      sum += vertices[static_cast<size_t>(end++)];
    parts.push_back({first, end - first});
    first = end;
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

std::string partsLine(size_t parts, bool aliases, int verticesPerPatch) {
  if (parts <= 1)
    return "";
  const std::string head = "driver: drawn in " + std::to_string(parts) +
                           " parts; one draw of this scene ";
  if (aliases)
    return head + "loses patches on this driver past " + std::to_string(kPartVertices) +
           " tessellated vertices";
  return head + "costs more than linearly on this driver past " +
         std::to_string(patchesABatch(verticesPerPatch)) + " patches";
}

} // namespace tessview
