#pragma once
// A user's shader stages: found in a folder or split out of a composite file,
// read into memory with the file and line each one starts at, and the
// compiler's messages rewritten to name that file and line. No GL.

#include <tesskit/shaders/composite_scan.h>

#include <string>
#include <vector>

namespace tessview {

struct StageSource {
  tesskit::CompositeStage stage; // vertex, fragment, geometry, tess control, tess eval
  std::string file;              // where the text came from
  int firstLine = 1;             // the file's line number of the text's first line
  std::string text;
};

// The stage files of a folder: *.vert, *.tesc, *.tese, *.geom, *.frag, or
// the demo's 3.vsh, 3.tcs, 3.tes, 3.gsh, 3.fsh. False, with error set, when
// the folder cannot be read, a stage has two files, or the vertex, tess
// evaluation or fragment stage has none (saying so where the folder holds
// SPIR-V stages, which this does not read). Paths are dir + "/" + name, in
// stage load order.
bool findStageFiles(const std::string& dir, std::vector<std::string>& paths, std::string& error);

// Reads the stages: each file of a folder (the stage from its name), or each
// section of a composite file. False, with error naming the file, when a file
// cannot be read or is empty, or a composite file has no vertex, tess
// evaluation or fragment section. For a composite file, usage tells bad
// usage (a file that cannot be opened, a needed section missing: a folder
// without the stages, in effect) from a file that reads as empty (an editor
// saving it, perhaps).
bool readStageFiles(const std::vector<std::string>& paths, std::vector<StageSource>& stages,
                    std::string& error);
bool readComposite(const std::string& path, std::vector<StageSource>& stages, std::string& error,
                   bool& usage);

// The first of the stages that is of the kind which, or null.
const StageSource* findStage(const std::vector<StageSource>& stages, tesskit::CompositeStage which);

// The stage a file name stands for, or kCompositeStageCount for none.
tesskit::CompositeStage stageOfFileName(const std::string& name);
// "vertex", "fragment", "geometry", "tess control", "tess evaluation".
const char* stageName(tesskit::CompositeStage stage);

// A compiler's info log with each message's position turned into
// "FILE:LINE:" (Mesa's "0:LINE(COLUMN): " and the "0(LINE) : " form of other
// drivers; the line moved by firstLine - 1); other lines get "FILE: " in
// front. Every line ends with a line feed.
std::string nameLogLines(const std::string& infoLog, const std::string& file, int firstLine);

} // namespace tessview
