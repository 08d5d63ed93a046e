#include "tessview/core/findings.h"

namespace tessview {

const char* findingKindName(FindingKind kind) {
  switch (kind) {
  case FindingKind::NothingDrawn:
    return "nothing drawn";
  case FindingKind::Count:
    return "count";
  case FindingKind::Driver:
    return "driver";
  case FindingKind::Coordinates:
    return "coordinates";
  case FindingKind::Crack:
    return "crack";
  case FindingKind::Cull:
    return "cull";
  case FindingKind::Api:
    return "api";
  }
  return "";
}

std::vector<int> Finding::patches() const {
  switch (kind) {
  case FindingKind::Coordinates:
    return {coordinates.patch};
  case FindingKind::Crack: {
    std::vector<int> named;
    for (const CrackSide& side : crack.sides)
      named.push_back(side.patch);
    return named;
  }
  case FindingKind::Cull:
    return {cull.patch};
  case FindingKind::Api:
    return apiPatch < 0 ? std::vector<int>{} : std::vector<int>{apiPatch};
  default:
    return {};
  }
}

std::vector<int> Finding::outers() const {
  if (kind == FindingKind::Cull)
    return {cull.outer};
  std::vector<int> named;
  if (kind == FindingKind::Crack)
    for (const CrackSide& side : crack.sides)
      named.push_back(side.edge);
  return named;
}

Finding nothingDrawn(int discarded) {
  Finding f;
  f.kind = FindingKind::NothingDrawn;
  f.discarded = discarded;
  return f;
}

Finding countFinding(long long counted, long long predicted) {
  Finding f;
  f.kind = FindingKind::Count;
  f.counted = counted;
  f.predicted = predicted;
  return f;
}

Finding oneDrawAliases(int partVertices) {
  Finding f;
  f.kind = FindingKind::Driver;
  f.partVertices = partVertices;
  return f;
}

Finding primitiveIdRestarts(int restartEvery, int patchesDrawn) {
  Finding f;
  f.kind = FindingKind::Driver;
  f.restartEvery = restartEvery;
  f.patchesDrawn = patchesDrawn;
  return f;
}

Finding coordinatesFinding(const CoordinateMismatch& mismatch) {
  Finding f;
  f.kind = FindingKind::Coordinates;
  f.coordinates = mismatch;
  return f;
}

Finding crackFinding(const Crack& crack) {
  Finding f;
  f.kind = FindingKind::Crack;
  f.crack = crack;
  return f;
}

Finding cullFinding(const VisibleCull& cull) {
  Finding f;
  f.kind = FindingKind::Cull;
  f.cull = cull;
  return f;
}

Finding apiFinding(const std::string& difference, int patch) {
  Finding f;
  f.kind = FindingKind::Api;
  f.apiDifference = difference;
  f.apiPatch = patch;
  return f;
}

std::string findingLine(const Finding& f) {
  switch (f.kind) {
  case FindingKind::NothingDrawn:
    if (f.discarded == 1)
      return "nothing drawn: the single patch discarded";
    return f.discarded > 0
               ? "nothing drawn: all " + std::to_string(f.discarded) + " patches discarded"
               : "nothing drawn: the driver counted no primitive";
  case FindingKind::Count:
    return "count: driver " + std::to_string(f.counted) + ", predicted " +
           std::to_string(f.predicted);
  case FindingKind::Driver:
    if (f.restartEvery == 0)
      return "driver: the stages read gl_PrimitiveID, so they are drawn in one draw, which "
             "loses patches on this driver past " +
             std::to_string(f.partVertices) + " tessellated vertices";
    return "driver: the stages read gl_PrimitiveID, which this driver numbers from 0 again "
           "every " +
           std::to_string(f.restartEvery) + " patches of one draw (" +
           std::to_string(f.patchesDrawn) + " patches drawn)";
  case FindingKind::Coordinates:
    return coordinateLine(f.coordinates);
  case FindingKind::Crack:
    return crackLine(f.crack);
  case FindingKind::Cull:
    return cullLine(f.cull);
  case FindingKind::Api:
    return "api: " + f.apiDifference;
  }
  return "";
}

std::string outerPair(const Finding& f) {
  if (f.kind == FindingKind::Crack)
    return crackOuters(f.crack);
  if (f.kind == FindingKind::Cull)
    return "outer[" + std::to_string(f.cull.outer) + "]";
  return "";
}

std::vector<Crack> cracksOf(const std::vector<Finding>& findings) {
  std::vector<Crack> cracks;
  for (const Finding& f : findings)
    if (f.kind == FindingKind::Crack)
      cracks.push_back(f.crack);
  return cracks;
}

} // namespace tessview
