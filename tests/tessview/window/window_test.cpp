// The explorer window end to end, driven through the X server: keys and
// their titles, the key list, saving a picture, and hot reload of a user's
// stages.
#include "gl_fixture.h"
#include "tessview_run.h"

#include "tessview/core/color_scale.h"
#include "tessview/core/explorer.h"
#include "tessview/core/rules.h"
#include "tessview/core/stage_sources.h"
#include "tessview/core/title.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <fstream>

using namespace tessview;

namespace {

class TessviewWindow : public TessviewWindowTest {
protected:
  // Without the panel, which would cover the pixels these tests read (the
  // panel's own tests have it shown).
  void start(std::vector<std::string> args) {
    args.insert(args.begin(), "--no-panel");
    TessviewWindowTest::start(args);
  }

  // The title for these settings, with the driver's count equal to the rules'.
  std::string title(const TessSettings& s) const {
    const long long predicted = predictPrimitives(s, maxLevel);
    return titleText(s, predicted, predicted, maxLevel);
  }

  // Once the picture is no longer was: the stages' lines all red, the outer
  // edges in the marks' colours.
  void expectRedPicture(const Image& was);

  // q ends tessview with status 0, after lines lines on standard output
  // since from.
  void quitAfterLines(size_t from, long lines, const char* what) {
    keys("q");
    EXPECT_EQ(waitChild(child, 20000), 0);
    const std::string after = child.out.substr(from);
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), lines) << what << ": " << after;
  }
};

// A fragment stage that draws red, and the same without the semicolon on
// its fourth line (the compiler reports it at 5:1).
const std::string kRedFragment =
    "#version 410 core\nout vec4 color;\nvoid main() {\n  color = vec4(1.0, 0.0, 0.0, 1.0);\n}\n";
const std::string kBrokenFragment =
    "#version 410 core\nout vec4 color;\nvoid main() {\n  color = vec4(1.0, 0.0, 0.0, 1.0)\n}\n";

TessSettings levels(Domain domain, Spacing spacing, std::vector<float> inner,
                    std::vector<float> outer, bool points = false) {
  TessSettings s;
  s.domain = domain;
  s.spacing = spacing;
  s.pointMode = points;
  for (int i = 0; i < 2; ++i)
    s.inner[i] = inner[static_cast<size_t>(i) < inner.size() ? static_cast<size_t>(i) : 0];
  for (int i = 0; i < 4; ++i)
    s.outer[i] = outer[static_cast<size_t>(i) < outer.size() ? static_cast<size_t>(i) : 0];
  return s;
}

// Pixels where one channel is bright and the other two dim.
int coloredPixels(const Image& image, int channel) {
  int count = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.at(x, y);
      count += p[channel] > 200 && p[(channel + 1) % 3] < 120 && p[(channel + 2) % 3] < 120;
    }
  return count;
}

// Whether the pixel belongs to the single patch's marks: an edge's or the
// arrows' colour, or (the labels' and letters' smoothed text) a mix of one
// of them with the background bg.
bool markPixel(const uint8_t* p, const uint8_t* bg) {
  const Color marks[] = {kEdgeColors[0], kEdgeColors[1], kEdgeColors[2], kEdgeColors[3],
                         kDirectionColor};
  for (const Color& m : marks) {
    const float c[3] = {m.r * 255 - bg[0], m.g * 255 - bg[1], m.b * 255 - bg[2]};
    const float d[3] = {float(p[0] - bg[0]), float(p[1] - bg[1]), float(p[2] - bg[2])};
    const float a = std::clamp((d[0] * c[0] + d[1] * c[1] + d[2] * c[2]) /
                                   (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]),
                               0.0f, 1.0f);
    if (std::hypot(d[0] - a * c[0], d[1] - a * c[1], d[2] - a * c[2]) <= 12.0f)
      return true;
  }
  return false;
}

// Lit pixels that are neither the marks nor pure red (the top left corner
// is background).
int otherThanRedAndMarks(const Image& image) {
  const uint8_t* bg = image.at(0, 0);
  int count = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.at(x, y);
      count += image.lit(x, y) && !markPixel(p, bg) && !(p[0] > 200 && p[1] < 40 && p[2] < 40);
    }
  return count;
}

void TessviewWindow::expectRedPicture(const Image& was) {
  const Image red = captureAfterChange(display, window, was, 10000);
  EXPECT_EQ(otherThanRedAndMarks(red), 0);
  EXPECT_GT(coloredPixels(red, 0), 2000);
}

} // namespace

TEST_F(TessviewWindow, KeysChangeTheTitle) {
  start({});
  window = findWindow(display, title(TessSettings()), 20000);
  ASSERT_NE(window, 0u) << "no window titled " << title(TessSettings());
  ASSERT_TRUE(waitForOutput("Esc q"));
  EXPECT_EQ(child.out.rfind(keyListText(), 0), 0u) << "the key list comes first";

  const Domain T = Domain::Triangles, Q = Domain::Quads, I = Domain::Isolines;
  const Spacing E = Spacing::Equal, FE = Spacing::FractionalEven, FO = Spacing::FractionalOdd;
  struct Step {
    const char* keys;
    TessSettings expected;
  };
  const Step steps[] = {
      {"d", levels(Q, E, {1}, {1})},
      {"d", levels(I, E, {1}, {1})},
      {"d", levels(T, E, {1}, {1})},
      {"d", levels(Q, E, {1}, {1})},
      {"s", levels(Q, FE, {1}, {1})},
      {"s", levels(Q, FO, {1}, {1})},
      {"+", levels(Q, FO, {2}, {1})},
      {"]]", levels(Q, FO, {2.2f}, {1})},
      {"*", levels(Q, FO, {2.2f}, {2})},
      {"3.", levels(Q, FO, {2.2f}, {2, 2, 2.1f, 2})},
      {"I+", levels(Q, FO, {2.2f, 3.2f}, {2, 2, 2.1f, 2})},
      {"i[", levels(Q, FO, {2.1f, 3.2f}, {2, 2, 2.1f, 2})},
      {"//", levels(Q, FO, {2.1f, 3.2f}, {2, 2, 1, 2})}, // never below 1
      {"0,", levels(Q, FO, {2.1f, 3.2f}, {1.9f, 1.9f, 1, 1.9f})},
      {"p", levels(Q, FO, {2.1f, 3.2f}, {1.9f, 1.9f, 1, 1.9f}, true)},
      {"s", levels(Q, E, {2.1f, 3.2f}, {1.9f, 1.9f, 1, 1.9f}, true)},
      {"r", levels(T, E, {1}, {1})},
  };
  for (const Step& step : steps) {
    keys(step.keys);
    EXPECT_TRUE(waitForTitle(display, window, title(step.expected), 10000))
        << "after " << step.keys << ": " << windowTitle(display, window) << "\nwanted "
        << title(step.expected);
  }

  // Past GL's maximum the title shows that the count stops growing; the
  // keys stop one above it.
  keys("d");
  for (int i = 0; i < maxLevel + 1; ++i)
    keys("+");
  const TessSettings above = levels(Q, E, {float(maxLevel + 1)}, {1});
  ASSERT_TRUE(waitForTitle(display, window, title(above), 20000)) << windowTitle(display, window);
  EXPECT_NE(windowTitle(display, window)
                .find("[GL: inner " + std::to_string(maxLevel) + " " + std::to_string(maxLevel)),
            std::string::npos)
      << windowTitle(display, window);

  const size_t before = child.out.size();
  keys("h");
  EXPECT_TRUE(waitForOutput(keyListText(), before)) << "h prints the key list again";

  keys("S");
  const std::string saved = "saved " + (dir / "tessview-1.png") + "\n";
  ASSERT_TRUE(waitForOutput(saved)) << child.out;
  const Image picture = readPng(dir / "tessview-1.png");
  EXPECT_EQ(picture.width, 800);
  EXPECT_EQ(picture.height, 800);
  EXPECT_GT(litPixels(picture), 1000);

  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
}

TEST_F(TessviewWindow, EscapeQuits) {
  start({"--domain", "isolines", "--outer", "3,5"});
  const TessSettings s = levels(Domain::Isolines, Spacing::Equal, {1}, {3, 5});
  window = findWindow(display, title(s), 20000);
  ASSERT_NE(window, 0u) << "no window titled " << title(s);
  keys("\x1b");
  EXPECT_EQ(waitChild(child, 20000), 0);
  EXPECT_EQ(child.out.find("disagree"), std::string::npos) << child.out;
}

// A level key that changes nothing says why on standard output and leaves
// the levels as they were: "+" in isolines leaves the inner level that the
// triangles show after "d".
TEST_F(TessviewWindow, ALevelKeyWithoutEffectSaysWhy) {
  start({"--domain", "isolines", "--outer", "3,5"});
  const TessSettings s = levels(Domain::Isolines, Spacing::Equal, {1}, {3, 5, 1, 1});
  window = findWindow(display, title(s), 20000);
  ASSERT_NE(window, 0u) << "no window titled " << title(s);
  const size_t from = child.out.size();
  keys("+");
  ASSERT_TRUE(waitForOutput("isolines use no inner level\n", from)) << child.out;
  EXPECT_EQ(windowTitle(display, window), title(s));
  keys("d");
  const TessSettings triangles = levels(Domain::Triangles, Spacing::Equal, {1}, {3, 5, 1, 1});
  EXPECT_TRUE(waitForTitle(display, window, title(triangles), 10000))
      << windowTitle(display, window) << "\nwanted " << title(triangles);
  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
}

// A window larger than the driver can draw into is bad usage, found once the
// context exists and before anything is drawn (llvmpipe crashed drawing into
// such a window).
TEST_F(TessviewWindow, ASizeBeyondTheDriversIsRefused) {
  GLint renderbuffer = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  const std::string accepted = "up to " + std::to_string(std::min(renderbuffer, viewport[0])) +
                               "x" + std::to_string(std::min(renderbuffer, viewport[1])) + ")";
  for (const std::string& size : {std::to_string(std::min(renderbuffer, viewport[0]) + 1) + "x100",
                                  "100x" + std::to_string(std::min(renderbuffer, viewport[1]) + 1),
                                  std::string("100000x100000")}) {
    const RunResult run = runTessview({"--size", size}, dir.path.string());
    EXPECT_EQ(run.status, 2) << size << ": " << run.err;
    EXPECT_EQ(run.out, "") << size;
    EXPECT_EQ(run.err, "tessview: --size '" + size +
                           "' is larger than this driver allows (accepted: " + accepted + "\n")
        << size;
  }
}

// The command line is tessview's alone: a composite file named like one of
// freeglut's own options ("-display") is the user's file, not freeglut's.
TEST_F(TessviewWindow, ValuesThatLookLikeFreeglutOptionsAreTessviews) {
  std::filesystem::copy(TESSVIEW_EXAMPLES "/colored.glsl", dir.path / "-display");
  start({"--composite", "-display"});
  ASSERT_TRUE(waitForOutput("built the program from -display\n")) << child.out << child.err;
  window = findWindow(display, title(TessSettings()), 20000);
  ASSERT_NE(window, 0u) << "no window titled " << title(TessSettings());
  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
}

TEST_F(TessviewWindow, DragTurnsThePatch) {
  const std::string why = windowPixelsUnreadable(glRenderer());
  if (!why.empty())
    GTEST_SKIP() << why;
  start({"--domain", "quads", "--inner", "4", "--outer", "4"});
  const TessSettings s = levels(Domain::Quads, Spacing::Equal, {4}, {4});
  window = findWindow(display, title(s), 20000);
  ASSERT_NE(window, 0u) << "no window titled " << title(s);
  const Image flat = captureFirstFrame(display, window, 10000);
  const Box flatBox = litBox(flat);
  sendDrag(display, window, 400, 400, 400, 520); // 60 degrees about x: the square leans back
  const Image turned = captureAfterChange(display, window, flat, 10000);
  const Box turnedBox = litBox(turned);
  EXPECT_LT(turnedBox.height(), flatBox.height() * 8 / 10);
  EXPECT_EQ(windowTitle(display, window), title(s)) << "a drag leaves the levels";
  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
}

TEST_F(TessviewWindow, TheRulesCountWithTheLayoutTheProgramDeclares) {
  // The user's evaluation stage tessellates with fractional_odd spacing while
  // the explorer's settings say equal: the title shows what the linked
  // program declares, and the rules count with it.
  std::filesystem::copy(TESSVIEW_EXAMPLES "/colored", dir.path / "odd");
  std::ifstream in(dir / "odd/colored.tese");
  std::string tese((std::istreambuf_iterator<char>(in)), {});
  tese.replace(tese.find("equal_spacing"), 13, "fractional_odd_spacing");
  replaceFile(dir / "odd/colored.tese", tese);

  start({"--shaders", dir / "odd", "--inner", "3", "--outer", "2,3,4"});
  TessSettings drawn = levels(Domain::Triangles, Spacing::FractionalOdd, {3}, {2, 3, 4});
  TessSettings asSet = drawn;
  asSet.spacing = Spacing::Equal;
  ASSERT_NE(predictPrimitives(drawn, maxLevel), predictPrimitives(asSet, maxLevel));
  const std::string first = titleText(drawn, predictPrimitives(drawn, maxLevel),
                                      predictPrimitives(drawn, maxLevel), maxLevel);
  window = findWindow(display, first, 20000);
  ASSERT_NE(window, 0u) << "no window titled " << first;

  keys("+");
  drawn.inner[0] = drawn.inner[1] = 4;
  const std::string second = titleText(drawn, predictPrimitives(drawn, maxLevel),
                                       predictPrimitives(drawn, maxLevel), maxLevel);
  ASSERT_TRUE(waitForTitle(display, window, second, 10000)) << windowTitle(display, window);
  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
  EXPECT_EQ(child.out.find("disagree"), std::string::npos) << child.out;
}

// Stages of the quads domain, given without --domain: the patch is a quad,
// the level keys act on the quads' levels, and the keys for what the stages
// declare say so and change nothing.
TEST_F(TessviewWindow, TheLevelKeysFollowTheDomainTheStagesDeclare) {
  RunResult exported =
      runTessview({"--export-stages", "quads", "--domain", "quads"}, dir.path.string());
  ASSERT_EQ(exported.status, 0) << exported.err;
  start({"--shaders", dir / "quads", "--inner", "2", "--outer", "3"});
  TessSettings s = levels(Domain::Quads, Spacing::Equal, {2}, {3});
  window = findWindow(display, title(s), 20000);
  ASSERT_NE(window, 0u) << "no window titled " << title(s) << "\n" << child.out << child.err;
  keys("4*");
  s.outer[3] = 4;
  EXPECT_TRUE(waitForTitle(display, window, title(s), 10000))
      << windowTitle(display, window) << "\nwanted " << title(s);
  const size_t from = child.out.size();
  keys("ds");
  ASSERT_TRUE(waitForOutput("your stages declare their own spacing\n", from)) << child.out;
  EXPECT_NE(child.out.find("your stages declare their own domain\n", from), std::string::npos);
  EXPECT_EQ(child.out.find("rebuilt", from), std::string::npos) << child.out;
  EXPECT_EQ(windowTitle(display, window), title(s));
  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
}

TEST_F(TessviewWindow, HotReloadKeepsTheLastGoodProgramAndTakesTheMendedOne) {
  std::filesystem::copy(TESSVIEW_EXAMPLES "/colored", dir.path / "mine");
  const std::string frag = dir / "mine/colored.frag";
  start({"--shaders", dir / "mine", "--inner", "3", "--outer", "3"});
  ASSERT_TRUE(waitForOutput("built the program from ")) << child.out << child.err;
  const TessSettings s = levels(Domain::Triangles, Spacing::Equal, {3}, {3});
  window = findWindow(display, title(s), 20000);
  ASSERT_NE(window, 0u) << "no window titled " << title(s);
  // Where X cannot read the window (zink), only the messages are checked.
  const bool pixels = windowPixelsUnreadable(glRenderer()).empty();
  Image good;
  if (pixels) {
    good = captureFirstFrame(display, window, 10000);
    ASSERT_GT(litPixels(good), 2000);
  }

  // Broken: the compiler's message with the file and line on standard error,
  // nothing on standard output; the old picture stays.
  const size_t outBefore = child.out.size();
  size_t from = child.err.size();
  replaceFile(frag, kBrokenFragment);
  ASSERT_TRUE(waitForOutput("tessview: the last good program keeps drawing\n", from, true))
      << child.out << child.err;
  EXPECT_NE(
      child.err.find(frag + ": the fragment stage does not compile:\n" + frag + ":5:1: ", from),
      std::string::npos)
      << child.err;
  EXPECT_EQ(child.out.size(), outBefore) << child.out.substr(outBefore);
  // Frames drawn after the failure still come from the old program: a level
  // up shows its colours, and the level back shows the first picture again.
  keys("+");
  ASSERT_TRUE(waitForTitle(display, window,
                           title(levels(Domain::Triangles, Spacing::Equal, {4}, {3})), 10000))
      << windowTitle(display, window);
  Image raised;
  if (pixels) {
    raised = captureAfterChange(display, window, good, 10000);
    EXPECT_GT(coloredPixels(raised, 1), 50) << "green";
    EXPECT_GT(coloredPixels(raised, 2), 50) << "blue";
  }
  keys("-");
  ASSERT_TRUE(waitForTitle(display, window, title(s), 10000)) << windowTitle(display, window);
  if (pixels) {
    const Image kept = captureAfterChange(display, window, raised, 10000);
    EXPECT_EQ(kept.rgb, good.rgb) << "the last good program still draws";
  }

  // Mended: one success line and the new (red) picture.
  from = child.out.size();
  replaceFile(frag, kRedFragment);
  ASSERT_TRUE(waitForOutput("rebuilt the program from ", from)) << child.out;
  if (pixels)
    expectRedPicture(good);
  quitAfterLines(from, 1, "one success line");
}

namespace {

void GLAPIENTRY keepCompilerMessage(GLenum source, GLenum, GLuint, GLenum, GLsizei length,
                                    const GLchar* message, const void* kept) {
  if (source != GL_DEBUG_SOURCE_SHADER_COMPILER || length < 1)
    return;
  std::string text(message, static_cast<size_t>(length));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0'))
    text.pop_back();
  static_cast<std::vector<std::string>*>(const_cast<void*>(kept))->push_back(text);
}

// Compiles a stage in the test's own context, as tessview's window does in
// its: returns GL's info log, and adds to reported what the driver's debug
// output says from its shader compiler meanwhile.
std::string compileHere(const std::string& source, GLenum type,
                        std::vector<std::string>& reported) {
  const GLboolean output = glIsEnabled(GL_DEBUG_OUTPUT);
  const GLboolean synchronous = glIsEnabled(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  glEnable(GL_DEBUG_OUTPUT);
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  glDebugMessageCallback(keepCompilerMessage, &reported);
  const GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  glDebugMessageCallback(nullptr, nullptr);
  if (!synchronous)
    glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  if (!output)
    glDisable(GL_DEBUG_OUTPUT);
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string info(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(info.size()), nullptr, &info[0]);
  glDeleteShader(shader);
  return info.c_str();
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

} // namespace

// A stage that does not compile is reported once, with the file's name and
// line: the driver's debug output, which reports the same error in its own
// numbering, leaves it out while tessview builds a program.
TEST_F(TessviewWindow, ACompileErrorIsPrintedOnceWithTheFilesLine) {
  if (!GLEW_VERSION_4_3 && !GLEW_KHR_debug)
    GTEST_SKIP() << "no debug output (OpenGL 4.3 or GL_KHR_debug)";
  std::vector<std::string> reported;
  const std::string info = compileHere(kBrokenFragment, GL_FRAGMENT_SHADER, reported);
  ASSERT_NE(info, "") << "the driver says nothing about the error";
  if (reported.empty())
    GTEST_SKIP() << "this driver's debug output does not report compile errors";

  std::filesystem::copy(TESSVIEW_EXAMPLES "/colored", dir.path / "mine");
  const std::string frag = dir / "mine/colored.frag";
  replaceFile(frag, kBrokenFragment);
  start({"--shaders", dir / "mine"});
  ASSERT_TRUE(waitForOutput("tessview: drawing the built-in stages until these build\n", 0, true))
      << child.out << child.err;
  const std::string named = nameLogLines(info, frag, 1);
  EXPECT_NE(named.find(frag + ":5:"), std::string::npos) << named;
  EXPECT_EQ(occurrences(child.err, frag + ": the fragment stage does not compile:\n" + named), 1u)
      << child.err;
  for (const std::string& message : reported)
    EXPECT_EQ(child.err.find(message), std::string::npos)
        << "also in the driver's numbering: " << message << "\n"
        << child.err;
  window = findWindow(display, title(TessSettings()), 20000);
  ASSERT_NE(window, 0u) << "no window titled " << title(TessSettings());
  keys("q");
  EXPECT_EQ(waitChild(child, 20000), 0);
}

// The folder itself is watched: a stage file added, a second file for one
// stage, a file removed and a stage back under a new name are each seen at
// once, as a rebuild or as the reason on standard error.
TEST_F(TessviewWindow, HotReloadSeesStageFilesComeAndGo) {
  const std::string mine = dir / "mine";
  std::filesystem::copy(TESSVIEW_EXAMPLES "/colored", mine);
  const std::string tesc = readText(mine + "/colored.tesc");
  const std::string frag = readText(mine + "/colored.frag");
  std::filesystem::remove(mine + "/colored.tesc"); // optional: the patch's default levels
  const auto built = [&](const char* first, std::vector<std::string> names) {
    std::string line = first;
    for (size_t i = 0; i < names.size(); ++i)
      line += (i ? ", " : "") + mine + "/" + names[i];
    return line + "\n";
  };
  const std::string refused = "tessview: the last good program keeps drawing\n";
  start({"--shaders", mine, "--inner", "3", "--outer", "3"});
  ASSERT_TRUE(waitForOutput(
      built("built the program from ", {"colored.vert", "colored.frag", "colored.tese"})))
      << child.out << child.err;
  const TessSettings s = levels(Domain::Triangles, Spacing::Equal, {3}, {3});
  window = findWindow(display, title(s), 20000);
  ASSERT_NE(window, 0u) << "no window titled " << title(s);
  const bool pixels = windowPixelsUnreadable(glRenderer()).empty();
  Image first;
  if (pixels)
    first = captureFirstFrame(display, window, 10000);

  // A stage added.
  size_t from = child.out.size();
  replaceFile(mine + "/colored.tesc", tesc);
  ASSERT_TRUE(waitForOutput(built("rebuilt the program from ",
                                  {"colored.vert", "colored.frag", "colored.tesc", "colored.tese"}),
                            from))
      << child.out << child.err;

  // A second file for one stage: refused.
  const size_t outBefore = child.out.size();
  from = child.err.size();
  replaceFile(mine + "/other.frag", frag);
  ASSERT_TRUE(waitForOutput("tessview: --shaders: two fragment stages in '" + mine +
                                "': colored.frag and other.frag (accepted: one file per stage)\n" +
                                refused,
                            from, true))
      << child.out << child.err;
  EXPECT_EQ(child.out.size(), outBefore) << child.out.substr(outBefore);

  // The first one removed: the other one builds.
  std::filesystem::remove(mine + "/colored.frag");
  ASSERT_TRUE(waitForOutput(built("rebuilt the program from ",
                                  {"colored.vert", "other.frag", "colored.tesc", "colored.tese"}),
                            outBefore))
      << child.out << child.err;

  // No fragment stage: refused; then one under a new name builds and draws.
  from = child.err.size();
  std::filesystem::remove(mine + "/other.frag");
  ASSERT_TRUE(waitForOutput(
      "tessview: --shaders: no fragment stage in '" + mine +
          "' (accepted: *.vert, *.tesc, *.tese, *.geom, *.frag or 3.vsh, 3.tcs, 3.tes, 3.gsh, "
          "3.fsh; vertex, tess evaluation and fragment are needed)\n" +
          refused,
      from, true))
      << child.out << child.err;
  replaceFile(mine + "/red.frag", kRedFragment);
  ASSERT_TRUE(waitForOutput(built("rebuilt the program from ",
                                  {"colored.vert", "red.frag", "colored.tesc", "colored.tese"}),
                            outBefore))
      << child.out << child.err;
  if (pixels)
    expectRedPicture(first);
  quitAfterLines(outBefore, 2, "one line a rebuild");
}
