// The subdivision patches against OpenSubdiv's own patch table: its counts,
// its evaluation of each patch (the Bezier points evaluated here with the
// Bernstein basis), and the watertightness of the patches' edges, including
// the transition edges' halves.

#include "tessview/subdiv/subdiv_patches.h"

#include <opensubdiv/far/patchMap.h>
#include <opensubdiv/far/patchTable.h>
#include <opensubdiv/far/patchTableFactory.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;
using tessview::buildSubdivPatches;
using tessview::SubdivCage;
using tessview::SubdivPatches;
using tessview::SubdivPatchType;

// Clear and AddWithWeight are the calls OpenSubdiv's templates make on a point: they zero a
// destination, then add weighted sources to it. The sums made here in evaluateBezier and in the
// reference check start from a default P3 instead, which is zero as well.
struct P3 {
  double x = 0, y = 0, z = 0;
  void Clear(void* = nullptr) { x = y = z = 0; }
  void AddWithWeight(const P3& p, double w) {
    x += w * p.x;
    y += w * p.y;
    z += w * p.z;
  }
};
P3 lerp(const P3& a, const P3& b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
// Euclidean distance, in the cage's own units; the 1e-5 tolerances below are therefore absolute
// and suit cages a few units across.
double distance(const P3& a, const P3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

// Flat xyz triples, a size for each face, then the faces' corner indices end to end. Every face
// runs counter-clockwise seen from outside, so its two faces walk a shared edge in opposite
// directions. Keep the order: the refusal test below edits entries of these lists by position.
SubdivCage cube() {
  return {{-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1},
          {4, 4, 4, 4, 4, 4},
          {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4, 1, 2, 6, 5, 2, 3, 7, 6, 3, 0, 4, 7}};
}

// A pentagonal prism with a pyramid roof: the floor's corners have valence
// 3, the roof's apex valence 5; faces of 3, 4 and 5 sides.
SubdivCage house() {
  SubdivCage cage;
  const double pi = std::acos(-1.0);
  // Ring 0 is the floor at height 0 and ring 1 the eaves at 1.5, so corner i of the floor is
  // vertex i and the one above it is 5 + i.
  for (int ring = 0; ring < 2; ++ring)
    for (int i = 0; i < 5; ++i)
      cage.positions.insert(cage.positions.end(), {static_cast<float>(std::cos(2 * pi * i / 5)),
                                                   static_cast<float>(std::sin(2 * pi * i / 5)),
                                                   static_cast<float>(ring) * 1.5f});
  // The apex becomes vertex 10, after the two rings of five; the roof triangles refer to it by
  // that number.
  cage.positions.insert(cage.positions.end(), {0.0f, 0.0f, 2.5f});
  cage.faceSizes.push_back(5);
  cage.faceVertices.insert(cage.faceVertices.end(), {4, 3, 2, 1, 0}); // the floor, facing down
  for (int i = 0; i < 5; ++i) {
    // The last side wraps round to the first corner: i = 4 gives j = 0, the wall 4, 0, 5, 9 and
    // the roof triangle 9, 5, 10.
    const int j = (i + 1) % 5;
    cage.faceSizes.push_back(4);
    cage.faceVertices.insert(cage.faceVertices.end(), {i, j, 5 + j, 5 + i});
    cage.faceSizes.push_back(3);
    cage.faceVertices.insert(cage.faceVertices.end(), {5 + i, 5 + j, 10});
  }
  return cage;
}

// 3 x 3 quads with a raised middle: borders and corners, no extraordinary
// vertex.
SubdivCage sheet() {
  SubdivCage cage;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool inside = x > 0 && x < 3 && y > 0 && y < 3;
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      // Vertices go in row by row, four to a row, so (x, y) is vertex 4 * y + x. The 0.2 * fx
      // shears the sheet, which keeps the two parameter directions from being perpendicular.
      cage.positions.insert(
          cage.positions.end(),
          {fx, fy + 0.2f * fx, inside ? 1.0f : 0.3f * static_cast<float>(x * y % 3)});
    }
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      cage.faceSizes.push_back(4);
      // The four corners counter-clockwise: the face at x = 1, y = 1 is 5, 6, 10, 9.
      cage.faceVertices.insert(cage.faceVertices.end(),
                               {4 * y + x, 4 * y + x + 1, 4 * y + x + 5, 4 * y + x + 4});
    }
  return cage;
}

// The maker's pointer also identifies the cage: the edge test compares it with sheet to leave that
// cage out of one check.
struct CageCase {
  const char* name;
  SubdivCage (*make)();
};
const CageCase kCages[] = {{"cube", cube}, {"house", house}, {"sheet", sheet}};

// OpenSubdiv's own table for the cage, made as the build describes it, with
// the points of every level and of the end caps.
struct Reference {
  std::unique_ptr<Far::TopologyRefiner> refiner;
  std::unique_ptr<Far::PatchTable> table;
  // Laid out as the table's indices expect: the cage's vertices, then the refined vertices level
  // by level, then the end caps' local points.
  std::vector<P3> points;
};

Reference reference(const SubdivCage& cage, int level) {
  Far::TopologyDescriptor topology;
  topology.numVertices = static_cast<int>(cage.positions.size() / 3);
  topology.numFaces = static_cast<int>(cage.faceSizes.size());
  // The descriptor only points into the cage's arrays, so the cage has to stay alive until the
  // refiner has been created.
  topology.numVertsPerFace = cage.faceSizes.data();
  topology.vertIndicesPerFace = cage.faceVertices.data();
  Sdc::Options rules;
  // Border edges and corners stay sharp. This matters for the sheet, the one open cage; other
  // rules here would move its border away from the patches under test.
  rules.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER);
  using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
  Reference r;
  r.refiner.reset(Factory::Create(topology, Factory::Options(Sdc::SCHEME_CATMARK, rules)));
  r.refiner->RefineAdaptive(Far::TopologyRefiner::AdaptiveOptions(level));
  Far::PatchTableFactory::Options options(static_cast<unsigned>(level));
  // End caps come as B-spline patches of 16 points, like the regular ones, so one array of 16
  // weights serves every patch in the comparison.
  options.SetEndCapType(Far::PatchTableFactory::Options::ENDCAP_BSPLINE_BASIS);
  r.table.reset(Far::PatchTableFactory::Create(*r.refiner, options));
  const int refined = r.refiner->GetNumVerticesTotal();
  r.points.resize(static_cast<size_t>(refined + r.table->GetNumLocalPoints()));
  // Only the cage's own vertices are set here; the refined and local points are computed from them
  // below.
  for (size_t v = 0; v < static_cast<size_t>(topology.numVertices); ++v)
    r.points[v] = {cage.positions[3 * v], cage.positions[3 * v + 1], cage.positions[3 * v + 2]};
  P3* source = r.points.data();
  // Each level is interpolated from the one before, so the levels must run in rising order. The
  // destination starts just past the source level: for the cube, whose cage has 8 vertices, level
  // 1 starts at point 8.
  for (int l = 1; l <= r.refiner->GetMaxLevel(); ++l) {
    P3* destination = source + r.refiner->GetLevel(l - 1).GetNumVertices();
    Far::PrimvarRefiner(*r.refiner).Interpolate(l, source, destination);
    source = destination;
  }
  // Must follow the loop, since local points are weighted sums of refined vertices. The results go
  // behind the last refined vertex.
  r.table->ComputeLocalPointValues(r.points.data(), r.points.data() + refined);
  return r;
}

P3 controlPoint(const SubdivPatches& patches, size_t patch, int k) {
  // A patch takes 48 floats, 16 points of 3 coordinates. Point 5 of patch 2 starts at 96 + 15 =
  // 111.
  const float* p = &patches.controlPoints[48 * patch + static_cast<size_t>(3 * k)];
  return {p[0], p[1], p[2]};
}

// The cubic weights for i from 0 to 3; they add up to 1, as at t = 0.5, where they are 1/8, 3/8,
// 3/8 and 1/8.
double bernstein(int i, double t) {
  const double s = 1 - t;
  const double b[4] = {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
  return b[i];
}

// The first index i follows u and j follows v, so points 0 to 3 lie along v = 0. edgeCurve depends
// on the same order.
P3 evaluateBezier(const SubdivPatches& patches, size_t patch, double u, double v) {
  P3 sum;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      sum.AddWithWeight(controlPoint(patches, patch, 4 * j + i), bernstein(i, u) * bernstein(j, v));
  return sum;
}

// A failed build is recorded but does not stop the caller, which then gets whatever patches hold.
SubdivPatches build(const SubdivCage& cage, int level) {
  SubdivPatches patches;
  std::string error;
  EXPECT_TRUE(buildSubdivPatches(cage, level, patches, error)) << error;
  EXPECT_EQ(patches.controlPoints.size(), 48 * patches.patches.size());
  return patches;
}

TEST(SubdivPatches, CubeCountsAreOpenSubdivs) {
  // Measured with OpenSubdiv 3.5: adaptive refinement, B-spline end caps.
  const struct {
    int level;
    size_t patches;
  } rows[] = {{1, 24}, {2, 96}, {3, 168}, {4, 240}};
  // The counts can be derived. Level 1 splits 6 faces into 24 quads, each touching a cube corner.
  // Every further level splits those 24 into four, one still at the corner and three regular,
  // adding 72: 96, 168, 240.
  for (const auto& row : rows) {
    const SubdivPatches patches = build(cube(), row.level);
    EXPECT_EQ(patches.patches.size(), row.patches) << "level " << row.level;
    // Three end caps around each of the 8 corners (valence 3), at the last
    // level; regular patches at every level.
    size_t endCaps = 0;
    for (const tessview::SubdivPatchInfo& info : patches.patches) {
      if (info.type == SubdivPatchType::EndCap) {
        ++endCaps;
        EXPECT_EQ(info.depth, row.level);
      }
      EXPECT_GE(info.depth, 1) << "level " << row.level;
      EXPECT_LE(info.depth, row.level) << "level " << row.level;
      // The cube is closed, so no patch may claim a border edge.
      EXPECT_EQ(info.boundaryEdges, 0) << "level " << row.level;
    }
    EXPECT_EQ(endCaps, 24u) << "level " << row.level;
  }
}

// Every patch's Bezier points give OpenSubdiv's own evaluation of the patch
// (its basis over its B-spline points, border rules included).
TEST(SubdivPatches, BezierPointsEvaluateAsOpenSubdivsPatches) {
  // The samples stay off 0 and 1: a point on a shared edge could be found in the neighbouring
  // patch, and the patchIndex check below would fail.
  const double samples[] = {0.05, 0.3, 0.5, 0.71, 0.95};
  for (const CageCase& c : kCages)
    for (int level = 1; level <= 4; ++level) {
      const SubdivCage cage = c.make();
      const SubdivPatches patches = build(cage, level);
      const Reference r = reference(cage, level);
      // Stops here on a mismatch, because the loops below index both sets with one running number.
      ASSERT_EQ(patches.patches.size(), static_cast<size_t>(r.table->GetNumPatchesTotal()))
          << c.name << " level " << level;
      const Far::PatchMap map(*r.table);
      // Counts across all patch arrays, so the build must also keep the table's order of patches.
      size_t patch = 0;
      for (int array = 0; array < r.table->GetNumPatchArrays(); ++array)
        for (int i = 0; i < r.table->GetNumPatches(array); ++i, ++patch) {
          const Far::PatchParam param = r.table->GetPatchParam(array, i);
          const std::string row = std::string(c.name) + " level " + std::to_string(level) +
                                  " patch " + std::to_string(patch);
          EXPECT_EQ(patches.patches[patch].depth, param.GetDepth()) << row;
          EXPECT_EQ(patches.patches[patch].transitionEdges, param.GetTransition()) << row;
          // The low four bits of the mask stand for the edges, bit e for edge e as in edgeCurve.
          EXPECT_EQ(patches.patches[patch].boundaryEdges, param.GetBoundary() & 0xf) << row;
          EXPECT_EQ(patches.patches[patch].type == SubdivPatchType::Regular, param.IsRegular())
              << row;
          for (double s : samples)
            for (double t : samples) {
              double u = s, v = t;
              // Turns the patch's own (s, t) into coordinates of the base face, which FindPatch
              // and EvaluateBasis take. In a quad's depth 1 patch on the right, s = 0.3 becomes u
              // = 0.5 + 0.15 = 0.65. The Bezier side below keeps s and t.
              param.Unnormalize(u, v);
              const Far::PatchTable::PatchHandle* handle = map.FindPatch(param.GetFaceId(), u, v);
              ASSERT_NE(handle, nullptr) << row;
              ASSERT_EQ(handle->patchIndex, static_cast<int>(patch)) << row;
              double w[16];
              r.table->EvaluateBasis(*handle, u, v, w);
              const Far::ConstIndexArray cvs = r.table->GetPatchVertices(*handle);
              P3 expected;
              for (int k = 0; k < 16; ++k)
                if (w[k] != 0)
                  expected.AddWithWeight(r.points[static_cast<size_t>(cvs[k])], w[k]);
              EXPECT_LT(distance(evaluateBezier(patches, patch, s, t), expected), 1e-5)
                  << row << " at (" << s << ", " << t << ")";
            }
        }
    }
}

// An edge's Bezier curve, in the order of its parameter.
using Curve = std::array<P3, 4>;
Curve edgeCurve(const SubdivPatches& patches, size_t patch, int edge) {
  // Edges 0 to 3 are v = 0, u = 1, v = 1 and u = 0, matching the bits of the boundary and
  // transition masks. Each is listed with its parameter rising, not walked around the patch.
  static const int kEdges[4][4] = {{0, 1, 2, 3}, {3, 7, 11, 15}, {12, 13, 14, 15}, {0, 4, 8, 12}};
  Curve curve;
  for (int i = 0; i < 4; ++i)
    curve[static_cast<size_t>(i)] = controlPoint(patches, patch, kEdges[edge][i]);
  return curve;
}

// The curve over t in [0, 1/2] (first) or [1/2, 1], by de Casteljau.
Curve half(const Curve& c, bool first) {
  // With control values 0, 1, 2, 3 the midpoints are 0.5, 1.5, 2.5, then 1 and 2, then m = 1.5.
  // The halves are 0, 0.5, 1, 1.5 and 1.5, 2, 2.5, 3, sharing m.
  const P3 a = lerp(c[0], c[1], 0.5), b = lerp(c[1], c[2], 0.5), d = lerp(c[2], c[3], 0.5);
  const P3 ab = lerp(a, b, 0.5), bd = lerp(b, d, 0.5), m = lerp(ab, bd, 0.5);
  return first ? Curve{c[0], a, ab, m} : Curve{m, bd, d, c[3]};
}

// The largest distance between the curves' points, in either direction.
double curveDistance(const Curve& a, const Curve& b) {
  // Two patches may run along a common edge in opposite directions, so the better of both orders
  // counts. Comparing control points is enough: a cubic over a fixed interval has just one set of
  // them.
  double forward = 0, backward = 0;
  for (size_t i = 0; i < 4; ++i) {
    forward = std::max(forward, distance(a[i], b[i]));
    backward = std::max(backward, distance(a[i], b[3 - i]));
  }
  return std::min(forward, backward);
}

// The patches (other than patch) with an edge on curve, within tolerance.
std::vector<size_t> patchesAlong(const SubdivPatches& patches, size_t patch, const Curve& curve) {
  std::vector<size_t> found;
  for (size_t other = 0; other < patches.patches.size(); ++other)
    for (int edge = 0; edge < 4 && other != patch; ++edge)
      if (curveDistance(edgeCurve(patches, other, edge), curve) < 1e-5) {
        found.push_back(other);
        // A patch is listed once even if several of its edges match, so the callers' sizes count
        // patches.
        break;
      }
  return found;
}

// Each inner edge is another patch's edge, at the same depth; each
// transition edge is, in its two halves, the edges of two patches one
// level finer: the T-junctions a stage must tessellate as two halves.
TEST(SubdivPatches, EdgesMeetTheirNeighboursAndTransitionEdgesTheirHalves) {
  for (const CageCase& c : kCages)
    for (int level = 1; level <= 4; ++level) {
      const SubdivPatches patches = build(c.make(), level);
      size_t transitions = 0;
      for (size_t patch = 0; patch < patches.patches.size(); ++patch) {
        // Each edge takes one of three ways: border, plain inner edge or transition edge. The
        // flags choose the way and the geometry has to agree with them.
        const tessview::SubdivPatchInfo& info = patches.patches[patch];
        for (int edge = 0; edge < 4; ++edge) {
          const std::string row = std::string(c.name) + " level " + std::to_string(level) +
                                  " patch " + std::to_string(patch) + " edge " +
                                  std::to_string(edge);
          const Curve curve = edgeCurve(patches, patch, edge);
          if (info.boundaryEdges & (1 << edge)) {
            // Another patch lying on a border edge would mean the flag is wrong.
            EXPECT_TRUE(patchesAlong(patches, patch, curve).empty()) << row;
            continue;
          }
          if (!(info.transitionEdges & (1 << edge))) {
            const std::vector<size_t> whole = patchesAlong(patches, patch, curve);
            if (!whole.empty()) {
              EXPECT_EQ(whole.size(), 1u) << row;
              EXPECT_EQ(patches.patches[whole[0]].depth, info.depth) << row;
              continue;
            }
            // Else the edge is half of a coarser patch's transition edge,
            // found from that side below; it is no patch's whole edge.
            bool inCoarser = false;
            // Searches every transition edge of every patch, both halves, since nothing in the
            // patches says which one is the neighbour.
            for (size_t other = 0; other < patches.patches.size(); ++other)
              for (int e = 0; e < 4; ++e)
                if (patches.patches[other].transitionEdges & (1 << e))
                  for (bool first : {true, false})
                    inCoarser =
                        inCoarser ||
                        curveDistance(half(edgeCurve(patches, other, e), first), curve) < 1e-5;
            EXPECT_TRUE(inCoarser) << row << ": meets no patch";
            continue;
          }
          ++transitions;
          // The finer neighbours each cover half, so no patch may match the whole edge.
          EXPECT_TRUE(patchesAlong(patches, patch, curve).empty()) << row;
          for (bool first : {true, false}) {
            const std::vector<size_t> finer = patchesAlong(patches, patch, half(curve, first));
            // Has to stop the test on failure, because finer[0] is read next.
            ASSERT_EQ(finer.size(), 1u) << row << (first ? " first" : " second") << " half";
            EXPECT_EQ(patches.patches[finer[0]].depth, info.depth + 1) << row;
          }
        }
      }
      // Past level 2, extraordinary vertices are refined further than the rest.
      if (c.make != sheet && level > 2) {
        // At level 2 all 96 patches of the cube have depth 2, so no edge changes depth. Level 3
        // splits only the corner patches, whose regular neighbours stay at depth 2, and transition
        // edges appear.
        EXPECT_GT(transitions, 0u) << c.name << " level " << level;
      }
    }
}

TEST(SubdivPatches, RefusesWhatItCannotRefine) {
  SubdivCage shortFace = cube();
  // The sizes still add up to the 24 indices given, so only the short face is at fault. Two faces
  // are short and the message must name the first, counting from 1.
  shortFace.faceSizes = {2, 4, 4, 4, 4, 4, 2};
  SubdivCage farIndex = cube();
  // Entry 5 belongs to the second face, and 8 is just past the last vertex, 7.
  farIndex.faceVertices[5] = 8;
  SubdivCage notFinite = cube();
  // Entry 4 is the y of vertex 1.
  notFinite.positions[4] = std::numeric_limits<float>::infinity();
  SubdivCage extra = cube();
  // 25 indices for faces that use 24.
  extra.faceVertices.push_back(0);
  const struct {
    const char* name;
    SubdivCage cage;
    int level;
    const char* error;
  } rows[] = {
      {"level 0", cube(), 0, "subdivision level 0 (accepted: 1 to 6)"},
      {"level 7", cube(), 7, "subdivision level 7 (accepted: 1 to 6)"},
      {"no faces",
       {{0, 0, 0}, {}, {}},
       3,
       "subdivision cage has no faces (accepted: a mesh of polygons)"},
      {"short face", shortFace, 3, "subdivision cage face 1 has 2 vertices (accepted: 3 or more)"},
      {"far index", farIndex, 3, "subdivision cage face 2 has vertex index 8 (accepted: 0 to 7)"},
      {"not finite", notFinite, 3,
       "subdivision cage has a coordinate inf (accepted: finite coordinates)"},
      {"extra", extra, 3,
       "subdivision cage has 1 face vertices beyond its faces (accepted: one index a face "
       "vertex)"},
  };
  for (const auto& row : rows) {
    SubdivPatches patches;
    // One patch is put in beforehand, so the size check at the end shows that a refused build
    // leaves the caller's patches in place.
    patches.patches.resize(1);
    std::string error;
    EXPECT_FALSE(buildSubdivPatches(row.cage, row.level, patches, error)) << row.name;
    // The whole text is compared, so a change of wording or of an accepted range must be made here
    // too.
    EXPECT_EQ(error, row.error) << row.name;
    EXPECT_EQ(patches.patches.size(), 1u) << row.name;
  }
}

} // namespace
