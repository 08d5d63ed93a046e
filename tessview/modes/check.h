#pragma once
// --check: the inspectors options.inspectors chooses (--inspect) that apply
// to the drawn scene, and their findings (findings.h); an inspector left out
// does none of its work (no crack pairing without cracks). Needs the scene
// drawn with the program (SceneDrawing) and a current context with a
// complete framebuffer bound.
//
// A result is a value: the driver, the scene, the program's layout, the
// counts, the findings and every patch's levels. Each output is one writer
// over it: checkText here, the reports in report.h. Besides the findings,
// checkText prints lines that are no finding: the cracks counted by kind
// (crackSummary, when there are cracks) and the levels (with the levels
// inspector), then the count:
//   cracks: 50, outer[3]/outer[1] 50
//   levels: N patches, N at the maximum, N rounded, N discarded (N off screen)
//   check: N findings

#include "tessview/gl/driver_info.h"
#include "tessview/core/findings.h"
#include "tessview/core/options.h"
#include "tessview/core/provenance.h"
#include "tessview/gl/scene_drawing.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace tessview {

// What the report says of the scene.
struct CheckedScene {
  SceneKind kind = SceneKind::Patch;
  int patches = 0;
  LevelRule lod = LevelRule::Fixed;
  bool cull = false;
  // The subdiv scene's patches (type, depth, transition edges), one a
  // patch; empty in the other scenes.
  std::vector<SubdivPatchInfo> subdivPatches;
};

struct CheckResult {
  DriverInfo driver;
  CheckedScene scene;
  ProgramLayout layout;
  DrawCounts counts;
  unsigned inspectors = kAllInspectors; // those that ran
  long long predicted = 0;
  std::vector<Finding> findings;  // in the order of findings.h
  std::vector<LevelTrace> traces; // every patch's levels, written to used
  LevelSummary summary;
  // The program's active uniforms that tessview does not set (uniform_contract.h).
  std::vector<std::string> unsetUniforms;
  // The picture's size, and each patch's outline in it: its corners through
  // the frame's mvp, in pixels from the top left (none for a corner at or
  // behind the eye).
  int width = 0, height = 0;
  std::vector<std::vector<std::array<float, 2>>> outlines;

  bool compared = false; // --api both: the other API's run compared (api findings)

  std::vector<Crack> cracks() const { return cracksOf(findings); }
};

// What an API's drawing hands the check: the same for GL (runCheck
// below) and Vulkan (vulkan_check.h), whose inspectors are then one code.
struct CheckCapture {
  const Scene* scene = nullptr;
  DriverInfo driver;
  ProgramLayout layout;      // the program's
  TessSettings vertexLayout; // the vertex capture's (the program's, in point mode)
  DrawCounts counts;         // the picture's
  CapturedFrame frame;       // levels, vertices and the rules' count
  std::vector<std::string> unsetUniforms;
  int primitiveIdRestartsEvery = 0; // SceneDrawing::primitiveIdRestartsEvery
  int patchesDrawn = 0;
  const std::vector<SharedPatchEdge>* sharedEdges = nullptr;
  // The surfaces the program's own stages evaluate for some patches
  // (SceneDrawing::evaluateSurfaces), asked for the patches a stage
  // discarded while their proxy is in view; false with error set when
  // they cannot be had. Unset, the cull inspector judges by the proxy
  // alone.
  std::function<bool(const std::vector<int>& patches, std::vector<EvaluatedSurface>& surfaces,
                     std::string& error)>
      evaluateSurfaces;
};

// The inspectors over one capture. False, with error set (one line), when
// the capture itself lost vertices, the cracks cannot be paired or the
// surfaces of discarded patches cannot be had.
bool runInspectors(const CheckCapture& capture, const FrameState& state, const Options& options,
                   int maxLevel, CheckResult& result, std::string& error);

// The GL side: the capture from drawing, then runInspectors.
// False, with error set (one line), when a check could not run (a capture
// that does not build or fails): the caller ends with status 1. With
// vertices, the captured vertices are moved there (--api both compares them).
bool runCheck(SceneDrawing& drawing, const FrameState& state, const Options& options,
              const DrawCounts& counts, int maxLevel, CheckResult& result, std::string& error,
              std::vector<CapturedVertex>* vertices = nullptr);

// The findings' lines, the lines that are no finding and "check: N
// findings", each after prefix and ending in a line feed.
std::string checkText(const CheckResult& result, const std::string& prefix);

} // namespace tessview
