// tessview --check end to end: control and evaluation stages with known
// faults flagged on the right patches and edges, crack-free stages passing,
// the exit statuses, and the JSON report against the printed lines and the
// levels the stages wrote.
//
// Which edges crack is worked out here from the grid's own layout (the
// scene and its shared edges, from tessview's pure core) and from each
// stage's rule, computed on the CPU with the camera the run uses.
#include "gl_fixture.h"
#include "tessview_run.h"

#include "tessview/core/color_scale.h"
#include "tessview/core/cracks.h"
#include "tessview/core/culling.h"
#include "tessview/core/patch_view.h"
#include "tessview/core/rules.h"
#include "tessview/core/scene.h"
#include "tessview/core/title.h"
#include "tessview/vk/vk_context.h"
#include "tessview/core/vulkan_stage_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <sstream>

using namespace tessview;
using nlohmann::json;

namespace {

// Every level of a quad from the distance of its centre to the eye.
const char* const kCentreControl =
    "#version 410 core\n"
    "layout(vertices = 4) out;\n"
    "uniform vec3 eye;\n"
    "uniform vec4 tessOuter;\n"
    "uniform float fittedDistance;\n"
    "void main() {\n"
    "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
    "  vec3 centre = (gl_in[0].gl_Position.xyz + gl_in[1].gl_Position.xyz +\n"
    "                 gl_in[2].gl_Position.xyz + gl_in[3].gl_Position.xyz) / 4.0;\n"
    "  float level = max(tessOuter.x * fittedDistance / distance(centre, eye), 1.0);\n"
    "  for (int i = 0; i < 4; ++i)\n"
    "    gl_TessLevelOuter[i] = level;\n"
    "  gl_TessLevelInner[0] = level;\n"
    "  gl_TessLevelInner[1] = level;\n"
    "}\n";

// The set levels, except that patches from FIRST on get outer levels LOW.
std::string loweredControl(int first, const std::string& low) {
  return "#version 410 core\n"
         "layout(vertices = 4) out;\n"
         "uniform vec2 tessInner;\n"
         "uniform vec4 tessOuter;\n"
         "void main() {\n"
         "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
         "  bool beyond = gl_PrimitiveID >= " +
         std::to_string(first) +
         ";\n"
         "  for (int i = 0; i < 4; ++i)\n"
         "    gl_TessLevelOuter[i] = beyond ? " +
         low +
         " : tessOuter[i];\n"
         "  gl_TessLevelInner[0] = tessInner.x;\n"
         "  gl_TessLevelInner[1] = tessInner.y;\n"
         "}\n";
}

// Each quad edge's level from its own midpoint's distance to the eye; the
// edges of outer[0] and outer[2] given as the caller says.
std::string distanceControl(const char* outer0Corners, const char* outer2Corners) {
  return std::string(
             "#version 410 core\n"
             "layout(vertices = 4) out;\n"
             "uniform vec3 eye;\n"
             "uniform vec4 tessOuter;\n"
             "uniform float fittedDistance;\n"
             "float edgeLevel(int a, int b) {\n"
             "  precise vec3 m = 0.5 * (gl_in[a].gl_Position.xyz + gl_in[b].gl_Position.xyz);\n"
             "  precise float level = tessOuter.x * fittedDistance / distance(m, eye);\n"
             "  return max(level, 1.0);\n"
             "}\n"
             "void main() {\n"
             "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
             "  gl_TessLevelOuter[0] = edgeLevel(") +
         outer0Corners +
         ");\n"
         "  gl_TessLevelOuter[1] = edgeLevel(0, 1);\n"
         "  gl_TessLevelOuter[2] = edgeLevel(" +
         outer2Corners +
         ");\n"
         "  gl_TessLevelOuter[3] = edgeLevel(3, 2);\n"
         "  float inner = (gl_TessLevelOuter[0] + gl_TessLevelOuter[1] +\n"
         "                 gl_TessLevelOuter[2] + gl_TessLevelOuter[3]) / 4.0;\n"
         "  gl_TessLevelInner[0] = inner;\n"
         "  gl_TessLevelInner[1] = inner;\n"
         "}\n";
}

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args)
    text += (text.empty() ? "" : " ") + a;
  return text;
}

// A --check run's standard output taken apart: the first line, the line
// that says the picture was drawn in parts (if it was), the findings, the
// cracks' summary line (when there are cracks), the levels line and the
// last line "check: N findings".
struct CheckOutput {
  RunResult run;
  bool wellFormed = false; // those lines in that order, N the number of findings
  long long primitives = -1, predicted = -1;
  std::string parts; // "driver: drawn in N parts; ..." or empty
  std::vector<std::string> findings;
  std::string summary; // "cracks: ..." or empty
  std::string levels;
};

CheckOutput parseCheck(const RunResult& run) {
  CheckOutput out;
  out.run = run;
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  static const std::regex first("primitives: (\\d+), predicted: (\\d+)");
  static const std::regex last("check: (\\d+) (finding|findings)");
  std::smatch m, n;
  if (lines.size() < 3 || !std::regex_match(lines.front(), m, first) ||
      !std::regex_match(lines.back(), n, last) || run.out.back() != '\n')
    return out;
  out.primitives = std::stoll(m[1]);
  out.predicted = std::stoll(m[2]);
  out.levels = lines[lines.size() - 2];
  const bool parts = lines[1].rfind("driver: drawn in ", 0) == 0;
  if (parts)
    out.parts = lines[1];
  const bool summarised = lines.size() >= 4 && lines[lines.size() - 3].rfind("cracks: ", 0) == 0;
  if (summarised)
    out.summary = lines[lines.size() - 3];
  out.findings.assign(lines.begin() + (parts ? 2 : 1), lines.end() - (summarised ? 3 : 2));
  size_t cracks = 0;
  for (const std::string& f : out.findings)
    cracks += f.rfind("crack: ", 0) == 0;
  const size_t count = std::stoul(n[1]);
  out.wellFormed =
      out.levels.rfind("levels: ", 0) == 0 && count == out.findings.size() &&
      (n[2] == "finding") == (count == 1) &&
      (out.summary.empty() ? cracks == 0
                           : out.summary.rfind("cracks: " + std::to_string(cracks) + ", ", 0) == 0);
  return out;
}

// A crack line without its levels, gap and place ("crack: patch 0 outer[2]
// (4 segments) / patch 1 outer[0] (3 segments)", "... , a hole"); other
// findings whole.
std::string crackKey(const std::string& finding) {
  if (finding.rfind("crack: ", 0) != 0)
    return finding;
  static const std::regex levels(" = \\S+ \\("), gap(", gap .*$"),
      place(" at \\(-?\\d+, -?\\d+\\)$");
  std::string key = std::regex_replace(finding, levels, " (");
  key = std::regex_replace(key, place, "");
  return std::regex_replace(key, gap, "");
}

std::vector<std::string> crackKeys(const std::vector<std::string>& findings) {
  std::vector<std::string> keys;
  for (const std::string& f : findings)
    keys.push_back(crackKey(f));
  return keys;
}

// The lines two APIs' runs must share: the crack keys, and every other
// line but --stats' times and what counted the primitives.
std::vector<std::string> comparable(const std::vector<std::string>& findings) {
  std::vector<std::string> kept;
  for (const std::string& f : findings)
    if (f.rfind("gpu time: ", 0) != 0 && f.rfind("cpu frame time: ", 0) != 0 &&
        f.rfind("counted by: ", 0) != 0)
      kept.push_back(crackKey(f));
  return kept;
}

// The gap a crack line prints, in pixels; -1 without one.
double printedGap(const std::string& finding) {
  static const std::regex gap(", gap ([0-9.]+) px( at \\(-?\\d+, -?\\d+\\))?$");
  std::smatch m;
  return std::regex_search(finding, m, gap) ? std::stod(m[1]) : -1.0;
}

// Whether a crack line gives both sides the same number of segments.
bool divideAlike(const std::string& finding) {
  static const std::regex sides(
      "\\((\\d+) segments?\\) / patch \\d+ outer\\[\\d\\] = \\S+ \\((\\d+) segments?\\)");
  std::smatch m;
  return std::regex_search(finding, m, sides) && m[1] == m[2];
}

// The segment count GL uses for an outer level (one GL keeps) with a spacing.
int segmentsFor(double level, Spacing spacing, int maxLevel) {
  const double low = spacing == Spacing::FractionalEven ? 2.0 : 1.0;
  const double high = spacing == Spacing::FractionalOdd ? maxLevel - 1.0 : double(maxLevel);
  const double clamped = std::isnan(level) ? low : std::min(std::max(level, low), high);
  const int n = static_cast<int>(std::ceil(clamped));
  if (spacing == Spacing::FractionalOdd)
    return n % 2 ? n : n + 1;
  if (spacing == Spacing::FractionalEven)
    return n % 2 ? n + 1 : n;
  return n;
}

double clampedFor(double level, Spacing spacing, int maxLevel) {
  const double low = spacing == Spacing::FractionalEven ? 2.0 : 1.0;
  const double high = spacing == Spacing::FractionalOdd ? maxLevel - 1.0 : double(maxLevel);
  return std::min(std::max(level, low), high);
}

using OuterLevels = std::array<double, 4>;

bool discards(const OuterLevels& outer, int used) {
  for (size_t i = 0; i < static_cast<size_t>(used); ++i)
    if (!(outer[i] > 0.0))
      return true;
  return false;
}

// The crack lines (crackKey) these outer levels make along the scene's
// shared edges, in the inspector's order: a hole beside a discarded patch,
// and a crack where the two sides' segment counts differ or, under a
// fractional spacing, where their clamped levels differ (the vertices then
// sit apart). The scene's patches all go through the same interpolation,
// so sides with equal divisions meet.
std::vector<std::string> expectedCracks(const Scene& scene, const std::vector<OuterLevels>& outer,
                                        Spacing spacing, int maxLevel) {
  const int used = scene.domain == Domain::Triangles ? 3 : 4;
  // The outer levels of a patch, and of one of its edges.
  auto of = [&](int patch) -> const OuterLevels& { return outer[static_cast<size_t>(patch)]; };
  auto level = [&](int patch, int edge) { return of(patch)[static_cast<size_t>(edge)]; };
  auto side = [&](int patch, int edge) {
    std::string text = "patch " + std::to_string(patch) + " outer[" + std::to_string(edge) + "] (";
    if (discards(of(patch), used))
      return text + "discarded)";
    const int n = segmentsFor(level(patch, edge), spacing, maxLevel);
    return text + std::to_string(n) + (n == 1 ? " segment)" : " segments)");
  };
  std::vector<std::string> lines;
  for (const SharedPatchEdge& e : findSharedPatchEdges(scene)) {
    const bool gone[2] = {discards(of(e.patch[0]), used), discards(of(e.patch[1]), used)};
    const std::string line =
        "crack: " + side(e.patch[0], e.edge[0]) + " / " + side(e.patch[1], e.edge[1]);
    if (gone[0] && gone[1])
      continue;
    if (gone[0] || gone[1]) {
      lines.push_back(line + ", a hole");
      continue;
    }
    const double a = level(e.patch[0], e.edge[0]), b = level(e.patch[1], e.edge[1]);
    if (segmentsFor(a, spacing, maxLevel) != segmentsFor(b, spacing, maxLevel) ||
        (spacing != Spacing::Equal &&
         clampedFor(a, spacing, maxLevel) != clampedFor(b, spacing, maxLevel)))
      lines.push_back(line);
  }
  return lines;
}

// The cull lines for patches these outer levels discard, all in view,
// except those discarded by the set level itself.
std::vector<std::string> expectedCulls(const Scene& scene, const std::vector<OuterLevels>& outer,
                                       double set) {
  const int used = scene.domain == Domain::Triangles ? 3 : 4;
  std::vector<std::string> lines;
  for (size_t p = 0; p < outer.size(); ++p)
    for (size_t i = 0; i < static_cast<size_t>(used); ++i)
      if (!(outer[p][i] > 0.0)) {
        if (outer[p][i] != set)
          lines.push_back("cull: patch " + std::to_string(p) + " discarded by outer[" +
                          std::to_string(i) + "] = " + levelText(float(outer[p][i])) +
                          ", but in view");
        break;
      }
  return lines;
}

tesskit::Vector3 eyeOf(const Scene& scene, const std::string& camera, int width, int height) {
  Camera c;
  std::sscanf(camera.c_str(), "%f,%f,%f", &c.yaw, &c.pitch, &c.distance);
  return viewTransforms(viewOfCamera(c), float(width) / float(height), fittedDistance(scene)).eye;
}

const SceneVertex& corner(const Scene& scene, int patch, int k) {
  return scene.vertices[static_cast<size_t>(patch * scene.verticesPerPatch + k)];
}

double distanceTo(const double p[3], const tesskit::Vector3& eye) {
  return std::sqrt((p[0] - eye.x) * (p[0] - eye.x) + (p[1] - eye.y) * (p[1] - eye.y) +
                   (p[2] - eye.z) * (p[2] - eye.z));
}

// The centre rule: every level of a patch set × fitted / (its centre's
// distance to the eye), at least 1.
std::vector<OuterLevels> centreLevels(const Scene& scene, double set, const tesskit::Vector3& eye) {
  std::vector<OuterLevels> levels;
  for (int p = 0; p < scene.patchCount(); ++p) {
    double centre[3] = {0, 0, 0};
    for (int k = 0; k < scene.verticesPerPatch; ++k)
      for (int c = 0; c < 3; ++c)
        centre[c] += corner(scene, p, k).position[c] / static_cast<float>(scene.verticesPerPatch);
    const double level = std::max(set * fittedDistance(scene) / distanceTo(centre, eye), 1.0);
    levels.push_back({level, level, level, level});
  }
  return levels;
}

// The distance rule on a quad's edges (outer[i] from corners kEdges[i]),
// at least 1.
std::vector<OuterLevels> edgeLevels(const Scene& scene, double set, const tesskit::Vector3& eye) {
  const int kEdges[4][2] = {{0, 3}, {0, 1}, {1, 2}, {3, 2}};
  std::vector<OuterLevels> levels;
  for (int p = 0; p < scene.patchCount(); ++p) {
    OuterLevels outer;
    for (size_t i = 0; i < 4; ++i) {
      double mid[3];
      for (int c = 0; c < 3; ++c)
        mid[c] = 0.5 * (double(corner(scene, p, kEdges[i][0]).position[c]) +
                        corner(scene, p, kEdges[i][1]).position[c]);
      outer[i] = std::max(set * fittedDistance(scene) / distanceTo(mid, eye), 1.0);
    }
    levels.push_back(outer);
  }
  return levels;
}

// Empty when the driver's float arithmetic cannot change which cracks the
// levels make: no level within 2e-3 of a whole number (where the segment
// count changes), and under a fractional spacing no two levels within 1e-3
// of each other unless equal. Otherwise a note to choose another camera.
std::string ambiguity(const std::vector<OuterLevels>& levels, Spacing spacing) {
  for (size_t p = 0; p < levels.size(); ++p)
    for (double level : levels[p]) {
      if (level > 1.0 && std::fabs(level - std::round(level)) < 2e-3)
        return "patch " + std::to_string(p) + "'s level " + std::to_string(level) +
               " is too near a whole number: choose another camera";
      if (spacing != Spacing::Equal)
        for (const OuterLevels& other : levels)
          for (double o : other)
            if (o != level && std::fabs(o - level) < 1e-3)
              return "two levels too near each other: choose another camera";
    }
  return "";
}

float levelValue(const json& value) {
  if (value.is_string()) {
    const std::string s = value;
    if (s == "nan")
      return std::numeric_limits<float>::quiet_NaN();
    return s == "inf" ? std::numeric_limits<float>::infinity()
                      : -std::numeric_limits<float>::infinity();
  }
  return value.get<float>();
}

bool sameLevel(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// The report agrees with the printed lines: its counts with the first line,
// its findings with the finding lines, its cracks with the crack lines, and
// its levels with the levels line.
void expectReportMatchesOutput(const json& report, const CheckOutput& out,
                               const std::string& name) {
  EXPECT_EQ(report.at("counts").at("driver").get<long long>(), out.primitives) << name;
  EXPECT_EQ(report.at("counts").at("predicted").get<long long>(), out.predicted) << name;
  EXPECT_EQ(report.at("findings").get<std::vector<std::string>>(), out.findings) << name;
  const json& l = report.at("levels");
  const int patches = l.at("patches");
  const int discarded = l.at("discarded");
  EXPECT_EQ(
      out.levels,
      "levels: " + std::to_string(patches) + (patches == 1 ? " patch, " : " patches, ") +
          std::to_string(l.at("atMaximum").get<int>()) + " at the maximum, " +
          std::to_string(l.at("rounded").get<int>()) + " rounded, " + std::to_string(discarded) +
          " discarded" +
          (discarded ? " (" + std::to_string(l.at("offScreen").get<int>()) + " off screen)" : ""))
      << name;
  std::vector<std::string> crackLines;
  for (const std::string& f : out.findings)
    if (f.rfind("crack: ", 0) == 0)
      crackLines.push_back(f);
  const json& cracks = report.at("cracks");
  ASSERT_EQ(cracks.size(), crackLines.size()) << name;
  for (size_t i = 0; i < crackLines.size(); ++i) {
    const json& c = cracks[i];
    // The line rebuilt from the report, its gap aside.
    std::string line = "crack:";
    bool hole = false;
    const size_t sides = c.at("patches").size();
    for (size_t s = 0; s < sides; ++s) {
      const int n = c.at("segments")[s];
      const bool sideDiscarded = c.at("discarded")[s];
      hole = hole || sideDiscarded;
      line +=
          std::string(s == 0   ? " "
                      : s == 1 ? " / "
                               : " + ") +
          "patch " + std::to_string(c.at("patches")[s].get<int>()) + " outer[" +
          std::to_string(c.at("outer")[s].get<int>()) +
          "] = " + levelText(levelValue(c.at("levels")[s])) + " (" +
          (sideDiscarded ? "discarded" : std::to_string(n) + (n == 1 ? " segment" : " segments")) +
          ")";
      if (sideDiscarded) {
        EXPECT_EQ(n, 0) << name << ": " << c;
      }
    }
    EXPECT_EQ(c.at("tJunction").get<bool>(), sides > 2) << name << ": " << c;
    line += hole ? ", a hole" : sides > 2 ? ", a T-junction, gap G px" : ", gap G px";
    const json& pixel = c.at("pixel");
    EXPECT_EQ(pixel.is_null(), c.at("scenePosition").is_null()) << name << ": " << c;
    if (!pixel.is_null())
      line += " at (" + std::to_string(pixel[0].get<int>()) + ", " +
              std::to_string(pixel[1].get<int>()) + ")";
    static const std::regex gapText("gap [0-9.]+ px");
    EXPECT_EQ(std::regex_replace(crackLines[i], gapText, "gap G px"), line) << name;
    const double gap = c.at("gapPixels");
    if (hole) {
      EXPECT_EQ(gap, 0.0) << name << ": " << c;
    } else {
      // The line gives the gap to 3 significant digits, and to the
      // thousandth of a pixel at the finest.
      EXPECT_NEAR(printedGap(crackLines[i]), gap, std::max(0.005 * gap, 5e-4)) << name << ": " << c;
    }
  }
}

// What a check of a correct culling stage shows: every patch it discards
// counted off screen.
struct CullsSeen {
  int culled = 0;        // the patches discarded, all off screen
  int proxiesInView = 0; // of those, the ones whose proxy is in view
};

class TessviewCheck : public GlTest {
protected:
  void SetUp() override {
    GlTest::SetUp();
    maxLevel = glInteger(GL_MAX_TESS_GEN_LEVEL);
    maxPatchVertices = glInteger(GL_MAX_PATCH_VERTICES);
    renderer = glRenderer();
  }

  // Writes a folder of stages (s.vert, s.tesc when given, s.tese, s.frag)
  // and returns its name. On Vulkan the stages are written in the Vulkan
  // form of the input contract, and their GL text beside them in
  // NAME-gl, for the run on GL that a Vulkan run is compared with.
  std::string stages(const std::string& name, const std::string& control,
                     const std::string& evaluation) {
    const UserStages plain;
    std::vector<StageSource> sources = {{tesskit::kCompositeVertex, "s.vert", 1, plain.vertex},
                                        {tesskit::kCompositeTessEval, "s.tese", 1, evaluation},
                                        {tesskit::kCompositeFragment, "s.frag", 1, plain.fragment}};
    if (!control.empty())
      sources.push_back({tesskit::kCompositeTessControl, "s.tesc", 1, control});
    const auto write = [&](const std::string& folder, const std::vector<StageSource>& texts) {
      std::filesystem::create_directories(dir.path / folder);
      for (const StageSource& source : texts)
        std::ofstream(dir / (folder + "/" + source.file)) << source.text;
      written.push_back(folder);
    };
    if (api == "vulkan") {
      write(name + "-gl", sources);
      glFolders[name] = name + "-gl";
      write(name, vulkanFormOfStages(sources));
    } else {
      write(name, sources);
    }
    return name;
  }

  // A --check run on the fixture's API. On Vulkan, the same run on GL too,
  // and the two must agree: the status, the counts, every line but the
  // cracks' levels, gaps and places (the two compilers may round a level's
  // last bit apart), and with them the kinds and counts of the findings.
  CheckOutput check(const std::vector<std::string>& args) {
    const CheckOutput out =
        parseCheck(runTessview(plus({"--check", "--api", api}, args), dir.path.string()));
    if (api == "vulkan") {
      EXPECT_EQ(out.run.err.find("vulkan validation"), std::string::npos) << out.run.err;
    }
    if (api == "vulkan" && compareWithGl) {
      std::vector<std::string> onGl = {"--check"};
      for (const std::string& a : args) {
        const std::string& option = onGl.back();
        const auto folder = glFolders.find(a);
        onGl.push_back(option == "--shaders" && folder != glFolders.end() ? folder->second
                       : option == "--report"                             ? "gl-" + a
                                                                          : a);
      }
      const CheckOutput gl = parseCheck(runTessview(onGl, dir.path.string()));
      const std::string name = "vulkan against gl: " + joined(args);
      EXPECT_EQ(out.run.status, gl.run.status)
          << name << "\n"
          << out.run.out << out.run.err << gl.run.out << gl.run.err;
      EXPECT_EQ(out.wellFormed, gl.wellFormed) << name;
      EXPECT_EQ(out.primitives, gl.primitives) << name;
      EXPECT_EQ(out.predicted, gl.predicted) << name;
      EXPECT_EQ(out.parts, gl.parts) << name;
      EXPECT_EQ(comparable(out.findings), comparable(gl.findings)) << name;
      EXPECT_EQ(out.summary, gl.summary) << name;
      EXPECT_EQ(out.levels, gl.levels) << name;
    }
    return out;
  }

  // A run of a correct culling stage at a 400x300 --camera: no finding,
  // every discarded patch off screen; adds what it saw.
  void expectCullsOffScreen(const std::vector<std::string>& args, const Scene& scene,
                            const char* camera, float heightScale, CullsSeen& seen);
  // A --check run of correct stages into out: well formed, status 0, no
  // finding.
  void expectClean(const std::vector<std::string>& args, CheckOutput& out) {
    const std::string name = joined(args);
    out = check(args);
    ASSERT_TRUE(out.wellFormed) << name << "\n" << out.run.out << out.run.err;
    EXPECT_EQ(out.run.status, 0) << name << "\n" << out.run.out;
    EXPECT_EQ(out.findings, std::vector<std::string>()) << name;
  }
  // A --check run with a report, and the report parsed (null when missing
  // or not JSON).
  CheckOutput check(const std::vector<std::string>& args, json& report) {
    std::filesystem::remove(dir / "report.json");
    const CheckOutput out = check(plus(args, {"--report", "report.json"}));
    std::filesystem::remove(dir / "gl-report.json");
    report = json::parse(readText(dir / "report.json"), nullptr, false);
    if (report.is_discarded())
      report = nullptr;
    return out;
  }

  TestFolder dir;
  // The driver's, on the fixture's API, and what counts its primitives.
  int maxLevel = 0, maxPatchVertices = 0;
  std::string renderer, countedBy = "GL_PRIMITIVES_GENERATED";
  std::string api = "gl";
  bool compareWithGl = true;                    // on Vulkan, check() compares each run with GL's
  std::vector<std::string> written;             // the folders stages() wrote
  std::map<std::string, std::string> glFolders; // on Vulkan: each folder's GL text
};

// The check's inspectors on each API (the name of the test's parameter):
// every table runs on GL and on Vulkan, each against the same rules, and
// each Vulkan run agrees with GL's (TessviewCheck::check). Vulkan's
// validation layer is on, so a validation message fails the run.
class CheckOnEachApi : public TessviewCheck, public ::testing::WithParamInterface<const char*> {
protected:
  void SetUp() override {
    TessviewCheck::SetUp();
    api = GetParam();
    if (api != "vulkan")
      return;
    ::setenv("TESSVIEW_VULKAN_VALIDATION", "1", 1);
    VulkanContext device;
    std::string error;
    ASSERT_TRUE(device.create(false, error)) << error;
    maxLevel = static_cast<int>(device.limits().maxTessellationGenerationLevel);
    maxPatchVertices = static_cast<int>(device.limits().maxTessellationPatchSize);
    renderer = device.deviceName();
    countedBy = "VK_QUERY_TYPE_PRIMITIVES_GENERATED_EXT";
  }
};

INSTANTIATE_TEST_SUITE_P(Apis, CheckOnEachApi, ::testing::Values("gl", "vulkan"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

} // namespace

// The level taken from each patch's centre, by the built-in rule and by a
// stage of the user's: a crack wherever neighbours' centres lie at distances
// that give their shared edge different divisions, none where they agree.
TEST_P(CheckOnEachApi, LevelsFromThePatchCentreCrackWhereNeighboursDisagree) {
  const std::string own = stages("centre", kCentreControl, quadsEvaluation("equal"));
  const std::string ownOdd =
      stages("centre-odd", kCentreControl, quadsEvaluation("fractional_odd"));
  struct Row {
    Domain domain;
    int grid;
    std::string camera;
    double outer;
    std::string stages; // empty: the built-in --lod centre
    Spacing spacing;
    bool cracks; // what the rule gives with this camera
  };
  const Domain Q = Domain::Quads, T = Domain::Triangles;
  const Spacing E = Spacing::Equal;
  const Row rows[] = {
      // Straight on, the four centres of a 2x2 grid are equally far away.
      {Q, 2, "0,0,1", 5, "", E, false},
      // Straight on and near, the middle patch is nearer than its four
      // neighbours, which agree with the corner patches.
      {Q, 3, "0,0,0.5", 4.2, "", E, true},
      {Q, 3, "35,-50,0.7", 5, "", E, true},
      // The two halves of a cell have centres at different distances.
      {T, 2, "0,0,1", 5.08, "", E, true},
      // ... which at level 5 round to the same count.
      {T, 2, "0,0,1", 5, "", E, false},
      {T, 3, "35,-50,0.7", 5, "", E, true},
      {Q, 3, "35,-50,0.7", 5, own, E, true},
      {Q, 2, "0,0,1", 5, own, E, false},
      // Fractional spacing: every difference in level moves the vertices.
      {Q, 3, "-40,-35,0.8", 4.4, ownOdd, Spacing::FractionalOdd, true},
  };
  const int width = 300, height = 200;
  for (const Row& row : rows) {
    std::vector<std::string> args = {
        "--scene",  "grid",
        "--grid",   std::to_string(row.grid),
        "--domain", domainName(row.domain),
        "--outer",  std::to_string(row.outer),
        "--camera", row.camera,
        "--size",   std::to_string(width) + "x" + std::to_string(height)};
    args = plus(args, row.stages.empty() ? std::vector<std::string>{"--lod", "centre"}
                                         : std::vector<std::string>{"--shaders", row.stages});
    const std::string name = joined(args);
    const Scene scene = gridScene(row.domain, row.grid);
    const std::vector<OuterLevels> levels =
        centreLevels(scene, row.outer, eyeOf(scene, row.camera, width, height));
    ASSERT_EQ(ambiguity(levels, row.spacing), "") << name;
    const std::vector<std::string> expected = expectedCracks(scene, levels, row.spacing, maxLevel);
    ASSERT_EQ(!expected.empty(), row.cracks) << name << ": the rule gives otherwise";

    json report;
    const CheckOutput out = check(args, report);
    ASSERT_TRUE(out.wellFormed) << name << "\n" << out.run.out << out.run.err;
    EXPECT_EQ(out.run.status, expected.empty() ? 0 : 3) << name;
    EXPECT_EQ(out.run.err, "") << name;
    EXPECT_EQ(out.primitives, out.predicted) << name;
    EXPECT_EQ(crackKeys(out.findings), expected) << name;
    for (const std::string& f : out.findings) {
      const double gap = printedGap(f);
      if (divideAlike(f)) {
        // Fractional levels that differ but round alike: the vertices sit apart.
        EXPECT_GT(gap, 0.0) << name << ": " << f;
      } else {
        // The flat grid's T-junctions: the extra vertices lie on the other
        // side's edge.
        EXPECT_LT(gap, 1e-3) << name << ": " << f;
      }
    }
    // The levels the stage wrote are the rule's.
    ASSERT_FALSE(report.is_null()) << name;
    for (size_t p = 0; p < static_cast<size_t>(scene.patchCount()); ++p)
      for (size_t i = 0; i < (row.domain == T ? 3u : 4u); ++i) {
        const double written = report.at("patches")[p].at("written").at("outer")[i];
        EXPECT_NEAR(written, levels[p][i], 1e-4 * levels[p][i]) << name << ": patch " << p;
      }
    expectReportMatchesOutput(report, out, name);
  }
}

// A control stage that lowers (or zeroes, culling them) the outer levels of
// the patches from some index on, without matching their neighbours' edges.
TEST_P(CheckOnEachApi, LoweredLevelsBeyondALineCrackAtTheLine) {
  struct Row {
    int first;
    double low;
  };
  const Row rows[] = {{6, 2}, {4, 1}, {6, 0}, {3, 0}};
  const double set = 5;
  const Scene scene = gridScene(Domain::Quads, 3);
  for (const Row& row : rows) {
    std::ostringstream low;
    low << std::fixed << row.low;
    const std::string name = "lowered from " + std::to_string(row.first) + " to " + low.str();
    const std::string folder =
        stages("lowered" + std::to_string(row.first) + "-" + std::to_string(int(row.low)),
               loweredControl(row.first, low.str()), quadsEvaluation("equal"));
    std::vector<OuterLevels> levels;
    for (int p = 0; p < scene.patchCount(); ++p) {
      const double l = p >= row.first ? row.low : set;
      levels.push_back({l, l, l, l});
    }
    const std::vector<std::string> expected = plus(
        expectedCracks(scene, levels, Spacing::Equal, maxLevel), expectedCulls(scene, levels, set));
    ASSERT_FALSE(expected.empty()) << name;

    json report;
    const CheckOutput out =
        check({"--scene", "grid", "--grid", "3", "--domain", "quads", "--inner", "5", "--outer",
               "5", "--camera", "20,-30,1", "--shaders", folder},
              report);
    ASSERT_TRUE(out.wellFormed) << name << "\n" << out.run.out << out.run.err;
    EXPECT_EQ(out.run.status, 3) << name;
    EXPECT_EQ(out.primitives, out.predicted) << name;
    EXPECT_EQ(crackKeys(out.findings), expected) << name;
    const int discarded = row.low > 0 ? 0 : scene.patchCount() - row.first;
    EXPECT_NE(out.levels.find(", " + std::to_string(discarded) + " discarded"), std::string::npos)
        << name << ": " << out.levels;
    ASSERT_FALSE(report.is_null()) << name;
    expectReportMatchesOutput(report, out, name);
  }
}

// The distance rule per edge with outer[0] and outer[2] swapped: the edges
// shared left and right crack where the swapped levels divide differently;
// those shared above and below, whose levels are right, never do. The same
// stage with the right edges passes.
TEST_P(CheckOnEachApi, SwappedOuterLevelsCrackTheirEdges) {
  const Scene scene = gridScene(Domain::Quads, 3);
  const std::string camera = "55,-40,0.6";
  const int width = 300, height = 200;
  const double set = 4;
  for (const bool swapped : {true, false}) {
    const std::string name = swapped ? "swapped" : "right";
    const std::string folder =
        stages(name, swapped ? distanceControl("1, 2", "0, 3") : distanceControl("0, 3", "1, 2"),
               quadsEvaluation("equal"));
    std::vector<OuterLevels> levels = edgeLevels(scene, set, eyeOf(scene, camera, width, height));
    ASSERT_EQ(ambiguity(levels, Spacing::Equal), "");
    if (swapped)
      for (OuterLevels& l : levels)
        std::swap(l[0], l[2]);
    const std::vector<std::string> expected =
        expectedCracks(scene, levels, Spacing::Equal, maxLevel);
    EXPECT_EQ(expected.empty(), !swapped) << "the camera does not show the swap";
    for (const SharedPatchEdge& e : findSharedPatchEdges(scene)) {
      const std::string key =
          "patch " + std::to_string(e.patch[0]) + " outer[" + std::to_string(e.edge[0]) + "] (";
      if (e.edge[0] != 3) // above and below: outer[3] against outer[1]
        continue;
      for (const std::string& line : expected) {
        EXPECT_EQ(line.find(key), std::string::npos) << line;
      }
    }

    json report;
    const CheckOutput out = check(
        {"--scene", "grid", "--grid", "3", "--domain", "quads", "--outer", "4", "--camera", camera,
         "--size", std::to_string(width) + "x" + std::to_string(height), "--shaders", folder},
        report);
    ASSERT_TRUE(out.wellFormed) << name << "\n" << out.run.out << out.run.err;
    EXPECT_EQ(out.run.status, swapped ? 3 : 0) << name;
    EXPECT_EQ(out.primitives, out.predicted) << name;
    EXPECT_EQ(crackKeys(out.findings), expected) << name;
    ASSERT_FALSE(report.is_null()) << name;
    for (size_t p = 0; p < static_cast<size_t>(scene.patchCount()); ++p)
      for (size_t i = 0; i < 4; ++i) {
        const double written = report.at("patches")[p].at("written").at("outer")[i];
        EXPECT_NEAR(written, levels[p][i], 1e-4 * levels[p][i]) << name << ": patch " << p;
      }
    expectReportMatchesOutput(report, out, name);
  }
}

// An evaluation stage that moves each patch by an amount of its own
// (gl_PrimitiveID): equal divisions, vertices apart by a known number of
// pixels; a tolerance above a gap lets that edge pass, one below does not.
TEST_P(CheckOnEachApi, APerPatchDisplacementOpensGapsThatTheToleranceAdmits) {
  // Clip x and y moved by (0.005, 0.002) * id * w: in a 400x300 picture,
  // (1, 0.3) pixels a step of id.
  const std::string folder = stages(
      "moved",
      "#version 410 core\n"
      "layout(vertices = 4) out;\n"
      "uniform vec2 tessInner;\n"
      "uniform vec4 tessOuter;\n"
      "void main() {\n"
      "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
      "  for (int i = 0; i < 4; ++i)\n"
      "    gl_TessLevelOuter[i] = tessOuter[i];\n"
      "  gl_TessLevelInner[0] = tessInner.x;\n"
      "  gl_TessLevelInner[1] = tessInner.y;\n"
      "}\n",
      quadsEvaluation("equal", "  gl_Position.xy += vec2(0.005, 0.002) * float(gl_PrimitiveID) * "
                               "gl_Position.w;\n"));
  const double step = std::hypot(0.005 * 400 / 2, 0.002 * 300 / 2);
  const Scene scene = gridScene(Domain::Quads, 2);
  const std::vector<SharedPatchEdge> shared = findSharedPatchEdges(scene);
  ASSERT_EQ(shared.size(), 4u);
  for (const char* tolerance : {"", "0.5", "1.5", "2.5"}) {
    const double allowed = *tolerance ? std::stod(tolerance) : 0.0;
    std::vector<std::string> expected;
    std::vector<double> gaps;
    for (const SharedPatchEdge& e : shared) {
      const double gap = step * (e.patch[1] - e.patch[0]);
      if (gap <= allowed)
        continue;
      expected.push_back("crack: patch " + std::to_string(e.patch[0]) + " outer[" +
                         std::to_string(e.edge[0]) + "] (4 segments) / patch " +
                         std::to_string(e.patch[1]) + " outer[" + std::to_string(e.edge[1]) +
                         "] (4 segments)");
      gaps.push_back(gap);
    }
    std::vector<std::string> args = {"--scene", "grid",    "--grid",    "2",       "--domain",
                                     "quads",   "--inner", "4",         "--outer", "4",
                                     "--size",  "400x300", "--shaders", folder};
    if (*tolerance)
      args = plus(args, {"--tolerance", tolerance});
    const std::string name = "tolerance " + std::string(*tolerance ? tolerance : "none");
    json report;
    const CheckOutput out = check(args, report);
    ASSERT_TRUE(out.wellFormed) << name << "\n" << out.run.out << out.run.err;
    EXPECT_EQ(out.run.status, expected.empty() ? 0 : 3) << name;
    EXPECT_EQ(out.primitives, out.predicted) << name;
    ASSERT_EQ(crackKeys(out.findings), expected) << name;
    ASSERT_FALSE(report.is_null()) << name;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(printedGap(out.findings[i]), gaps[i], 0.005 * gaps[i]) << out.findings[i];
      EXPECT_NEAR(report.at("cracks")[i].at("gapPixels").get<double>(), gaps[i], 1e-3 * gaps[i])
          << name;
    }
    expectReportMatchesOutput(report, out, name);
  }
}

// Where two patches divide a flat edge differently, the extra vertices lie
// on the other side's edge: the crack's gap reads 0 px.
TEST_P(CheckOnEachApi, AFlatTJunctionReadsAGapOfZero) {
  const CheckOutput out = check({"--scene", "grid", "--grid", "2", "--domain", "quads", "--lod",
                                 "centre", "--outer", "6", "--camera", "30,-50,0.8"});
  ASSERT_TRUE(out.wellFormed) << out.run.out << out.run.err;
  ASSERT_FALSE(out.findings.empty());
  static const std::regex flat("crack: .*\\), gap 0 px at \\(-?\\d+, -?\\d+\\)");
  for (const std::string& f : out.findings) {
    EXPECT_TRUE(std::regex_match(f, flat)) << f;
  }
}

// Levels per edge that neighbours agree on (the built-in distance and
// screen rules, and the distance rule as the user's own stages) pass on a
// turned camera, which the centre rule shows is one where a rule from the
// view can crack.
TEST_P(CheckOnEachApi, CrackFreeStagesReportNoFinding) {
  const std::string own =
      stages("distance", distanceControl("0, 3", "1, 2"), quadsEvaluation("equal"));
  struct Row {
    std::vector<std::string> scene;
    int patches;
    std::vector<std::string> rule;
    std::vector<std::string> spacing;
  };
  const std::vector<std::string> quads = {"--scene", "grid", "--grid", "4", "--domain", "quads"};
  const std::vector<std::string> triangles = {"--scene", "grid", "--grid", "3"};
  const std::vector<std::string> terrain = {"--scene", "terrain", "--grid", "4"};
  const std::vector<std::string> distance = {"--lod", "distance"};
  const std::vector<std::string> screen = {"--lod", "screen", "--edge-pixels", "10"};
  const std::vector<std::string> odd = {"--spacing", "fractional_odd"};
  const std::vector<std::string> even = {"--spacing", "fractional_even"};
  const Row rows[] = {
      {quads, 16, distance, {}},    {quads, 16, screen, {}},
      {quads, 16, distance, odd},   {triangles, 18, distance, {}},
      {triangles, 18, screen, {}},  {triangles, 18, screen, even},
      {terrain, 16, distance, {}},  {terrain, 16, screen, {}},
      {terrain, 16, distance, odd}, {quads, 16, {"--shaders", own}, {}},
  };
  const std::vector<std::string> view = {"--outer",    "5",      "--camera",
                                         "35,-50,0.7", "--size", "300x200"};
  const std::regex levels("levels: (\\d+) patches, 0 at the maximum, \\d+ rounded, 0 discarded");
  for (const Row& row : rows) {
    const std::vector<std::string> args = plus(plus(plus(row.scene, row.rule), row.spacing), view);
    const std::string name = joined(args);
    const CheckOutput out = check(args);
    ASSERT_TRUE(out.wellFormed) << name << "\n" << out.run.out << out.run.err;
    EXPECT_EQ(out.run.status, 0) << name;
    EXPECT_EQ(out.run.err, "") << name;
    EXPECT_EQ(out.findings, std::vector<std::string>()) << name;
    EXPECT_GT(out.primitives, 0) << name;
    EXPECT_EQ(out.primitives, out.predicted) << name;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(out.levels, m, levels)) << name << ": " << out.levels;
    EXPECT_EQ(std::stoi(m[1]), row.patches) << name;
    if (row.rule != distance)
      continue;
    // The same view under the centre rule cracks.
    const std::vector<std::string> centre =
        plus(plus(plus(row.scene, {"--lod", "centre"}), row.spacing), view);
    const CheckOutput cracked = check(centre);
    ASSERT_TRUE(cracked.wellFormed) << joined(centre) << "\n" << cracked.run.err;
    EXPECT_EQ(cracked.run.status, 3) << joined(centre);
    ASSERT_FALSE(cracked.findings.empty()) << joined(centre);
    for (const std::string& f : cracked.findings)
      EXPECT_EQ(f.rfind("crack: ", 0), 0u) << joined(centre) << ": " << f;
  }
}

// The built-in stages in every domain, spacing and point mode, at levels
// that round, clamp and raise: the driver's counts and coordinates are the
// rules', so neither inspector finds anything, on either API.
TEST_P(CheckOnEachApi, CountsAndCoordinatesFollowTheRulesInEveryLayout) {
  const std::string high = std::to_string(maxLevel + 3);
  for (const char* domain : {"triangles", "quads", "isolines"})
    for (const char* spacing : {"equal", "fractional_odd", "fractional_even"})
      for (const bool points : {false, true})
        for (const std::string& outer : {std::string("1,2.5,3.25,4"), "7.5," + high + ",2,6"}) {
          std::vector<std::string> args = {"--scene",   "grid",
                                           "--grid",    "2",
                                           "--domain",  domain,
                                           "--spacing", spacing,
                                           "--outer",   outer,
                                           "--inner",   "3.5,1.25",
                                           "--inspect", "counts,coordinates,levels"};
          if (points)
            args.push_back("--points");
          const std::string name = joined(args);
          CheckOutput out;
          expectClean(args, out);
          EXPECT_GT(out.primitives, 0) << name;
          EXPECT_EQ(out.primitives, out.predicted) << name;
        }
}

// Levels a rounding above a count (GL's rules: the next count) are that
// count on drivers that take levels in fixed point: no count finding.
TEST_P(CheckOnEachApi, LevelsARoundingAboveACountAreNoFinding) {
  for (const char* spacing : {"fractional_even", "fractional_odd", "equal"})
    for (const char* inner : {"24.000005", "23.000005", "8.000003"}) {
      const std::vector<std::string> args = {"--domain", "quads", "--spacing", spacing,
                                             "--inner",  inner,   "--outer",   "3"};
      CheckOutput out;
      expectClean(args, out);
    }
}

// Each exit status from a case that causes it, with the reason on standard
// error; bad usage and a broken run write nothing.
TEST_P(CheckOnEachApi, ExitStatusesTellFindingsFromBrokenRuns) {
  const std::string broken = stages("broken", std::string(kCentreControl) + "this is not GLSL\n",
                                    quadsEvaluation("equal"));
  // An evaluation stage that declares names of the vertex capture's own (an
  // output of GL's, a global of Vulkan's record buffer): its vertices
  // cannot be captured.
  std::string clashing = quadsEvaluation("equal");
  clashing.replace(clashing.find("void main() {"), 13,
                   "out vec3 tessview_coord;\nfloat tessview_count;\nvoid main() {");
  const std::string uncapturable = stages("uncapturable", kCentreControl, clashing);
  // An output patch one vertex above the device's limit: GL's compiler
  // refuses it, and so does tessview before any Vulkan pipeline is made (past
  // the limit lavapipe's draw corrupts memory).
  std::string oversizedControl = kCentreControl;
  oversizedControl.replace(oversizedControl.find("layout(vertices = 4)"), 20,
                           "layout(vertices = " + std::to_string(maxPatchVertices + 1) + ")");
  const std::string oversized = stages("oversized", oversizedControl, quadsEvaluation("equal"));
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string err; // a part of standard error; empty: none at all
  };
  const std::vector<std::string> grid = {"--scene", "grid",    "--grid", "3",        "--domain",
                                         "quads",   "--outer", "5",      "--camera", "35,-50,0.7"};
  const Row rows[] = {
      {plus(grid, {"--lod", "distance"}), 0, ""},
      {plus(grid, {"--lod", "distance", "--render", "out/picture.png"}), 1,
       "tessview: cannot write 'out/picture.png': No such file or directory\n"},
      {plus(grid, {"--lod", "centre"}), 3, ""},
      {plus(grid, {"--lod", "centre", "--report", "out/report.json"}), 1,
       "tessview: cannot write 'out/report.json': No such file or directory\n"},
      {plus(grid, {"--shaders", broken}), 1, "broken/s.tesc:"},
      {plus(grid, {"--shaders", uncapturable}), 1, "tessview: the check cannot run: "},
      {plus(grid, {"--shaders", oversized}), 1,
       api == "vulkan" ? "above the device's maxTessellationPatchSize" : "oversized/s.tesc:"},
      {plus(grid, {"--tolerance", "-1"}), 2, "--tolerance '-1'"},
      {plus(grid, {"--tolerance", "nan"}), 2, "--tolerance 'nan'"},
      {plus(grid, {"--animate"}), 2, "--animate"},
      {plus(grid, {"--outer", "-1"}), 2, "'-1' is negative"},
      {{"--report"}, 2, "--report"},
  };
  for (const Row& row : rows) {
    const std::string name = joined(row.args);
    const RunResult run = runTessview(plus({"--check", "--api", api}, row.args), dir.path.string());
    EXPECT_EQ(run.status, row.status) << name << "\n" << run.out << run.err;
    if (row.err.empty()) {
      EXPECT_EQ(run.err, "") << name;
    } else {
      EXPECT_NE(run.err.find(row.err), std::string::npos) << name << ": " << run.err;
    }
    if (row.status == 0 || row.status == 3) {
      EXPECT_TRUE(parseCheck(run).wellFormed) << name << ": " << run.out;
    }
    if (row.status == 2) {
      EXPECT_EQ(run.out, "") << name;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << name << ": one line: " << run.err;
    }
    std::vector<std::string> entries = dir.entries(), stageFolders = written;
    std::sort(entries.begin(), entries.end());
    std::sort(stageFolders.begin(), stageFolders.end());
    EXPECT_EQ(entries, stageFolders) << name << ": something was written";
  }
}

// Stages that do not build stop the check before it draws: status 1, the
// compiler's messages on standard error, and the page and the JUnit XML
// that CI keeps say so (an error, not a pass); no JSON report is written,
// as for a check that stops later.
TEST_P(CheckOnEachApi, StagesThatDoNotBuildAreAnErrorInThePageAndTheJunitXml) {
  const std::string broken = stages("broken", std::string(kCentreControl) + "this is not GLSL\n",
                                    quadsEvaluation("equal"));
  const RunResult run =
      runTessview({"--check", "--api", api, "--scene", "grid", "--shaders", broken, "--report",
                   "check.xml", "--report", "check.html", "--report", "check.json"},
                  dir.path.string());
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("broken/s.tesc:"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("\n\n"), std::string::npos) << "no empty line: " << run.err;
  const std::string xml = readText(dir / "check.xml");
  EXPECT_NE(xml.find("tests=\"1\" failures=\"0\" errors=\"1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<error type=\"check\" message=\"the check cannot run: "), std::string::npos)
      << xml;
  EXPECT_NE(xml.find("broken/s.tesc:"), std::string::npos) << xml;
  EXPECT_NE(readText(dir / "check.html").find("broken/s.tesc:"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "check.json"));
}

// Stages whose main and first declaration the preprocessor decides (dead
// mains in conditionals, main's brace or name from a macro, comments with
// main in them, GLSL 1.50) are checked as the same stages written plainly:
// the same lines, the same status.
TEST_P(CheckOnEachApi, StagesShapedByThePreprocessorAreCheckedAsWrittenPlainly) {
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string control = kCentreControl;
  const std::string evaluation = quadsEvaluation("equal");
  const std::string deadMain = "#if 1\n#if 0\nvoid main() { gl_TessLevelOuter[0] = 1.0; }\n"
                               "#endif\n#endif\nvoid main() {";
  const struct {
    const char* name;
    std::string control, evaluation;
  } rows[] = {
      {"a dead main in nested conditionals", replaced(control, "void main() {", deadMain),
       replaced(evaluation, "void main() {", deadMain)},
      {"#ifdef alternatives with two mains",
       replaced(control, "void main() {",
                "#define LIVE\n#ifndef LIVE\nvoid main() {}\n#else\nvoid main() {\n#endif"),
       replaced(evaluation, "void main() {",
                "#define LIVE\n#ifdef LIVE\nvoid main() {\n#else\nvoid main() {\n#endif")},
      {"main's brace from a continued macro",
       replaced(control, "void main() {", "#define BEGIN \\\n  {\nvoid main() BEGIN"),
       replaced(evaluation, "void main() {", "#define BEGIN {\nvoid main() BEGIN")},
      {"main's name from a macro and comments with main",
       replaced(control, "void main() {", "// void main() {\nvoid main(void) { /* main() { */"),
       replaced(evaluation, "void main() {", "#define ENTRY main\nvoid ENTRY() {")},
      {"GLSL 1.50 with the extension",
       replaced(control, "#version 410 core\n",
                "#version 150\n#extension GL_ARB_tessellation_shader : require\n"),
       replaced(evaluation, "#version 410 core\n",
                "#version 150\n#extension GL_ARB_tessellation_shader : require\n")},
  };
  const std::vector<std::string> grid = {"--scene", "grid",    "--grid", "3",        "--domain",
                                         "quads",   "--outer", "5",      "--camera", "35,-50,0.7"};
  const CheckOutput plain = check(plus(grid, {"--shaders", stages("plain", control, evaluation)}));
  ASSERT_TRUE(plain.wellFormed) << plain.run.out << plain.run.err;
  ASSERT_EQ(plain.run.status, 3) << "the centre rule cracks this view";
  int n = 0;
  for (const auto& row : rows) {
    const std::string folder = stages("shaped" + std::to_string(n++), row.control, row.evaluation);
    const CheckOutput out = check(plus(grid, {"--shaders", folder}));
    EXPECT_EQ(out.run.status, plain.run.status) << row.name << "\n" << out.run.err;
    EXPECT_EQ(out.run.out, plain.run.out) << row.name;
    EXPECT_EQ(out.run.err, "") << row.name;
  }
}

// Stages that read their levels from a uniform tessview never sets draw
// nothing: a finding, and the uniform named on standard error and in the
// report. Stages that read only tessview's uniforms name none.
TEST_F(TessviewCheck, NothingDrawnAndUnsetUniformsAreReported) {
  std::string unset = kCentreControl;
  unset.replace(unset.find("uniform vec3 eye;\n"), 0, "uniform vec4 uTessLevels;\n");
  const std::string computed = "float level = max(";
  unset.replace(unset.find(computed), computed.size(),
                "float level = uTessLevels.x; float unused = max(");
  const std::string unsetStages = stages("unset", unset, quadsEvaluation("equal"));
  const std::string setStages = stages("set", kCentreControl, quadsEvaluation("equal"));
  const std::vector<std::string> grid = {"--scene", "grid", "--grid", "3", "--domain", "quads"};
  json report;
  CheckOutput out = check(plus(grid, {"--shaders", unsetStages}), report);
  ASSERT_TRUE(out.wellFormed) << out.run.out << out.run.err;
  EXPECT_EQ(out.run.status, 3);
  EXPECT_EQ(out.run.err, "uniform uTessLevels is not set by tessview; it reads 0\n");
  ASSERT_FALSE(out.findings.empty());
  EXPECT_EQ(out.findings.front(), "nothing drawn: all 9 patches discarded");
  EXPECT_EQ(out.primitives, 0);
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["unsetUniforms"], json::array({"uTessLevels"}));
  EXPECT_EQ(report["findings"][0], "nothing drawn: all 9 patches discarded");

  out = check(plus(grid, {"--shaders", setStages}), report);
  ASSERT_TRUE(out.wellFormed) << out.run.out << out.run.err;
  EXPECT_EQ(out.run.err, "");
  for (const std::string& finding : out.findings)
    EXPECT_EQ(finding.rfind("nothing drawn", 0), std::string::npos) << finding;
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["unsetUniforms"], json::array());

  // Batch mode names the uniform too.
  const RunResult run = runTessview(plus(grid, {"--render", "unset.png", "--shaders", unsetStages}),
                                    dir.path.string());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "uniform uTessLevels is not set by tessview; it reads 0\n");
}

// Patches with levels of the control stage's choosing, among them 0, a
// negative level, NaN, the infinities and one above the driver's maximum:
// the report's levels, segments and discards follow GL's rules, its cracks
// and findings are the printed lines, and the levels line sums the patches.
// Scenes of more tessellated vertices than one draw keeps right (Mesa
// aliases vertices past 65536 in one batch of patches): the picture and the
// check are drawn in parts, which the parts line names, and crack-free
// stages show no finding. Stages that read gl_PrimitiveID are drawn in one
// draw, as an application would draw them: the check then passes or says
// first that the driver lost patches in that draw.
TEST_P(CheckOnEachApi, ALargeSceneIsNeverAFalseFinding) {
  const std::vector<std::vector<std::string>> rows = {
      {"--scene", "grid", "--inner", "64", "--outer", "64"},
      {"--scene", "grid", "--inner", "64", "--outer", "64", "--domain", "quads"},
      {"--scene", "grid", "--grid", "8", "--outer", "64,64", "--domain", "isolines"},
      {"--scene", "grid", "--lod", "distance", "--inner", "64", "--outer", "64"},
  };
  for (const std::vector<std::string>& args : rows) {
    const std::string name = joined(args);
    const CheckOutput out = check(args);
    EXPECT_EQ(out.run.status, 0) << name << "\n" << out.run.out << out.run.err;
    EXPECT_TRUE(out.wellFormed) << name << ": " << out.run.out;
    EXPECT_EQ(out.findings, std::vector<std::string>()) << name;
    EXPECT_EQ(out.parts.rfind("driver: drawn in ", 0), 0u) << name << ": " << out.run.out;
  }

  std::string numbered = quadsEvaluation("equal");
  numbered.replace(numbered.find("void main() {"), 13,
                   "void main() {\n  float unused = float(gl_PrimitiveID);");
  // Vulkan needs a control stage: one that writes the set levels.
  const std::string byId =
      stages("by-id", api == "vulkan" ? loweredControl(1 << 20, "0.0") : "", numbered);
  // Both APIs' pictures lose the same patches, but Vulkan's vertex capture
  // (storage buffer writes) keeps the vertices GL's transform feedback
  // loses with them: GL alone then has a coordinates finding too.
  compareWithGl = false;
  const CheckOutput out = check({"--scene", "grid", "--domain", "quads", "--inner", "64", "--outer",
                                 "64", "--shaders", byId});
  ASSERT_TRUE(out.wellFormed) << out.run.out << out.run.err;
  EXPECT_EQ(out.parts, "") << "one draw";
  if (out.run.status == 3) {
    EXPECT_EQ(out.findings.front().rfind("driver: ", 0), 0u) << out.run.out;
  } else {
    EXPECT_EQ(out.run.status, 0) << out.run.out << out.run.err;
  }
}

TEST_P(CheckOnEachApi, TheReportTracesKnownLevelsAndAgreesWithTheLines) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float above = float(maxLevel + 10);
  struct Patch {
    float outer[4], inner[2];
    int segOuter[4], segInner[2];
    int discardedBy;
    bool atMaximum, rounded;
  };
  const int M = maxLevel;
  const Patch patches[9] = {
      {{3, 3, 3, 3}, {3, 3}, {3, 3, 3, 3}, {3, 3}, -1, false, false},
      {{3, 0, 3, 3}, {-inf, 3}, {0, 0, 0, 0}, {0, 0}, 1, false, false},
      {{3, 3, 3, -2}, {3, 3}, {0, 0, 0, 0}, {0, 0}, 3, false, false},
      {{3, 3, nan, 3}, {3, 3}, {0, 0, 0, 0}, {0, 0}, 2, false, false},
      {{3, 3, above, 3}, {3, 3}, {3, 3, M, 3}, {3, 3}, -1, true, false},
      // A NaN inner level counts as 1, which a quad with outer levels
      // above 1 raises to 2.
      {{3, 3, 3, 3}, {nan, inf}, {3, 3, 3, 3}, {2, M}, -1, true, true},
      {{2.5, 2.5, 2.5, 2.5}, {2.5, 2.5}, {3, 3, 3, 3}, {3, 3}, -1, false, true},
      {{3, 3, 3, 3}, {-1, 3}, {3, 3, 3, 3}, {2, 3}, -1, false, true},
      {{1, 1, 1, 1}, {1, 1}, {1, 1, 1, 1}, {1, 1}, -1, false, false},
  };
  auto glsl = [](float v) -> std::string {
    if (std::isnan(v))
      return "nan";
    if (std::isinf(v))
      return v > 0 ? "inf" : "-inf";
    std::ostringstream text;
    text << std::fixed << v;
    return text.str();
  };
  std::string table;
  for (const Patch& p : patches)
    for (float v : {p.outer[0], p.outer[1], p.outer[2], p.outer[3], p.inner[0], p.inner[1]})
      table += std::string(table.empty() ? "" : ", ") + glsl(v);
  const std::string control =
      "#version 410 core\n"
      "layout(vertices = 4) out;\n"
      "void main() {\n"
      "  float nan = uintBitsToFloat(0x7fc00000u);\n"
      "  float inf = uintBitsToFloat(0x7f800000u);\n"
      "  // outer[0..3], inner[0..1] of each patch\n"
      "  float levels[54] = float[54](" +
      table + ");\n" +
      "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
      "  int at = 6 * gl_PrimitiveID;\n"
      "  for (int i = 0; i < 4; ++i)\n"
      "    gl_TessLevelOuter[i] = levels[at + i];\n"
      "  gl_TessLevelInner[0] = levels[at + 4];\n"
      "  gl_TessLevelInner[1] = levels[at + 5];\n"
      "}\n";
  const std::string folder = stages("known", control, quadsEvaluation("equal"));

  const Scene scene = gridScene(Domain::Quads, 3);
  std::vector<OuterLevels> outer;
  std::vector<PatchLevels> levels;
  for (int i = 0; i < 9; ++i) {
    const Patch& p = patches[i];
    outer.push_back({p.outer[0], p.outer[1], p.outer[2], p.outer[3]});
    PatchLevels l;
    l.patch = i;
    std::copy(p.outer, p.outer + 4, l.outer);
    std::copy(p.inner, p.inner + 2, l.inner);
    levels.push_back(l);
  }
  TessSettings layout;
  layout.domain = Domain::Quads;
  layout.spacing = Spacing::Equal;
  const long long predicted = predictPatches(layout, levels, maxLevel);
  // The culls of a stage's own levels (the set ones are 1), all in view.
  const std::vector<std::string> expected =
      plus(expectedCracks(scene, outer, Spacing::Equal, maxLevel), expectedCulls(scene, outer, 1));

  json report;
  const CheckOutput out =
      check({"--scene", "grid", "--grid", "3", "--domain", "quads", "--shaders", folder}, report);
  ASSERT_TRUE(out.wellFormed) << out.run.out << out.run.err;
  EXPECT_EQ(out.run.status, 3);
  EXPECT_EQ(out.primitives, predicted);
  EXPECT_EQ(out.predicted, predicted);
  EXPECT_EQ(crackKeys(out.findings), expected);
  EXPECT_EQ(out.levels,
            "levels: 9 patches, 2 at the maximum, 3 rounded, 3 discarded (0 off screen)");

  ASSERT_FALSE(report.is_null()) << readText(dir / "report.json");
  expectReportMatchesOutput(report, out, "known levels");
  const json& d = report.at("driver");
  EXPECT_EQ(d.at("api").get<std::string>(), api);
  EXPECT_EQ(d.at("renderer").get<std::string>(), renderer);
  if (api == "gl") {
    EXPECT_EQ(d.at("glsl").get<std::string>(),
              reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
  }
  EXPECT_FALSE(d.at("vendor").get<std::string>().empty());
  EXPECT_FALSE(d.at("version").get<std::string>().empty());
  EXPECT_EQ(report.at("limits").at("GL_MAX_TESS_GEN_LEVEL").get<int>(), maxLevel);
  EXPECT_EQ(report.at("limits").at("GL_MAX_PATCH_VERTICES").get<int>(), maxPatchVertices);
  EXPECT_EQ(report.at("scene"),
            json({{"name", "grid"}, {"patches", 9}, {"lod", "fixed"}, {"cull", false}}));
  EXPECT_EQ(report.at("program"), json({{"domain", "quads"},
                                        {"spacing", "equal"},
                                        {"pointMode", false},
                                        {"vertexOrder", "ccw"},
                                        {"controlStage", true},
                                        {"geometryStage", false}}));
  EXPECT_EQ(report.at("counts").at("countedBy"), countedBy);

  const json& traced = report.at("patches");
  ASSERT_EQ(traced.size(), 9u);
  for (int i = 0; i < 9; ++i) {
    const Patch& p = patches[i];
    const json& t = traced[static_cast<size_t>(i)];
    const std::string name = "patch " + std::to_string(i) + ": " + t.dump();
    EXPECT_EQ(t.at("patch"), i) << name;
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_TRUE(sameLevel(levelValue(t.at("written").at("outer")[k]), p.outer[k])) << name;
      EXPECT_EQ(t.at("segments").at("outer")[k], p.segOuter[k]) << name;
    }
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_TRUE(sameLevel(levelValue(t.at("written").at("inner")[k]), p.inner[k])) << name;
      EXPECT_EQ(t.at("segments").at("inner")[k], p.segInner[k]) << name;
    }
    EXPECT_EQ(t.at("discardedBy"), p.discardedBy < 0 ? json(nullptr) : json(p.discardedBy)) << name;
    EXPECT_EQ(t.at("atMaximum"), p.atMaximum) << name;
    EXPECT_EQ(t.at("rounded"), p.rounded) << name;
  }
  // NaN and the infinities as strings, also in the cracks.
  EXPECT_EQ(traced[3].at("written").at("outer")[2], "nan");
  EXPECT_EQ(traced[5].at("written").at("inner"), json({"nan", "inf"}));
  EXPECT_EQ(traced[1].at("written").at("inner")[0], "-inf");
  bool nanCrack = false;
  for (const json& c : report.at("cracks"))
    nanCrack = nanCrack || c.at("levels") == json({"nan", 3.0});
  EXPECT_TRUE(nanCrack) << report.at("cracks");
}

// The levels line for set levels whose fate is known: discarded, clamped
// to the maximum, rounded up, raised from 1, or used as they are.
TEST_P(CheckOnEachApi, TheLevelsLineCountsWhatGlDidWithTheLevels) {
  const std::string atMaximum = std::to_string(maxLevel);
  const std::string aboveInner = std::to_string(maxLevel + 36);
  struct Row {
    std::vector<std::string> args;
    std::string levels;
  };
  const std::vector<std::string> quads = {"--scene", "grid", "--grid", "2", "--domain", "quads"};
  const Row rows[] = {
      // Every patch discarded: nothing is drawn, which is a finding.
      {plus(quads, {"--outer", "0"}),
       "levels: 4 patches, 0 at the maximum, 0 rounded, 4 discarded (0 off screen)"},
      {plus(quads, {"--inner", "3", "--outer", "3"}),
       "levels: 4 patches, 0 at the maximum, 0 rounded, 0 discarded"},
      {plus(quads, {"--inner", aboveInner, "--outer", "2.5", "--spacing", "fractional_odd"}),
       "levels: 4 patches, 4 at the maximum, 4 rounded, 0 discarded"},
      {plus(quads, {"--inner", aboveInner, "--outer", "3", "--spacing", "fractional_odd"}),
       "levels: 4 patches, 4 at the maximum, 0 rounded, 0 discarded"},
      // GL_MAX_TESS_GEN_LEVEL itself is used as it is, except by fractional_odd
      // spacing, whose largest count is one less.
      {plus(quads, {"--inner", atMaximum, "--outer", "3"}),
       "levels: 4 patches, 0 at the maximum, 0 rounded, 0 discarded"},
      {plus(quads, {"--inner", atMaximum, "--outer", "3", "--spacing", "fractional_odd"}),
       "levels: 4 patches, 4 at the maximum, 0 rounded, 0 discarded"},
      {{"--scene", "grid", "--grid", "2", "--inner", "1", "--outer", "3"},
       "levels: 8 patches, 0 at the maximum, 8 rounded, 0 discarded"},
      {{"--scene", "grid", "--grid", "2", "--inner", "2", "--outer", "3,3,0"},
       "levels: 8 patches, 0 at the maximum, 0 rounded, 8 discarded (0 off screen)"},
  };
  for (const Row& row : rows) {
    const std::string name = joined(row.args);
    const CheckOutput out = check(row.args);
    ASSERT_TRUE(out.wellFormed) << name << "\n" << out.run.out << out.run.err;
    const bool nothing = out.primitives == 0;
    EXPECT_EQ(out.run.status, nothing ? 3 : 0) << name << "\n" << out.run.out;
    if (nothing) {
      EXPECT_EQ(out.findings,
                std::vector<std::string>{"nothing drawn: all " + row.levels.substr(8, 1) +
                                         " patches discarded"})
          << name;
    }
    EXPECT_EQ(out.levels, row.levels) << name;
    EXPECT_EQ(out.primitives, out.predicted) << name;
  }
}

// The report is written whole or not at all: an existing one is replaced
// entirely, and no temporary file is left beside it.
TEST_P(CheckOnEachApi, TheReportReplacesAnOldOneWhole) {
  const std::string old(200000, 'x');
  std::ofstream(dir / "report.json") << old;
  const std::vector<std::string> args = {
      "--scene", "grid",    "--grid", "2",        "--domain",   "quads",    "--lod",
      "centre",  "--outer", "6",      "--camera", "30,-50,0.8", "--report", "report.json"};
  const RunResult run = runTessview(plus({"--check", "--api", api}, args), dir.path.string());
  ASSERT_EQ(run.status, 3) << run.out << run.err;
  const std::string text = readText(dir / "report.json");
  EXPECT_LT(text.size(), old.size());
  const json report = json::parse(text, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << text.substr(0, 200);
  expectReportMatchesOutput(report, parseCheck(run), "replaced");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"report.json"});
}

// The report counts the patches and the evaluation invocations where the
// driver has the pipeline statistics query, with or without --stats.
TEST_P(CheckOnEachApi, TheReportCountsPatchesWhereTheDriverCan) {
  if (!GLEW_ARB_pipeline_statistics_query)
    GTEST_SKIP() << "the driver has no GL_ARB_pipeline_statistics_query";
  for (const bool stats : {true, false}) {
    std::vector<std::string> args = {"--scene", "grid",    "--grid", "2",       "--domain",
                                     "quads",   "--inner", "3",      "--outer", "3"};
    if (stats)
      args.push_back("--stats");
    json report;
    const CheckOutput out = check(args, report);
    ASSERT_EQ(out.run.status, 0) << out.run.out << out.run.err;
    ASSERT_FALSE(report.is_null());
    const json& counts = report.at("counts");
    EXPECT_EQ(counts.at("patches"), 4) << joined(args) << ": " << counts;
    // Every distinct vertex is evaluated at least once: 16 a patch.
    ASSERT_TRUE(counts.at("evaluationInvocations").is_number()) << joined(args) << ": " << counts;
    EXPECT_GE(counts.at("evaluationInvocations").get<long long>(), 4 * 16) << counts;
    // --stats adds its lines after the first, with the report's numbers.
    std::vector<std::string> lines;
    std::istringstream in(out.run.out);
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    ASSERT_GE(lines.size(), 3u) << out.run.out;
    if (stats) {
      ASSERT_GE(lines.size(), 8u) << out.run.out;
      EXPECT_EQ(lines[1], "patches: 4") << out.run.out;
      EXPECT_EQ(lines[2], "evaluation invocations: " +
                              std::to_string(counts.at("evaluationInvocations").get<long long>()))
          << out.run.out;
      EXPECT_EQ(lines[3].rfind("gpu time: ", 0), 0u) << out.run.out;
      EXPECT_EQ(lines[4].rfind("cpu frame time: ", 0), 0u) << out.run.out;
      EXPECT_EQ(lines[5], "counted by: " + countedBy) << out.run.out;
      EXPECT_EQ(lines[6].rfind("levels: ", 0), 0u) << out.run.out;
    } else {
      EXPECT_TRUE(out.wellFormed) << out.run.out;
    }
  }
}

namespace {

// A triangle stage that weights corner 0 by gl_TessCoord.z, corner 1 by x
// and corner 2 by y (as a published PN-triangles stage does), and a control
// stage that gives each outer level from the distance of the midpoint of
// the corners that mapping puts on its edge: outer[0] (u = 0) corners 2-0,
// outer[1] (v = 0) 0-1, outer[2] (w = 0) 1-2.
const char* const kZWeightedControl =
    "#version 410 core\n"
    "layout(vertices = 3) out;\n"
    "uniform vec3 eye;\n"
    "uniform vec4 tessOuter;\n"
    "uniform float fittedDistance;\n"
    "float edgeLevel(int a, int b) {\n"
    "  precise vec3 m = 0.5 * (gl_in[a].gl_Position.xyz + gl_in[b].gl_Position.xyz);\n"
    "  precise float level = tessOuter.x * fittedDistance / distance(m, eye);\n"
    "  return max(level, 1.0);\n"
    "}\n"
    "void main() {\n"
    "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
    "  gl_TessLevelOuter[0] = edgeLevel(2, 0);\n"
    "  gl_TessLevelOuter[1] = edgeLevel(0, 1);\n"
    "  gl_TessLevelOuter[2] = edgeLevel(1, 2);\n"
    "  gl_TessLevelInner[0] = (gl_TessLevelOuter[0] + gl_TessLevelOuter[1] +\n"
    "                          gl_TessLevelOuter[2]) / 3.0;\n"
    "}\n";
const char* const kZWeightedEvaluation =
    "#version 410 core\n"
    "layout(triangles, equal_spacing, ccw) in;\n"
    "uniform mat4 mvp;\n"
    "void main() {\n"
    "  vec3 t = gl_TessCoord;\n"
    "  vec3 p = t.z * gl_in[0].gl_Position.xyz + t.x * gl_in[1].gl_Position.xyz +\n"
    "           t.y * gl_in[2].gl_Position.xyz;\n"
    "  gl_Position = mvp * vec4(p, 1.0);\n"
    "}\n";

// The icosahedron's corners and faces.
struct Mesh {
  std::vector<std::array<double, 3>> points;
  std::vector<std::array<int, 3>> faces;
};

Mesh icosahedron() {
  const double g = (1.0 + std::sqrt(5.0)) / 2.0;
  Mesh m;
  m.points = {{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
              {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
  m.faces = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
             {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
             {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
  return m;
}

// Each face split in four, the new corners on the unit sphere (each edge's
// middle made once, so that neighbours share it).
Mesh subdivided(const Mesh& in) {
  Mesh out;
  for (const auto& p : in.points) {
    const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    out.points.push_back({p[0] / r, p[1] / r, p[2] / r});
  }
  std::map<std::pair<int, int>, int> middles;
  auto middle = [&](int a, int b) {
    const std::pair<int, int> key(std::min(a, b), std::max(a, b));
    const auto found = middles.find(key);
    if (found != middles.end())
      return found->second;
    std::array<double, 3> m;
    const size_t first = static_cast<size_t>(a), second = static_cast<size_t>(b);
    for (size_t k = 0; k < 3; ++k)
      m[k] = out.points[first][k] + out.points[second][k];
    const double r = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    out.points.push_back({m[0] / r, m[1] / r, m[2] / r});
    return middles[key] = static_cast<int>(out.points.size()) - 1;
  };
  for (const auto& f : in.faces) {
    const int ab = middle(f[0], f[1]), bc = middle(f[1], f[2]), ca = middle(f[2], f[0]);
    out.faces.push_back({f[0], ab, ca});
    out.faces.push_back({f[1], bc, ab});
    out.faces.push_back({f[2], ca, bc});
    out.faces.push_back({ab, bc, ca});
  }
  return out;
}

std::string objText(const Mesh& mesh) {
  std::string text;
  char line[128];
  for (const auto& p : mesh.points) {
    std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", p[0], p[1], p[2]);
    text += line;
  }
  for (const auto& f : mesh.faces)
    text += "f " + std::to_string(f[0] + 1) + " " + std::to_string(f[1] + 1) + " " +
            std::to_string(f[2] + 1) + "\n";
  return text;
}

// A coarse triangle A B C over two fine ones A D M and M D B along its edge
// A-B (M its middle), C raised and D lowered, and a face beyond A and one
// beyond B that tilt the smooth normals there along A-B: the coarse edge
// and the fine ones curve apart under PN.
Mesh tJunction() {
  Mesh m;
  m.points = {{-1, 0, 0}, {1, 0, 0},        {0, 1, 0.6},     {0, -1, -0.6},
              {0, 0, 0},  {-1.6, 0.4, 1.2}, {1.6, -0.4, 1.2}};
  m.faces = {{0, 1, 2}, {0, 3, 4}, {4, 3, 1}, {0, 2, 5}, {1, 6, 2}};
  return m;
}

} // namespace

// A stage of the user's with its own mapping of corners to coordinates,
// levels by edge that neighbours agree on: no finding, on grids and meshes.
TEST_P(CheckOnEachApi, AStagesOwnCornerMappingIsNoCrack) {
  const std::string folder = stages("z-weighted", kZWeightedControl, kZWeightedEvaluation);
  std::ofstream(dir / "sphere.obj") << objText(subdivided(icosahedron()));
  const std::vector<std::vector<std::string>> scenes = {
      {"--scene", "grid", "--grid", "3"},
      {"--scene", "mesh", "--mesh", "sphere.obj"},
  };
  for (const auto& scene : scenes)
    for (const char* camera : {"35,-50,0.7", "-20,10,1.3"}) {
      const std::vector<std::string> args =
          plus(scene, {"--outer", "5", "--camera", camera, "--shaders", folder});
      const std::string name = joined(args);
      CheckOutput out;
      expectClean(args, out);
      EXPECT_EQ(out.primitives, out.predicted) << name;
    }
}

// The built-in PN surface on smooth meshes is watertight bit for bit: no
// crack at tolerance 0, at several levels and cameras.
TEST_P(CheckOnEachApi, PnTrianglesAreWatertight) {
  std::ofstream(dir / "sphere.obj") << objText(subdivided(icosahedron()));
  const std::string shipped = std::string(TESSVIEW_EXAMPLES) + "/icosahedron.obj";
  for (const std::string& mesh : {shipped, std::string("sphere.obj")})
    for (const char* level : {"3", "8", "17"})
      for (const char* camera : {"0,0,1", "35,-50,0.7", "120,30,1.6"}) {
        const std::vector<std::string> args = {"--scene",   "mesh", "--mesh",   mesh,
                                               "--surface", "pn",   "--outer",  level,
                                               "--inner",   level,  "--camera", camera};
        CheckOutput out;
        expectClean(args, out);
      }
}

// A coarse triangle beside two fine ones: a T-junction naming all three,
// with a gap where PN curves the sides apart and a gap of 0 on the flat
// surface, which is still a finding.
TEST_P(CheckOnEachApi, ATJunctionIsFoundAndNamesEveryPatch) {
  std::ofstream(dir / "t.obj") << objText(tJunction());
  static const std::regex line(
      "crack: patch 0 outer\\[2\\] = 3 \\(3 segments\\) / patch 1 outer\\[1\\] = 3 \\(3 "
      "segments\\) "
      "\\+ patch 2 outer\\[1\\] = 3 \\(3 segments\\), a T-junction, gap ([0-9.]+) px at "
      "\\(\\d+, \\d+\\)");
  for (const char* surface : {"pn", "flat"}) {
    const std::vector<std::string> args = {"--scene",   "mesh",  "--mesh",  "t.obj",
                                           "--surface", surface, "--outer", "3",
                                           "--inner",   "3",     "--size",  "400x300"};
    const std::string name = joined(args);
    json report;
    const CheckOutput out = check(args, report);
    ASSERT_TRUE(out.wellFormed) << name << "\n" << out.run.out << out.run.err;
    EXPECT_EQ(out.run.status, 3) << name;
    ASSERT_EQ(out.findings.size(), 1u) << name << "\n" << out.run.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(out.findings[0], m, line)) << name << ": " << out.findings[0];
    if (std::string(surface) == "pn") {
      EXPECT_GT(std::stod(m[1]), 1.0) << out.findings[0];
    } else {
      EXPECT_EQ(m[1], "0") << out.findings[0];
    }
    EXPECT_EQ(out.summary, "cracks: 1, outer[2]/outer[1]+outer[1] 1") << name;
    ASSERT_FALSE(report.is_null()) << name;
    EXPECT_EQ(report.at("cracks")[0].at("patches"), json({0, 1, 2})) << name;
    expectReportMatchesOutput(report, out, name);
  }
}

// The built-in culling discards only patches out of view: no finding, and
// the levels line counts them off screen.
TEST_P(CheckOnEachApi, BuiltInCullingIsNoFinding) {
  const std::vector<std::vector<std::string>> scenes = {
      {"--scene", "terrain", "--grid", "6", "--height", "0.2"},
      {"--scene", "grid", "--grid", "6", "--domain", "quads"},
      {"--scene", "grid", "--grid", "6"},
  };
  static const std::regex levels(
      "levels: \\d+ patches, .* (\\d+) discarded \\((\\d+) off screen\\)");
  for (const auto& scene : scenes) {
    int culled = 0;
    // The last camera sits inside the near plane's distance: no patch is in
    // view, all are culled, and the empty picture is no finding.
    for (const char* camera : {"0,0,0.35", "30,-40,0.4", "-60,-20,0.3", "0,0,0.01"}) {
      const std::vector<std::string> args =
          plus(scene, {"--cull", "--lod", "distance", "--outer", "4", "--camera", camera});
      const std::string name = joined(args);
      CheckOutput out;
      expectClean(args, out);
      std::smatch m;
      if (std::regex_search(out.levels, m, levels)) {
        EXPECT_EQ(m[1], m[2]) << name << ": " << out.levels;
        culled += std::stoi(m[1]);
      }
    }
    EXPECT_GT(culled, 0) << joined(scene) << ": no camera culls";
  }
}

namespace {

// How far the displacing stages below move the grid along +x, in scene
// units (the grid spans 2): far enough that patches whose corners are in
// view are evaluated out of it.
const char* const kShift = "0.8";

// Each patch's surface moved along +x by kShift: the displacement a proxy
// of the patch's corners does not see.
std::string shiftedEvaluation(Domain domain) {
  const std::string corners =
      domain == Domain::Triangles
          ? "  vec3 p = gl_TessCoord.x * gl_in[0].gl_Position.xyz +\n"
            "           gl_TessCoord.y * gl_in[1].gl_Position.xyz +\n"
            "           gl_TessCoord.z * gl_in[2].gl_Position.xyz;\n"
          : "  vec3 p = mix(mix(gl_in[0].gl_Position.xyz, gl_in[1].gl_Position.xyz, "
            "gl_TessCoord.x),\n"
            "                mix(gl_in[3].gl_Position.xyz, gl_in[2].gl_Position.xyz, "
            "gl_TessCoord.x),\n"
            "                gl_TessCoord.y);\n";
  return std::string("#version 410 core\n"
                     "layout(") +
         domainLayout(domain) +
         ", equal_spacing, ccw) in;\n"
         "uniform mat4 mvp;\n"
         "void main() {\n" +
         corners + "  p.x += " + kShift +
         ";\n"
         "  gl_Position = mvp * vec4(p, 1.0);\n"
         "}\n";
}

// A production culling stage for shiftedEvaluation: the set levels, and
// every outer level 0 where the patch's corners, moved as the evaluation
// stage moves them, all lie beyond one clip plane (the surface lies within
// their hull, so it is then out of view). also: a condition of more
// patches to cull.
std::string shiftedCullControl(Domain domain, const std::string& also = "false") {
  const std::string n = std::to_string(patchVertexCount(domain));
  return "#version 410 core\n"
         "layout(vertices = " +
         n +
         ") out;\n"
         "uniform mat4 mvp;\n"
         "uniform vec2 tessInner;\n"
         "uniform vec4 tessOuter;\n"
         "bool outOfView() {\n"
         "  vec3 below = vec3(1.0), above = vec3(1.0);\n"
         "  for (int i = 0; i < " +
         n +
         "; ++i) {\n"
         "    vec4 c = mvp * vec4(gl_in[i].gl_Position.xyz + vec3(" +
         kShift +
         ", 0.0, 0.0), 1.0);\n"
         "    below = min(below, vec3(lessThan(c.xyz, vec3(-c.w))));\n"
         "    above = min(above, vec3(greaterThan(c.xyz, vec3(c.w))));\n"
         "  }\n"
         "  return any(equal(below, vec3(1.0))) || any(equal(above, vec3(1.0)));\n"
         "}\n"
         "void main() {\n"
         "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
         "  bool cull = outOfView() || " +
         also +
         ";\n"
         "  for (int i = 0; i < 4; ++i)\n"
         "    gl_TessLevelOuter[i] = cull ? 0.0 : tessOuter[i];\n"
         "  gl_TessLevelInner[0] = tessInner.x;\n"
         "  gl_TessLevelInner[1] = tessInner.y;\n"
         "}\n";
}

std::vector<std::string> cullLines(const std::vector<std::string>& findings) {
  std::vector<std::string> lines;
  for (const std::string& f : findings)
    if (f.rfind("cull: ", 0) == 0)
      lines.push_back(f);
  return lines;
}

const char* const kShiftedCameras[] = {"0,0,1", "20,-30,0.8", "-40,-20,0.7", "60,-50,1.2"};

// The --camera's mvp for a 400x300 picture of the scene.
tesskit::Matrix4 mvpOf(const Scene& scene, const char* camera) {
  Camera c;
  std::sscanf(camera, "%f,%f,%f", &c.yaw, &c.pitch, &c.distance);
  return viewTransforms(viewOfCamera(c), 400.0f / 300.0f, fittedDistance(scene)).mvp;
}

} // namespace

void TessviewCheck::expectCullsOffScreen(const std::vector<std::string>& args, const Scene& scene,
                                         const char* camera, float heightScale, CullsSeen& seen) {
  static const std::regex levels(
      "levels: \\d+ patches, .* (\\d+) discarded \\((\\d+) off screen\\)");
  const std::string name = joined(args);
  json report;
  const CheckOutput out = check(args, report);
  ASSERT_TRUE(out.wellFormed) << name << "\n" << out.run.out << out.run.err;
  EXPECT_EQ(out.run.status, 0) << name << "\n" << out.run.out;
  EXPECT_EQ(out.findings, std::vector<std::string>()) << name;
  std::smatch m;
  if (!std::regex_search(out.levels, m, levels))
    return;
  EXPECT_EQ(m[1], m[2]) << name << ": " << out.levels;
  seen.culled += std::stoi(m[1]);
  // The case at stake: a discarded patch whose proxy is in view.
  const tesskit::Matrix4 mvp = mvpOf(scene, camera);
  ASSERT_FALSE(report.is_null()) << name;
  for (const json& patch : report.at("patches"))
    if (!patch.at("discardedBy").is_null())
      seen.proxiesInView += patchInView(scene, patch.at("patch").get<int>(), mvp, heightScale);
}

// A culling stage that bounds each patch by where its evaluation stage puts
// it discards patches whose corners are in view while their surface is not:
// no finding, and the levels line counts them off screen, in every domain
// and across cameras, on each API.
TEST_P(CheckOnEachApi, CullingByTheDisplacedSurfaceIsNoFinding) {
  for (Domain domain : {Domain::Quads, Domain::Triangles, Domain::Isolines}) {
    const std::string folder = stages(std::string("shifted-") + domainName(domain),
                                      shiftedCullControl(domain), shiftedEvaluation(domain));
    const Scene scene = gridScene(domain, 4);
    CullsSeen seen;
    for (const char* camera : kShiftedCameras)
      expectCullsOffScreen({"--scene", "grid", "--grid", "4", "--domain", domainName(domain),
                            "--outer", "3", "--inner", "3", "--size", "400x300", "--shaders",
                            folder, "--camera", camera},
                           scene, camera, 0.0f, seen);
    EXPECT_GT(seen.culled, 0) << domainName(domain) << ": no camera culls";
    EXPECT_GT(seen.proxiesInView, 0)
        << domainName(domain) << ": no culled patch has its corners in view";
  }
}

// A production culling stage on the terrain: each patch bounded by the
// least and greatest height of the heightmap texels its surface samples
// (one texel more on every side, for the filtering), its box of those
// heights culled where all of its corners lie beyond one clip plane. The
// evaluation stage raises the grid by the heightmap, filtered.
const char* const kTerrainCullControl =
    "#version 410 core\n"
    "layout(vertices = 4) out;\n"
    "uniform mat4 mvp;\n"
    "uniform vec2 tessInner;\n"
    "uniform vec4 tessOuter;\n"
    "uniform float heightScale;\n"
    "uniform sampler2D heightmap;\n"
    "in vec2 vUv[];\n"
    "out vec2 cUv[];\n"
    "bool outOfView(float low, float high) {\n"
    "  vec3 below = vec3(1.0), above = vec3(1.0);\n"
    "  for (int i = 0; i < 8; ++i) {\n"
    "    vec3 p = gl_in[i % 4].gl_Position.xyz;\n"
    "    p.z += i < 4 ? low : high;\n"
    "    vec4 c = mvp * vec4(p, 1.0);\n"
    "    below = min(below, vec3(lessThan(c.xyz, vec3(-c.w))));\n"
    "    above = min(above, vec3(greaterThan(c.xyz, vec3(c.w))));\n"
    "  }\n"
    "  return any(equal(below, vec3(1.0))) || any(equal(above, vec3(1.0)));\n"
    "}\n"
    "void main() {\n"
    "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
    "  cUv[gl_InvocationID] = vUv[gl_InvocationID];\n"
    "  ivec2 size = textureSize(heightmap, 0);\n"
    "  vec2 uvLow = min(min(vUv[0], vUv[1]), min(vUv[2], vUv[3]));\n"
    "  vec2 uvHigh = max(max(vUv[0], vUv[1]), max(vUv[2], vUv[3]));\n"
    "  ivec2 first = clamp(ivec2(floor(uvLow * vec2(size))) - 1, ivec2(0), size - 1);\n"
    "  ivec2 last = clamp(ivec2(ceil(uvHigh * vec2(size))) + 1, ivec2(0), size - 1);\n"
    "  float low = 1.0, high = 0.0;\n"
    "  for (int y = first.y; y <= last.y; ++y)\n"
    "    for (int x = first.x; x <= last.x; ++x) {\n"
    "      float h = texelFetch(heightmap, ivec2(x, y), 0).r;\n"
    "      low = min(low, h);\n"
    "      high = max(high, h);\n"
    "    }\n"
    "  bool cull = outOfView(low * heightScale, high * heightScale);\n"
    "  for (int i = 0; i < 4; ++i)\n"
    "    gl_TessLevelOuter[i] = cull ? 0.0 : tessOuter[i];\n"
    "  gl_TessLevelInner[0] = tessInner.x;\n"
    "  gl_TessLevelInner[1] = tessInner.y;\n"
    "}\n";

const char* const kTerrainVertex = "#version 410 core\n"
                                   "in vec3 position;\n"
                                   "in vec2 uv;\n"
                                   "out vec2 vUv;\n"
                                   "void main() {\n"
                                   "  gl_Position = vec4(position, 1.0);\n"
                                   "  vUv = uv;\n"
                                   "}\n";

const char* const kTerrainEvaluation =
    "#version 410 core\n"
    "layout(quads, equal_spacing, ccw) in;\n"
    "uniform mat4 mvp;\n"
    "uniform float heightScale;\n"
    "uniform sampler2D heightmap;\n"
    "in vec2 cUv[];\n"
    "void main() {\n"
    "  vec2 t = gl_TessCoord.xy;\n"
    "  vec3 p = mix(mix(gl_in[0].gl_Position.xyz, gl_in[1].gl_Position.xyz, t.x),\n"
    "               mix(gl_in[3].gl_Position.xyz, gl_in[2].gl_Position.xyz, t.x), t.y);\n"
    "  vec2 uv = mix(mix(cUv[0], cUv[1], t.x), mix(cUv[3], cUv[2], t.x), t.y);\n"
    "  p.z += textureLod(heightmap, uv, 0.0).r * heightScale;\n"
    "  gl_Position = mvp * vec4(p, 1.0);\n"
    "}\n";

// The terrain culled by its patches' own heights: no finding, though the
// terrain's proxy (its box up to the height scale) of some culled patches
// is in view.
TEST_F(TessviewCheck, CullingTheTerrainByItsOwnHeightsIsNoFinding) {
  const std::string folder = stages("terrain-heights", kTerrainCullControl, kTerrainEvaluation);
  std::ofstream(dir / (folder + "/s.vert")) << kTerrainVertex;
  const Scene scene = terrainScene(6);
  CullsSeen seen;
  for (const char* camera : {"0,-80,0.5", "30,-75,0.45", "-20,-70,0.4", "90,-60,0.5"})
    expectCullsOffScreen({"--scene", "terrain", "--grid", "6", "--height", "0.6", "--outer", "3",
                          "--inner", "3", "--size", "400x300", "--shaders", folder, "--camera",
                          camera},
                         scene, camera, 0.6f, seen);
  EXPECT_GT(seen.culled, 0) << "no camera culls";
  EXPECT_GT(seen.proxiesInView, 0) << "no culled patch has its box in view";
}

// The same stage, culling the middle patch of a 3x3 grid too, whose
// displaced surface is in view at these cameras: that patch is found, and
// no other.
TEST_P(CheckOnEachApi, CullingADisplacedSurfaceInViewIsFound) {
  for (Domain domain : {Domain::Quads, Domain::Triangles, Domain::Isolines}) {
    // The triangle grid's middle square holds patches 8 and 9.
    const int patch = domain == Domain::Triangles ? 8 : 4;
    const std::string folder =
        stages(std::string("shifted-middle-") + domainName(domain),
               shiftedCullControl(domain, "gl_PrimitiveID == " + std::to_string(patch)),
               shiftedEvaluation(domain));
    Scene shifted = gridScene(domain, 3);
    for (SceneVertex& v : shifted.vertices)
      v.position[0] += std::stof(kShift);
    for (const char* camera : {"0,0,1", "20,-30,0.8", "60,-50,1.2"}) {
      ASSERT_TRUE(patchInView(shifted, patch, mvpOf(shifted, camera), 0.0f))
          << camera << ": the camera does not show the patch's displaced surface";
      const std::vector<std::string> args = {
          "--scene",  "grid", "--grid",    "3",   "--domain", domainName(domain),
          "--outer",  "3",    "--inner",   "3",   "--size",   "400x300",
          "--camera", camera, "--shaders", folder};
      const std::string name = joined(args);
      const CheckOutput out = check(args);
      ASSERT_TRUE(out.wellFormed) << name << "\n" << out.run.out << out.run.err;
      EXPECT_EQ(out.run.status, 3) << name;
      EXPECT_EQ(cullLines(out.findings),
                std::vector<std::string>{"cull: patch " + std::to_string(patch) +
                                         " discarded by outer[0] = 0, but in view"})
          << name << "\n"
          << out.run.out;
    }
  }
}

namespace {

// A --check run's standard output as lines: the first, those in between
// and the last ("check: N findings"), for runs with and without the levels
// line.
struct Lines {
  std::string first, last;
  std::vector<std::string> middle;
};

Lines linesOf(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    all.push_back(line);
  Lines out;
  if (all.size() < 2)
    return out;
  out.first = all.front();
  out.last = all.back();
  out.middle.assign(all.begin() + 1, all.end() - 1);
  return out;
}

// The kinds of the lines: the text before the first ':' ("crack",
// "levels", ...), each once, in the order they first appear.
std::vector<std::string> kindsOf(const std::vector<std::string>& lines) {
  std::vector<std::string> kinds;
  for (const std::string& line : lines) {
    const std::string kind = line.substr(0, line.find(':'));
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
      kinds.push_back(kind);
  }
  return kinds;
}

} // namespace

// --inspect runs the inspectors it names and no other: on stages that crack
// (and leave holes), the crack lines appear exactly when cracks is named,
// and then the same lines as with every inspector; the levels line when
// levels is; a name given twice is as good as once.
TEST_P(CheckOnEachApi, InspectRunsTheNamedInspectorsAlone) {
  const std::string holes = stages("holes", loweredControl(6, "0.0"), quadsEvaluation("equal"));
  const std::vector<std::vector<std::string>> corpus = {
      {"--scene", "grid", "--grid", "3", "--domain", "quads", "--outer", "5", "--camera",
       "35,-50,0.7", "--lod", "centre"},
      {"--scene", "grid", "--grid", "3", "--domain", "quads", "--inner", "5", "--outer", "5",
       "--camera", "20,-30,1", "--shaders", holes},
  };
  struct Row {
    std::string inspect; // empty: no --inspect
    std::vector<std::string> kinds;
  };
  const Row rows[] = {
      {"", {"crack", "levels"}},
      {"counts,coordinates,cracks,levels", {"crack", "levels"}},
      {"cracks", {"crack"}},
      {"cracks,cracks", {"crack"}},
      {"levels", {"levels"}},
      {"levels,counts", {"levels"}},
      {"counts", {}},
      {"coordinates", {}},
      {"coordinates,cracks", {"crack"}},
  };
  for (const std::vector<std::string>& scene : corpus) {
    const RunResult all = runTessview(plus({"--check", "--api", api}, scene), dir.path.string());
    ASSERT_EQ(all.status, 3) << joined(scene) << "\n" << all.out << all.err;
    std::vector<std::string> crackLines;
    for (const std::string& line : linesOf(all.out).middle)
      if (line.rfind("crack: ", 0) == 0)
        crackLines.push_back(line);
    ASSERT_FALSE(crackLines.empty()) << joined(scene);
    for (const Row& row : rows) {
      const std::vector<std::string> args =
          row.inspect.empty() ? scene : plus(scene, {"--inspect", row.inspect});
      const std::string name = joined(args);
      const RunResult run = runTessview(plus({"--check", "--api", api}, args), dir.path.string());
      const Lines out = linesOf(run.out);
      EXPECT_EQ(run.err, "") << name;
      // The kinds of every inspector's run that the named ones give: the
      // cracks inspector's crack and cull lines and their summary, the
      // levels line.
      std::vector<std::string> expected;
      const auto named = [&](const char* kind) {
        return std::find(row.kinds.begin(), row.kinds.end(), kind) != row.kinds.end();
      };
      for (const std::string& kind : kindsOf(linesOf(all.out).middle))
        if (kind == "levels" ? named("levels") : named("crack"))
          expected.push_back(kind);
      EXPECT_EQ(kindsOf(out.middle), expected) << name << "\n" << run.out;
      EXPECT_EQ(out.first, linesOf(all.out).first) << name;
      const bool cracks = std::find(row.kinds.begin(), row.kinds.end(), "crack") != row.kinds.end();
      std::vector<std::string> found;
      for (const std::string& line : out.middle)
        if (line.rfind("crack: ", 0) == 0)
          found.push_back(line);
      EXPECT_EQ(found, cracks ? crackLines : std::vector<std::string>()) << name;
      size_t n = 0; // the findings: every line but the cracks' summary and the levels
      for (const std::string& line : out.middle)
        n += line.rfind("cracks: ", 0) != 0 && line.rfind("levels: ", 0) != 0;
      EXPECT_EQ(out.last, "check: " + std::to_string(n) + (n == 1 ? " finding" : " findings"))
          << name;
      EXPECT_EQ(run.status, cracks ? 3 : 0) << name;
    }
  }
}

// An unknown inspector, an empty name and --inspect without --check are
// bad usage: status 2, one line naming the value, nothing on standard
// output.
TEST_F(TessviewCheck, InspectRefusesWhatItDoesNotKnow) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } rows[] = {
      {{"--check", "--inspect", "crack"},
       "tessview: unknown inspector 'crack' in --inspect 'crack' (accepted: a comma-separated "
       "list of counts, coordinates, cracks, levels)\n"},
      {{"--check", "--inspect", "counts,"},
       "tessview: unknown inspector '' in --inspect 'counts,' (accepted: a comma-separated list "
       "of counts, coordinates, cracks, levels)\n"},
      {{"--render", "out.png", "--inspect", "counts"},
       "tessview: --inspect belongs to --check (accepted: with --check)\n"},
  };
  for (const auto& row : rows) {
    const RunResult run = runTessview(row.args, dir.path.string());
    EXPECT_EQ(run.status, 2) << joined(row.args);
    EXPECT_EQ(run.err, row.err) << joined(row.args);
    EXPECT_EQ(run.out, "") << joined(row.args);
    EXPECT_TRUE(dir.entries().empty()) << joined(row.args);
  }
}

namespace {

// The pixel of a point of the scene in a picture of width x height.
std::array<double, 2> pixelOf(const tesskit::Matrix4& mvp, const float* p, int width, int height) {
  const tesskit::Vector4 c = mvp * tesskit::Vector4(p[0], p[1], p[2], 1.0f);
  return {(c.x / c.w * 0.5 + 0.5) * width, (0.5 - c.y / c.w * 0.5) * height};
}

double distanceToSegment(double x, double y, const std::array<double, 2>& a,
                         const std::array<double, 2>& b) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  const double t = std::clamp(((x - a[0]) * dx + (y - a[1]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - a[0] - t * dx, y - a[1] - t * dy);
}

} // namespace

// --check --render marks what the check found in red on the picture it
// writes: red pixels along every cracked edge and beside every hole, and
// only there; a crack-free stage's picture has no red at all.
TEST_F(TessviewCheck, TheRenderedPictureMarksTheCracksInRed) {
  const std::string holes = stages("holes", loweredControl(6, "0.0"), quadsEvaluation("equal"));
  const Scene scene = gridScene(Domain::Quads, 3);
  const int width = 300, height = 200;
  const std::string camera = "35,-50,0.7";
  const std::vector<std::string> view = {
      "--scene",  "grid",
      "--grid",   "3",
      "--domain", "quads",
      "--inner",  "5",
      "--outer",  "5",
      "--camera", camera,
      "--size",   std::to_string(width) + "x" + std::to_string(height)};
  struct Row {
    std::vector<std::string> stages;
    bool faulty;
  };
  const Row rows[] = {
      {{"--lod", "centre"}, true},           {{"--shaders", holes}, true},
      {{"--lod", "centre", "--fill"}, true}, {{"--lod", "distance"}, false},
      {{"--lod", "screen"}, false},          {{"--lod", "distance", "--fill"}, false},
  };
  Camera c;
  std::sscanf(camera.c_str(), "%f,%f,%f", &c.yaw, &c.pitch, &c.distance);
  const tesskit::Matrix4 mvp =
      viewTransforms(viewOfCamera(c), float(width) / float(height), fittedDistance(scene)).mvp;
  const int kEdges[4][2] = {{0, 3}, {0, 1}, {1, 2}, {3, 2}};
  const float red[3] = {kCrackColor.r, kCrackColor.g, kCrackColor.b};
  for (const Row& row : rows) {
    const std::vector<std::string> args = plus(plus(view, row.stages), {"--render", "out.png"});
    const std::string name = joined(row.stages);
    std::filesystem::remove(dir / "out.png");
    const CheckOutput out = check(args);
    ASSERT_TRUE(out.wellFormed) << name << "\n" << out.run.out << out.run.err;
    ASSERT_EQ(out.run.status, row.faulty ? 3 : 0) << name;
    const Image picture = readPng(dir / "out.png");
    ASSERT_EQ(picture.width, width) << name;
    // The cracked edges, on the picture.
    std::vector<std::array<std::array<double, 2>, 2>> cracked;
    for (const SharedPatchEdge& e : findSharedPatchEdges(scene)) {
      const std::string key = "crack: patch " + std::to_string(e.patch[0]) + " outer[" +
                              std::to_string(e.edge[0]) + "] = ";
      for (const std::string& f : out.findings)
        if (f.rfind(key, 0) == 0)
          cracked.push_back({pixelOf(mvp, corner(scene, e.patch[0], kEdges[e.edge[0]][0]).position,
                                     width, height),
                             pixelOf(mvp, corner(scene, e.patch[0], kEdges[e.edge[0]][1]).position,
                                     width, height)});
    }
    size_t crackLines = 0;
    for (const std::string& f : out.findings)
      crackLines += f.rfind("crack: ", 0) == 0;
    EXPECT_EQ(cracked.size(), crackLines) << name;
    int reds = 0, astray = 0;
    std::vector<int> along(cracked.size(), 0);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (!nearColor(picture.at(x, y), red, 40))
          continue;
        ++reds;
        bool near = false;
        for (size_t k = 0; k < cracked.size(); ++k)
          if (distanceToSegment(x + 0.5, y + 0.5, cracked[k][0], cracked[k][1]) < 4.0) {
            ++along[k];
            near = true;
          }
        astray += !near;
      }
    if (!row.faulty) {
      EXPECT_EQ(reds, 0) << name;
      continue;
    }
    EXPECT_EQ(astray, 0) << name << ": red pixels away from every cracked edge";
    for (size_t k = 0; k < cracked.size(); ++k) {
      const double length =
          std::hypot(cracked[k][1][0] - cracked[k][0][0], cracked[k][1][1] - cracked[k][0][1]);
      EXPECT_GT(along[k], length / 2) << name << ": " << out.findings[k] << " is not marked";
    }
  }
}
