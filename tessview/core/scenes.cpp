/*
 * Finds a scene's descriptor by kind or by name, and works out the domain and patch size its
 * patches use. The lookups share one constant table of pointers. A search by name walks it in
 * order, while a kind is used directly as an index, so the table's order must follow the enum.
 */
#include "tessview/core/scenes.h"

namespace tessview {

namespace {

// In SceneKind's order: sceneDescriptor indexes it by kind.
const SceneDescriptor* const kTable[] = {&kPatchScene, &kGridScene,   &kTerrainScene,
                                         &kMeshScene,  &kBezierScene, &kSubdivScene};

} // namespace

SceneTable sceneTable() { return {kTable, sizeof kTable / sizeof kTable[0]}; }

const SceneDescriptor& sceneDescriptor(SceneKind kind) {
  return *kTable[static_cast<size_t>(kind)];
}

// When no name matches, kind keeps the value the caller gave it.
bool sceneByName(const std::string& name, SceneKind& kind) {
  for (const SceneDescriptor& d : sceneTable())
    if (name == d.name) {
      kind = d.kind;
      return true;
    }
  return false;
}

std::vector<std::string> sceneNames() {
  std::vector<std::string> names;
  for (const SceneDescriptor& d : sceneTable())
    names.push_back(d.name);
  return names;
}

Domain sceneDomain(const SceneDescriptor& scene, Domain setting) {
  return scene.fixedDomain ? *scene.fixedDomain : setting;
}

int scenePatchVertices(const SceneDescriptor& scene, Domain domain) {
  return scene.verticesPerPatch > 0 ? scene.verticesPerPatch
                                    : patchVertexCount(sceneDomain(scene, domain));
}

} // namespace tessview
