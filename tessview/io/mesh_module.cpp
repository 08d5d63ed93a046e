// The mesh reader as a module of its own, which tessview loads only for the
// mesh scene (mesh_on_demand.cpp): assimp and its libraries then cost
// nothing at the start of every other run.
#include "tessview/io/mesh_file.h"

extern "C" __attribute__((visibility("default"))) bool
tessview_load_mesh(const std::string& path, tessview::MeshData& mesh, std::string& error) {
  return tessview::loadMesh(path, mesh, error);
}
