#include "tessview/subdiv/subdiv_patches.h"

#include <opensubdiv/far/error.h>
#include <opensubdiv/far/patchTable.h>
#include <opensubdiv/far/patchTableFactory.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tessview {

namespace {

namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;

// A point as OpenSubdiv's refiner and stencils combine them.
struct Point {
  double x = 0, y = 0, z = 0;
  void Clear(void* = nullptr) { x = y = z = 0; }
  void AddWithWeight(const Point& p, double w) {
    x += w * p.x;
    y += w * p.y;
    z += w * p.z;
  }
};

// OpenSubdiv reports topology it cannot take through callbacks that print
// by default; the first message of a build is kept here instead.
std::string& osdMessage() {
  static std::string message;
  return message;
}
void keepError(Far::ErrorType, const char* message) {
  if (osdMessage().empty())
    osdMessage() = message;
}
void keepWarning(const char* message) { keepError(Far::FAR_RUNTIME_ERROR, message); }

bool fail(std::string& error, const std::string& message) {
  error = message;
  return false;
}

bool checkCage(const SubdivCage& cage, std::string& error) {
  if (cage.positions.size() % 3 != 0)
    return fail(error, "subdivision cage has " + std::to_string(cage.positions.size()) +
                           " coordinates (accepted: 3 a vertex)");
  for (float c : cage.positions)
    if (!std::isfinite(c))
      return fail(error, "subdivision cage has a coordinate " + std::to_string(c) +
                             " (accepted: finite coordinates)");
  if (cage.faceSizes.empty())
    return fail(error, "subdivision cage has no faces (accepted: a mesh of polygons)");
  const int vertexCount = static_cast<int>(cage.positions.size() / 3);
  size_t at = 0;
  for (size_t f = 0; f < cage.faceSizes.size(); ++f) {
    const int size = cage.faceSizes[f];
    const size_t vertices = static_cast<size_t>(size);
    if (size < 3)
      return fail(error, "subdivision cage face " + std::to_string(f + 1) + " has " +
                             std::to_string(size) + " vertices (accepted: 3 or more)");
    if (cage.faceVertices.size() - at < vertices)
      return fail(error, "subdivision cage face " + std::to_string(f + 1) +
                             " runs past the face vertices (accepted: one index a face vertex)");
    for (size_t k = 0; k < vertices; ++k) {
      const int index = cage.faceVertices[at + k];
      if (index < 0 || index >= vertexCount)
        return fail(error, "subdivision cage face " + std::to_string(f + 1) + " has vertex index " +
                               std::to_string(index) + " (accepted: 0 to " +
                               std::to_string(vertexCount - 1) + ")");
    }
    at += vertices;
  }
  if (at != cage.faceVertices.size())
    return fail(error, "subdivision cage has " + std::to_string(cage.faceVertices.size() - at) +
                           " face vertices beyond its faces (accepted: one index a face vertex)");
  return true;
}

// Row r of a regular patch's points is row 1 extrapolated past row 2 where
// the patch lies on a border: OpenSubdiv leaves those points out, and its
// basis folds their weights into the rows inside the same way.
void extrapolateBorders(unsigned boundary, Point p[16]) {
  const auto across = [&](int to, int from, int next) {
    p[to] = {2 * p[from].x - p[next].x, 2 * p[from].y - p[next].y, 2 * p[from].z - p[next].z};
  };
  for (int i = 0; i < 4; ++i) {
    if (boundary & kSubdivEdgeV0)
      across(i, 4 + i, 8 + i);
    if (boundary & kSubdivEdgeV1)
      across(12 + i, 8 + i, 4 + i);
  }
  for (int i = 0; i < 4; ++i) {
    if (boundary & kSubdivEdgeU0)
      across(4 * i, 4 * i + 1, 4 * i + 2);
    if (boundary & kSubdivEdgeU1)
      across(4 * i + 3, 4 * i + 2, 4 * i + 1);
  }
}

// Whether point k of a patch lies beyond one of its border edges.
bool beyondBorder(unsigned boundary, int k) {
  const int u = k % 4, v = k / 4;
  return ((boundary & kSubdivEdgeV0) && v == 0) || ((boundary & kSubdivEdgeV1) && v == 3) ||
         ((boundary & kSubdivEdgeU0) && u == 0) || ((boundary & kSubdivEdgeU1) && u == 3);
}

// The 16 Bezier points of the uniform bicubic B-spline patch over net (the
// same layout): the same surface, converted along u, then along v.
void bsplineToBezier(const Point net[16], Point bezier[16]) {
  // One cubic B-spline segment's Bezier points from its four points.
  static const double kM[4][4] = {{1.0 / 6, 4.0 / 6, 1.0 / 6, 0},
                                  {0, 4.0 / 6, 2.0 / 6, 0},
                                  {0, 2.0 / 6, 4.0 / 6, 0},
                                  {0, 1.0 / 6, 4.0 / 6, 1.0 / 6}};
  Point rows[16];
  for (int v = 0; v < 4; ++v)
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k)
        rows[4 * v + i].AddWithWeight(net[4 * v + k], kM[i][k]);
  for (int j = 0; j < 4; ++j)
    for (int u = 0; u < 4; ++u) {
      bezier[4 * j + u].Clear();
      for (int k = 0; k < 4; ++k)
        bezier[4 * j + u].AddWithWeight(rows[4 * k + u], kM[j][k]);
    }
}

} // namespace

const char* subdivPatchTypeName(SubdivPatchType type) {
  return type == SubdivPatchType::Regular ? "regular" : "end cap";
}

bool buildSubdivPatches(const SubdivCage& cage, int level, SubdivPatches& patches,
                        std::string& error) {
  if (level < kMinSubdivLevel || level > kMaxSubdivLevel)
    return fail(error, "subdivision level " + std::to_string(level) +
                           " (accepted: " + std::to_string(kMinSubdivLevel) + " to " +
                           std::to_string(kMaxSubdivLevel) + ")");
  if (!checkCage(cage, error))
    return false;

  Far::TopologyDescriptor topology;
  topology.numVertices = static_cast<int>(cage.positions.size() / 3);
  topology.numFaces = static_cast<int>(cage.faceSizes.size());
  topology.numVertsPerFace = cage.faceSizes.data();
  topology.vertIndicesPerFace = cage.faceVertices.data();
  Sdc::Options rules;
  rules.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER);
  osdMessage().clear();
  Far::SetErrorCallback(keepError);
  Far::SetWarningCallback(keepWarning);
  using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
  std::unique_ptr<Far::TopologyRefiner> refiner(
      Factory::Create(topology, Factory::Options(Sdc::SCHEME_CATMARK, rules)));
  if (!refiner || !osdMessage().empty())
    return fail(error, "subdivision cage is refused by OpenSubdiv: " +
                           (osdMessage().empty() ? std::string("no reason given") : osdMessage()) +
                           " (accepted: a polygon mesh OpenSubdiv refines)");

  // Feature-adaptive: regular B-spline patches where the surface is
  // regular, refinement up to level around extraordinary vertices, and
  // B-spline-basis end caps left there.
  refiner->RefineAdaptive(Far::TopologyRefiner::AdaptiveOptions(level));
  Far::PatchTableFactory::Options options(static_cast<unsigned>(level));
  options.SetEndCapType(Far::PatchTableFactory::Options::ENDCAP_BSPLINE_BASIS);
  std::unique_ptr<Far::PatchTable> table(Far::PatchTableFactory::Create(*refiner, options));
  if (!table)
    return fail(error, "subdivision cage gives OpenSubdiv no patch table (accepted: a polygon "
                       "mesh OpenSubdiv refines)");

  // The refined vertices of every level, then the end caps' own points.
  const int refinedCount = refiner->GetNumVerticesTotal();
  std::vector<Point> points(static_cast<size_t>(refinedCount + table->GetNumLocalPoints()));
  for (size_t v = 0; v < static_cast<size_t>(topology.numVertices); ++v)
    points[v] = {cage.positions[3 * v], cage.positions[3 * v + 1], cage.positions[3 * v + 2]};
  Far::PrimvarRefiner primvars(*refiner);
  Point* source = points.data();
  for (int l = 1; l <= refiner->GetMaxLevel(); ++l) {
    Point* destination = source + refiner->GetLevel(l - 1).GetNumVertices();
    primvars.Interpolate(l, source, destination);
    source = destination;
  }
  if (table->GetNumLocalPoints() > 0)
    table->ComputeLocalPointValues(points.data(), points.data() + refinedCount);

  SubdivPatches out;
  const size_t patchCount = static_cast<size_t>(table->GetNumPatchesTotal());
  out.controlPoints.reserve(48 * patchCount);
  out.patches.reserve(patchCount);
  for (int array = 0; array < table->GetNumPatchArrays(); ++array) {
    if (table->GetPatchArrayDescriptor(array).GetNumControlVertices() != 16)
      return fail(
          error, "subdivision cage gives OpenSubdiv patches of " +
                     std::to_string(table->GetPatchArrayDescriptor(array).GetNumControlVertices()) +
                     " points (accepted: 16)");
    for (int patch = 0; patch < table->GetNumPatches(array); ++patch) {
      const Far::ConstIndexArray indices = table->GetPatchVertices(array, patch);
      const Far::PatchParam param = table->GetPatchParam(array, patch);
      SubdivPatchInfo info;
      info.type = param.IsRegular() ? SubdivPatchType::Regular : SubdivPatchType::EndCap;
      info.depth = param.GetDepth();
      info.transitionEdges = static_cast<uint8_t>(param.GetTransition() & 0xf);
      info.boundaryEdges = static_cast<uint8_t>(param.GetBoundary() & 0xf);
      Point net[16];
      for (int k = 0; k < 16; ++k)
        if (!beyondBorder(info.boundaryEdges, k))
          net[k] = points[static_cast<size_t>(indices[k])];
      extrapolateBorders(info.boundaryEdges, net);
      Point bezier[16];
      bsplineToBezier(net, bezier);
      for (const Point& p : bezier)
        out.controlPoints.insert(
            out.controlPoints.end(),
            {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
      out.patches.push_back(info);
    }
  }
  patches = std::move(out);
  return true;
}

} // namespace tessview
