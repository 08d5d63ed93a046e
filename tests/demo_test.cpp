// The demo binary end to end: started from a folder of shader files, driven
// through the X server as a user and a window manager would.
#include "gl_fixture.h"

#include <tesskit/shaders/shader_program.h>

#include "interaction.h"
#include "stages.h"
#include "test_files.h"
#include "triangle_levels.h"
#include "xdriver.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

using namespace tesskit;

namespace fs = std::filesystem;

namespace {

const char* const kTitle = "GL 4.1 tesselation demo";

class DemoTest : public GlTest {
protected:
  void SetUp() override {
    GlTest::SetUp();
    dir = freshTestFolder("tessdemo");
    for (const DemoStage& stage : kDemoStages)
      fs::copy_file(demoShaderPath(stage.fileName), dir / stage.fileName);
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    killChild(child);
    if (display)
      XCloseDisplay(display);
    fs::remove_all(dir);
  }

  void writeStage(const char* file, const std::string& text) { std::ofstream(dir / file) << text; }

  void start() { ASSERT_TRUE(startChild(TESSDEMO_BINARY, {}, dir.string(), child)); }

  Window startAndFindWindow() {
    start();
    const Window window = findWindow(display, kTitle, 20000);
    EXPECT_NE(window, 0u) << "the demo window did not appear";
    return window;
  }

  // Waits for the end and collects both outputs.
  int finish() {
    const int status = waitChild(child, 20000);
    out += child.out;
    err += child.err;
    child.out.clear();
    child.err.clear();
    return status;
  }

  // Presses a level key and waits for its title and then, when the levels
  // change the triangles, for the frame drawn for them; returns the frame.
  Image pressLevelKey(Window window, char key, Interaction& levels, const Image& before) {
    const Interaction old = levels;
    applyKey(levels, static_cast<unsigned char>(key));
    sendKey(display, window, key);
    const std::string title = titleText(levels.innerLevel, levels.outerLevel);
    EXPECT_TRUE(waitForTitle(display, window, title, 20000))
        << "key " << key << ": " << windowTitle(display, window);
    if (sameTessellation(old.innerLevel, old.outerLevel, levels.innerLevel, levels.outerLevel))
      return before;
    return captureAfterChange(display, window, before, 20000);
  }

  // Standard error without the X library's and driver's own notices.
  std::string ourStderr() const {
    std::istringstream lines(err);
    std::string line, ours;
    while (std::getline(lines, line))
      if (line.rfind("Xlib:", 0) != 0 && line.find("MIT-SHM") == std::string::npos)
        ours += line + "\n";
    return ours;
  }

  static std::string glslLine() {
    return std::string("GLSL Version: ") +
           reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)) + "\n";
  }

  fs::path dir;
  Display* display = nullptr;
  ChildProcess child;
  std::string out, err;
};

#define SKIP_UNLESS_WINDOW_PIXELS_READABLE()                                                       \
  do {                                                                                             \
    const std::string why = windowPixelsUnreadable(glRenderer());                                  \
    if (!why.empty())                                                                              \
      GTEST_SKIP() << why;                                                                         \
  } while (0)

bool windowPixelsReadable() { return windowPixelsUnreadable(glRenderer()).empty(); }

} // namespace

TEST_F(DemoTest, ReportsAndEndsWhenTheWindowIsClosed) {
  const Window window = startAndFindWindow();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(windowTitle(display, window), kTitle);
  if (windowPixelsReadable()) {
    EXPECT_GT(litPixels(captureFirstFrame(display, window, 20000)), 0) << "a frame is drawn";
  }
  sendClose(display, window);
  EXPECT_EQ(finish(), 0);

  // The expected report comes from this process's own context on the same driver.
  std::ostringstream expected;
  expected << glslLine() << "TessControl out 3\n"
           << "MaxTessEvalOutputComponents: " << glInteger(0x8E86) << "\n"
           << "maxVertexOutputComponents: " << glInteger(0x9122) << "\n"
           << "maxGeometryUniformComponents: " << glInteger(0x8DDF) << "\n"
           << "maxGeometryInputComponents: " << glInteger(0x9123) << "\n"
           << "maxGeometryTotalOutputComponents: " << glInteger(0x8DE1) << "\n"
           << "maxGeometryOutputComponents: " << glInteger(0x9124) << "\n"
           << "maxTessGenLevel: " << glInteger(0x8E7E) << "\n"
           << "maxTransformFeedbackSeparateAttribs: " << glInteger(0x8C8B) << "\n"
           << "maxTransformFeedbackInterleavedComponents: " << glInteger(0x8C8A) << "\n";
  EXPECT_EQ(out, expected.str());
  EXPECT_EQ(ourStderr(), "");
}

TEST_F(DemoTest, LevelKeysWriteTheTitle) {
  const Window window = startAndFindWindow();
  ASSERT_NE(window, 0u);
  for (int i = 0; i < 10; ++i)
    sendKey(display, window, '+');
  EXPECT_TRUE(waitForTitle(display, window, "Inner Level = 11, Outer Level =  1", 10000))
      << windowTitle(display, window);
  sendKey(display, window, '/'); // at 1: stays, title rewritten
  sendKey(display, window, '*');
  EXPECT_TRUE(waitForTitle(display, window, "Inner Level = 11, Outer Level =  2", 10000))
      << windowTitle(display, window);
  sendKey(display, window, 27);
  EXPECT_EQ(finish(), 0);
}

TEST_F(DemoTest, QuitKeysEndWithStatusZero) {
  for (char key : {char(27), 'q', 'Q'}) {
    const Window window = startAndFindWindow();
    ASSERT_NE(window, 0u);
    sendKey(display, window, 'a'); // changes nothing
    sendKey(display, window, key);
    EXPECT_EQ(finish(), 0) << "key " << int(key);
    EXPECT_NE(out.find("TessControl out 3\n"), std::string::npos);
    out.clear();
    err.clear();
  }
}

TEST_F(DemoTest, WireframeGrowsWithTheLevels) {
  SKIP_UNLESS_WINDOW_PIXELS_READABLE();
  const Window window = startAndFindWindow();
  ASSERT_NE(window, 0u);
  const Image level1 = captureFirstFrame(display, window, 20000);
  ASSERT_EQ(level1.width, 500);
  // The patch's outline at level 1 bounds the area of the wireframe.
  const Box patch = litBox(level1);
  ASSERT_GT(litPixels(level1), 200) << "the patch outline is drawn";
  ASSERT_LT(litPixels(level1), 500 * 500 / 10) << "lines, not a filled triangle";

  // One key at a time: each frame is the one drawn after that key.
  Interaction levels;
  Image raised = level1;
  for (const char* k = "+++***"; *k; ++k)
    raised = pressLevelKey(window, *k, levels, raised);
  ASSERT_EQ(windowTitle(display, window), titleText(4, 4));
  EXPECT_GT(litPixels(raised), litPixels(level1) * 3 / 2);
  int outside = 0;
  for (int y = 0; y < raised.height; ++y)
    for (int x = 0; x < raised.width; ++x)
      outside += raised.lit(x, y) && !patch.contains(x, y);
  EXPECT_EQ(outside, 0) << "every line lies inside the patch";
  writePng((dir.parent_path() / "tessdemo-raised.png").string(), raised);
  sendKey(display, window, 'q');
  EXPECT_EQ(finish(), 0);
}

TEST_F(DemoTest, DragTurnsThePicture) {
  SKIP_UNLESS_WINDOW_PIXELS_READABLE();
  const Window window = startAndFindWindow();
  ASSERT_NE(window, 0u);
  const Image before = captureFirstFrame(display, window, 20000);
  sendDrag(display, window, 200, 250, 300, 250); // 90 degrees about z
  const Image after = captureAfterChange(display, window, before, 20000);
  EXPECT_NE(before.rgb, after.rgb);
  EXPECT_GT(litPixels(after), 200);
  EXPECT_EQ(windowTitle(display, window), kTitle) << "a drag leaves the title";
  sendKey(display, window, 'Q');
  EXPECT_EQ(finish(), 0);
}

TEST_F(DemoTest, ResizeKeepsTheProjectionsAspect) {
  SKIP_UNLESS_WINDOW_PIXELS_READABLE();
  const Window window = startAndFindWindow();
  ASSERT_NE(window, 0u);
  const Image full = captureFirstFrame(display, window, 20000);
  const Box square = litBox(full);
  XResizeWindow(display, window, 500, 250);
  XFlush(display);
  // The frame drawn for the new size, not the old one cut to it.
  const Image wide = captureAfterChange(display, window, full, 20000);
  ASSERT_EQ(wide.height, 250);
  const Box half = litBox(wide);
  // Half the height shows the patch at half the size, not squashed.
  const double aspect = double(square.width()) / square.height();
  EXPECT_NEAR(double(half.width()) / half.height(), aspect, 0.1 * aspect);
  EXPECT_NEAR(double(half.height()) / square.height(), 0.5, 0.05);
  sendKey(display, window, 'q');
  EXPECT_EQ(finish(), 0);
}

TEST_F(DemoTest, MissingGeometryFilePrintsTheLogAndFails) {
  fs::remove(dir / "3.gsh");
  start();
  EXPECT_EQ(finish(), 1);
  EXPECT_EQ(out, glslLine() + "Error loading geometry shader: Loading vertex shader.\n"
                              "Loading fragment shader.\n"
                              "Loading tesselation control shader.\n"
                              "Loading tesselation evaluation shader.\n"
                              "Error loading shader from 3.gsh\n\n");
  EXPECT_EQ(ourStderr(), "");
}

TEST_F(DemoTest, VertexSyntaxErrorPrintsTheCompileLog) {
  writeStage("3.vsh", "#version 410 core\nin vec3 position;\nvoid main() { oops }\n");
  start();
  EXPECT_EQ(finish(), 1);
  const std::string prefix = glslLine() + "Error loading vertex shader: Loading vertex shader.\n";
  ASSERT_EQ(out.substr(0, prefix.size()), prefix) << out;
  EXPECT_GT(out.size(), prefix.size() + 2) << "the compile log follows";
  EXPECT_EQ(out.find("TessControl"), std::string::npos);
}

// A log far larger than a pipe holds arrives whole while the harness waits:
// the same text this process's own compile of the source gives.
TEST_F(DemoTest, ThousandsOfCompileErrorsArriveWhole) {
  std::string source = "#version 410 core\nin vec3 position;\nvoid main() {\n";
  for (int i = 0; i < 3000; ++i)
    source += "  float value" + std::to_string(i) + " = undeclaredName" + std::to_string(i) +
              " + anotherUndeclaredName" + std::to_string(i) + ";\n";
  source += "}\n";
  writeStage("3.vsh", source);

  // Loaded by the same relative name as the demo's, from the same folder.
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  ShaderProgram own;
  const bool loaded = own.loadShader(kDemoStages[0].fileName, kDemoStages[0].type);
  fs::current_path(here);
  ASSERT_FALSE(loaded);
  const std::string log = own.getLog();
  ASSERT_NE(log.find("undeclaredName2999"), std::string::npos) << "every error is logged";
  const std::string expected = glslLine() + "Error loading vertex shader: " + log + "\n";

  start();
  EXPECT_EQ(finish(), 1);
  ASSERT_GT(out.size(), 256u * 1024) << "more than a pipe holds";
  EXPECT_TRUE(out == expected) << out.size() << " bytes arrived, ending\n"
                               << out.substr(out.size() - std::min<size_t>(out.size(), 300));
  EXPECT_EQ(ourStderr(), "");
}

TEST_F(DemoTest, StagesThatDoNotLinkPrintTheLinkLog) {
  writeStage("3.fsh", "#version 410 core\nout vec4 c;\nvec4 undefinedColor();\n"
                      "void main() { c = undefinedColor(); }\n");
  start();
  EXPECT_EQ(finish(), 1);
  const std::string prefix = glslLine() + "Error linking: Loading vertex shader.\n";
  ASSERT_EQ(out.substr(0, prefix.size()), prefix) << out;
  EXPECT_NE(out.find("Loading geometry shader.\nLinking programs\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Link successfull"), std::string::npos);
  EXPECT_EQ(out.find("TessControl"), std::string::npos);
}

// Bad and unusual inputs: where loading fails, the failure line and status
// 1; where the input is valid, a normal start.
TEST_F(DemoTest, BadInputTable) {
  const std::string vsh = readText(demoShaderPath("3.vsh"));
  const std::string gsh = readText(demoShaderPath("3.gsh"));
  const std::string stages = "Loading vertex shader.\nLoading fragment shader.\n";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    bool starts;
    std::string expected; // the whole output after the GLSL line, or its start
    bool wholeOutput;
  };
  const Case cases[] = {
      {"missing vertex file", [](const fs::path& d) { fs::remove(d / "3.vsh"); }, false,
       "Error loading vertex shader: Error loading shader from 3.vsh\n\n", true},
      {"empty control file", [](const fs::path& d) { std::ofstream(d / "3.tcs", std::ios::trunc); },
       false,
       "Error loading tess control shader: " + stages + "Error loading shader from 3.tcs\n\n",
       true},
      {"folder in place of the evaluation file",
       [](const fs::path& d) {
         fs::remove(d / "3.tes");
         fs::create_directory(d / "3.tes");
       },
       false,
       "Error loading tess eval shader: " + stages +
           "Loading tesselation control shader.\nError loading shader from 3.tes\n\n",
       true},
      {"random bytes as the fragment file",
       [](const fs::path& d) { std::ofstream(d / "3.fsh", std::ios::binary) << randomBytes(4096); },
       false, "Error loading fragment shader: " + stages, false},
      // The GLSL compiler takes no byte-order mark: the bytes go to it as they are.
      {"byte-order mark before the vertex source",
       [&](const fs::path& d) {
         std::ofstream(d / "3.vsh", std::ios::binary) << "\xEF\xBB\xBF" << vsh;
       },
       false, "Error loading vertex shader: Loading vertex shader.\n", false},
      {"several megabytes of geometry source",
       [&](const fs::path& d) {
         std::ofstream(d / "3.gsh", std::ios::binary)
             << gsh << "/*" << std::string(6 << 20, 'x') << "*/\n";
       },
       true, "", false},
      {"CRLF line ends in every file",
       [](const fs::path& d) {
         for (const DemoStage& stage : kDemoStages)
           std::ofstream(d / stage.fileName, std::ios::binary)
               << withCrlf(readText(demoShaderPath(stage.fileName)));
       },
       true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const DemoStage& stage : kDemoStages) {
      fs::remove_all(dir / stage.fileName);
      fs::copy_file(demoShaderPath(stage.fileName), dir / stage.fileName);
    }
    c.prepare(dir);
    out.clear();
    err.clear();
    if (c.starts) {
      const Window window = startAndFindWindow();
      ASSERT_NE(window, 0u);
      sendKey(display, window, 'q');
      EXPECT_EQ(finish(), 0);
      EXPECT_NE(out.find("TessControl out 3\n"), std::string::npos) << out;
    } else {
      start();
      EXPECT_EQ(finish(), 1);
      const std::string expected = glslLine() + c.expected;
      if (c.wholeOutput)
        EXPECT_EQ(out, expected);
      else
        EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
      EXPECT_EQ(out.find("TessControl"), std::string::npos);
    }
    EXPECT_EQ(ourStderr(), "");
  }
}

TEST_F(DemoTest, StartsFromAFolderWithSpacesInItsName) {
  const fs::path spaced = dir / "my shader folder";
  fs::create_directory(spaced);
  for (const DemoStage& stage : kDemoStages)
    fs::copy_file(demoShaderPath(stage.fileName), spaced / stage.fileName);
  ASSERT_TRUE(startChild(TESSDEMO_BINARY, {}, spaced.string(), child));
  const Window window = findWindow(display, kTitle, 20000);
  ASSERT_NE(window, 0u);
  sendKey(display, window, 27);
  EXPECT_EQ(finish(), 0);
  EXPECT_NE(out.find("TessControl out 3\n"), std::string::npos);
}

#ifdef DEMO_VALGRIND
// The demo under memcheck: start, level keys, a drag, quit. No invalid access
// and nothing definitely lost outside the GL stack (valgrind.supp).
TEST_F(DemoTest, CleanUnderValgrind) {
  const std::string log = (dir / "memcheck.log").string();
  ASSERT_TRUE(startChild(DEMO_VALGRIND,
                         {"--error-exitcode=42", "--leak-check=full",
                          "--errors-for-leak-kinds=definite", "--show-leak-kinds=definite",
                          "--keep-debuginfo=yes", "--suppressions=" DEMO_VALGRIND_SUPPRESSIONS,
                          "--log-file=" + log, TESSDEMO_BINARY},
                         dir.string(), child));
  const Window window = findWindow(display, kTitle, 120000);
  ASSERT_NE(window, 0u) << "the demo window did not appear under valgrind";
  for (const char* k = "++**"; *k; ++k)
    sendKey(display, window, *k);
  EXPECT_TRUE(waitForTitle(display, window, titleText(3, 3), 60000));
  sendDrag(display, window, 200, 200, 260, 240);
  sendKey(display, window, 'q');
  const int status = waitChild(child, 120000);
  out = child.out;
  std::ifstream in(log);
  const std::string report((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(status, 0) << report;
  EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
  EXPECT_NE(out.find("TessControl out 3\n"), std::string::npos);
}
#endif
