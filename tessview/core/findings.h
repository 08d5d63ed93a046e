#pragma once
// What --check finds, as values: each finding's kind, the patches and edges
// it names, its numbers and its place, and its one text line (findingLine),
// which the text, JSON, page and JUnit writers all print. Pure: no GL.
//
// The lines, by kind (in the order a check lists them):
//   nothing drawn: all 36 patches discarded
//   nothing drawn: the driver counted no primitive
//   count: driver N, predicted M
//   driver: the stages read gl_PrimitiveID, so they are drawn in one draw, which loses patches on
//   this driver past 65536 tessellated vertices driver: the stages read gl_PrimitiveID, which this
//   driver numbers from 0 again every 1365 patches of one draw (2048 patches drawn) coordinates:
//   ... (coordinateLine in coordinate_check.h) crack: ... (crackLine in cracks.h) cull: ...
//   (cullLine in culling.h) api: patch 3: 12 vertices on gl, 13 on vulkan (--api both: the text of
//   the difference)

#include "tessview/core/coordinate_check.h"
#include "tessview/core/cracks.h"
#include "tessview/core/culling.h"

#include <string>
#include <vector>

namespace tessview {

enum class FindingKind { NothingDrawn, Count, Driver, Coordinates, Crack, Cull, Api };
constexpr int kFindingKinds = 7;

// "nothing drawn", "count", "driver", "coordinates", "crack", "cull", "api": the
// lines' own first words.
const char* findingKindName(FindingKind kind);

struct Finding {
  FindingKind kind = FindingKind::Count;
  // nothing drawn: the patches GL discarded (all of them); 0 when the
  // driver counted no primitive.
  int discarded = 0;
  // count: the driver's primitives and the rules'.
  long long counted = 0, predicted = 0;
  // driver: 0 when one draw loses patches past partVertices tessellated
  // vertices; otherwise gl_PrimitiveID starts again every restartEvery
  // patches of patchesDrawn.
  int restartEvery = 0, patchesDrawn = 0, partVertices = 0;
  CoordinateMismatch coordinates;
  Crack crack;
  VisibleCull cull = {0, 0, 0.0f};
  // api: how the two APIs differ, after "api: "; the patch it names or -1.
  std::string apiDifference;
  int apiPatch = -1;

  // The patches it names, and the outer indices of their edges (crack and
  // cull; empty for the others), in one order.
  std::vector<int> patches() const;
  std::vector<int> outers() const;
};

Finding nothingDrawn(int discarded);
Finding countFinding(long long counted, long long predicted);
Finding oneDrawAliases(int partVertices);
Finding primitiveIdRestarts(int restartEvery, int patchesDrawn);
Finding coordinatesFinding(const CoordinateMismatch& mismatch);
Finding crackFinding(const Crack& crack);
Finding cullFinding(const VisibleCull& cull);
Finding apiFinding(const std::string& difference, int patch = -1);

// Its line (above).
std::string findingLine(const Finding& finding);

// The outer indices it names as the cracks' summary counts them:
// "outer[2]/outer[0]", "outer[2]/outer[0]+outer[1]", or "outer[1]" for a
// cull; empty for the other kinds.
std::string outerPair(const Finding& finding);

// The cracks among findings, in their order.
std::vector<Crack> cracksOf(const std::vector<Finding>& findings);

} // namespace tessview
