// loadMesh for the tessview program: the module with the mesh reader
// (mesh_module.cpp) is loaded at the first call, from beside the program
// or from its installed place relative to it; never from the current folder
// or a path the environment gives.
#include "mesh_file.h"

#include "quoted.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace tessview {

namespace {

using LoadMesh = bool (*)(const std::string&, MeshData&, std::string&);

// The folder of the running program, from /proc/self/exe.
std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return std::string();
  const std::string program(path, static_cast<size_t>(n));
  return program.substr(0, program.rfind('/') + 1);
}

LoadMesh loadModule(std::string& error) {
  const std::string folder = programFolder();
  if (folder.empty()) {
    error = "cannot find the mesh reader: /proc/self/exe cannot be read";
    return nullptr;
  }
  std::string tried;
  for (const std::string& place :
       {folder + TESSVIEW_MESH_MODULE, folder + TESSVIEW_MESH_MODULE_INSTALLED}) {
    void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = ::dlerror();
      tried += (tried.empty() ? "" : "; ") + std::string(why ? why : place.c_str());
      continue;
    }
    if (void* entry = ::dlsym(module, "tessview_load_mesh"))
      return reinterpret_cast<LoadMesh>(entry);
    error = "the mesh reader " + quoted(place) + " has no entry tessview_load_mesh";
    return nullptr;
  }
  error = "cannot load the mesh reader: " + tried;
  return nullptr;
}

} // namespace

// The module's entry, loaded at the first call.
static LoadMesh entry(std::string& error) {
  static std::string moduleError;
  static const LoadMesh load = loadModule(moduleError);
  if (!load)
    error = moduleError;
  return load;
}

bool meshReaderReady(std::string& error) { return entry(error) != nullptr; }

bool loadMesh(const std::string& path, MeshData& mesh, std::string& error) {
  const LoadMesh load = entry(error);
  return load && load(path, mesh, error);
}

} // namespace tessview
