// Every stage text tessview makes, compiled by glslangValidator as desktop
// GLSL, each by its stage's file extension: the built-in stages of every
// choice of every scene, the passes' own stages, and the passes wrapped around
// a few user stages (each scene's built-in ones); and the Vulkan captures
// around those stages' Vulkan form, as GLSL for Vulkan. A driver compiles
// only the choices a test draws; this compiles them all.
#include "stage_variants.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tessview;
using namespace stage_variants;

namespace {

// Each distinct stage text, written once as a file named after the first
// stage that had it.
struct StageFiles {
  std::filesystem::path dir = freshTestFolder("glslang");
  std::map<std::string, std::string> fileOfText;
  std::map<std::string, std::string> keyOfFile;
  ~StageFiles() { std::filesystem::remove_all(dir); }

  void add(const std::string& key, const char* extension, const std::string& text) {
    if (text.empty() || fileOfText.count(text))
      return;
    std::string name = std::to_string(fileOfText.size()) + "-" + key;
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-')
        ch = '_';
    name += std::string(".") + extension;
    std::ofstream(dir / name, std::ios::binary) << text;
    fileOfText.emplace(text, name);
    keyOfFile.emplace(name, key);
  }
};

// glslangValidator's output on the files and its status; for Vulkan, as
// GLSL for Vulkan (to SPIR-V, which links the files of one stage, so each
// file is a run of its own).
int validate(const StageFiles& files, bool vulkan, std::string& output) {
  const std::string start = "cd '" + files.dir.string() + "' && '" GLSLANG_VALIDATOR "'";
  std::vector<std::string> commands(1, start);
  for (const auto& entry : files.keyOfFile) {
    if (vulkan)
      commands.push_back(start + " -V -o tessview.spv");
    commands.back() += " '" + entry.first + "'";
  }
  if (vulkan)
    commands.erase(commands.begin());
  int status = 0;
  for (const std::string& command : commands) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
      return -1;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      output.append(buffer, n);
    const int closed = pclose(pipe);
    status = status ? status : closed;
  }
  return status;
}

// The output's error lines, each under the name of the stage it is about
// (glslangValidator prints each file's name before its messages).
std::string errorsByStage(const StageFiles& files, const std::string& output) {
  std::string report, current;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos)
      end = output.size();
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    const auto file = files.keyOfFile.find(line);
    if (file != files.keyOfFile.end())
      current = file->second + " (" + line + ")";
    else if (line.find("ERROR") != std::string::npos)
      report += current + ": " + line + "\n";
  }
  return report;
}

// Every file compiles, or a failure naming the stages that do not.
void expectValid(const StageFiles& files, bool vulkan) {
  std::string output;
  const int status = validate(files, vulkan, output);
  const std::string errors = errorsByStage(files, output);
  EXPECT_EQ(status, 0) << GLSLANG_VALIDATOR << " on " << files.keyOfFile.size()
                       << (vulkan ? " Vulkan" : "") << " stages (from the package glslang-tools):\n"
                       << (errors.empty() ? output.substr(0, 2000) : errors);
}

} // namespace

TEST(TessviewGlslang, EveryStageTessviewMakesCompiles) {
  StageFiles files;
  const StageVisitor add = [&](const std::string& key, const char* extension,
                               const std::string& text) { files.add(key, extension, text); };
  for (const SceneDescriptor& d : sceneTable())
    forEachSceneStage(d.kind,
                      [&](const std::string& key, const char* extension, const std::string& text) {
                        add(std::string(d.name) + " " + key, extension, text);
                      });
  forEachSceneStage(
      SceneKind::Mesh,
      [&](const std::string& key, const char* extension, const std::string& text) {
        add("mesh displaced " + key, extension, text);
      },
      true);
  forEachFixedPassStage(add);
  const FailureVisitor ignore = [](const std::string&, const std::string&) {};
  for (Domain domain : {Domain::Triangles, Domain::Quads, Domain::Isolines}) {
    TessSettings settings;
    settings.domain = domain;
    forEachWrappedStage(builtinSources(settings), domain, domainName(domain), add, ignore);
  }
  for (const SceneStageChoice& c : userChoices())
    forEachWrappedStage(sceneSources(c), userDomain(c), userName(c), add, ignore);
  ASSERT_GT(files.keyOfFile.size(), 100u);
  expectValid(files, false);
}

TEST(TessviewGlslang, EveryVulkanCaptureStageCompiles) {
  StageFiles files;
  const StageVisitor add = [&](const std::string& key, const char* extension,
                               const std::string& text) { files.add(key, extension, text); };
  const FailureVisitor ignore = [](const std::string&, const std::string&) {};
  forEachFixedVulkanPassStage(add);
  for (Domain domain : {Domain::Triangles, Domain::Quads, Domain::Isolines}) {
    TessSettings settings;
    settings.domain = domain;
    forEachVulkanWrappedStage(vulkanForm(builtinSources(settings)), domainName(domain), add,
                              ignore);
  }
  for (const SceneStageChoice& c : userChoices())
    forEachVulkanWrappedStage(vulkanForm(sceneSources(c)), userName(c), add, ignore);
  ASSERT_GT(files.keyOfFile.size(), 20u);
  expectValid(files, true);
}
