// The built-in stages of every choice, compared byte for byte with the texts
// kept under golden/ (one file a scene), and tessview's passes around stages
// (passes, scene-passes and vulkan-passes). The built-in stages are what
// --export-stages writes and what users start their own stages from, so a
// change of a single byte is a change users see. A stage text that an
// earlier record of the same file already had is written as a reference to it
// (in every file but passes).
//
// TESSVIEW_WRITE_GOLDEN=1 rewrites the files from the current code.
#include "stage_variants.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

using namespace tessview;
using namespace stage_variants;

namespace {

// A golden file's text: each stage as "@@ key" and its text, and each refused
// wrapping as "@@ key fails" and its error. With `shared`, a stage text an
// earlier record already had is written as "@@ key = earlier key".
struct Document {
  bool shared = true;
  std::string text;
  std::map<std::string, std::string> seen;

  StageVisitor adder() {
    return [this](const std::string& key, const char*, const std::string& stage) {
      const auto earlier = seen.find(stage);
      if (shared && earlier != seen.end()) {
        text += "@@ " + key + " = " + earlier->second + "\n";
        return;
      }
      seen.emplace(stage, key);
      text += "@@ " + key + "\n" + stage;
    };
  }
  FailureVisitor failer() {
    return [this](const std::string& key, const std::string& error) {
      text += "@@ " + key + " fails\n" + error + "\n";
    };
  }
};

// Every choice of the scene; displaced: the mesh's choices with a heightmap.
std::string sceneDocument(SceneKind scene, bool displaced = false) {
  Document document;
  forEachSceneStage(scene, document.adder(), displaced);
  return document.text;
}

// tessview's own passes around a stage: the cage, the level and coordinate
// captures and the overlays, wrapped around each domain's built-in stages.
std::string passesDocument() {
  Document document;
  document.shared = false;
  forEachFixedPassStage(document.adder());
  for (Domain domain : {Domain::Triangles, Domain::Quads, Domain::Isolines}) {
    TessSettings settings;
    settings.domain = domain;
    forEachWrappedStage(builtinSources(settings), domain, domainName(domain), document.adder(),
                        document.failer());
  }
  return document.text;
}

// The same passes wrapped around the scenes' own stages.
std::string scenePassesDocument() {
  Document document;
  for (const SceneStageChoice& c : userChoices())
    forEachWrappedStage(sceneSources(c), userDomain(c), userName(c), document.adder(),
                        document.failer());
  return document.text;
}

// The Vulkan captures around each domain's built-in stages and the scenes'
// own, all in the Vulkan form.
std::string vulkanPassesDocument() {
  Document document;
  forEachFixedVulkanPassStage(document.adder());
  for (Domain domain : {Domain::Triangles, Domain::Quads, Domain::Isolines}) {
    TessSettings settings;
    settings.domain = domain;
    forEachVulkanWrappedStage(vulkanForm(builtinSources(settings)), domainName(domain),
                              document.adder(), document.failer());
  }
  for (const SceneStageChoice& c : userChoices())
    forEachVulkanWrappedStage(vulkanForm(sceneSources(c)), userName(c), document.adder(),
                              document.failer());
  return document.text;
}

// The header of the record holding the first line where a and b differ.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::istringstream left(a), right(b);
  std::string l, r, header = "(the start)";
  int line = 0;
  while (true) {
    const bool moreLeft = static_cast<bool>(std::getline(left, l));
    const bool moreRight = static_cast<bool>(std::getline(right, r));
    ++line;
    if (!moreLeft && !moreRight)
      return "no line differs";
    if (moreLeft != moreRight || l != r)
      return "line " + std::to_string(line) + " in " + header + ":\n  now:    " + l +
             "\n  golden: " + r;
    if (l.rfind("@@ ", 0) == 0)
      header = l;
  }
}

// The golden file's text (written instead when TESSVIEW_WRITE_GOLDEN is set),
// or a failure naming the first record that differs.
void compareWithGolden(const std::string& name, const std::string& now) {
  const std::string path = std::string(TESSVIEW_GOLDEN) + "/" + name + ".stages";
  if (std::getenv("TESSVIEW_WRITE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << now;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "no golden file " << path;
  std::ostringstream golden;
  golden << in.rdbuf();
  EXPECT_TRUE(now == golden.str()) << name << ": " << firstDifference(now, golden.str());
}

} // namespace

TEST(TessviewSceneShadersGolden, PassesKeepTheirStagesByteForByte) {
  compareWithGolden("passes", passesDocument());
  compareWithGolden("scene-passes", scenePassesDocument());
  compareWithGolden("vulkan-passes", vulkanPassesDocument());
}

TEST(TessviewSceneShadersGolden, EveryChoiceKeepsItsStagesByteForByte) {
  for (const SceneDescriptor& d : sceneTable()) {
    compareWithGolden(d.name, sceneDocument(d.kind));
  }
  compareWithGolden("mesh-displaced", sceneDocument(SceneKind::Mesh, true));
}
