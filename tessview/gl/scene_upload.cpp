#include "tessview/gl/scene_upload.h"

#include "tessview/core/scene_shaders.h"
#include "tessview/core/scenes.h"

#include <tesskit/util/data_buffer.h>

using tesskit::ShaderProgram;

namespace tessview {

namespace {

bool loadStage(ShaderProgram& program, const std::string& text, GLenum type) {
  tesskit::DataBuffer source(const_cast<char*>(text.data()), static_cast<int32_t>(text.size()));
  return program.loadShader(&source, type);
}

} // namespace

bool SceneUpload::create(const Scene& scene, int mapWidth, int mapHeight,
                         const std::vector<float>& map, std::string& error) {
  renderer_.create();
  renderer_.upload(scene);
  hasHeightmap = !map.empty();
  if (hasHeightmap && !heightmap.create(mapWidth, mapHeight, map, error))
    return false;
  if (sceneDescriptor(scene.kind).cage) {
    Scene cage;
    cage.kind = scene.kind;
    cage.verticesPerPatch = 2;
    cage.vertices = bezierCageLines(scene);
    cageRenderer.create();
    cageRenderer.upload(cage);
    const StageSources sources = cageSources();
    cageProgram = std::make_unique<ShaderProgram>();
    if (!loadStage(*cageProgram, sources.vertex, GL_VERTEX_SHADER) ||
        !loadStage(*cageProgram, sources.fragment, GL_FRAGMENT_SHADER) || !cageProgram->link()) {
      error = "the cage's stages do not build: " + cageProgram->getLog();
      return false;
    }
  }
  return true;
}

void SceneUpload::bindHeightmap() const {
  if (hasHeightmap)
    heightmap.bind();
}

void SceneUpload::drawCage(const FrameState& state) {
  if (cageProgram)
    cageRenderer.drawLines(*cageProgram, state);
}

} // namespace tessview
