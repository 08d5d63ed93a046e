// runInteractive for the tessview program: the window is the module
// tessview-window.so (window_module.cpp), loaded here, so that the other
// modes never load its libraries.
#include "tessview/modes/modes.h"

#include "tessview/platform/module_loader.h"

#include <cstdio>

namespace tessview {

int runInteractive(const Options& options) {
  std::string error;
  auto run = reinterpret_cast<int (*)(const Options&)>(
      moduleEntry(TESSVIEW_WINDOW_MODULE, "tessview_run_window", "the window", error));
  if (!run) {
    std::fprintf(stderr, "tessview: %s\n", error.c_str());
    return 1;
  }
  return run(options);
}

} // namespace tessview
