#pragma once
// The scene the options ask for, built from its files (mesh, Bezier patches,
// heightmap), and the state every frame of it is drawn with. No GL.

#include "tessview/core/explorer.h"
#include "tessview/io/heightmap_file.h"
#include "tessview/core/options.h"
#include "tessview/core/scene.h"
#include "tessview/gl/scene_renderer.h"
#include "tessview/core/scene_shaders.h"

#include <string>

namespace tessview {

// False, with error set to one line starting "tessview: " (bad usage: the
// caller ends with status 2), when a file cannot be read or holds no usable
// scene; with *broken (when given) set too when the fault is tessview's own
// (its mesh reader cannot be loaded: status 1). The heightmap is the
// terrain's (the built-in one without --heightmap), the mesh's --heightmap
// (empty without it) and empty for other scenes. The mesh's normals are
// chosen by --normals; *notice (when given) is set to one line for standard
// error when the file's normals are all its faces' own under a curved
// surface, which then stays flat; left as it was otherwise.
bool loadScene(const Options& options, Scene& scene, Heightmap& heightmap, std::string& error,
               bool* broken = nullptr, std::string* notice = nullptr);

// The built-in stages' choice for the options.
SceneStageChoice stageChoice(const Options& options, const TessSettings& settings);
// True when the built-in stages of the choice take the set levels as they are.
bool takesSetLevels(const SceneStageChoice& choice);

// The frame state of a view of the scene in a picture of width x height.
FrameState frameState(const Options& options, const Scene& scene, const TessSettings& settings,
                      const View& view, int width, int height, float time);

} // namespace tessview
