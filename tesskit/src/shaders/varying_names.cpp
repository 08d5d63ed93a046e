#include <tesskit/shaders/varying_names.h>

namespace tesskit {

std::vector<std::string> splitVaryingNames(const std::string& list) {
  std::vector<std::string> names;
  size_t i = 0;
  while (i < list.size() && names.size() < kMaxVaryingNames) {
    const size_t start = list.find_first_not_of(" ,", i);
    if (start == std::string::npos)
      break;
    size_t end = list.find_first_of(" ,", start);
    if (end == std::string::npos)
      end = list.size();
    names.emplace_back(list, start, end - start);
    i = end;
  }
  return names;
}

} // namespace tesskit
