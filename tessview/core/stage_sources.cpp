#include "tessview/core/stage_sources.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

using tesskit::CompositeStage;

namespace tessview {

namespace {

struct NameRule {
  const char* suffix; // matched at the end of the name ("." + extension) or whole name
  bool wholeName;
  CompositeStage stage;
};

const NameRule kNameRules[] = {
    {".vert", false, tesskit::kCompositeVertex},
    {".frag", false, tesskit::kCompositeFragment},
    {".geom", false, tesskit::kCompositeGeometry},
    {".tesc", false, tesskit::kCompositeTessControl},
    {".tese", false, tesskit::kCompositeTessEval},
    {"3.vsh", true, tesskit::kCompositeVertex},
    {"3.fsh", true, tesskit::kCompositeFragment},
    {"3.gsh", true, tesskit::kCompositeGeometry},
    {"3.tcs", true, tesskit::kCompositeTessControl},
    {"3.tes", true, tesskit::kCompositeTessEval},
};

const CompositeStage kRequired[] = {tesskit::kCompositeVertex, tesskit::kCompositeTessEval,
                                    tesskit::kCompositeFragment};

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool readWhole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return !in.bad();
}

// A number of decimal digits at text[pos], advancing pos.
bool digitsAt(const std::string& text, size_t& pos, long& value) {
  const size_t start = pos;
  value = 0;
  while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) &&
         pos - start < 9)
    value = value * 10 + (text[pos++] - '0');
  return pos > start;
}

} // namespace

CompositeStage stageOfFileName(const std::string& name) {
  for (const NameRule& rule : kNameRules)
    if (rule.wholeName ? name == rule.suffix : endsWith(name, rule.suffix))
      return rule.stage;
  return tesskit::kCompositeStageCount;
}

const char* stageName(CompositeStage stage) {
  static const char* const names[] = {"vertex", "fragment", "geometry", "tess control",
                                      "tess evaluation"};
  return stage < tesskit::kCompositeStageCount ? names[stage] : "unknown";
}

bool findStageFiles(const std::string& dir, std::vector<std::string>& paths, std::string& error) {
  DIR* folder = ::opendir(dir.c_str());
  if (!folder) {
    error = "cannot read the folder '" + dir +
            "' (accepted: a folder of stage files: *.vert, *.tesc, *.tese, *.geom, *.frag or "
            "3.vsh, 3.tcs, 3.tes, 3.gsh, 3.fsh; vertex, tess evaluation and fragment are needed)";
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(folder))
    names.push_back(entry->d_name);
  ::closedir(folder);
  std::sort(names.begin(), names.end());

  std::string found[tesskit::kCompositeStageCount];
  for (const std::string& name : names) {
    const CompositeStage stage = stageOfFileName(name);
    if (stage == tesskit::kCompositeStageCount)
      continue;
    if (!found[stage].empty()) {
      error = "two " + std::string(stageName(stage)) + " stages in '" + dir + "': " + found[stage] +
              " and " + name + " (accepted: one file per stage)";
      return false;
    }
    found[stage] = name;
  }
  // SPIR-V stages are Vulkan's alone; --api vulkan reads them before this.
  const bool spirv = std::any_of(names.begin(), names.end(),
                                 [](const std::string& name) { return endsWith(name, ".spv"); });
  for (CompositeStage stage : kRequired)
    if (found[stage].empty() && spirv) {
      error = "'" + dir +
              "' holds SPIR-V stages (*.spv), which only --api vulkan runs (accepted: --api "
              "vulkan, or GLSL stages: *.vert, *.tesc, *.tese, *.geom, *.frag or 3.vsh, 3.tcs, "
              "3.tes, 3.gsh, 3.fsh)";
      return false;
    } else if (found[stage].empty()) {
      error = "no " + std::string(stageName(stage)) + " stage in '" + dir +
              "' (accepted: *.vert, *.tesc, *.tese, *.geom, *.frag or 3.vsh, 3.tcs, 3.tes, "
              "3.gsh, 3.fsh; vertex, tess evaluation and fragment are needed)";
      return false;
    }
  paths.clear();
  for (const std::string& name : found)
    if (!name.empty())
      paths.push_back(dir + "/" + name);
  return true;
}

bool readStageFiles(const std::vector<std::string>& paths, std::vector<StageSource>& stages,
                    std::string& error) {
  std::vector<StageSource> read;
  for (const std::string& path : paths) {
    StageSource source;
    source.file = path;
    source.stage = stageOfFileName(path.substr(path.find_last_of('/') + 1));
    if (!readWhole(path, source.text) || source.text.empty()) {
      error = path + ": cannot be read or is empty";
      return false;
    }
    read.push_back(source);
  }
  stages = read;
  return true;
}

bool readComposite(const std::string& path, std::vector<StageSource>& stages, std::string& error,
                   bool& usage) {
  usage = true;
  struct stat status {};
  const int failure = ::access(path.c_str(), R_OK) != 0    ? errno
                      : ::stat(path.c_str(), &status) != 0 ? errno
                      : S_ISDIR(status.st_mode)            ? EISDIR
                                                           : 0;
  if (failure) {
    error = "'" + path + "' cannot be opened: " + std::strerror(failure) +
            " (accepted: a readable file of --vertex, --tesscontrol, --tesseval, --geometry, "
            "--fragment sections)";
    return false;
  }
  std::string text;
  usage = false;
  if (!readWhole(path, text) || text.empty()) {
    error = path + ": cannot be read or is empty";
    return false;
  }
  const tesskit::CompositeSections sections = tesskit::scanComposite(
      reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), 0);
  std::vector<StageSource> read;
  for (int i = 0; i < tesskit::kCompositeStageCount; ++i) {
    const tesskit::SectionRange& range = sections.ranges[i];
    if (range.empty())
      continue;
    StageSource source;
    source.stage = static_cast<CompositeStage>(i);
    source.file = path;
    source.firstLine =
        1 + static_cast<int>(std::count(text.begin(), text.begin() + range.start, '\n'));
    source.text =
        text.substr(static_cast<size_t>(range.start), static_cast<size_t>(range.end - range.start));
    read.push_back(source);
  }
  for (CompositeStage stage : kRequired)
    if (std::none_of(read.begin(), read.end(),
                     [&](const StageSource& s) { return s.stage == stage; })) {
      usage = true;
      error = path + ": no --" + tesskit::kShaderStages[stage].keyword +
              " section (accepted: --vertex, --tesscontrol, --tesseval, --geometry, --fragment; "
              "vertex, tesseval and fragment are needed)";
      return false;
    }
  stages = read;
  return true;
}

std::string nameLogLines(const std::string& infoLog, const std::string& file, int firstLine) {
  std::string out;
  std::istringstream lines(infoLog);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty())
      continue;
    size_t pos = 0;
    long source = 0, number = 0, column = 0;
    bool named = false;
    // Mesa: "0:12(5): error: ..."
    if (digitsAt(line, pos, source) && pos < line.size() && line[pos] == ':' &&
        digitsAt(line, ++pos, number) && pos < line.size() && line[pos] == '(' &&
        digitsAt(line, ++pos, column) && line.compare(pos, 3, "): ") == 0) {
      out += file + ":" + std::to_string(number + firstLine - 1) + ":" + std::to_string(column) +
             ": " + line.substr(pos + 3) + "\n";
      named = true;
    }
    // Others: "0(12) : error ..."
    pos = 0;
    if (!named && digitsAt(line, pos, source) && pos < line.size() && line[pos] == '(' &&
        digitsAt(line, ++pos, number) && pos < line.size() && line[pos] == ')') {
      size_t rest = pos + 1;
      while (rest < line.size() && (line[rest] == ' ' || line[rest] == ':'))
        ++rest;
      out += file + ":" + std::to_string(number + firstLine - 1) + ": " + line.substr(rest) + "\n";
      named = true;
    }
    if (!named)
      out += file + ": " + line + "\n";
  }
  return out;
}

const StageSource* findStage(const std::vector<StageSource>& stages,
                             tesskit::CompositeStage which) {
  for (const StageSource& stage : stages)
    if (stage.stage == which)
      return &stage;
  return nullptr;
}

} // namespace tessview
