// A driver that crashes on the user's stages: the guard on its own (faults
// in and out of tessview's code, armed and not), the stages that crash zink
// drawn by a small GL program of this test's own (EGL surfaceless, raw GL,
// no tessview code), and tessview reporting that crash end to end.

#include "tessview/platform/driver_crash_guard.h"
#include "tessview_run.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Outcome {
  int status = 0;  // as waitpid gives it
  std::string out; // what the child wrote to standard output
  std::string err; // and to standard error
};

std::string readAll(int fd) {
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0)
    text.append(chunk, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Runs body in a forked child, which ends with status 0 if body returns.
Outcome inChild(const std::function<void()>& body) {
  Outcome outcome;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0)
    return outcome;
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
  }
  close(out[1]);
  close(err[1]);
  // Small outputs: standard error is read after standard output ends.
  outcome.out = readAll(out[0]);
  outcome.err = readAll(err[0]);
  waitpid(pid, &outcome.status, 0);
  return outcome;
}

const std::string kReported =
    "tessview: the driver crashed (signal 11) while drawing your stages\n";

bool reported(const Outcome& o) {
  return WIFEXITED(o.status) && WEXITSTATUS(o.status) == 1 && o.err == kReported;
}

// A crash as it would be without the guard: the default action or a
// sanitizer's report, never the guard's line.
bool crashed(const Outcome& o) {
  return o.err.find("the driver crashed") == std::string::npos &&
         (WIFSIGNALED(o.status) || (WIFEXITED(o.status) && WEXITSTATUS(o.status) != 0));
}

// A fault outside this executable, as in a driver: libc reading address 0.
void faultInLibrary() {
  size_t (*volatile length)(const char*) = std::strlen;
  const char* volatile none = nullptr;
  std::printf("%zu\n", length(none));
}

// A fault in this executable's own code.
void faultInOwnCode() {
  volatile int* volatile none = nullptr;
  *none = 1;
}

struct GuardCase {
  const char* name;
  std::function<void()> body;
  bool expectReported;
};

TEST(DriverCrashGuard, ReportsOnlyFaultsOutsideOwnCodeWhileArmed) {
  using tessview::DriverCrashGuard;
  const GuardCase cases[] = {
      {"armed, a fault in a library",
       [] {
         const DriverCrashGuard guard;
         faultInLibrary();
       },
       true},
      {"nested, the inner guard ended",
       [] {
         const DriverCrashGuard outer;
         { const DriverCrashGuard inner; }
         faultInLibrary();
       },
       true},
      {"armed and ended, a fault in a library",
       [] {
         { const DriverCrashGuard guard; }
         faultInLibrary();
       },
       false},
      {"never armed, a fault in a library", [] { faultInLibrary(); }, false},
      {"armed, a fault in tessview's own code",
       [] {
         const DriverCrashGuard guard;
         faultInOwnCode();
       },
       false},
      {"armed, SIGSEGV sent by another process",
       [] {
         const DriverCrashGuard guard;
         kill(getpid(), SIGSEGV);
         pause();
       },
       false},
  };
  for (const GuardCase& row : cases) {
    const Outcome outcome = inChild(row.body);
    if (row.expectReported)
      EXPECT_TRUE(reported(outcome))
          << row.name << ": status " << outcome.status << ", stderr " << outcome.err;
    else
      EXPECT_TRUE(crashed(outcome))
          << row.name << ": status " << outcome.status << ", stderr " << outcome.err;
  }
}

// Stages whose control stage writes block arrays to the evaluation stage:
// green where every value arrives. zink over lavapipe (Mesa 22.3) crashes
// compiling them.
const char* const kVertex = R"(#version 150
in vec4 corner;
void main() { gl_Position = corner; }
)";
const char* const kControl = R"(#version 150
#extension GL_ARB_tessellation_shader : require
layout(vertices = 4) out;
out block { float m1[16]; float m2[15]; } blk[];
patch out float p1[16];
patch out float p2[14];
void main() {
  for (int i = 0; i < 16; i++) blk[gl_InvocationID].m1[i] = 1.0 + float(i);
  for (int i = 0; i < 15; i++) blk[gl_InvocationID].m2[i] = 1.0 + float(16 + i);
  for (int i = 0; i < 16; i++) p1[i] = 1.0 + float(31 + i);
  for (int i = 0; i < 14; i++) p2[i] = 1.0 + float(47 + i);
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  gl_TessLevelOuter = float[4](1.0, 1.0, 1.0, 1.0);
  gl_TessLevelInner = float[2](1.0, 1.0);
}
)";
const char* const kEvaluation = R"(#version 150
#extension GL_ARB_tessellation_shader : require
layout(quads, equal_spacing) in;
uniform int index;
in block { float m1[16]; float m2[15]; } blk[];
patch in float p1[16];
patch in float p2[14];
out vec4 color;
void main() {
  vec4 m = vec4(0.0);
  for (int i = 0; i < 4; i++) m += index >= 16 ? vec4(blk[i].m2[index - 16]) : vec4(blk[i].m1[index]);
  float p = index >= 16 ? p2[index - 16] : p1[index];
  color = (m / 4.0 == vec4(1.0 + float(index)) && p == 1.0 + float(31 + index)) ? vec4(0, 1, 0, 1) : vec4(1, 0, 0, 1);
  gl_Position = vec4(gl_TessCoord.xy * 2.0 - 1.0, 0.0, 1.0);
}
)";
const char* const kFragment = R"(#version 150
in vec4 color;
out vec4 frag;
void main() { frag = color; }
)";

// In the child: an EGL surfaceless 4.1 core context (Mesa's, with no
// config), the stages drawn as one
// quad patch into a 16x16 framebuffer. Writes "renderer: R" as soon as the
// context is current, then "centre: R G B" once drawn; "error: ..." when it
// cannot.
void drawBlockStages() {
  const auto fail = [](const char* what) { std::printf("error: %s\n", what); };
  const auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay display = getDisplay
                           ? getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                           : EGL_NO_DISPLAY;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) ||
      !eglBindAPI(EGL_OPENGL_API))
    return fail("no EGL surfaceless display");
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                      4,
                                      EGL_CONTEXT_MINOR_VERSION,
                                      1,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
  EGLContext context =
      eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT ||
      !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    return fail("no OpenGL 4.1 core context");
  glewExperimental = GL_TRUE;
  glewInit(); // 4 under EGL once the entry points are loaded
  if (!GLEW_VERSION_4_1)
    return fail("no OpenGL 4.1 entry points");
  std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::fflush(stdout);

  GLuint color = 0, framebuffer = 0;
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glViewport(0, 0, 16, 16);

  const GLuint program = glCreateProgram();
  const std::pair<GLenum, const char*> stages[] = {{GL_VERTEX_SHADER, kVertex},
                                                   {GL_TESS_CONTROL_SHADER, kControl},
                                                   {GL_TESS_EVALUATION_SHADER, kEvaluation},
                                                   {GL_FRAGMENT_SHADER, kFragment}};
  for (const auto& stage : stages) {
    const GLuint shader = glCreateShader(stage.first);
    glShaderSource(shader, 1, &stage.second, nullptr);
    glCompileShader(shader);
    glAttachShader(program, shader);
  }
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked)
    return fail("the stages do not link");
  glUseProgram(program);

  const float corners[] = {-1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, -1, 1, 0, 1};
  GLuint vao = 0, buffer = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  const GLint corner = glGetAttribLocation(program, "corner");
  glEnableVertexAttribArray(static_cast<GLuint>(corner));
  glVertexAttribPointer(static_cast<GLuint>(corner), 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  glPatchParameteri(GL_PATCH_VERTICES, 4);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDrawArrays(GL_PATCHES, 0, 4);
  glFinish();
  unsigned char rgba[4] = {};
  glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  std::printf("centre: %d %d %d\n", rgba[0], rgba[1], rgba[2]);
}

std::string valueAfter(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos)
    return "";
  const size_t end = text.find('\n', at);
  return text.substr(at + key.size(), end - at - key.size());
}

bool isZink(const std::string& renderer) { return renderer.rfind("zink", 0) == 0; }

// The driver's fault, with no tessview code in the process: zink dies of
// SIGSEGV; llvmpipe draws every value through.
TEST(DriverCrash, BlockStagesOnTheDriverAlone) {
  const Outcome o = inChild(drawBlockStages);
  const std::string renderer = valueAfter(o.out, "renderer: ");
  ASSERT_FALSE(renderer.empty()) << o.out << o.err;
  if (isZink(renderer)) {
    EXPECT_TRUE(WIFSIGNALED(o.status) && WTERMSIG(o.status) == SIGSEGV)
        << renderer << ": status " << o.status << ", " << o.out;
  } else {
    ASSERT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0)
        << renderer << ": status " << o.status << ", " << o.out;
    EXPECT_EQ(valueAfter(o.out, "centre: "), "0 255 0") << renderer;
  }
}

std::string composite() {
  return std::string("--vertex\n") + kVertex + "--tesscontrol\n" + kControl + "--tesseval\n" +
         kEvaluation + "--fragment\n" + kFragment;
}

// tessview on those stages: each gate says what happened and ends with 1.
TEST(DriverCrash, TessviewReportsTheCrash) {
  const std::string renderer = valueAfter(inChild(drawBlockStages).out, "renderer: ");
  if (!isZink(renderer))
    GTEST_SKIP() << renderer << " draws these stages";
  TestFolder folder;
  std::ofstream(folder / "blocks.glsl") << composite();
  const std::vector<std::vector<std::string>> runs = {
      {"--render", "x.png", "--plain", "--size", "128x128"},
      {"--render", "x.png", "--size", "128x128"},
      {"--check", "--size", "128x128"},
      {"--save-window", "w.png", "--size", "128x128"}, // the window
  };
  for (std::vector<std::string> args : runs) {
    args.insert(args.end(), {"--composite", "blocks.glsl"});
    const RunResult run = runTessview(args, folder.path.string());
    EXPECT_EQ(run.status, 1) << args[0] << ": " << run.err;
    EXPECT_NE(run.err.find(kReported), std::string::npos) << args[0] << ": " << run.err;
  }
}

} // namespace
