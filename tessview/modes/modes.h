#pragma once
// tessview's ways of running, each returning the process's exit status.

#include "tessview/core/options.h"
#include "tessview/core/stage_sources.h"

#include <string>
#include <vector>

namespace tessview {

// Renders once offscreen, writes the PNG, prints "primitives: N, predicted:
// M". 0 on success, 2 for a size beyond the driver's, a --shaders folder
// without the stages or a scene file that cannot be used, 1 for any other
// failure (nothing is written then). With --check (check.h), the findings
// follow and the status is 3 when there is any.
int runBatch(const Options& options);

// The explorer window; returns only for a start-up failure. freeglut sees
// none of the command line: it is tessview's own, and a value such as
// "-display" is not freeglut's to take.
int runInteractive(const Options& options);

// Writes the built-in stages of the chosen scene and level rule into
// options.exportDir (created if missing) as SCENE.vert, .tesc, .tese, .frag
// and .geom when there is one, printing "exported PATH" for each. 0 on
// success; 2, with nothing written, when a file of those names exists; 1
// when the folder or a file cannot be written. Each file is written
// atomically (a temporary file renamed), so a failed write leaves none of it.
int exportStages(const Options& options);

// The user's stages named by --shaders or --composite: the files to watch
// and, when they can be read, their sources. False with error set (one line)
// when they cannot; usage is then true for a folder without the stages or a
// composite file that cannot be opened or lacks a needed section (bad usage)
// and false for a stage file that cannot be read or is empty. For GL (options.api gl
// or both), stages written for both APIs come in their GL form
// (glFormOfVulkanStage, vulkan_stage_text.h).
bool userStages(const Options& options, std::vector<std::string>& files,
                std::vector<StageSource>& stages, std::string& error, bool& usage);

// Whether folder dir holds SPIR-V stages (*.spv) beside GLSL ones, with
// error then naming one of each. Vulkan reads such a folder's SPIR-V alone,
// perhaps older than the text beside it, and GL its text alone, so
// --api vulkan and both take one kind a folder.
bool mixedStageKinds(const std::string& dir, std::string& error);

} // namespace tessview
