// tessview: an explorer of tessellation, and a headless renderer.
#include "tessview/modes/modes.h"
#include "tessview/core/options.h"
#include "tessview/modes/sweep.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace tessview;

namespace {

// Standard descriptors that were closed get /dev/null, so that no file or
// connection opened later takes their numbers (and a print lands in it).
void keepStandardDescriptors() {
  int fd;
  while ((fd = ::open("/dev/null", O_RDWR)) >= 0 && fd <= 2) {
  }
  if (fd > 2)
    ::close(fd);
}

// Batch mode's end: the picture is written and renamed, the output goes
// out, and the process ends without tearing down GL and EGL (their teardown
// costs milliseconds and frees nothing the end would not).
[[noreturn]] void endBatch(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

} // namespace

int main(int argc, char** argv) {
  keepStandardDescriptors();
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  switch (options.mode) {
  case RunMode::Help:
    std::fputs(helpText().c_str(), stdout);
    return 0;
  case RunMode::Export:
    return exportStages(options);
  case RunMode::Render:
    if (!options.exportDir.empty()) {
      const int status = exportStages(options);
      if (status != 0)
        return status;
    }
    endBatch(runBatch(options));
  case RunMode::Sweep:
    endBatch(runSweep(options));
  case RunMode::Interactive:
    break;
  }
  return runInteractive(options);
}
