/*
 * Rewrites shader text between its GL and Vulkan forms. Towards Vulkan, each stage is read line by
 * line, and the lines that declare uniforms or interface variables are dropped, given a binding or
 * given a location, while other lines pass through. One list of names is shared by the whole run
 * over the stages, so an output and the input that reads it get the same number. Towards GL, a
 * single text is searched with regular expressions, and the pieces between the matches are copied
 * as they stand.
 */
#include "tessview/core/vulkan_stage_text.h"

#include "tessview/core/vulkan_uniforms.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>

namespace tessview {

namespace {

// Plain declarations of these are dropped because the inserted block declares the same names, so a
// member added to the block needs its name here too.
const char* const kContractUniforms[] = {
    "mvp",       "modelView", "normalMatrix",   "eye",       "heightScale", "viewport", "tessInner",
    "tessOuter", "time",      "fittedDistance", "edgePixels"};

// compare clamps to the line's length, so a line shorter than head is simply unequal.
bool startsWith(const std::string& line, const std::string& head) {
  return line.compare(0, head.size(), head) == 0;
}

// "in vec3 a, b;" as its qualifier ("in"), type and names; false for
// another line.
bool declaration(const std::string& line, std::string& qualifier, std::string& type,
                 std::vector<std::string>& names) {
  for (const char* q : {"patch in ", "patch out ", "in ", "out "})
    if (startsWith(line, q)) {
      // The trailing space is cut off, so "patch in " gives "patch in", and the type is read from
      // just after that space.
      qualifier = std::string(q, std::string(q).size() - 1);
      std::istringstream rest(line.substr(qualifier.size() + 1));
      std::string list;
      rest >> type;
      // Reading stops at the semicolon, so anything after it on the line is not carried over.
      std::getline(rest, list, ';');
      names.clear();
      std::istringstream items(list);
      for (std::string name; std::getline(items, name, ',');) {
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        names.push_back(name);
      }
      return !names.empty();
    }
  return false;
}

// The name without its array brackets.
std::string bare(const std::string& name) { return name.substr(0, name.find('[')); }

} // namespace

std::vector<StageSource> vulkanFormOfStages(const std::vector<StageSource>& glStages) {
  std::vector<std::string> varyings; // every name but the fixed ones, in order
  std::vector<StageSource> out = glStages;
  for (StageSource& stage : out) {
    std::istringstream in(stage.text);
    std::string text;
    for (std::string line; std::getline(in, line);) {
      std::string qualifier, type;
      std::vector<std::string> names;
      if (startsWith(line, "#version")) {
        // GLSL wants #version first, so the block goes directly after it and ahead of any code
        // that reads its members.
        text += "#version 450\n" + std::string(kVulkanUniformBlock);
        continue;
      }
      // Tested before the general "uniform " case, which would let the line through without a
      // binding.
      if (startsWith(line, "uniform sampler2D heightmap;")) {
        text += "layout(set = 0, binding = 1) " + line + "\n";
        continue;
      }
      if (startsWith(line, "uniform ")) {
        // The last word keeps its semicolon: "uniform mat4 mvp;" gives "mvp;", hence the ";" added
        // in the comparison. Other uniforms fall through and are copied unchanged.
        const std::string name = line.substr(line.rfind(' ') + 1);
        if (std::any_of(std::begin(kContractUniforms), std::end(kContractUniforms),
                        [&](const char* u) { return name == std::string(u) + ";"; }))
          continue;
      }
      if (!declaration(line, qualifier, type, names)) {
        text += line + "\n";
        continue;
      }
      // Each name gets a line of its own, since "in vec3 a, b;" needs two locations.
      for (const std::string& name : names) {
        int location = 0;
        const std::string base = bare(name);
        if (stage.stage == tesskit::kCompositeVertex && qualifier == "in")
          location = base == "normal" ? 1 : base == "uv" ? 2 : 0;
        else if (stage.stage == tesskit::kCompositeFragment && qualifier == "out")
          location = 0;
        else {
          // The location is the name's index in the list. If a and b came first, they have 0 and
          // 1, and a later "b[]" is looked up as "b" and gets 1 again.
          auto at = std::find(varyings.begin(), varyings.end(), base);
          if (at == varyings.end())
            at = varyings.insert(varyings.end(), base);
          location = static_cast<int>(at - varyings.begin());
        }
        text += "layout(location = " + std::to_string(location) + ") " + qualifier + " " + type +
                " " + name + ";\n";
      }
    }
    stage.text = text;
  }
  return out;
}

std::string glFormOfVulkanStage(const std::string& text) {
  static const std::regex layout("layout\\s*\\(([^()]*)\\)(\\s*)");
  // Matched against a whole item, so "set = 0" goes but "offset = 16" stays.
  static const std::regex set("\\s*set\\s*=\\s*\\d+\\s*");
  std::string out;
  auto from = text.cbegin();
  for (std::sregex_iterator at(text.begin(), text.end(), layout), end; at != end; ++at) {
    const std::smatch& m = *at;
    out.append(from, m[0].first);
    from = m[0].second;
    std::vector<std::string> kept;
    std::string lineEnds; // those of the items taken out, so every line stays
    std::istringstream items(m[1].str());
    for (std::string item; std::getline(items, item, ',');) {
      if (std::regex_match(item, set))
        lineEnds.append(static_cast<size_t>(std::count(item.begin(), item.end(), '\n')), '\n');
      else
        kept.push_back(item);
    }
    std::string qualifier;
    for (const std::string& item : kept)
      qualifier += (qualifier.empty() ? "" : ",") + item;
    // Kept items retain their own spaces: "layout(set = 0, binding = 1)" becomes "layout( binding
    // = 1)".
    if (!kept.empty()) {
      out += "layout(" + qualifier + ")" + lineEnds + m[2].str();
      continue;
    }
    // The qualifier gone whole: its space too, but not its line ends.
    const std::string space = m[2].str();
    lineEnds.append(static_cast<size_t>(std::count(space.begin(), space.end(), '\n')), '\n');
    // One space stands in for the removed qualifier where the tokens on either side would
    // otherwise run together.
    const bool joins =
        lineEnds.empty() && !out.empty() && !std::isspace(static_cast<unsigned char>(out.back()));
    out += joins ? " " : lineEnds;
  }
  out.append(from, text.cend());
  return out;
}

} // namespace tessview
