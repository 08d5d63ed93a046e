#include "tessview/core/uniform_contract.h"

#include <algorithm>

namespace tessview {

const std::vector<std::string>& tessviewUniforms() {
  static const std::vector<std::string> names = {
      "mvp",      "modelView",      "normalMatrix", "eye",
      "viewport", "tessInner",      "tessOuter",    "heightScale",
      "time",     "fittedDistance", "edgePixels",   "heightmap"};
  return names;
}

std::vector<std::string> unsetUniforms(const std::vector<std::string>& active) {
  const std::vector<std::string>& set = tessviewUniforms();
  std::vector<std::string> unset;
  for (const std::string& name : active)
    if (std::find(set.begin(), set.end(), name) == set.end())
      unset.push_back(name);
  return unset;
}

std::string unsetUniformLine(const std::string& name) {
  return "uniform " + name + " is not set by tessview; it reads 0";
}

} // namespace tessview
