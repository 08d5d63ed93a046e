#pragma once
// Batch mode's parts that --sweep shares: the start (the scene, a context,
// the picture's target) and one picture drawn, written and reported. Needs
// the GL of SceneDrawing (OpenGL 4.1).

#include "tessview/gl/framebuffer.h"
#include "tessview/io/heightmap_file.h"
#include "tessview/platform/offscreen_context.h"
#include "tessview/core/options.h"
#include "tessview/modes/report.h"
#include "tessview/core/scene.h"
#include "tessview/gl/scene_drawing.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessview {

struct BatchStart {
  Scene scene;
  Heightmap heightmap;
  OffscreenContext context;
  Framebuffer target; // options.width x options.height
};

// Loads the scene the options ask for, makes an offscreen context current
// and binds the target. 0 when done; otherwise the exit status, with the
// reason printed: 2 for a scene file that cannot be used or a size beyond
// the driver's, 1 for no context or no target.
int startBatch(const Options& options, BatchStart& start);

// The patch and grid scenes are made of patches of the domain a user's
// program declares (the --domain option chooses the built-in stages'): the
// scene made again when the program's domain is another. False, with error
// set, when it cannot be.
bool sceneOfProgramDomain(const Options& options, const tesskit::ShaderProgram& program,
                          Scene& scene, std::string& error);

// --check's lines: "primitives: N, predicted: M", the parts' line, the
// statistics with --stats (cpuMs below 0: none measured), the findings and
// "check: N findings" (checkText), each after prefix. 0 with no finding, 3
// with any.
int printCheck(const Options& options, double cpuMs, const CheckResult& result,
               const std::string& prefix);

// --stats: the pipeline statistics, the times (the draw's on the CPU,
// through the device's finishing it: cpuMs) and what was counted, each line
// after prefix p ("n/a" for a count the driver has not).
void printStats(const char* p, const DrawCounts& counts, double cpuMs);

// Draws the scene with settings (the program already set on drawing) into
// the bound target, writes the picture to path when it is not empty (and
// hands its pixels, RGB rows top first, to rgb when given) and prints its
// lines, each after prefix: "primitives: N, predicted: M", then with
// --stats the statistics, or with --check the findings (check.h) and the
// report; with --check the picture written is drawn again first, the
// cracks and holes found marked in red. 0, or 3 with a finding; 1, with the reason on standard
// error, when the picture cannot be written or the check cannot run. With --check and checked
// given, the check's result goes there (or why it could not run), with the pictures a page needs
// when options.reports has one; the caller writes the reports.
int drawPicture(const Options& options, const TessSettings& settings, SceneDrawing& drawing,
                const std::string& path, const std::string& prefix, std::vector<uint8_t>* rgb,
                CheckedPicture* checked);

// A --check with --report that stops before its draw (the stages do not
// build, no device): the page and the JUnit XML of picture say why, as
// they do for a check that stops after it (no JSON report either way).
// The reason itself is already on standard error. Always 1.
int reportCannotRun(const Options& options, CheckedPicture picture, const std::string& why);

} // namespace tessview
