// Batch mode's GL loading (gl_entry_points.h) in place of glewInit: every
// GLEW function pointer that the batch path's libraries use is loaded and
// every GLEW flag they read says what the driver offers. The names come from
// the libraries themselves (nm), so a GL call added anywhere on the path
// without being added to the loading fails here.
#include <gtest/gtest.h> // before Xlib's macros (None, Bool), which it clashes with

#include <GL/glew.h>

#include "tessview/platform/offscreen_context.h"

#include <dlfcn.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

// The undefined "__glew..." and "__GLEW_..." symbols of the archives.
std::set<std::string> glewNamesUsed() {
  std::set<std::string> names;
  std::istringstream archives(BATCH_ARCHIVES);
  std::string archive;
  while (std::getline(archives, archive, ',')) {
    const std::string command = std::string(NM_TOOL) + " -u '" + archive + "'";
    FILE* out = ::popen(command.c_str(), "r");
    EXPECT_NE(out, nullptr) << command;
    if (!out)
      continue;
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
      std::string word = line;
      word.erase(0, word.find_first_not_of(" \tU"));
      word.erase(word.find_last_not_of(" \n") + 1);
      if (word.rfind("__glew", 0) == 0 || word.rfind("__GLEW_", 0) == 0)
        names.insert(word);
    }
    EXPECT_EQ(::pclose(out), 0) << command;
  }
  return names;
}

bool listed(const std::string& extension) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i)
    if (extension == reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))))
      return true;
  return false;
}

TEST(BatchGlLoading, LoadsEveryFunctionAndFlagTheBatchPathUses) {
  const std::set<std::string> names = glewNamesUsed();
  ASSERT_GT(names.count("__glewCreateShader"), 0u) << "nm found no GLEW names";
  tessview::OffscreenContext context;
  std::string error;
  ASSERT_TRUE(context.create(error)) << error;
  int major = 0, minor = 0;
  ASSERT_EQ(
      std::sscanf(reinterpret_cast<const char*>(glGetString(GL_VERSION)), "%d.%d", &major, &minor),
      2);
  for (const std::string& name : names) {
    void* symbol = ::dlsym(RTLD_DEFAULT, name.c_str());
    ASSERT_NE(symbol, nullptr) << name;
    if (name.rfind("__glew", 0) == 0) {
      EXPECT_NE(*static_cast<void**>(symbol), nullptr) << name << " is not loaded";
      continue;
    }
    const GLboolean flag = *static_cast<const GLboolean*>(symbol);
    const std::string what = name.substr(7); // after "__GLEW_"
    int a = 0, b = 0;
    if (std::sscanf(what.c_str(), "VERSION_%d_%d", &a, &b) == 2)
      EXPECT_EQ(flag != 0, major * 10 + minor >= a * 10 + b) << name;
    else
      EXPECT_EQ(flag != 0, listed("GL_" + what)) << name;
  }
}

} // namespace
