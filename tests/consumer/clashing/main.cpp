// A consumer with its own "math/vector.h", "util/string_utils.h", global
// Vector3 and global trim(), next to tesskit's headers and names.
#include "math/vector.h"
#include "util/string_utils.h"

#include <tesskit/math/matrix4.h>
#include <tesskit/math/vector.h>
#include <tesskit/util/string_utils.h>

#include <cstdio>

int main() {
  const Vector3 mine{1, 2, 3};
  const tesskit::Vector3 theirs(1, 2, 3);
  const tesskit::Vector3 moved = tesskit::Matrix4::translate(theirs) * theirs;
  const std::string ours = trim(" x "), library = tesskit::trim(" x ");
  std::printf("%g %g %s %s\n", sum(mine), moved.z, ours.c_str(), library.c_str());
  return sum(mine) == 6 && moved.z == 6 && ours == "[ x ]" && library == "x" ? 0 : 1;
}
