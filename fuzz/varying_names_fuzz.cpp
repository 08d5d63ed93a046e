// The transform-feedback name splitting: names are the separator-free runs
// of the list, in order, at most 128 of them.
#include "fuzz_check.h"
#include <tesskit/shaders/varying_names.h>

#include <string>

using namespace tesskit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string list(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> names = splitVaryingNames(list);
  FUZZ_CHECK(names.size() <= kMaxVaryingNames);
  size_t at = 0, runs = 0;
  for (const std::string& name : names) {
    FUZZ_CHECK(!name.empty() && name.find_first_of(" ,") == std::string::npos);
    at = list.find(name, at);
    FUZZ_CHECK(at != std::string::npos);
    // A whole run: bounded by separators or the ends of the list.
    FUZZ_CHECK(at == 0 || list[at - 1] == ' ' || list[at - 1] == ',');
    at += name.size();
    FUZZ_CHECK(at == list.size() || list[at] == ' ' || list[at] == ',');
  }
  // Every run of non-separators is a name until the limit.
  for (size_t i = 0; i < list.size();) {
    const size_t start = list.find_first_not_of(" ,", i);
    if (start == std::string::npos)
      break;
    ++runs;
    i = list.find_first_of(" ,", start);
    if (i == std::string::npos)
      break;
  }
  FUZZ_CHECK(names.size() == (runs < kMaxVaryingNames ? runs : kMaxVaryingNames));
  return 0;
}
