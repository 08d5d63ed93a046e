// tessview --render end to end: the picture, the one output line, every bad
// input, and runs with no display.
#include "gl_fixture.h"
#include "settings_cases.h"
#include "tessview_run.h"

#include "tessview/core/color_scale.h"
#include "tessview/core/patch_view.h"
#include "scene_corners.h"
#include "tessview/core/rules.h"
#include "tessview/core/stage_sources.h"

#include <tesskit/shaders/shader_program.h>
#include <tesskit/util/data_buffer.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace tessview;

namespace {

// Distance from (x, y) to the segment a-b.
double segmentDistance(double x, double y, double ax, double ay, double bx, double by) {
  // The point is projected onto the line through a and b; t is 0 at a and 1 at b, and clamping it
  // makes the ends the nearest points beyond them.
  const double dx = bx - ax, dy = by - ay;
  double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
  // If a equals b the division gives NaN. fmin and fmax drop a NaN operand, so t becomes 1 and the
  // result is the distance to that one point.
  t = std::fmax(0.0, std::fmin(1.0, t));
  return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
}

// The patch's corners in the picture's pixels (y down), as tessview projects them.
std::vector<std::pair<double, double>> projectedPatch(Domain domain, int width, int height) {
  // The corners fit a picture taken with a default View, so the runs compared with them pass no
  // --camera. The aspect ratio has to come from the picture's real size, or the corners shift
  // sideways.
  const tesskit::Matrix4 mvp = viewTransforms(View(), float(width) / float(height), 1.75f).mvp;
  std::vector<std::pair<double, double>> corners;
  for (const tesskit::Vector3& p : sceneCorners(domain)) {
    const tesskit::Vector4 c = mvp * tesskit::Vector4(p.x, p.y, p.z, 1.0f);
    // Dividing by w gives coordinates from -1 to 1, which are then scaled to pixels. In a 512
    // pixel wide picture x = 0 lands on 256, and y = 1, the top, lands on row 0.
    corners.push_back({(c.x / c.w + 1.0) * 0.5 * width, (1.0 - c.y / c.w) * 0.5 * height});
  }
  return corners;
}

// Inside the convex polygon, or within tolerance pixels of its outline.
bool nearPolygon(const std::vector<std::pair<double, double>>& poly, double x, double y,
                 double tolerance) {
  // A point is inside when it lies on the same side of every edge. Tracking both sides makes the
  // winding of the corners irrelevant, but they must be in order around the outline.
  bool allLeft = true, allRight = true;
  double nearest = 1e9;
  for (size_t i = 0; i < poly.size(); ++i) {
    const auto& a = poly[i];
    const auto& b = poly[(i + 1) % poly.size()];
    // The sign tells the side: for a = (0,0), b = (10,0) and the point (5,3) it is 10 * 3 - 0 * 5
    // = 30. A point on the edge's line gives 0 and rules out neither side.
    const double cross =
        (b.first - a.first) * (y - a.second) - (b.second - a.second) * (x - a.first);
    allLeft = allLeft && cross >= 0;
    allRight = allRight && cross <= 0;
    nearest = std::fmin(nearest, segmentDistance(x, y, a.first, a.second, b.first, b.second));
  }
  return allLeft || allRight || nearest <= tolerance;
}

// Shoelace formula: each edge adds a signed term and the sum is twice the area. The square (0,0),
// (2,0), (2,2), (0,2) gives 0 + 4 + 4 + 0 = 8, so 4. fabs removes the sign that the winding gives.
double polygonArea(const std::vector<std::pair<double, double>>& poly) {
  double twice = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const auto& a = poly[i];
    const auto& b = poly[(i + 1) % poly.size()];
    twice += a.first * b.second - b.first * a.second;
  }
  return std::fabs(twice) / 2;
}

// The line a run must print for these settings. The same number stands in both places, so a run
// matches only if its own count and its own prediction both agree with the rules as evaluated
// here, with this driver's highest level.
std::string outputLine(const TessSettings& settings) {
  const long long predicted = predictPrimitives(settings, glInteger(GL_MAX_TESS_GEN_LEVEL));
  return "primitives: " + std::to_string(predicted) + ", predicted: " + std::to_string(predicted) +
         "\n";
}

// Sets or removes an environment variable for one scope.
class ScopedEnv {
public:
  // The old value is copied before the change, because setenv and unsetenv may invalidate the
  // pointer getenv returned. A null value removes the variable.
  ScopedEnv(const char* variable, const char* value) : name(variable) {
    const char* old = std::getenv(name);
    had = old != nullptr;
    if (had)
      saved = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  // Puts back what the constructor found. With several objects in one scope the last one made is
  // undone first, so nested changes to the same variable unwind properly.
  ~ScopedEnv() {
    if (had)
      ::setenv(name, saved.c_str(), 1);
    else
      ::unsetenv(name);
  }

private:
  // The pointer is kept, not the text, so the caller's string must outlive the object; the tests
  // pass literals.
  const char* name;
  // Tells a variable that was unset from one that was set to an empty string; saved is empty in
  // both cases.
  bool had = false;
  std::string saved;
};

// The file names of the libraries a run loaded (its dynamic loader's
// "calling init: PATH" lines under LD_DEBUG=libs, modules opened on demand
// included); rest gets the lines that are not the loader's ("  PID:\t...").
std::vector<std::string> librariesLoaded(const std::string& err, std::string& rest) {
  std::vector<std::string> names;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    // A loader line has nothing but spaces and digits before its first colon and tab. In "
    // 1234:\tcalling init: /lib/libGL.so.1" both searches give 6; a message that starts with a
    // word stops the second search at once.
    const size_t colon = line.find(":\t");
    const bool loaders =
        colon != std::string::npos && line.find_first_not_of(" 0123456789") == colon;
    // Loader lines other than "calling init: " (14 characters, after the two of the colon and tab)
    // are dropped from both results. For the others the part after the last slash is kept, here
    // libGL.so.1.
    if (!loaders)
      rest += line + "\n";
    else if (line.compare(colon + 2, 14, "calling init: ") == 0)
      names.push_back(line.substr(line.rfind('/') + 1));
  }
  return names;
}

// The window's libraries: freeglut, GLEW, GLX (libGL is GLX's) and Xlib.
bool windowLibrary(const std::string& name) {
  // Comparing prefixes leaves the version suffix open: libGL.so.1 matches "libGL.so". The ".so" in
  // the prefix keeps apart names that merely begin alike, such as libGLdispatch.so.0.
  for (const char* prefix :
       {"libglut.so", "libGLEW.so", "libGLX.so", "libGL.so", "libX11.so", "tessview-window.so"})
    if (name.rfind(prefix, 0) == 0)
      return true;
  return false;
}

// In the built-in stages' yellow, as drawn or as a fill's shade darkens it
// (the marks, labels, dots and wireframe over a fill have colours of their own).
bool stagesColor(const uint8_t* p) {
  const float yellow[3] = {1.0f, 0.85f, 0.2f};
  return litAs(p, yellow, 0.5f, 6);
}

// The test process has a GL context of its own, which the tests use to ask for the driver's limits
// and to link stages. The pictures under test come from separate runs of tessview.
class TessviewBatch : public GlTest {
protected:
  // Working folder of each run, which is why relative names in the arguments, such as "out.png",
  // are found again as dir / "out.png". GoogleTest makes a new fixture object for each test, so
  // each has its own TestFolder.
  TestFolder dir;
};

} // namespace

TEST_F(TessviewBatch, DrawsEachDomainInsideThePatchAndPrintsOneLine) {
  struct Row {
    std::vector<std::string> args;
    // What args should be understood as. One level given fills its whole group (--outer 7 is 7, 7,
    // 7, 7); of several, the ones left out stay 1 (--outer 2,3,4 is 2, 3, 4, 1).
    TessSettings settings;
    bool fill;
  };
  // Each domain and each spacing occurs at least once, with lines, a fill and points. The fill row
  // names no domain and so also covers the default, triangles.
  const Row rows[] = {
      {{"--domain", "triangles", "--inner", "3", "--outer", "2,3,4"},
       makeSettings(Domain::Triangles, Spacing::Equal, false, 3, 3, 2, 3, 4, 1),
       false},
      {{"--domain", "quads", "--spacing", "fractional_odd", "--inner", "3.5,2", "--outer",
        "1,2,3,4"},
       makeSettings(Domain::Quads, Spacing::FractionalOdd, false, 3.5f, 2, 1, 2, 3, 4),
       false},
      {{"--domain", "isolines", "--outer", "4,8"},
       makeSettings(Domain::Isolines, Spacing::Equal, false, 1, 1, 4, 8, 1, 1),
       false},
      {{"--inner", "5", "--outer", "5", "--fill"},
       makeSettings(Domain::Triangles, Spacing::Equal, false, 5, 5, 5, 5, 5, 5),
       true},
      {{"--domain", "quads", "--spacing", "fractional_even", "--inner", "6.5", "--outer", "7",
        "--points", "--size", "300x200"},
       makeSettings(Domain::Quads, Spacing::FractionalEven, true, 6.5f, 6.5f, 7, 7, 7, 7),
       false},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = {"--render", "out.png"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    std::string name;
    for (const std::string& a : row.args)
      name += a + " ";
    // Without this, a run that wrote nothing would be judged by the picture of the row before.
    std::filesystem::remove(dir / "out.png");

    const RunResult run = runTessview(args, dir.path.string());
    ASSERT_EQ(run.status, 0) << name << run.err;
    EXPECT_EQ(run.out, outputLine(row.settings)) << name;

    const Image image = readPng(dir / "out.png");
    // The point mode row is also the one with --size, so the flag doubles as the mark for the
    // expected size. A new point row without --size needs a field of its own here.
    const bool sized = row.settings.pointMode;
    ASSERT_EQ(image.width, sized ? 300 : 512) << name;
    ASSERT_EQ(image.height, sized ? 200 : 512) << name;
    const auto patch = projectedPatch(row.settings.domain, image.width, image.height);
    // Lit: anything drawn on the patch; outside it only the marks may show.
    int lit = 0, stages = 0, outside = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        // Pixels are tested at their centres, hence the halves. The tolerance of 1.5 pixels admits
        // the part of a line or dot on the outline that spills over the patch's edge.
        const bool near = nearPolygon(patch, x + 0.5, y + 0.5, 1.5);
        lit += near && image.lit(x, y);
        stages += stagesColor(image.at(x, y));
        outside += !near && stagesColor(image.at(x, y));
      }
    EXPECT_EQ(outside, 0) << name << ": the stages' colour outside the patch";
    // Points cover far fewer pixels than lines, and that row's picture is smaller too, so its
    // limit is lower.
    EXPECT_GT(stages, row.settings.pointMode ? 20 : 200) << name << ": the stages' colour";
    // The projected area separates the drawing styles: of a patch covering 60000 pixels, a fill
    // must light more than 54000, and lines or points fewer than 30000.
    const double area = polygonArea(patch);
    if (row.fill)
      EXPECT_GT(lit, 0.9 * area) << name;
    else
      EXPECT_LT(lit, 0.5 * area) << name << ": lines or points, not a filled patch";
    // A lower bound as well, since an empty picture would pass the "not filled" check above.
    EXPECT_GT(lit, row.settings.pointMode ? 40 : 400) << name;
  }
}

// --plain: the stages' own picture alone. Every pixel drawn is in their
// colour, on the patch, where the default picture also has tessview's
// marks and labels in colours of their own, outside the patch too.
TEST_F(TessviewBatch, PlainDrawsTheStagesAlone) {
  const std::vector<std::string> settings = {"--domain", "quads",   "--inner",
                                             "3",        "--outer", "2,3,4,5"};
  // Runs tessview once and returns its picture. The checks inside are EXPECT because GoogleTest's
  // ASSERT macros return without a value and do not compile in a lambda that returns an image.
  const auto picture = [&](bool plain) {
    std::vector<std::string> args = {"--render", "p.png"};
    args.insert(args.end(), settings.begin(), settings.end());
    if (plain)
      args.push_back("--plain");
    const RunResult run = runTessview(args, dir.path.string());
    EXPECT_EQ(run.status, 0) << run.err;
    // The line is the same with and without --plain: the option changes what is drawn around the
    // patch, not what is counted.
    EXPECT_EQ(run.out,
              outputLine(makeSettings(Domain::Quads, Spacing::Equal, false, 3, 3, 2, 3, 4, 5)));
    return readPng(dir / "p.png");
  };
  // 512 by 512 is the size of a picture made without --size.
  const auto patch = projectedPatch(Domain::Quads, 512, 512);
  for (bool plain : {false, true}) {
    const Image image = picture(plain);
    int stages = 0, others = 0, outside = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        // Background pixels are left out, so others and outside count just what was drawn.
        if (!image.lit(x, y))
          continue;
        const bool own = stagesColor(image.at(x, y));
        stages += own;
        others += !own;
        outside += !nearPolygon(patch, x + 0.5, y + 0.5, 1.5);
      }
    EXPECT_GT(stages, 400) << "plain " << plain;
    if (plain) {
      EXPECT_EQ(others, 0) << "a colour that is not the stages'";
      EXPECT_EQ(outside, 0) << "a pixel outside the patch";
    } else {
      // The default picture is the control: it shows that these counters do see marks and labels,
      // which gives the zeros demanded of the plain picture their meaning.
      EXPECT_GT(others, 100) << "the marks' colours";
      EXPECT_GT(outside, 20) << "the labels beside the patch";
    }
  }
}

// Nothing tessellated shows: not the stages' colour, nor the isolines' dots,
// nor the outer edges' colours along the patch's outline (at level 1 every
// edge is an outer one; the labels sit beside the edges' middles, which are
// left out). The arrows and labels stay.
TEST_F(TessviewBatch, LevelsOfZeroDiscardThePatch) {
  const float dot[3] = {kDotColor.r, kDotColor.g, kDotColor.b};
  for (const Domain d : {Domain::Triangles, Domain::Quads, Domain::Isolines}) {
    const char* const domain = domainName(d);
    // One zero is enough: OpenGL discards a patch when an outer level its domain uses is 0 or
    // less, and the first outer level is used by all three domains. The other levels are 1, so
    // nothing else could cause the discard.
    const RunResult run = runTessview(
        {"--render", "zero.png", "--domain", domain, "--outer", "0,1,1,1"}, dir.path.string());
    ASSERT_EQ(run.status, 0) << domain << run.err;
    // Written out instead of taken from outputLine, so that an error in the prediction rules
    // cannot confirm itself.
    EXPECT_EQ(run.out, "primitives: 0, predicted: 0\n") << domain;
    const Image image = readPng(dir / "zero.png");
    ASSERT_EQ(image.width, 512) << domain;
    int stages = 0, dots = 0, edges = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        stages += stagesColor(image.at(x, y));
        dots += nearColor(image.at(x, y), dot, 30);
      }
    const auto patch = projectedPatch(d, image.width, image.height);
    for (size_t i = 0; i < patch.size(); ++i) {
      const auto& a = patch[i];
      const auto& b = patch[(i + 1) % patch.size()];
      // Walks each edge from a tenth to nine tenths of its length, which keeps clear of the
      // corners. Skipping the middle leaves roughly 0.1 to 0.4 and 0.6 to 0.9.
      for (double t = 0.1; t < 0.9; t += 0.01) {
        if (std::fabs(t - 0.5) < 0.1)
          continue;
        const int x = int(a.first + t * (b.first - a.first));
        const int y = int(a.second + t * (b.second - a.second));
        // Each edge is compared with all the edge colours, so the test does not depend on which
        // colour belongs to which edge. The 3 by 3 block around the sample makes up for the
        // truncation to whole pixels.
        for (const Color& edge : kEdgeColors) {
          const float rgb[3] = {edge.r, edge.g, edge.b};
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
              edges += nearColor(image.at(x + dx, y + dy), rgb, 30);
        }
      }
    }
    EXPECT_EQ(stages, 0) << domain << ": the stages drew";
    EXPECT_EQ(dots, 0) << domain << ": vertex dots";
    EXPECT_EQ(edges, 0) << domain << ": outer edges drawn";
  }
}

TEST_F(TessviewBatch, BadInputEndsWithStatusTwoAndWritesNothing) {
  // GL_MAX_VIEWPORT_DIMS writes two values, width then height, so the array must have room for
  // both.
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  const GLint largest = std::min({glInteger(GL_MAX_RENDERBUFFER_SIZE), viewport[0], viewport[1]});
  // One more than the smaller of the two limits on that side. With a renderbuffer limit of 16384
  // and a viewport limit of 32768 this is "16385x1". The other side stays 1, so a single dimension
  // is at fault.
  const std::string tooWide =
      std::to_string(std::min(glInteger(GL_MAX_RENDERBUFFER_SIZE), viewport[0]) + 1) + "x1";
  const std::string tooTall =
      "1x" + std::to_string(std::min(glInteger(GL_MAX_RENDERBUFFER_SIZE), viewport[1]) + 1);
  // If the limits came back as 0, the sizes above would be "1x1", which is valid, and their rows
  // would fail for a misleading reason.
  ASSERT_GT(largest, 0);
  struct Row {
    std::vector<std::string> args;
    std::string named; // the bad value, in the line
    // A piece of what the message must offer after "accepted: ".
    std::string accepted;
  };
  // One mistake per row, from unknown words, levels that are not finite or are negative, and wrong
  // counts, to options that do not go together and paths that do not exist.
  const Row rows[] = {
      {{"--domain", "cubes"}, "'cubes'", "triangles, quads, isolines"},
      {{"--spacing", "odd"}, "'odd'", "equal, fractional_even, fractional_odd"},
      {{"--inner", "nan"}, "'nan'", "numbers 0 or above"},
      {{"--outer", "1,inf"}, "'inf'", "numbers 0 or above"},
      {{"--outer", "two"}, "'two'", "numbers 0 or above"},
      {{"--inner", "-1"}, "'-1'", "numbers 0 or above"},
      {{"--inner", "1,2,3"}, "'1,2,3'", "1 or 2 comma-separated levels"},
      {{"--outer", "1,2,3,4,5"}, "'1,2,3,4,5'", "1 to 4 comma-separated levels"},
      {{"--size", "0x512"}, "'0x512'", "WIDTHxHEIGHT, each at least 1"},
      {{"--size", tooWide}, "'" + tooWide + "'", "up to "},
      {{"--size", tooTall}, "'" + tooTall + "'", "up to "},
      {{"--frobnicate"}, "'--frobnicate'", "--render, --scene, --domain"},
      {{"--scene", "terrain", "--domain", "isolines"}, "isolines", "--domain quads"},
      {{"--scene", "mesh"}, "--mesh FILE", "a mesh file"},
      {{"--grid", "3"}, "--grid", "--scene grid or terrain"},
      {{"--shaders", dir / "none"}, dir / "none", "vertex, tess evaluation and fragment"},
      {{"--composite", dir / "none.glsl"}, dir / "none.glsl", "--tesseval"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = {"--render", "out.png"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult run = runTessview(args, dir.path.string());
    // Label for failures; the unknown option is a row with a single argument, so args[1] may not
    // exist.
    const std::string name = row.args[0] + " " + (row.args.size() > 1 ? row.args[1] : "");
    EXPECT_EQ(run.status, 2) << name;
    EXPECT_EQ(run.out, "") << name;
    // rfind with position 0 looks at the start alone, so this means "begins with". It also catches
    // an empty message, which the next check would let through because npos equals size() - 1
    // there.
    EXPECT_EQ(run.err.rfind("tessview: ", 0), 0u) << name << ": " << run.err;
    // The first newline is the last character: exactly one line, and it is terminated.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << name << ": one line: " << run.err;
    EXPECT_NE(run.err.find(row.named), std::string::npos) << name << ": " << run.err;
    EXPECT_NE(run.err.find("accepted: "), std::string::npos) << name << ": " << run.err;
    EXPECT_NE(run.err.find(row.accepted), std::string::npos) << name << ": " << run.err;
    // Looks at the whole folder, not just out.png, so a stray temporary file fails too. The folder
    // stays empty from row to row, which pins a failure on the row that caused it.
    EXPECT_TRUE(dir.entries().empty()) << name << ": a file was written";
  }
  // The largest size the driver reports is accepted.
  const RunResult run = runTessview(
      {"--render", "wide.png", "--size", std::to_string(largest) + "x1"}, dir.path.string());
  // With tooWide above this pins the limit from both sides: the largest value passes and one more
  // is refused.
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(TessviewBatch, AnUnwritablePathEndsWithStatusOneAndLeavesNoFile) {
  std::filesystem::create_directories(dir.path / "taken.png"); // a folder where the file would go
  // The message ends with the system's reason for the failed call.
  const std::pair<std::string, int> cases[] = {{dir / "missing/out.png", ENOENT},
                                               {dir / "taken.png", EISDIR}};
  for (const auto& [out, reason] : cases) {
    const RunResult run = runTessview({"--render", out}, dir.path.string());
    // Status 1 stands for a correct command line that could not be carried out; bad usage ends
    // with 2.
    EXPECT_EQ(run.status, 1) << out;
    EXPECT_EQ(run.out, "") << out;
    EXPECT_EQ(run.err, "tessview: cannot write '" + out + "': " + std::strerror(reason) + "\n")
        << out;
    // The folder the test made is the sole entry, so the run neither created "missing" nor left a
    // temporary file beside its target.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"taken.png"}) << out;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path / "taken.png")) << out;
  }
}

TEST_F(TessviewBatch, WorksWithNoDisplay) {
  // The child process inherits this environment. The object restores DISPLAY when the test ends,
  // also when an ASSERT leaves early.
  const ScopedEnv noDisplay("DISPLAY", nullptr);
  RunResult run =
      runTessview({"--render", "a.png", "--domain", "quads", "--inner", "2"}, dir.path.string());
  ASSERT_EQ(run.status, 0) << run.err;
  // Levels not set here keep their defaults, as they do in the run, which passes no --outer.
  TessSettings quads;
  quads.domain = Domain::Quads;
  quads.inner[0] = quads.inner[1] = 2;
  EXPECT_EQ(run.out, outputLine(quads));
  EXPECT_GT(litPixels(readPng(dir / "a.png")), 400);

  // With EGL's driver list pointed at nothing, tessview starts a private X
  // server of its own.
  const ScopedEnv noEgl("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl-vendor.json");
  run = runTessview({"--render", "b.png", "--domain", "quads", "--inner", "2"}, dir.path.string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, outputLine(quads));
  // Byte for byte the same picture: the way the context was obtained must not show in the result.
  EXPECT_EQ(readPng(dir / "b.png").rgb, readPng(dir / "a.png").rgb);
}

TEST_F(TessviewBatch, TheDisplayServesWhenEglDoesNot) {
  // DISPLAY is left as the test process has it; EGL alone is taken away.
  const ScopedEnv noEgl("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl-vendor.json");
  const RunResult run = runTessview({"--render", "c.png", "--outer", "3"}, dir.path.string());
  ASSERT_EQ(run.status, 0) << run.err;
  TessSettings s;
  s.outer[0] = s.outer[1] = s.outer[2] = s.outer[3] = 3;
  EXPECT_EQ(run.out, outputLine(s));
  EXPECT_GT(litPixels(readPng(dir / "c.png")), 400);
}

// Batch mode, --check and sweeps load none of the window's libraries; the
// way through X when EGL serves none loads them (so the log sees modules
// opened on demand).
TEST_F(TessviewBatch, LoadsNoWindowLibraryUnlessItNeedsX) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    // Hides EGL's drivers from the run, which makes it go through X.
    bool noEgl;
  };
  const Row rows[] = {
      {"plain picture", {"--render", "a.png", "--plain"}, false},
      {"grid picture", {"--render", "b.png", "--scene", "grid", "--lod", "distance"}, false},
      {"check", {"--render", "c.png", "--plain", "--check"}, false},
      {"sweep", {"--sweep", "inner=1:3:1", "--render-dir", "sweep", "--plain"}, false},
      {"no EGL", {"--render", "d.png", "--plain"}, true},
  };
  for (const Row& row : rows) {
    // The loader writes its log to standard error, mixed with tessview's own messages, so run.err
    // cannot be checked directly here and is split by librariesLoaded first.
    const ScopedEnv debug("LD_DEBUG", "libs");
    // For the other rows the null removes the variable, so a setting inherited from outside cannot
    // change the way they take. Both objects are undone at the end of each pass.
    const ScopedEnv egl("__EGL_VENDOR_LIBRARY_FILENAMES",
                        row.noEgl ? "/nonexistent/egl-vendor.json" : nullptr);
    const RunResult run = runTessview(row.args, dir.path.string());
    std::string rest;
    const std::vector<std::string> loaded = librariesLoaded(run.err, rest);
    ASSERT_EQ(run.status, 0) << row.name << ": " << rest;
    // Holds for the row without EGL as well, since the library loads even when it finds no driver.
    // It also proves that the log was there and was parsed; otherwise an empty list would pass the
    // check for window libraries.
    EXPECT_GT(std::count(loaded.begin(), loaded.end(), "libEGL.so.1"), 0) << row.name;
    std::vector<std::string> window;
    std::copy_if(loaded.begin(), loaded.end(), std::back_inserter(window), windowLibrary);
    // The positive case: the same filter does find window libraries once X is needed, so the empty
    // lists of the other rows carry weight.
    if (row.noEgl)
      EXPECT_GE(window.size(), 3u) << row.name << ": " << testing::PrintToString(loaded);
    else
      EXPECT_EQ(window, std::vector<std::string>{}) << row.name;
  }
}

TEST_F(TessviewBatch, UserStagesFromAFolderOrACompositeFile) {
  // The same example in both forms, a folder of stage files and one composite file, held to the
  // same output line and colours.
  for (const std::vector<std::string>& source :
       {std::vector<std::string>{"--shaders", TESSVIEW_EXAMPLES "/colored"},
        std::vector<std::string>{"--composite", TESSVIEW_EXAMPLES "/colored.glsl"}}) {
    std::vector<std::string> args = {"--render", "u.png", "--inner", "3",
                                     "--outer",  "2,3,4", "--fill"};
    args.insert(args.end(), source.begin(), source.end());
    const RunResult run = runTessview(args, dir.path.string());
    ASSERT_EQ(run.status, 0) << source[0] << run.err;
    // The domain stays at its default, triangles, which uses three outer levels, so the fourth
    // need not be set.
    TessSettings s;
    s.inner[0] = s.inner[1] = 3;
    s.outer[0] = 2, s.outer[1] = 3, s.outer[2] = 4;
    EXPECT_EQ(run.out, outputLine(s)) << source[0];
    const Image image = readPng(dir / "u.png");
    ASSERT_EQ(image.width, 512);
    // The example colours each corner's neighbourhood by its own channel.
    int reds = 0, greens = 0, blues = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const uint8_t* p = image.at(x, y);
        // The example's colour is 0.3 + 0.7 * weights. Near a corner with weights (1, 0, 0) that
        // is about (255, 76, 76), a red; at the centre all three channels are about 136 and the
        // pixel counts for none.
        reds += p[0] > 200 && p[1] < 120 && p[2] < 120;
        greens += p[1] > 200 && p[0] < 120 && p[2] < 120;
        blues += p[2] > 200 && p[0] < 120 && p[1] < 120;
      }
    EXPECT_GT(reds, 100) << source[0];
    EXPECT_GT(greens, 100) << source[0];
    EXPECT_GT(blues, 100) << source[0];
  }
}

// The patch and grid scenes take the domain the user's stages declare, not
// --domain's (which chooses the built-in stages'): the built-in quads
// stages, exported and given back as the user's, draw the built-in quads
// picture without --domain.
TEST_F(TessviewBatch, UserStagesMakeThePatchesOfTheirDomain) {
  // Writes the stages into the folder "quads" below dir, where --shaders quads finds them because
  // the later runs have the same working folder.
  RunResult run = runTessview({"--export-stages", "quads", "--domain", "quads"}, dir.path.string());
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* scene : {"patch", "grid"}) {
    // Shared by both runs, so they differ just in where the stages come from and in --domain,
    // which the user's run leaves out.
    const std::vector<std::string> common = {"--scene", scene,     "--inner", "3",
                                             "--outer", "2,3,4,5", "--size",  "128x128"};
    std::vector<std::string> args = {"--render", "user.png", "--shaders", "quads"};
    args.insert(args.end(), common.begin(), common.end());
    run = runTessview(args, dir.path.string());
    ASSERT_EQ(run.status, 0) << scene << ": " << run.err;
    // Kept aside because run is reused for the built-in picture.
    const std::string userLine = run.out;
    args = {"--render", "builtin.png", "--domain", "quads"};
    args.insert(args.end(), common.begin(), common.end());
    run = runTessview(args, dir.path.string());
    ASSERT_EQ(run.status, 0) << scene << ": " << run.err;
    EXPECT_EQ(userLine, run.out) << scene;
    EXPECT_EQ(readPng(dir / "user.png").rgb, readPng(dir / "builtin.png").rgb) << scene;
  }
}

// A write that fails part-way (here past a file size limit, with SIGXFSZ
// ignored so the write returns EFBIG) leaves no part of the file: each file
// there is whole, and no temporary file stays behind.
// A folder that cannot be made is named as the folder, with the system's
// reason, not as the first stage file that could not be written in it.
TEST_F(TessviewBatch, AnExportFolderThatCannotBeMadeIsNamed) {
  // The temporary stream closes at the end of the statement, so the file exists before the run
  // starts. A plain file in the place of the parent folder makes creating "file/stages" fail.
  std::ofstream(dir.path / "file") << "x";
  const RunResult run = runTessview({"--export-stages", "file/stages"}, dir.path.string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "tessview: cannot make the folder 'file/stages': Not a directory\n");
}

TEST_F(TessviewBatch, AFailedExportLeavesNoPartialFile) {
  // A complete export first: it supplies the contents that the files of the cut-off export are
  // compared with.
  RunResult run =
      runTessview({"--export-stages", "whole", "--scene", "terrain"}, dir.path.string());
  ASSERT_EQ(run.status, 0) << run.err;
  // Shells count "ulimit -f" in units of 512 or 1024 bytes. A file of more than 1024 bytes hits
  // the limit of 1 under either, so at least one write is sure to fail below.
  size_t largest = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path / "whole"))
    largest = std::max<size_t>(largest, std::filesystem::file_size(entry.path()));
  ASSERT_GT(largest, 1024u) << "no file larger than the limit below";

  // The shell sets the limit and ignores the signal, then exec replaces it with tessview, which
  // inherits both. The binary's path arrives as $0 and its arguments as $@, so no quoting is
  // needed. Without the trap the signal would kill the process before it could report anything.
  ChildProcess child;
  ASSERT_TRUE(startChild("/bin/sh",
                         {"-c", "ulimit -f 1 && trap '' XFSZ && exec \"$0\" \"$@\"",
                          TESSVIEW_BINARY, "--export-stages", "cut", "--scene", "terrain"},
                         dir.path.string(), child));
  // A result of -1 means the child has not ended properly; it is killed so that it does not
  // outlive the test, and the status check then fails.
  const int status = waitChild(child, 60000);
  if (status == -1)
    killChild(child);
  EXPECT_EQ(status, 1) << child.err;
  // The name is left open after "terrain." because the test does not fix which stage file is the
  // first to pass the limit.
  EXPECT_NE(child.err.find("tessview: cannot write 'cut/terrain."), std::string::npos) << child.err;
  EXPECT_NE(child.err.find("File too large"), std::string::npos) << child.err;
  // Files small enough for the limit may be here, but must equal those of the full export. A name
  // that "whole" does not have would be a leftover temporary file. The folder itself must exist,
  // or the iterator throws.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path / "cut")) {
    const std::string name = entry.path().filename().string();
    ASSERT_TRUE(std::filesystem::exists(dir.path / "whole" / name)) << "left behind: " << name;
    EXPECT_EQ(readText(entry.path()), readText(dir.path / "whole" / name)) << "partial: " << name;
  }
}

// As the guide says: the demo's stages read uniforms tessview does not set
// (int inner and outer, mv, proj), so they draw nothing as they are; with
// tessview's uniforms in their place they draw what the rules count.
TEST_F(TessviewBatch, TheDemosStagesWorkWithTessviewsUniforms) {
  const std::string demo = TESSVIEW_EXAMPLES "/../../tess";
  TessSettings s;
  s.inner[0] = s.inner[1] = 3;
  s.outer[0] = 2, s.outer[1] = 3, s.outer[2] = 4;
  const std::vector<std::string> levels = {"--inner", "3", "--outer", "2,3,4"};
  std::vector<std::string> args = {"--render", "demo.png", "--shaders", demo};
  args.insert(args.end(), levels.begin(), levels.end());
  // As they are they read other uniforms, which stay 0: every patch is
  // discarded, and the rules, from the levels the control stage wrote, know.
  RunResult run = runTessview(args, dir.path.string());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "primitives: 0, predicted: 0\n");

  std::filesystem::create_directories(dir.path / "demo");
  // Edits for each file run in order, and each replaces the first match still left. That is how
  // three edits with the same search text "float(outer)" turn its first, second and third
  // occurrence into tessOuter.x, .y and .z.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
  } files[] = {
      {"3.vsh", {}},
      {"3.gsh", {}},
      {"3.fsh", {}},
      {"3.tcs",
       {{"uniform int inner;", "uniform vec2 tessInner;"},
        {"uniform int outer;", "uniform vec4 tessOuter;"},
        {"float(inner)", "tessInner.x"},
        {"float(outer)", "tessOuter.x"},
        {"float(outer)", "tessOuter.y"},
        {"float(outer)", "tessOuter.z"}}},
      {"3.tes",
       {{"uniform mat4 mv;", "uniform mat4 mvp;"},
        {"uniform mat4 proj;", ""},
        {"proj * mv *", "mvp *"}}},
  };
  for (const auto& file : files) {
    std::ifstream in(demo + "/" + file.name);
    // The stream buffer iterators copy every character, white space included. A file that could
    // not be opened gives an empty text, which the next check reports.
    std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(text.empty()) << file.name;
    for (const auto& edit : file.edits) {
      const size_t at = text.find(edit.first);
      // Stops with the missing text if the demo's source no longer has it, instead of running
      // stages that were only partly converted.
      ASSERT_NE(at, std::string::npos) << file.name << ": " << edit.first;
      text.replace(at, edit.first.size(), edit.second);
    }
    std::ofstream(dir / ("demo/" + std::string(file.name))) << text;
  }
  args = {"--render", "demo.png", "--shaders", dir / "demo"};
  args.insert(args.end(), levels.begin(), levels.end());
  run = runTessview(args, dir.path.string());
  ASSERT_EQ(run.status, 0) << run.err;
  // The same levels that gave 0 primitives above now give the full count, so the uniforms were the
  // whole difference.
  EXPECT_EQ(run.out, outputLine(s));
  EXPECT_GT(litPixels(readPng(dir / "demo.png")), 400);
}

TEST_F(TessviewBatch, ABrokenStageIsReportedWithItsFileAndLine) {
  std::filesystem::copy(TESSVIEW_EXAMPLES "/colored", dir.path / "stages");
  const std::string frag = dir / "stages/colored.frag";
  std::ofstream(frag)
      << "#version 410 core\nout vec4 color;\nvoid main() {\n  color = vec4(1.0)\n}\n";
  const RunResult run =
      runTessview({"--render", "x.png", "--shaders", dir / "stages"}, dir.path.string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // The file is named twice: once in the heading that says which stage failed, once in front of
  // the compiler's own line.
  EXPECT_EQ(run.err.rfind(frag + ": the fragment stage does not compile:\n" + frag + ":5:1: ", 0),
            0u)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
}

// Stages that compile but do not link: the linker's messages, as the driver
// gives them for these stages, each line under "link".
TEST_F(TessviewBatch, StagesThatDoNotLinkAreReportedWithTheLinkersMessages) {
  std::filesystem::copy(TESSVIEW_EXAMPLES "/colored", dir.path / "stages");
  // A function that is declared and called but has no body compiles, since another object could
  // supply it; the gap shows when the program is linked.
  std::ofstream(dir / "stages/colored.frag")
      << "#version 410 core\nout vec4 color;\nvec4 undefinedColor();\n"
         "void main() { color = undefinedColor(); }\n";
  std::vector<std::string> paths;
  std::vector<StageSource> stages;
  std::string error;
  ASSERT_TRUE(findStageFiles(dir / "stages", paths, error)) << error;
  ASSERT_TRUE(readStageFiles(paths, stages, error)) << error;
  // The same files are built into a program in this process to learn the driver's wording, which
  // differs between drivers and cannot be written into the test.
  tesskit::ShaderProgram here;
  for (const StageSource& stage : stages) {
    // A copy, because the stage is const here and the buffer takes a pointer to writable
    // characters. It lives until loadShader has returned.
    std::string text = stage.text;
    tesskit::DataBuffer buffer(&text[0], static_cast<int32_t>(text.size()));
    ASSERT_TRUE(here.loadShader(&buffer, tesskit::kShaderStages[stage.stage].type)) << stage.file;
  }
  ASSERT_FALSE(here.link());
  GLint length = 0;
  glGetProgramiv(here.getProgramId(), GL_INFO_LOG_LENGTH, &length);
  // The reported length includes the terminating null and is 0 when there is no log; at least one
  // character keeps &info[0] valid for the call below.
  std::string info(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetProgramInfoLog(here.getProgramId(), static_cast<GLsizei>(info.size()), nullptr, &info[0]);
  // c_str() ends the comparison at the first null. The string itself has at least one character
  // and would differ from an empty one even without a message.
  ASSERT_NE(info.c_str(), std::string()) << "the driver says nothing about the link";

  const RunResult run =
      runTessview({"--render", "x.png", "--shaders", dir / "stages"}, dir.path.string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // The log passes through the same nameLogLines labelling as in the expected report, so the
  // comparison covers each line with its "link" prefix.
  const std::string report = ") do not link:\n" + nameLogLines(info.c_str(), "link", 1);
  EXPECT_EQ(run.err.rfind("the stages (" + paths[0], 0), 0u) << run.err;
  EXPECT_NE(run.err.find(report), std::string::npos) << run.err << "wanted\n" << report;
  EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
}

TEST_F(TessviewBatch, ABrokenCompositeSectionNamesTheLineInTheWholeFile) {
  std::ifstream in(TESSVIEW_EXAMPLES "/colored.glsl");
  std::string text, line;
  int number = 0, broken = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line == "  color = vec4(0.3 + 0.7 * weights, 1.0);") {
      line.pop_back(); // no semicolon: the compiler stops at the next line's "}"
      broken = number + 1;
    }
    text += line + "\n";
  }
  // Fails here if the example no longer contains that line, in which case the text would be
  // unbroken and the run would succeed.
  ASSERT_GT(broken, 0) << "the example's fragment line";
  const std::string file = dir / "broken.glsl";
  std::ofstream(file) << text;
  const RunResult run = runTessview({"--render", "x.png", "--composite", file}, dir.path.string());
  EXPECT_EQ(run.status, 1);
  // The number counts from the top of the composite file, not from the start of the fragment
  // section, so a user can go straight to it.
  EXPECT_EQ(run.err.rfind(file + ": the fragment stage does not compile:\n" + file + ":" +
                              std::to_string(broken) + ":1: ",
                          0),
            0u)
      << run.err;
}

TEST_F(TessviewBatch, TheWindowRefusesBadUsageBeforeOpening) {
  // With no --render these runs ask for the window. The levels 0.5 and 0 are refused here although
  // batch mode takes numbers from 0 up.
  const std::vector<std::vector<std::string>> rows = {{"--shaders", dir / "none"},
                                                      {"--composite", dir / "none.glsl"},
                                                      {"--outer", "0.5"},
                                                      {"--inner", "1,0"},
                                                      {"--spacing", "x"}};
  for (const auto& args : rows) {
    const RunResult run = runTessview(args, dir.path.string());
    // Status 2 shows that the arguments were judged first: a window that cannot open ends with 1.
    EXPECT_EQ(run.status, 2) << args[0] << " " << args[1];
    EXPECT_EQ(run.out, "") << args[0] << " " << args[1];
    EXPECT_EQ(run.err.rfind("tessview: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
}

// The window with no X display: tessview's own line, pointing to batch mode.
TEST_F(TessviewBatch, TheWindowWithoutADisplaySaysWhatWorks) {
  const ScopedEnv noDisplay("DISPLAY", nullptr);
  const RunResult run = runTessview({"--domain", "quads"}, dir.path.string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // The quotes are empty because DISPLAY is unset; the line has to name batch mode as the way that
  // still works.
  EXPECT_EQ(run.err, "tessview: cannot open the X display '' that the window needs (batch mode, "
                     "--render OUT.png, needs none)\n");
}

TEST_F(TessviewBatch, HelpListsUsageOptionsAndKeys) {
  const RunResult run = runTessview({"--help"}, dir.path.string());
  EXPECT_EQ(run.status, 0);
  // Help that was asked for is a result, so it goes to standard output and leaves standard error
  // empty.
  EXPECT_EQ(run.err, "");
  for (const char* text :
       {"Usage:", "--render OUT.png", "--domain", "--size WxH", "Keys:", "Esc q"})
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

// The level legend of a 256x256 picture: its backdrop inside the picture,
// every entry's swatch inside the backdrop, no two swatches overlapping and
// no text over a swatch; the text inside the backdrop.
TEST_F(TessviewBatch, TheLevelLegendFitsASmallPicture) {
  const int size = 256;
  const int maxLevel = glInteger(GL_MAX_TESS_GEN_LEVEL);
  // The grid far away, so the scene's own colours stay clear of the legend.
  const RunResult run =
      runTessview({"--render", "legend.png", "--size", "256x256", "--color", "levels", "--scene",
                   "grid", "--outer", "3", "--camera", "0,0,6"},
                  dir.path.string());
  ASSERT_EQ(run.status, 0) << run.err;
  const Image p = readPng(dir / "legend.png");
  ASSERT_EQ(p.width, size);
  // Bounding box of the pixels added to it. It starts inside out, so the first add sets all four
  // sides, and until then holds() is false for every pixel.
  struct Bounds {
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1; // inclusive
    void add(int x, int y) {
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    bool empty() const { return x1 < 0; }
  };
  // The backdrop: the black box at the top right (the background is not
  // black).
  Bounds backdrop;
  // Searches the right half for exact black. A single such pixel outside the box would stretch the
  // bounds.
  for (int y = 0; y < size; ++y)
    for (int x = size / 2; x < size; ++x) {
      const uint8_t* c = p.at(x, y);
      if (c[0] == 0 && c[1] == 0 && c[2] == 0)
        backdrop.add(x, y);
    }
  ASSERT_FALSE(backdrop.empty());
  // The strict comparisons leave at least one pixel free on each side; the last allowed column and
  // row is 254.
  EXPECT_GT(backdrop.x0, 0);
  EXPECT_GT(backdrop.y0, 0);
  EXPECT_LT(backdrop.x1, size - 1);
  EXPECT_LT(backdrop.y1, size - 1);
  std::vector<Bounds> swatches;
  for (const LegendEntry& e : levelLegend(maxLevel)) {
    // A discarded patch draws nothing, so no swatch is looked for.
    if (e.kind == LegendEntry::Discarded)
      continue;
    // The swatch is found by its colour within the backdrop. The narrow tolerance of 2 matters: a
    // pixel of a similar colour elsewhere in the legend would stretch the box and look like an
    // overlap.
    const float rgb[3] = {e.color.r, e.color.g, e.color.b};
    Bounds swatch;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        if (backdrop.holds(x, y) && nearColor(p.at(x, y), rgb, 2))
          swatch.add(x, y);
    ASSERT_FALSE(swatch.empty()) << e.text;
    // The bounds are inclusive, so a difference of 4 means at least 5 pixels each way.
    EXPECT_GE(swatch.x1 - swatch.x0, 4) << e.text;
    EXPECT_GE(swatch.y1 - swatch.y0, 4) << e.text;
    // Two boxes are apart if one ends before the other begins on either axis: columns 10 to 14 and
    // 15 to 19 do not overlap, 10 to 15 and 15 to 19 do.
    for (const Bounds& other : swatches)
      EXPECT_TRUE(swatch.x1 < other.x0 || other.x1 < swatch.x0 || swatch.y1 < other.y0 ||
                  other.y1 < swatch.y0)
          << e.text << " overlaps another swatch";
    swatches.push_back(swatch);
  }
  // Text is recognised by colour. The wide tolerance takes in letter edges blended with the
  // backdrop, while the limit on the gap between red and blue drops tinted pixels: 200 against 180
  // is 20 and is skipped.
  const float ink[3] = {kDirectionColor.r, kDirectionColor.g, kDirectionColor.b};
  int text = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const uint8_t* c = p.at(x, y);
      if (!nearColor(c, ink, 60) || std::abs(int(c[0]) - int(c[2])) > 8)
        continue;
      ++text;
      EXPECT_TRUE(backdrop.holds(x, y)) << "text at " << x << "," << y << " outside the legend";
      for (const Bounds& s : swatches)
        EXPECT_FALSE(s.holds(x, y)) << "text at " << x << "," << y << " over a swatch";
    }
  // Shows that text was found at all; with none, the checks in the loop would pass without having
  // run.
  EXPECT_GT(text, 200);
}
