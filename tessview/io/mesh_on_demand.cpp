// loadMesh for the tessview program: the module with the mesh reader
// (mesh_module.cpp) is loaded at the first call (module_loader.h).
#include "tessview/io/mesh_file.h"

#include "tessview/platform/module_loader.h"

#include <string>

namespace tessview {

namespace {

using LoadMesh = bool (*)(const std::string&, MeshData&, std::string&);

// The module's entry, loaded at the first call.
LoadMesh entry(std::string& error) {
  static std::string moduleError;
  static const LoadMesh load = reinterpret_cast<LoadMesh>(
      moduleEntry(TESSVIEW_MESH_MODULE, "tessview_load_mesh", "the mesh reader", moduleError));
  if (!load)
    error = moduleError;
  return load;
}

} // namespace

bool meshReaderReady(std::string& error) { return entry(error) != nullptr; }

bool loadMesh(const std::string& path, MeshData& mesh, std::string& error) {
  const LoadMesh load = entry(error);
  return load && load(path, mesh, error);
}

} // namespace tessview
