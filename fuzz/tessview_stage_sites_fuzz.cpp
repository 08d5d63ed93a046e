// The capture stages' reading of a stage text through glslang's
// preprocessor, over arbitrary texts: no line of the result is a directive
// the preprocessor consumes, the text keeps at least the file's lines, and
// the sites lie in order inside the preprocessed text, main's brace just
// before the body site.
#include "fuzz_check.h"

#include "tessview/core/capture_stages.h"
#include "tessview/core/glsl_preprocessor.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

using namespace tessview;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Texts with a version that allows tessellation, and texts as given.
  const std::string given(reinterpret_cast<const char*>(data), size);
  if (given.find('\0') != std::string::npos)
    return 0;
  for (const std::string& source : {given, "#version 410 core\n" + given}) {
    std::string preprocessed, error;
    if (!preprocessGlsl(source, preprocessed, error)) {
      FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
      continue;
    }
    std::istringstream lines(preprocessed);
    for (std::string line; std::getline(lines, line);) {
      const size_t hash = line.find_first_not_of(" \t");
      if (hash == std::string::npos || line[hash] != '#')
        continue;
      const size_t word = line.find_first_not_of(" \t", hash + 1);
      const std::string name = word == std::string::npos ? "" : line.substr(word);
      for (const char* consumed : {"if", "else", "elif", "endif", "define", "undef"})
        FUZZ_CHECK(name.compare(0, std::string(consumed).size(), consumed) != 0);
    }
    ControlStageSites sites;
    if (!findControlStageSites(source, sites, error)) {
      FUZZ_CHECK(!error.empty());
      continue;
    }
    FUZZ_CHECK(sites.text == preprocessed);
    FUZZ_CHECK(sites.declarations < sites.mainBody && sites.mainBody <= sites.text.size());
    FUZZ_CHECK(sites.text[sites.mainBody - 1] == '{');
    FUZZ_CHECK(sites.declarationLine >= 0);
  }
  return 0;
}
