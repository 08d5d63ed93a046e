#pragma once
// A scene's data on the driver: its patches' vertices (one SceneRenderer,
// which the picture, tessview's passes and the captures all draw through),
// the terrain's heightmap on texture unit 0, and a bezier scene's control
// cage with its program.
//
// Owns the renderer, the heightmap texture and the cage's program and
// buffer; the destructor frees them while a GL context is current. Copying
// is disabled. Needs OpenGL 4.1 with GLEW initialised.

#include "tessview/gl/heightmap_texture.h"
#include "tessview/core/scene.h"
#include "tessview/gl/scene_renderer.h"

#include <tesskit/shaders/shader_program.h>

#include <memory>
#include <string>
#include <vector>

namespace tessview {

class SceneUpload {
public:
  SceneUpload() = default;
  SceneUpload(const SceneUpload&) = delete;
  SceneUpload& operator=(const SceneUpload&) = delete;

  // Uploads the scene's vertices, the heightmap (width x height values 0..1,
  // rows top first; none when empty) and, for a scene with a cage, the cage.
  // False with error (one line) when the driver refuses the heightmap or the
  // cage's stages do not build.
  bool create(const Scene& scene, int mapWidth, int mapHeight, const std::vector<float>& map,
              std::string& error);

  SceneRenderer& renderer() { return renderer_; }
  const SceneRenderer& renderer() const { return renderer_; }
  // Binds the heightmap to texture unit 0, where the scene has one.
  void bindHeightmap() const;
  // Draws the control cage's lines, where the scene has one.
  void drawCage(const FrameState& state);

private:
  SceneRenderer renderer_;
  HeightmapTexture heightmap;
  bool hasHeightmap = false;
  std::unique_ptr<tesskit::ShaderProgram> cageProgram;
  SceneRenderer cageRenderer;
};

} // namespace tessview
