/*
 * Turns the command's options into what a frame is drawn from. The scene's descriptor says which
 * kind of input it takes; that input is read or generated into a SceneBuildInput, and the
 * descriptor's build function makes the Scene from it. The stage choice and the frame state are
 * then derived from the same options, and the frame state also needs the built scene for its
 * fitted distance. Loading failures come back as false with a message naming the option concerned.
 */
#include "tessview/modes/scene_loading.h"

#include "tessview/io/bezier_file.h"
#include "tessview/io/mesh_file.h"
#include "tessview/io/mesh_normals.h"
#include "tessview/core/patch_view.h"
#include "tessview/core/scenes.h"
#include "tessview/subdiv/subdiv_patches.h"

namespace tessview {

namespace {

// The --mesh file through the mesh reader module; broken (when given) set
// where the module itself is missing.
bool readMeshOption(const Options& options, MeshData& mesh, std::string& error, bool* broken) {
  // *broken is only ever set to true here, never cleared, so a caller that passes it must start it
  // at false.
  if (!meshReaderReady(error)) {
    error = "tessview: " + error;
    if (broken)
      *broken = true;
    return false;
  }
  if (!loadMesh(options.mesh, mesh, error)) {
    error = "tessview: --mesh " + error;
    return false;
  }
  return true;
}

// The mesh file's polygons refined to the options' level: the subdiv
// scene's patches.
bool readSubdivPatches(const Options& options, SceneBuildInput& input, std::string& error,
                       bool* broken) {
  MeshData mesh;
  if (!readMeshOption(options, mesh, error, broken))
    return false;
  SubdivCage cage;
  for (const tesskit::Vector3& p : mesh.polygons.positions)
    cage.positions.insert(cage.positions.end(), {p.x, p.y, p.z});
  cage.faceSizes = mesh.polygons.faceSizes;
  cage.faceVertices = mesh.polygons.faceVertices;
  SubdivPatches patches;
  // The path is added to the message here because the builder is given only the cage and cannot
  // name the file.
  if (!buildSubdivPatches(cage, options.subdivLevel, patches, error)) {
    error = "tessview: --mesh '" + options.mesh + "': " + error;
    return false;
  }
  input.controlPoints = std::move(patches.controlPoints);
  input.subdivPatches = std::move(patches.patches);
  return true;
}

// Reads the scene's file, if it has one, into the input it is built from.
bool readSceneInput(const Options& options, const SceneDescriptor& scene, SceneBuildInput& input,
                    Heightmap& heightmap, std::string& error, bool* broken, std::string* notice) {
  switch (scene.input) {
  case SceneInput::None:
    return true;
  case SceneInput::Heightmap:
    // A terrain without a file is no error: it gets the generated heightmap. For a mesh, below, an
    // empty path means no displacement, and the heightmap stays empty.
    if (options.heightmap.empty()) {
      heightmap = generatedHeightmap();
      return true;
    }
    if (!readHeightmap(options.heightmap, heightmap, error)) {
      error = "tessview: --heightmap " + error;
      return false;
    }
    return true;
  case SceneInput::Mesh: {
    MeshData mesh;
    if (!readMeshOption(options, mesh, error, broken))
      return false;
    if (!options.heightmap.empty() && !readHeightmap(options.heightmap, heightmap, error)) {
      error = "tessview: --heightmap " + error;
      return false;
    }
    // The normals must be settled before the corners are copied out below, since the copies take
    // their values.
    switch (options.normals) {
    case MeshNormals::File:
      if (notice && mesh.normalsFromFile && options.surface != Surface::Flat &&
          normalsAreFaceNormals(mesh.triangles))
        *notice = std::string("tessview: the mesh's normals are its faces' own, so the ") +
                  surfaceName(options.surface) + " surface stays flat; --normals smooth smooths it";
      break;
    case MeshNormals::Smooth:
      useSmoothNormals(mesh.triangles);
      break;
    case MeshNormals::Flat:
      useFlatNormals(mesh.triangles);
      break;
    }
    std::vector<SceneVertex> corners;
    corners.reserve(mesh.triangles.size() * 3);
    // Corners are written out triangle by triangle with no sharing, so 2 triangles give 6
    // vertices.
    for (const MeshTriangle& triangle : mesh.triangles)
      for (const MeshCorner& c : triangle.corners)
        corners.push_back({{c.position.x, c.position.y, c.position.z},
                           {c.normal.x, c.normal.y, c.normal.z},
                           {c.uv.x, c.uv.y}});
    input.meshCorners = std::move(corners);
    return true;
  }
  case SceneInput::SubdivCage:
    return readSubdivPatches(options, input, error, broken);
  case SceneInput::BezierPatches: {
    std::vector<BezierPatch> patches;
    if (!readBezierPatches(options.patches, patches, error)) {
      error = "tessview: --patches " + error;
      return false;
    }
    std::vector<float> points;
    // 48 floats a patch is 16 points of x, y and z, so 2 patches reserve 96.
    points.reserve(patches.size() * 48);
    for (const BezierPatch& patch : patches)
      for (const auto& point : patch.points)
        points.insert(points.end(), point, point + 3);
    input.controlPoints = std::move(points);
    return true;
  }
  }
  // Every case above returns, so only a value that none of them names gets here.
  return false;
}

} // namespace

bool loadScene(const Options& options, Scene& scene, Heightmap& heightmap, std::string& error,
               bool* broken, std::string* notice) {
  // Cleared first, so that a scene that reads no heightmap does not keep the one from an earlier
  // load. On failure the heightmap may thus have changed, while scene is assigned only after the
  // input was read.
  heightmap = Heightmap();
  const SceneDescriptor& d = sceneDescriptor(options.scene);
  SceneBuildInput input;
  input.domain = options.settings.domain;
  input.grid = options.grid;
  if (!readSceneInput(options, d, input, heightmap, error, broken, notice))
    return false;
  scene = d.build(input);
  return true;
}

SceneStageChoice stageChoice(const Options& options, const TessSettings& settings) {
  SceneStageChoice choice;
  choice.scene = options.scene;
  choice.settings = settings;
  choice.lod = options.lod;
  choice.cull = options.cull;
  choice.surface = options.surface;
  choice.phongAlpha = options.phongAlpha;
  // Must agree with the mesh half of the test for raised in frameState, or a displaced mesh would
  // get a height scale of 0.
  choice.displaced = options.scene == SceneKind::Mesh && !options.heightmap.empty();
  return choice;
}

// All three conditions must hold: a Fixed rule with culling on still gives false.
bool takesSetLevels(const SceneStageChoice& choice) {
  // The subdiv scene's transition edges take the segments of both their
  // halves, whatever the rule.
  return choice.lod == LevelRule::Fixed && !choice.cull && choice.scene != SceneKind::Subdiv;
}

FrameState frameState(const Options& options, const Scene& scene, const TessSettings& settings,
                      const View& view, int width, int height, float time) {
  const float fitted = fittedDistance(scene);
  // The casts come before the division: 1920 by 1080 gives about 1.78, where integers would give
  // 1. height must not be 0.
  const ViewTransforms t =
      viewTransforms(view, static_cast<float>(width) / static_cast<float>(height), fitted);
  FrameState state;
  state.mvp = t.mvp;
  state.modelView = t.modelView;
  state.normalMatrix = t.normalMatrix;
  state.eye = t.eye;
  state.viewport[0] = static_cast<float>(width);
  state.viewport[1] = static_cast<float>(height);
  state.settings = settings;
  // The terrain is fitted to a width of 1, so its relief is the fraction;
  // so is a displaced mesh's.
  const bool raised = sceneDescriptor(options.scene).input == SceneInput::Heightmap ||
                      (options.scene == SceneKind::Mesh && !options.heightmap.empty());
  // A terrain is raised even when its heightmap was generated, since the test looks at the scene's
  // input kind and not at the path; a mesh needs a path.
  state.heightScale = raised ? options.terrainHeight : 0.0f;
  state.time = time;
  state.fittedDistance = fitted;
  state.edgePixels = options.edgePixels;
  return state;
}

} // namespace tessview
