// --export-stages: the built-in stages as files to start one's own from.
#include "tessview/modes/modes.h"

#include "tessview/modes/scene_loading.h"
#include "tessview/core/scene_shaders.h"
#include "tessview/core/vulkan_stage_text.h"

#include <tesskit/util/atomic_file.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tessview {

int exportStages(const Options& options) {
  StageSources sources = sceneSources(stageChoice(options, options.settings));
  if (options.api != Api::Gl) {
    // The same stages in the Vulkan form of the input contract, which GL
    // runs too (--api both).
    const std::vector<StageSource> vulkan =
        vulkanFormOfStages({{tesskit::kCompositeVertex, "", 1, sources.vertex},
                            {tesskit::kCompositeTessControl, "", 1, sources.control},
                            {tesskit::kCompositeTessEval, "", 1, sources.evaluation},
                            {tesskit::kCompositeFragment, "", 1, sources.fragment}});
    sources = {vulkan[0].text, vulkan[1].text, vulkan[2].text, vulkan[3].text};
  }
  const std::string base = options.exportDir + "/" + sceneName(options.scene);
  const std::vector<std::pair<std::string, const std::string*>> files = {
      {base + ".vert", &sources.vertex},
      {base + ".tesc", &sources.control},
      {base + ".tese", &sources.evaluation},
      {base + ".frag", &sources.fragment}};
  for (const auto& file : files) {
    std::error_code ignored;
    if (std::filesystem::symlink_status(file.first, ignored).type() !=
        std::filesystem::file_type::not_found) {
      std::fprintf(stderr,
                   "tessview: --export-stages: '%s' exists (accepted: a folder without the "
                   "scene's stage files; nothing is overwritten)\n",
                   file.first.c_str());
      return 2;
    }
  }
  std::error_code made;
  std::filesystem::create_directories(options.exportDir, made);
  if (made) {
    std::fprintf(stderr, "tessview: cannot make the folder '%s': %s\n", options.exportDir.c_str(),
                 made.message().c_str());
    return 1;
  }
  for (const auto& file : files) {
    int error = 0;
    if (!tesskit::writeFileAtomically(file.first.c_str(), file.second->data(), file.second->size(),
                                      &error)) {
      std::fprintf(stderr, "tessview: cannot write '%s': %s\n", file.first.c_str(),
                   std::strerror(error));
      return 1;
    }
    std::printf("exported %s\n", file.first.c_str());
  }
  return 0;
}

} // namespace tessview
