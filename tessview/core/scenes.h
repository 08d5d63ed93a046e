#pragma once
// The scenes as descriptors: one row a scene says all that the rest of
// tessview needs to know of it (its name, domain, patch size, lighting,
// default grid, the file it is read from, how it is built and its built-in
// stages). Each scene's row lives in its own file (scenes/<name>.cpp) and
// sceneTable() lists them in SceneKind's order, so a new scene is one file
// and one line of the table. Pure: no GL, no files (the loader in modes/
// reads the scene's file into a SceneBuildInput).

#include "tessview/core/builtin_shaders.h"
#include "tessview/core/scene.h"
#include "tessview/subdiv/subdiv_patches.h"
#include "tessview/core/tess_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessview {

struct SceneStageChoice;

// The file a scene is read from, and the option naming it.
enum class SceneInput {
  None,          // made from the options alone
  Heightmap,     // --heightmap, optional (a built-in one without it)
  Mesh,          // --mesh, required
  BezierPatches, // --patches, required
  SubdivCage,    // --mesh, required: its polygons, refined (--subdiv-level)
};

// The plain data a scene is built from: the options' and its file's.
struct SceneBuildInput {
  Domain domain = Domain::Triangles;    // --domain, for scenes without their own
  int grid = 4;                         // --grid
  std::vector<SceneVertex> meshCorners; // the mesh's triangles, 3 corners each
  std::vector<float> controlPoints;     // the Bezier patches', x y z each
  // The subdivision patches' type, depth and edges, one a patch; their
  // points are controlPoints.
  std::vector<SubdivPatchInfo> subdivPatches;
};

// The points whose convex hull holds a patch's surface, for culling.
enum class SceneHull {
  Corners,       // flat patches: the domain's corners
  RaisedCorners, // the terrain: the corners at height 0 and at heightScale
  ControlNet,    // the control points (the surface stages take their own)
};

struct SceneDescriptor {
  SceneKind kind;
  const char* name; // --scene's value
  // The domain the scene's patches are made for, or none: the --domain setting.
  std::optional<Domain> fixedDomain;
  int verticesPerPatch; // 0: the domain's (patchVertexCount)
  bool lit;             // drawn with the lit fragment stage and normals
  int defaultGrid;      // --grid's default with this scene
  SceneInput input;
  const char* inputOption;   // "--mesh", or nullptr when no file is needed
  const char* inputAccepted; // what the option takes, for its error
  bool surfaces;             // takes --surface (flat, PN or Phong)
  bool cage;                 // has a control cage (--cage)
  // The patch vertex at each corner of the domain (a quad's c0..c3; a
  // triangle's first three).
  int corners[4];
  SceneHull hull;
  Scene (*build)(const SceneBuildInput& input);
  StageSources (*stages)(const SceneStageChoice& choice);
  bool grid = false;      // made of --grid's N x N patches
  bool marked = false;    // one patch, whose overlay marks its outer edges (their
                          // directions and labels)
  bool displaced = false; // takes --heightmap and --height to displace its surface
};

// Every scene, in SceneKind's order.
struct SceneTable {
  const SceneDescriptor* const* rows;
  size_t count;
  struct Iterator {
    const SceneDescriptor* const* at;
    const SceneDescriptor& operator*() const { return **at; }
    Iterator& operator++() {
      ++at;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at != other.at; }
  };
  Iterator begin() const { return {rows}; }
  Iterator end() const { return {rows + count}; }
};
SceneTable sceneTable();

const SceneDescriptor& sceneDescriptor(SceneKind kind);

// The scene named so, false when none is.
bool sceneByName(const std::string& name, SceneKind& kind);

// Every scene's name, in the table's order.
std::vector<std::string> sceneNames();

// The domain of the scene's patches: its own, or the setting's.
Domain sceneDomain(const SceneDescriptor& scene, Domain setting);

// The vertices of each of the scene's patches for that domain.
int scenePatchVertices(const SceneDescriptor& scene, Domain domain);

// Each scene's row, in its own file under scenes/.
extern const SceneDescriptor kPatchScene;
extern const SceneDescriptor kGridScene;
extern const SceneDescriptor kTerrainScene;
extern const SceneDescriptor kMeshScene;
extern const SceneDescriptor kBezierScene;
extern const SceneDescriptor kSubdivScene;

} // namespace tessview
