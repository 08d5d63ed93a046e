#pragma once
// Settings for the tables of the explorer's tests, and the text that names a
// row in a failure message.

#include "tessview/core/tess_settings.h"

#include <string>

namespace tessview {

inline TessSettings makeSettings(Domain domain, Spacing spacing, bool points, float inner0,
                                 float inner1, float o0, float o1, float o2, float o3) {
  TessSettings s;
  s.domain = domain;
  s.spacing = spacing;
  s.pointMode = points;
  s.inner[0] = inner0;
  s.inner[1] = inner1;
  s.outer[0] = o0;
  s.outer[1] = o1;
  s.outer[2] = o2;
  s.outer[3] = o3;
  return s;
}

inline std::string describe(const TessSettings& s) {
  std::string text = std::string(domainName(s.domain)) + ", " + spacingName(s.spacing) +
                     (s.pointMode ? ", point_mode" : "") + ", inner";
  for (float level : s.inner)
    text += " " + std::to_string(level);
  text += ", outer";
  for (float level : s.outer)
    text += " " + std::to_string(level);
  return text;
}

} // namespace tessview
