// The built-in stages of every choice, compared byte for byte with the texts
// kept under golden/ (one file a scene). They are what --export-stages writes
// and what users start their own stages from, so a change of a single byte is
// a change users see. A stage text that an earlier choice of the same file
// already had is written as a reference to it.
//
// TESSVIEW_WRITE_GOLDEN=1 rewrites the files from the current code.
#include "scene_shaders.h"
#include "builtin_shaders.h"

#include "capture_stages.h"
#include "coordinate_stages.h"
#include "overlay_shaders.h"

#include "scenes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

using namespace tessview;

namespace {

std::string choiceKey(const SceneStageChoice& c) {
  return std::string(levelRuleName(c.lod)) + (c.cull ? " cull " : " ") + surfaceName(c.surface) +
         " " + domainName(c.settings.domain) + " " + spacingName(c.settings.spacing) +
         (c.settings.pointMode ? " points" : "");
}

// Every choice of the scene, each stage as "@@ key stage" and its text, or
// "@@ key stage = earlier key stage" when an earlier choice had the same text;
// displaced: the mesh's choices with a heightmap.
std::string sceneDocument(SceneKind scene, bool displaced = false) {
  const SceneDescriptor& d = sceneDescriptor(scene);
  std::string document;
  std::map<std::string, std::string> seen;
  for (LevelRule rule :
       {LevelRule::Fixed, LevelRule::Distance, LevelRule::Screen, LevelRule::Centre})
    for (bool cull : {false, true})
      for (Surface surface : {Surface::Flat, Surface::Pn, Surface::Phong})
        for (Domain domain : {Domain::Triangles, Domain::Quads, Domain::Isolines})
          for (Spacing spacing : {Spacing::Equal, Spacing::FractionalEven, Spacing::FractionalOdd})
            for (bool points : {false, true}) {
              // Only the choices that reach the stages: a fixed domain takes
              // no other, and only the mesh has surfaces.
              if ((d.fixedDomain && domain != *d.fixedDomain) ||
                  (surface != Surface::Flat && scene != SceneKind::Mesh))
                continue;
              SceneStageChoice c;
              c.scene = scene;
              c.settings.domain = domain;
              c.settings.spacing = spacing;
              c.settings.pointMode = points;
              c.lod = rule;
              c.cull = cull;
              c.surface = surface;
              c.displaced = displaced;
              const StageSources s = sceneSources(c);
              const std::pair<const char*, const std::string*> stages[] = {
                  {"vert", &s.vertex}, {"tesc", &s.control}, {"tese", &s.evaluation},
                  {"frag", &s.fragment}};
              for (const auto& stage : stages) {
                const std::string key = choiceKey(c) + " " + stage.first;
                const auto earlier = seen.find(*stage.second);
                if (earlier != seen.end()) {
                  document += "@@ " + key + " = " + earlier->second + "\n";
                  continue;
                }
                seen.emplace(*stage.second, key);
                document += "@@ " + key + "\n" + *stage.second;
              }
            }
  return document;
}

// tessview's own passes around a stage: the cage, the level and coordinate
// captures and the overlays, wrapped around each domain's built-in stages.
std::string passesDocument() {
  std::string document;
  auto add = [&](const std::string& key, const std::string& text) {
    document += "@@ " + key + "\n" + text;
  };
  const StageSources cage = cageSources();
  add("cage vert", cage.vertex);
  add("cage frag", cage.fragment);
  add("level capture tese", levelCaptureEvaluationStage());
  add("level capture geom", levelCaptureGeometryStage());
  add("overlay frag", overlayFragmentStage());
  add("overlay line vert", overlayLineVertexStage());
  add("overlay line geom", overlayLineGeometryStage());
  for (Domain domain : {Domain::Triangles, Domain::Quads, Domain::Isolines}) {
    TessSettings settings;
    settings.domain = domain;
    const StageSources s = builtinSources(settings);
    const std::string name = domainName(domain);
    std::string text, error;
    for (bool points : {false, true})
      add("overlay geom " + name + (points ? " points" : ""), overlayGeometryStage(domain, points));
    for (bool control : {false, true}) {
      const std::string with = control ? " with control" : "";
      if (overlayEvaluationStage(s.evaluation, control, text, error))
        add("overlay tese " + name + with, text);
      else
        add("overlay tese " + name + with + " fails", error + "\n");
      if (coordinateCaptureEvaluationStage(s.evaluation, control, text, error))
        add("coordinate capture tese " + name + with, text);
      else
        add("coordinate capture tese " + name + with + " fails", error + "\n");
    }
    if (levelCaptureControlStage(s.control, text, error))
      add("level capture tesc " + name, text);
    else
      add("level capture tesc " + name + " fails", error + "\n");
    if (numberedVertexStage(s.vertex, text, error))
      add("numbered vert " + name, text);
    if (numberedControlStage(s.control, text, error))
      add("numbered tesc " + name, text);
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
