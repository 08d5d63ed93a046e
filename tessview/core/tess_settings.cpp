#include "tessview/core/tess_settings.h"

namespace tessview {

const char* domainName(Domain domain) {
  switch (domain) {
  case Domain::Triangles:
    return "triangles";
  case Domain::Quads:
    return "quads";
  case Domain::Isolines:
    return "isolines";
  }
  return "triangles";
}

const char* spacingName(Spacing spacing) {
  switch (spacing) {
  case Spacing::Equal:
    return "equal";
  case Spacing::FractionalEven:
    return "fractional_even";
  case Spacing::FractionalOdd:
    return "fractional_odd";
  }
  return "equal";
}

// The domain names are GLSL's own layout words.
const char* domainLayout(Domain domain) { return domainName(domain); }

const char* spacingLayout(Spacing spacing) {
  switch (spacing) {
  case Spacing::Equal:
    return "equal_spacing";
  case Spacing::FractionalEven:
    return "fractional_even_spacing";
  case Spacing::FractionalOdd:
    return "fractional_odd_spacing";
  }
  return "equal_spacing";
}

int patchVertexCount(Domain domain) { return domain == Domain::Triangles ? 3 : 4; }

UsedLevels usedLevels(Domain domain) {
  switch (domain) {
  case Domain::Triangles:
    return {1, 3};
  case Domain::Quads:
    return {2, 4};
  case Domain::Isolines:
    return {0, 2};
  }
  return {1, 3};
}

} // namespace tessview
