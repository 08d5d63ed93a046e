#include "tessview/gl/scene_drawing.h"

#include "tessview/core/api_compare.h"
#include "tessview/gl/program_build.h"

#include "tessview/core/scene_shaders.h"
#include "tessview/core/scenes.h"

#include <tesskit/util/gl_caps.h>

#include <algorithm>
#include <cstring>

using tesskit::ShaderProgram;

namespace tessview {

bool SceneDrawing::create(const Scene& scene, int mapWidth, int mapHeight,
                          const std::vector<float>& map, std::string& error) {
  scene_ = scene;
  sharedEdges_.clear();
  sharedEdgesFound = false;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  batches = version && std::strstr(version, "Mesa") != nullptr;
  driverMaxLevel = tesskit::maxTessGenLevel();
  queries.create();
  return upload.create(scene, mapWidth, mapHeight, map, error) &&
         overlays.create(scene, upload.renderer(), error);
}

void SceneDrawing::setProgram(ShaderProgram* drawn, const std::vector<StageSource>& from,
                              bool fixed) {
  program = drawn;
  stages_ = from;
  programLayout_ = programLayout(drawn->getProgramId());
  levelsFixed = fixed || !programLayout_.hasControlStage;
  readsPrimitiveId = std::any_of(from.begin(), from.end(), [](const StageSource& stage) {
    return stage.text.find("gl_PrimitiveID") != std::string::npos;
  });
  captures.setStages(from);
  overlays.setStages(from, programLayout_);
  lastValid = false;
}

DrawCounts SceneDrawing::draw(const FrameState& state, bool fill, bool cage, bool stats) {
  DrawCounts counts;
  // Before any query: the parts may need the level capture.
  bool aliases = false;
  upload.renderer().setParts(partsFor(state, aliases));
  counts.parts = upload.renderer().parts().size();
  counts.oneDrawAliases = counts.parts == 1 && aliases;
  counts.partsNote = partsLine(counts.parts);
  clearToBackground();
  upload.bindHeightmap();
  queries.begin(programLayout_, stats);
  counts.counted = upload.renderer().draw(*program, state, fill);
  queries.end(counts, patchCount());
  const std::vector<PatchLevels> none;
  overlays.draw(state, fill,
                overlays.wantsLevels() ? predict(state, overlays.maxLevel()).levels : none);
  if (cage)
    upload.drawCage(state);
  return counts;
}

bool SceneDrawing::drawFacing(const FrameState& state, bool fill, std::string& error) {
  std::vector<StageSource> facing;
  for (const StageSource& stage : stages_)
    if (stage.stage != tesskit::kCompositeFragment)
      facing.push_back(stage);
  facing.push_back(
      {tesskit::kCompositeFragment, "tessview's facing stage", 1, kFacingFragmentStage});
  const std::unique_ptr<ShaderProgram> built = buildProgram(facing, error);
  if (!built)
    return false;
  clearToBackground();
  upload.bindHeightmap();
  upload.renderer().draw(*built, state, fill);
  return true;
}

void SceneDrawing::setView(bool dots, ColorMode color, const std::vector<Crack>& cracks,
                           int maxLevel) {
  overlays.setView(dots, color, cracks, maxLevel);
}

const Prediction& SceneDrawing::predict(const FrameState& state, int maxLevel) {
  // The time reaches the levels only through a capture program that reads
  // it; otherwise a running time (--animate) needs no new capture.
  FrameState compared = state;
  tesskit::ShaderProgram* built = captures.builtLevelCapture();
  if (!built || built->getUniformLocation("time") < 0)
    compared.time = lastState.time;
  if (lastValid && lastMaxLevel == maxLevel && sameFrameState(compared, lastState))
    return last;
  last = Prediction();
  if (programLayout_.tessellates) {
    if (levelsFixed) {
      last.primitives = static_cast<long long>(patchCount()) * [&] {
        TessSettings s = programLayout_.settings;
        std::memcpy(s.inner, state.settings.inner, sizeof s.inner);
        std::memcpy(s.outer, state.settings.outer, sizeof s.outer);
        return predictPrimitives(s, maxLevel);
      }();
    } else {
      std::string error;
      ShaderProgram* capture = captures.levelCapture(error);
      if (capture && upload.renderer().captureLevels(*capture, state, last.levels, error)) {
        last.captured = true;
        last.primitives = predictPatches(programLayout_.settings, last.levels, maxLevel);
      } else {
        last.levels.clear();
        last.error = error;
      }
    }
  }
  lastValid = true;
  lastState = state;
  lastMaxLevel = maxLevel;
  return last;
}

std::vector<DrawPart> SceneDrawing::partsFor(const FrameState& state, bool& aliases) {
  aliases = false;
  if (!batches || !programLayout_.tessellates)
    return {};
  std::vector<long long> vertices;
  if (levelsFixed) {
    const long long each =
        tessellatedVertices(programLayout_.settings, {levelsOf(state.settings, 0)}, driverMaxLevel)
            .front();
    vertices.assign(static_cast<size_t>(patchCount()), each);
  } else {
    const Prediction& prediction = predict(state, driverMaxLevel);
    if (prediction.levels.empty())
      return {}; // no levels to part by: one draw, as the stages ask
    vertices = tessellatedVertices(programLayout_.settings, prediction.levels, driverMaxLevel);
  }
  BatchedDraw drawn = batchedDraw(vertices, scene_.verticesPerPatch, readsPrimitiveId);
  aliases = drawn.oneDrawAliases;
  return std::move(drawn.parts);
}

int SceneDrawing::primitiveIdRestartsEvery() const {
  return batches ? tessview::primitiveIdRestartsEvery(patchCount(), scene_.verticesPerPatch,
                                                      readsPrimitiveId)
                 : 0;
}

const std::vector<SharedPatchEdge>& SceneDrawing::sharedEdges() {
  if (!sharedEdgesFound) {
    sharedEdges_ = findSharedPatchEdges(scene_);
    sharedEdgesFound = true;
  }
  return sharedEdges_;
}

bool SceneDrawing::evaluateSurfaces(const FrameState& state, const std::vector<int>& patches,
                                    int maxLevel, std::vector<EvaluatedSurface>& surfaces,
                                    std::string& error) {
  SurfaceCapture* capture = captures.surfaceCapture(error);
  if (!capture)
    return false;
  upload.bindHeightmap();
  return capture->capture(upload.renderer(), state, patches, readsPrimitiveId,
                          scene_.verticesPerPatch, maxLevel, surfaces, error);
}

bool SceneDrawing::captureForCheck(const FrameState& state, int maxLevel, long long drawnPrimitives,
                                   CapturedFrame& frame, std::string& error) {
  frame = CapturedFrame();
  CoordinateCapture* coordinates = captures.vertexCapture(error);
  if (!coordinates)
    return false;
  upload.bindHeightmap();
  const TessSettings& layout = coordinates->layout().settings;
  const long long perPrimitive = programLayout_.settings.pointMode   ? 1
                                 : layout.domain == Domain::Isolines ? 2
                                                                     : 3;
  // Room for what the picture made, within reason: past it the capture
  // grows to the driver's count.
  const long long hint = std::min(drawnPrimitives * perPrimitive, 1LL << 20);
  if (!coordinates->capture(upload.renderer(), state, hint, frame.vertices, frame.levels, error))
    return false;

  std::vector<PatchLevels>& levels = frame.levels;
  const bool discarded =
      std::any_of(levels.begin(), levels.end(), [](const PatchLevels& p) { return p.patch < 0; });
  if (levelsFixed) {
    for (int p = 0; p < patchCount(); ++p)
      levels[static_cast<size_t>(p)] = levelsOf(state.settings, p);
    frame.predicted = predict(state, maxLevel).primitives;
    return true;
  }
  if (discarded) {
    // The picture's parts came from the level capture, kept for the state.
    const Prediction& prediction = predict(state, maxLevel);
    if (prediction.levels.empty()) {
      error = "the levels could not be captured: " + prediction.error;
      return false;
    }
    for (PatchLevels& patch : levels)
      if (patch.patch < 0)
        patch = prediction.levels[static_cast<size_t>(&patch - levels.data())];
  }
  frame.predicted = predictPatches(programLayout_.settings, levels, maxLevel);
  last = Prediction();
  last.primitives = frame.predicted;
  last.captured = true;
  last.levels = levels;
  lastValid = true;
  lastState = state;
  lastMaxLevel = maxLevel;
  return true;
}

} // namespace tessview
