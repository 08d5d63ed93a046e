// The built-in stages of every choice, compared byte for byte with the texts
// kept under golden/ (one file a scene). They are what --export-stages writes
// and what users start their own stages from, so a change of a single byte is
// a change users see. A stage text that an earlier choice of the same file
// already had is written as a reference to it.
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

// Every choice of the scene, each stage as "@@ key stage" and its text, or
// "@@ key stage = earlier key stage" when an earlier choice had the same text;
// displaced: the mesh's choices with a heightmap.
std::string sceneDocument(SceneKind scene, bool displaced = false) {
  std::string document;
  std::map<std::string, std::string> seen;
  forEachSceneStage(
      scene,
      [&](const std::string& key, const char*, const std::string& text) {
        const auto earlier = seen.find(text);
        if (earlier != seen.end()) {
          document += "@@ " + key + " = " + earlier->second + "\n";
          return;
        }
        seen.emplace(text, key);
        document += "@@ " + key + "\n" + text;
      },
      displaced);
  return document;
}

// tessview's own passes around a stage: the cage, the level and coordinate
// captures and the overlays, wrapped around each domain's built-in stages.
std::string passesDocument() {
  std::string document;
  const StageVisitor add = [&](const std::string& key, const char*, const std::string& text) {
    document += "@@ " + key + "\n" + text;
  };
  const FailureVisitor failed = [&](const std::string& key, const std::string& error) {
    document += "@@ " + key + " fails\n" + error + "\n";
  };
  forEachFixedPassStage(add);
  for (Domain domain : {Domain::Triangles, Domain::Quads, Domain::Isolines}) {
    TessSettings settings;
    settings.domain = domain;
    forEachWrappedStage(builtinSources(settings), domain, domainName(domain), add, failed);
  }
  return document;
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
}

TEST(TessviewSceneShadersGolden, EveryChoiceKeepsItsStagesByteForByte) {
  for (const SceneDescriptor& d : sceneTable()) {
    compareWithGolden(d.name, sceneDocument(d.kind));
  }
  compareWithGolden("mesh-displaced", sceneDocument(SceneKind::Mesh, true));
}
