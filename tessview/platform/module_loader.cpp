#include "tessview/platform/module_loader.h"

#include "tessview/core/quoted.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace tessview {

namespace {

// The folder of the running program, from /proc/self/exe.
std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return std::string();
  const std::string program(path, static_cast<size_t>(n));
  return program.substr(0, program.rfind('/') + 1);
}

} // namespace

void* moduleEntry(const char* module, const char* entry, const char* what, std::string& error) {
  const std::string folder = programFolder();
  if (folder.empty()) {
    error = std::string("cannot find ") + what + ": /proc/self/exe cannot be read";
    return nullptr;
  }
  std::string tried;
  for (const std::string& place :
       {folder + module, folder + TESSVIEW_MODULE_DIR_FROM_BIN + "/" + module}) {
    void* loaded = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!loaded) {
      const char* why = ::dlerror();
      tried += (tried.empty() ? "" : "; ") + std::string(why ? why : place.c_str());
      continue;
    }
    if (void* address = ::dlsym(loaded, entry))
      return address;
    error = std::string(what) + " " + quoted(place) + " has no entry " + entry;
    return nullptr;
  }
  error = std::string("cannot load ") + what + ": " + tried;
  return nullptr;
}

} // namespace tessview
