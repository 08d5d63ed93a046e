// Writes and checks the documents made from tessview's option table: the
// manual page (docs/tessview.1) and the option table of tessview's guide
// (docs/tessview.md).
//
//   tessview_docs manual OUT       writes the manual page to OUT
//   tessview_docs update SOURCE    rewrites SOURCE/docs/tessview.1 and the
//                                  table in SOURCE/docs/tessview.md
//   tessview_docs check SOURCE     status 1, naming the file, when either
//                                  differs from what the options give
#include "tessview/core/options.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using namespace tessview;

namespace {

bool readText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// Written beside, then renamed over, so a reader never sees half a file.
bool writeText(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary);
    if (!(out << text) || !out.flush())
      return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// The guide with its option table made anew.
bool guide(const std::string& path, std::string& made) {
  std::string text;
  if (!readText(path, text)) {
    std::fprintf(stderr, "tessview_docs: cannot read '%s'\n", path.c_str());
    return false;
  }
  if (!withOptionReference(text, made)) {
    std::fprintf(stderr, "tessview_docs: '%s' has no option table markers\n", path.c_str());
    return false;
  }
  return true;
}

int usage() {
  std::fprintf(stderr, "usage: tessview_docs manual OUT | update SOURCE | check SOURCE\n");
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3)
    return usage();
  const std::string command = argv[1];
  const std::string where = argv[2];
  if (command == "manual") {
    if (writeText(where, manualPage()))
      return 0;
    std::fprintf(stderr, "tessview_docs: cannot write '%s'\n", where.c_str());
    return 1;
  }
  if (command != "update" && command != "check")
    return usage();
  const std::string manualPath = where + "/docs/tessview.1";
  const std::string guidePath = where + "/docs/tessview.md";
  std::string madeGuide;
  if (!guide(guidePath, madeGuide))
    return 1;
  if (command == "update") {
    if (writeText(manualPath, manualPage()) && writeText(guidePath, madeGuide))
      return 0;
    std::fprintf(stderr, "tessview_docs: cannot write into '%s'\n", where.c_str());
    return 1;
  }
  std::string manual;
  std::string guideNow;
  readText(guidePath, guideNow);
  bool same = true;
  if (!readText(manualPath, manual) || manual != manualPage()) {
    std::fprintf(stderr, "tessview_docs: docs/tessview.1 is not what the option table gives\n");
    same = false;
  }
  if (guideNow != madeGuide) {
    std::fprintf(stderr, "tessview_docs: docs/tessview.md's option table is not what the option "
                         "table gives\n");
    same = false;
  }
  if (!same)
    std::fprintf(stderr, "tessview_docs: regenerate with: cmake --build build --target "
                         "update-docs\n");
  return same ? 0 : 1;
}
