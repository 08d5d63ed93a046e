// tessview --sweep end to end: the pictures named and written, one line
// each, the product, a range's end, bad usage, unwritable places, --check
// per picture and the contact sheet, each picture compared with the one
// --render draws for its settings.
#include "gl_fixture.h"
#include "tessview_run.h"

#include "tessview/core/color_scale.h"
#include "tessview/core/rules.h"
#include "tessview/vk/vk_context.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

using namespace tessview;

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    out.push_back(line);
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> entriesOf(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  return sorted(names);
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class TessviewSweep : public GlTest {
protected:
  // tessview run in the test's folder on the fixture's API.
  RunResult onApi(const std::vector<std::string>& args) {
    return runTessview(joined({"--api", api}, args), dir.path.string());
  }

  // The picture --render draws for args, and its output.
  Image single(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::filesystem::remove(dir / "single.png");
    const RunResult run = onApi(joined({"--render", "single.png"}, args));
    EXPECT_EQ(run.status, 0) << run.err;
    if (out)
      *out = run.out;
    return readPng(dir / "single.png");
  }

  TestFolder dir;
  std::string api = "gl";
  int maxLevel = 0; // the API's
};

// The sweep on each API (the test's parameter): the pictures drawn on
// Vulkan, with its validation layer on, are those --render --api vulkan
// draws; the contact sheet and the check per picture are the same.
class SweepOnEachApi : public TessviewSweep, public ::testing::WithParamInterface<const char*> {
protected:
  void SetUp() override {
    TessviewSweep::SetUp();
    api = GetParam();
    maxLevel = glInteger(GL_MAX_TESS_GEN_LEVEL);
    if (api != "vulkan")
      return;
    ::setenv("TESSVIEW_VULKAN_VALIDATION", "1", 1);
    VulkanContext device;
    std::string error;
    ASSERT_TRUE(device.create(false, error)) << error;
    maxLevel = static_cast<int>(device.limits().maxTessellationGenerationLevel);
  }
};

INSTANTIATE_TEST_SUITE_P(Apis, SweepOnEachApi, ::testing::Values("gl", "vulkan"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

} // namespace

TEST_P(SweepOnEachApi, WritesTheProductOfTwoSpecsEachNamedWithOneLine) {
  const std::vector<std::string> common = {"--size", "96x80",     "--outer",
                                           "3",      "--spacing", "fractional_odd"};
  const RunResult run = onApi(joined(
      {"--sweep", "domain=triangles,quads", "--sweep", "inner=1:2:0.5", "--render-dir", "out"},
      common));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  struct Picture {
    std::string name;
    Domain domain;
    float inner;
  };
  // The first axis varies slowest.
  const Picture pictures[] = {
      {"domain=triangles-inner=1.png", Domain::Triangles, 1.0f},
      {"domain=triangles-inner=1.5.png", Domain::Triangles, 1.5f},
      {"domain=triangles-inner=2.png", Domain::Triangles, 2.0f},
      {"domain=quads-inner=1.png", Domain::Quads, 1.0f},
      {"domain=quads-inner=1.5.png", Domain::Quads, 1.5f},
      {"domain=quads-inner=2.png", Domain::Quads, 2.0f},
  };
  std::vector<std::string> expected, names;
  for (const Picture& p : pictures) {
    TessSettings s;
    s.domain = p.domain;
    s.spacing = Spacing::FractionalOdd;
    s.inner[0] = s.inner[1] = p.inner;
    s.outer[0] = s.outer[1] = s.outer[2] = s.outer[3] = 3;
    const std::string n = std::to_string(predictPrimitives(s, maxLevel));
    expected.push_back("out/" + p.name + ": primitives: " + n + ", predicted: " + n);
    names.push_back(p.name);
  }
  EXPECT_EQ(lines(run.out), expected);
  EXPECT_EQ(entriesOf(dir.path / "out"), sorted(names));

  // Each picture is the one --render draws with its settings.
  for (const Picture& p : pictures) {
    char inner[16];
    std::snprintf(inner, sizeof inner, "%g", p.inner);
    const Image alone =
        single(joined({"--domain", domainName(p.domain), "--inner", inner}, common));
    const Image swept = readPng(dir / ("out/" + p.name));
    ASSERT_EQ(swept.width, 96) << p.name;
    ASSERT_EQ(swept.height, 80) << p.name;
    EXPECT_GT(litPixels(swept), 100) << p.name;
    EXPECT_TRUE(swept.rgb == alone.rgb) << p.name << " differs from its --render picture";
  }
}

TEST_P(SweepOnEachApi, ARangeReachesItsEndWithinTheTolerance) {
  const RunResult run =
      onApi({"--sweep", "outer=1:2:0.1", "--render-dir", "out", "--size", "32x32", "--stats"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> names;
  for (int i = 0; i <= 10; ++i)
    names.push_back(i == 0    ? "outer=1.png"
                    : i == 10 ? "outer=2.png"
                              : "outer=1." + std::to_string(i) + ".png");
  EXPECT_EQ(entriesOf(dir.path / "out"), sorted(names));
  // --stats: its lines per picture, each after the picture's path.
  const std::vector<std::string> out = lines(run.out);
  ASSERT_EQ(out.size(), 11u * 6u) << run.out;
  for (size_t i = 0; i < out.size(); ++i)
    EXPECT_EQ(out[i].rfind("out/" + names[i / 6] + ": ", 0), 0u) << out[i];
  EXPECT_EQ(out[6 * 10 + 1].rfind("out/outer=2.png: patches: ", 0), 0u) << run.out;
}

TEST_F(TessviewSweep, BadUsageEndsWithStatusTwoAndWritesNothing) {
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  const std::string tooWide =
      std::to_string(std::min(glInteger(GL_MAX_RENDERBUFFER_SIZE), viewport[0]) + 1) + "x1";
  const std::vector<std::vector<std::string>> rows = {
      {"--sweep", "inner=1:3:0"},
      {"--sweep", "inner=3:1:1"},
      {"--sweep", "level=1,2"},
      {"--sweep", "inner=1,1"},
      {"--sweep", "inner=1,2", "--render", "a.png"},
      {"--sweep", "inner=1,2", "--check", "--report", "r.json"},
      {"--sweep", "inner=1,2", "--size", tooWide},
      {"--sweep", "inner=1,2", "--shaders", dir / "none"},
      {"--sweep", "inner=1,2", "--contact-sheet", "s.png", "--size", "9000x9000"},
  };
  for (const auto& args : rows) {
    const RunResult run = runTessview(
        joined(args, {"--render-dir", "out", "--contact-sheet", "sheet.png"}), dir.path.string());
    const std::string name = args[1] + " " + args.back();
    EXPECT_EQ(run.status, 2) << name << ": " << run.err;
    EXPECT_EQ(run.out, "") << name;
    EXPECT_EQ(run.err.rfind("tessview: ", 0), 0u) << name << ": " << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << name << ": one line: " << run.err;
    EXPECT_NE(run.err.find("accepted: "), std::string::npos) << name << ": " << run.err;
    EXPECT_TRUE(dir.entries().empty()) << name << ": something was written";
  }
}

TEST_P(SweepOnEachApi, AnUnwritablePlaceEndsWithStatusOneAndLeavesNoPartialFile) {
  // A missing parent: the folder is made one level only.
  RunResult run = onApi({"--sweep", "inner=1,2", "--render-dir", "missing/out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tessview: cannot make the folder 'missing/out': " +
                         std::string(std::strerror(ENOENT)) + "\n");
  EXPECT_TRUE(dir.entries().empty());

  // A folder where the second picture would go: the first is written, the
  // sweep stops at the second, and no temporary file stays.
  std::filesystem::create_directories(dir.path / "out/inner=2.png");
  run = onApi({"--sweep", "inner=1,2,3", "--render-dir", "out", "--size", "32x32"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lines(run.out).size(), 1u) << run.out;
  EXPECT_EQ(run.out.rfind("out/inner=1.png: primitives: ", 0), 0u) << run.out;
  EXPECT_EQ(run.err, "tessview: cannot write 'out/inner=2.png': " +
                         std::string(std::strerror(EISDIR)) + "\n");
  EXPECT_EQ(entriesOf(dir.path / "out"), (std::vector<std::string>{"inner=1.png", "inner=2.png"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path / "out/inner=2.png"));

  // A contact sheet that cannot be written, after every picture.
  std::filesystem::remove_all(dir.path / "out");
  run = onApi({"--sweep", "inner=1,2", "--render-dir", "out", "--size", "32x32", "--contact-sheet",
               "gone/sheet.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lines(run.out).size(), 2u) << run.out;
  EXPECT_EQ(run.err, "tessview: cannot write 'gone/sheet.png': " +
                         std::string(std::strerror(ENOENT)) + "\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out"});
  EXPECT_EQ(entriesOf(dir.path / "out"), (std::vector<std::string>{"inner=1.png", "inner=2.png"}));

  // DIR a file: said so, and the file left as it was.
  std::filesystem::remove_all(dir.path / "out");
  { std::ofstream(dir.path / "out") << "mine"; }
  run = onApi({"--sweep", "inner=1,2", "--render-dir", "out"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tessview: cannot make the folder 'out': it exists and is not a folder\n");
  EXPECT_EQ(std::filesystem::file_size(dir.path / "out"), 4u);

  // Stages that do not build: no folder is made.
  std::filesystem::remove(dir.path / "out");
  UserStages broken;
  broken.vertex = "#version 410 core\nthis is not GLSL\n";
  broken.evaluation = "#version 410 core\nlayout(triangles) in;\n"
                      "void main() { gl_Position = vec4(0.0); }\n";
  broken.fragment = "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  writeStages(dir, "broken", broken);
  run = onApi({"--sweep", "inner=1,2", "--render-dir", "out", "--shaders", "broken"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path / "out"));
}

// A contact sheet in the place of one of the pictures, however the path is
// written, is bad usage: nothing is written.
TEST_F(TessviewSweep, AContactSheetCannotTakeAPicturesPlace) {
  for (const std::string sheet : {"out/inner=2.png", "./out/../out/inner=1.png"}) {
    const RunResult run =
        runTessview({"--sweep", "inner=1,2", "--render-dir", "out", "--contact-sheet", sheet},
                    dir.path.string());
    EXPECT_EQ(run.status, 2) << sheet << ": " << run.err;
    EXPECT_EQ(run.out, "") << sheet;
    EXPECT_NE(run.err.find("is the sweep's picture"), std::string::npos) << run.err;
    EXPECT_TRUE(dir.entries().empty()) << sheet << ": something was written";
  }
}

// --check in a sweep: each picture's lines are those --check prints for its
// settings alone, after the picture's path; the status is 3 when any picture
// has a finding, 0 when none has.
TEST_P(SweepOnEachApi, CheckGivesEachPicturesFindingsAndStatusThreeWithAny) {
  struct Row {
    std::vector<std::string> scene;
    std::string sweep;
    std::vector<std::string> values;
    int status;
  };
  // The centre rule cracks a grid once its levels rise above 1.
  const Row rows[] = {
      {{"--scene", "grid", "--domain", "quads", "--lod", "centre", "--grid", "2", "--camera",
        "0,-60,0.8"},
       "outer",
       {"1", "3"},
       3},
      {{"--domain", "quads"}, "inner", {"1", "2.5"}, 0},
  };
  for (const Row& row : rows) {
    std::filesystem::remove_all(dir.path / "out");
    std::string axisText = row.sweep + "=";
    for (const std::string& v : row.values)
      axisText += (&v == &row.values[0] ? "" : ",") + v;
    const std::vector<std::string> common = joined(row.scene, {"--size", "64x64", "--check"});
    const RunResult run = onApi(joined({"--sweep", axisText, "--render-dir", "out"}, common));
    EXPECT_EQ(run.status, row.status) << axisText << run.err;
    std::string expected;
    int findings = 0;
    for (const std::string& v : row.values) {
      const RunResult alone =
          onApi(joined(common, {"--" + row.sweep, v, "--render", "single.png"}));
      findings += alone.status == 3;
      const std::string name = "out/" + row.sweep + "=" + v + ".png: ";
      for (const std::string& line : lines(alone.out))
        expected += name + line + "\n";
      EXPECT_EQ(readPng(dir / ("out/" + row.sweep + "=" + v + ".png")).rgb,
                readPng(dir / "single.png").rgb)
          << axisText << " " << v;
    }
    EXPECT_EQ(run.out, expected) << axisText;
    EXPECT_EQ(findings > 0, row.status == 3) << axisText;

    // The reports of every picture's check: a JUnit suite a picture, and
    // a page that names the API.
    const RunResult reported = onApi(joined({"--sweep", axisText, "--render-dir", "out", "--report",
                                             "sweep.xml", "--report", "sweep.html"},
                                            common));
    EXPECT_EQ(reported.status, row.status) << axisText << reported.err;
    EXPECT_EQ(reported.out, expected) << axisText;
    const std::string xml = readText(dir / "sweep.xml");
    for (const std::string& v : row.values)
      EXPECT_NE(
          xml.find("<testsuite name=\"tessview --check out/" + row.sweep + "=" + v + ".png\""),
          std::string::npos)
          << axisText << ": " << v << "\n"
          << xml;
    EXPECT_EQ(xml.find("tests=\"" + std::to_string(4 * row.values.size()) + "\" failures=\"0\"") !=
                  std::string::npos,
              row.status == 0)
        << axisText << "\n"
        << xml;
    EXPECT_NE(readText(dir / "sweep.html").find("\"api\":\"" + api + "\""), std::string::npos)
        << axisText;
  }
}

TEST_P(SweepOnEachApi, TheContactSheetHoldsEveryPictureWithItsSettingsUnderIt) {
  const int w = 120, h = 100;
  const std::vector<std::string> common = {
      "--size", std::to_string(w) + "x" + std::to_string(h), "--inner", "5.3", "--outer", "5.3"};
  const RunResult run = onApi(joined({"--sweep", "domain=triangles,quads", "--sweep",
                                      "spacing=equal,fractional_even,fractional_odd",
                                      "--render-dir", "out", "--contact-sheet", "sheet.png"},
                                     common));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> out = lines(run.out);
  ASSERT_EQ(out.size(), 7u) << run.out;
  EXPECT_EQ(out.back(), "sheet.png: contact sheet, 3 x 2 pictures");

  // The last axis along the rows: 3 columns, 2 rows of cells, each the
  // picture with a label strip under it.
  const Image sheet = readPng(dir / "sheet.png");
  ASSERT_EQ(sheet.width, 3 * w);
  ASSERT_EQ(sheet.height % 2, 0);
  const int cellHeight = sheet.height / 2;
  const int label = cellHeight - h;
  ASSERT_GE(label, 2 * 13) << "two lines of text under each picture";
  const char* const domains[] = {"triangles", "quads"};
  const char* const spacings[] = {"equal", "fractional_even", "fractional_odd"};
  std::vector<std::vector<uint8_t>> strips;
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column) {
      const std::string name = std::string(domains[row]) + "/" + spacings[column];
      const Image alone =
          single(joined({"--domain", domains[row], "--spacing", spacings[column]}, common));
      ASSERT_EQ(alone.width, w);
      int differing = 0;
      for (int y = 0; y < h; ++y)
        differing += std::memcmp(sheet.at(column * w, row * cellHeight + y), alone.at(0, y),
                                 3 * static_cast<size_t>(w)) != 0;
      EXPECT_EQ(differing, 0) << name << ": rows unlike its picture";
      // The label: light text on the strip, and a strip of its own.
      std::vector<uint8_t> strip;
      int ink = 0;
      for (int y = 0; y < label; ++y)
        for (int x = 0; x < w; ++x) {
          const uint8_t* p = sheet.at(column * w + x, row * cellHeight + h + y);
          ink += p[0] > 150 && p[1] > 150 && p[2] > 150;
          strip.insert(strip.end(), p, p + 3);
        }
      EXPECT_GT(ink, 100) << name << ": no text under the picture";
      for (const auto& other : strips)
        EXPECT_NE(strip, other) << name << ": the same label as another cell";
      strips.push_back(strip);
    }

  // Pictures too narrow for their values' whole names: the labels keep the
  // ends that tell them apart.
  const RunResult narrow =
      onApi({"--sweep", "spacing=fractional_even,fractional_odd", "--render-dir", "narrow",
             "--size", "60x60", "--contact-sheet", "narrow.png"});
  ASSERT_EQ(narrow.status, 0) << narrow.err;
  const Image small = readPng(dir / "narrow.png");
  ASSERT_EQ(small.width, 2 * 60);
  std::vector<uint8_t> labels[2];
  for (int cell = 0; cell < 2; ++cell)
    for (int y = 60; y < small.height; ++y)
      labels[cell].insert(labels[cell].end(), small.at(cell * 60, y),
                          small.at(cell * 60, y) + 3 * 60);
  EXPECT_NE(labels[0], labels[1]) << "fractional_even and fractional_odd read the same";
}

// With --check, the contact sheet frames in red the cells whose pictures
// have findings (the centre rule cracks the grid from level 3 on, not at
// level 1), and leaves the others as their pictures are.
TEST_P(SweepOnEachApi, TheContactSheetFramesThePicturesWithFindingsInRed) {
  const int w = 90, h = 70;
  const std::vector<std::string> common = {
      "--scene", "grid",     "--domain",  "quads",  "--grid",
      "2",       "--camera", "0,-60,0.8", "--size", std::to_string(w) + "x" + std::to_string(h)};
  const char* const rules[] = {"centre", "distance"};
  for (const char* rule : rules) {
    const std::vector<std::string> args =
        joined(common, {"--lod", rule, "--check", "--sweep", "outer=1,3,4", "--render-dir",
                        std::string("out-") + rule, "--contact-sheet", std::string(rule) + ".png"});
    const RunResult run = onApi(args);
    const bool cracks = std::string(rule) == "centre";
    ASSERT_EQ(run.status, cracks ? 3 : 0) << rule << "\n" << run.out << run.err;
    const Image sheet = readPng(dir / (std::string(rule) + ".png"));
    ASSERT_EQ(sheet.width, 3 * w) << rule;
    const float red[3] = {kCrackColor.r, kCrackColor.g, kCrackColor.b};
    for (int cell = 0; cell < 3; ++cell) {
      const std::string outer = cell == 0 ? "1" : cell == 1 ? "3" : "4";
      const std::string name = std::string(rule) + " outer=" + outer;
      const RunResult alone = onApi(joined(common, {"--lod", rule, "--check", "--outer", outer}));
      const bool framed = alone.status == 3;
      EXPECT_EQ(framed, cracks && cell > 0) << name << ": the rule gives otherwise";
      // The border: red all round when framed, no red at all otherwise.
      int border = 0, redBorder = 0;
      for (int y = 0; y < sheet.height; ++y)
        for (int x = 0; x < w; ++x) {
          const bool edge = x < 3 || x >= w - 3 || y < 3 || y >= sheet.height - 3;
          if (!edge)
            continue;
          ++border;
          redBorder += nearColor(sheet.at(cell * w + x, y), red, 2);
        }
      EXPECT_EQ(redBorder, framed ? border : 0) << name;
      // Within the frame, the cell is the picture.
      const Image picture =
          readPng(dir / ("out-" + std::string(rule) + "/outer=" + outer + ".png"));
      ASSERT_EQ(picture.width, w) << name;
      int differing = 0;
      for (int y = 3; y < h; ++y)
        differing +=
            std::memcmp(sheet.at(cell * w + 3, y), picture.at(3, y), 3 * size_t(w - 6)) != 0;
      EXPECT_EQ(differing, 0) << name;
    }
  }
}

// --api both in a sweep compares each picture with Vulkan's at its own
// settings: nothing differs, until Vulkan's upper-left origin reverses the
// winding of every picture's triangles.
TEST_F(TessviewSweep, BothApisCompareEachPictureAtItsOwnSettings) {
  ::setenv("TESSVIEW_VULKAN_VALIDATION", "1", 1);
  const std::vector<std::string> args = {
      "--api",   "both",  "--sweep", "outer=2,3.5", "--sweep", "spacing=equal,fractional_odd",
      "--scene", "grid",  "--grid",  "2",           "--check", "--size",
      "64x64",   "--lod", "distance"};
  const RunResult same = runTessview(joined(args, {"--render-dir", "same"}), dir.path.string());
  EXPECT_EQ(same.status, 0) << same.out << same.err;
  EXPECT_EQ(same.err, "");
  EXPECT_EQ(same.out.find("api:"), std::string::npos) << same.out;
  const RunResult flipped =
      runTessview(joined(args, {"--render-dir", "flipped", "--domain-origin", "upper-left"}),
                  dir.path.string());
  EXPECT_EQ(flipped.status, 3) << flipped.out << flipped.err;
  int windings = 0, apiLines = 0;
  for (const std::string& line : lines(flipped.out)) {
    apiLines += line.find(": api: ") != std::string::npos;
    windings += line.find(": api: triangles wound clockwise on vulkan (upper-left domain "
                          "origin), counter-clockwise on gl") != std::string::npos;
  }
  EXPECT_EQ(windings, 4) << flipped.out;
  EXPECT_EQ(apiLines, 4) << "the winding alone differs: " << flipped.out;
}
