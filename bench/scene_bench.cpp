// tessview's scenes on the real driver, one frame at a time, in an 800x800
// offscreen target (the window's default size).
//
// Ours/X draws the scene as the window does: its built-in stages through
// SceneDrawing (tessellation on every frame), then the prediction, which is
// kept while the frame state stays the same. Ref/X draws the same frame's
// triangles tessellated beforehand: the scene's own stages relinked with
// gl_Position captured by transform feedback, drawn with a plain vertex and
// fragment program in the same fill mode. Every case takes the window's
// defaults for the options it names.
//
// The level capture: a frame of the default terrain with --lod distance whose
// state changes every frame (the time uniform, which the stages do not read,
// so the picture stays the same), so that each frame captures the levels
// again as the window does after a drag, against the same frame with the
// fixed rule; and the capture alone.
#include "tessview/modes/check.h"
#include "tessview/gl/framebuffer.h"
#include "tessview/gl/heightmap_texture.h"
#include "tessview/core/options.h"
#include "tessview/core/patch_view.h"
#include "tessview/gl/program_build.h"
#include "tessview/gl/scene_drawing.h"
#include "tessview/modes/scene_loading.h"
#include "tessview/gl/scene_renderer.h"
#include "tessview/subdiv/subdiv_patches.h"

#include "gl_context.h"

#include <tesskit/shaders/shader_program.h>
#include <tesskit/util/gl_caps.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tessview;
using tesskit::ShaderProgram;

namespace {

// One scene as the window opens it, with the frame state it starts with.
struct SceneCase {
  Options options;
  Scene scene;
  Heightmap heightmap;
  std::vector<StageSource> stages;
  std::unique_ptr<ShaderProgram> program;
  SceneDrawing drawing;
  FrameState state;
  int maxLevel = 0;
  long long triangles = 0; // what the first frame made
};

bool openScene(const std::vector<std::string>& args, SceneCase& c, std::string& error) {
  std::vector<const char*> argv = {"tessview"};
  for (const std::string& arg : args)
    argv.push_back(arg.c_str());
  if (!parseOptions(static_cast<int>(argv.size()), argv.data(), c.options, error) ||
      !loadScene(c.options, c.scene, c.heightmap, error))
    return false;
  c.maxLevel = tesskit::maxTessGenLevel();
  limitLevels(c.options.settings, c.maxLevel);
  const SceneStageChoice choice = stageChoice(c.options, c.options.settings);
  c.stages = builtinStages(choice);
  c.program = buildProgram(c.stages, error);
  if (!c.program ||
      !c.drawing.create(c.scene, c.heightmap.width, c.heightmap.height, c.heightmap.values, error))
    return false;
  c.drawing.setProgram(c.program.get(), c.stages, takesSetLevels(choice));
  c.state = frameState(c.options, c.scene, c.options.settings, View(), c.options.width,
                       c.options.height, 0.0f);
  // The first frame also compiles the driver's shader variants.
  c.triangles = c.drawing.draw(c.state, c.options.fill, c.options.cage, false).counted;
  const Prediction& prediction = c.drawing.predict(c.state, c.maxLevel);
  if (!prediction.error.empty()) {
    error = prediction.error;
    return false;
  }
  glFinish();
  return true;
}

// One frame as the window draws it.
void drawFrame(SceneCase& c, const FrameState& state) {
  c.drawing.draw(state, c.options.fill, c.options.cage, false);
  c.drawing.predict(state, c.maxLevel);
  glFinish();
}

const char* const kPlainVertex = R"(#version 410 core
in vec4 position;
void main() { gl_Position = position; }
)";
const char* const kPlainFragment = R"(#version 410 core
out vec4 colour;
void main() { colour = vec4(0.9, 0.8, 0.4, 1.0); }
)";

// A scene's frame tessellated once, its triangles in clip space. Owns its
// program, vertex arrays, buffers and query; deleted while the context is
// current. Needs OpenGL 4.1 (tessellation, transform feedback).
class Pretessellated {
public:
  Pretessellated() = default;
  ~Pretessellated() {
    glDeleteQueries(1, &written);
    const GLuint buffers[] = {patchBuffer, triangleBuffer};
    glDeleteBuffers(2, buffers);
    const GLuint arrays[] = {patchArray, triangleArray};
    glDeleteVertexArrays(2, arrays);
  }
  Pretessellated(const Pretessellated&) = delete;
  Pretessellated& operator=(const Pretessellated&) = delete;

  bool create(SceneCase& c, std::string& error) {
    std::unique_ptr<ShaderProgram> capture = buildProgram(c.stages, error);
    if (!capture)
      return false;
    capture->setTransformFeedbackVaryings("gl_Position", GL_INTERLEAVED_ATTRIBS);
    if (!capture->link()) {
      error = capture->getLinkLog();
      return false;
    }
    HeightmapTexture heightmap;
    if (!c.heightmap.values.empty() &&
        !heightmap.create(c.heightmap.width, c.heightmap.height, c.heightmap.values, error))
      return false;
    // A draw of the renderer's own leaves the frame's uniforms in the capture
    // program and counts the triangles to make room for.
    SceneRenderer feed;
    feed.create();
    feed.upload(c.scene);
    glEnable(GL_RASTERIZER_DISCARD);
    const long long triangles = feed.draw(*capture, c.state, true);
    glDisable(GL_RASTERIZER_DISCARD);

    glGenVertexArrays(1, &patchArray);
    glGenBuffers(1, &patchBuffer);
    glBindVertexArray(patchArray);
    glBindBuffer(GL_ARRAY_BUFFER, patchBuffer);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(c.scene.vertices.size() * sizeof(SceneVertex)),
                 c.scene.vertices.data(), GL_STATIC_DRAW);
    capture->bind();
    const GLsizei stride = sizeof(SceneVertex);
    capture->setAttribute("position", 3, stride, offsetof(SceneVertex, position), GL_FLOAT, false);
    capture->setAttribute("normal", 3, stride, offsetof(SceneVertex, normal), GL_FLOAT, false);
    capture->setAttribute("uv", 2, stride, offsetof(SceneVertex, uv), GL_FLOAT, false);
    glPatchParameteri(GL_PATCH_VERTICES, c.scene.verticesPerPatch);

    glGenBuffers(1, &triangleBuffer);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, triangleBuffer);
    const size_t bytes = static_cast<size_t>(triangles) * 3 * 4 * sizeof(float);
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr,
                 GL_STATIC_DRAW);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, triangleBuffer);
    glGenQueries(1, &written);
    glEnable(GL_RASTERIZER_DISCARD);
    glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, written);
    glBeginTransformFeedback(GL_TRIANGLES);
    glDrawArrays(GL_PATCHES, 0, static_cast<GLsizei>(c.scene.vertices.size()));
    glEndTransformFeedback();
    glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
    glDisable(GL_RASTERIZER_DISCARD);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    capture->unbind();
    GLuint64 records = 0;
    glGetQueryObjectui64v(written, GL_QUERY_RESULT, &records);
    if (records != static_cast<GLuint64>(triangles) ||
        records != static_cast<GLuint64>(c.triangles)) {
      error = "captured " + std::to_string(records) + " triangles of " + std::to_string(triangles) +
              " (the frame made " + std::to_string(c.triangles) + ")";
      return false;
    }
    vertices = static_cast<GLsizei>(records * 3);

    plain = buildProgram({{tesskit::kCompositeVertex, "plain vertex", 1, kPlainVertex},
                          {tesskit::kCompositeFragment, "plain fragment", 1, kPlainFragment}},
                         error);
    if (!plain)
      return false;
    glGenVertexArrays(1, &triangleArray);
    glBindVertexArray(triangleArray);
    glBindBuffer(GL_ARRAY_BUFFER, triangleBuffer);
    plain->bind();
    plain->setAttribute("position", 4, 4 * sizeof(float), 0, GL_FLOAT, false);
    plain->unbind();
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    draw(c.options.fill); // compiles the driver's variants
    return true;
  }

  // The frame as SceneRenderer draws it: cleared, depth-tested, in the fill
  // mode, finished.
  void draw(bool fill) {
    clearToBackground();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glPolygonMode(GL_FRONT_AND_BACK, fill ? GL_FILL : GL_LINE);
    plain->bind();
    glBindVertexArray(triangleArray);
    glDrawArrays(GL_TRIANGLES, 0, vertices);
    glBindVertexArray(0);
    plain->unbind();
    glFinish();
  }

private:
  std::unique_ptr<ShaderProgram> plain;
  GLuint patchArray = 0, patchBuffer = 0;
  GLuint triangleArray = 0, triangleBuffer = 0;
  GLuint written = 0;
  GLsizei vertices = 0;
};

// Every case is opened once, on its first run, and kept until the end.
struct OpenCase {
  std::unique_ptr<SceneCase> scene;
  std::unique_ptr<Pretessellated> pretessellated;
  std::string error;
};
std::map<std::string, OpenCase>& openCases() {
  static std::map<std::string, OpenCase> cases;
  return cases;
}

SceneCase* sceneCase(const std::string& name, const std::vector<std::string>& args,
                     benchmark::State& state) {
  OpenCase& open = openCases()[name];
  if (!open.scene && open.error.empty()) {
    open.scene = std::make_unique<SceneCase>();
    if (!openScene(args, *open.scene, open.error))
      open.error = name + ": " + open.error;
  }
  if (!open.error.empty()) {
    state.SkipWithError(open.error.c_str());
    return nullptr;
  }
  state.counters["triangles"] = static_cast<double>(open.scene->triangles);
  return open.scene.get();
}

void oursFrame(benchmark::State& state, const std::string& name,
               const std::vector<std::string>& args) {
  SceneCase* c = sceneCase(name, args, state);
  if (!c)
    return;
  for (auto _ : state)
    drawFrame(*c, c->state);
}

void refFrame(benchmark::State& state, const std::string& name,
              const std::vector<std::string>& args) {
  SceneCase* c = sceneCase(name, args, state);
  if (!c)
    return;
  OpenCase& open = openCases()[name];
  if (!open.pretessellated) {
    open.pretessellated = std::make_unique<Pretessellated>();
    std::string error;
    if (!open.pretessellated->create(*c, error)) {
      open.pretessellated.reset();
      state.SkipWithError((name + ": " + error).c_str());
      return;
    }
  }
  for (auto _ : state)
    open.pretessellated->draw(c->options.fill);
}

// A frame whose state differs from the one before, so the prediction is made
// anew each time: the level capture for a computed rule. times: the frame
// drawn that often an iteration.
void changingFrames(benchmark::State& state, const std::string& name,
                    const std::vector<std::string>& args, int times) {
  SceneCase* c = sceneCase(name, args, state);
  if (!c)
    return;
  FrameState frame = c->state;
  for (auto _ : state) {
    frame.time = frame.time == 0.0f ? 1.0f : 0.0f;
    for (int i = 0; i < times; ++i)
      drawFrame(*c, frame);
  }
}

void changingFrame(benchmark::State& state, const std::string& name,
                   const std::vector<std::string>& args) {
  changingFrames(state, name, args, 1);
}

void captureAlone(benchmark::State& state, const std::string& name,
                  const std::vector<std::string>& args) {
  SceneCase* c = sceneCase(name, args, state);
  if (!c)
    return;
  FrameState frame = c->state;
  for (auto _ : state) {
    frame.time = frame.time == 0.0f ? 1.0f : 0.0f;
    if (!c->drawing.predict(frame, c->maxLevel).captured) {
      state.SkipWithError("the levels were not captured");
      break;
    }
  }
}

// --check on a 16x16 grid, its capture programs built by the first check:
// each iteration a frame of a new state and the check of it, against the
// same frame drawn twice (the picture and one more draw of it).
void checkedFrame(benchmark::State& state, const std::string& name,
                  const std::vector<std::string>& args) {
  SceneCase* c = sceneCase(name, args, state);
  if (!c)
    return;
  FrameState frame = c->state;
  const auto check = [&] {
    frame.time = frame.time == 0.0f ? 1.0f : 0.0f;
    const DrawCounts counts = c->drawing.draw(frame, c->options.fill, c->options.cage, true);
    CheckResult result;
    std::string error;
    if (!runCheck(c->drawing, frame, c->options, counts, c->maxLevel, result, error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
    glFinish();
    return true;
  };
  if (!check()) // builds the capture programs
    return;
  for (auto _ : state)
    if (!check())
      break;
}

void twiceDrawnFrame(benchmark::State& state, const std::string& name,
                     const std::vector<std::string>& args) {
  changingFrames(state, name, args, 2);
}

// The window's frame, of a new state each time, in a drawing that has been
// checked (its capture programs built, its cracks known) against one that
// never was: the inspectors, off, cost nothing.
void afterCheckFrame(benchmark::State& state, const std::string& name,
                     const std::vector<std::string>& args) {
  SceneCase* c = sceneCase(name, args, state);
  if (!c)
    return;
  const DrawCounts counts = c->drawing.draw(c->state, c->options.fill, c->options.cage, true);
  CheckResult result;
  std::string error;
  if (!runCheck(c->drawing, c->state, c->options, counts, c->maxLevel, result, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  changingFrame(state, name, args);
}

// The check alone of a frame of a new state, its picture drawn beforehand
// as --check draws it (with the statistics) outside the time; its pair is
// the picture alone (changingFrame), so the ratio is the check's cost in
// pictures. The first check, which builds the capture programs, is not timed.
void checkAlone(benchmark::State& state, const std::string& name,
                const std::vector<std::string>& args) {
  SceneCase* c = sceneCase(name, args, state);
  if (!c)
    return;
  FrameState frame = c->state;
  const auto drawn = [&] {
    frame.time = frame.time == 0.0f ? 1.0f : 0.0f;
    const DrawCounts counts = c->drawing.draw(frame, c->options.fill, c->options.cage, true);
    glFinish();
    return counts;
  };
  const auto check = [&](const DrawCounts& counts) {
    CheckResult result;
    std::string error;
    if (!runCheck(c->drawing, frame, c->options, counts, c->maxLevel, result, error)) {
      state.SkipWithError((name + ": " + error).c_str());
      return false;
    }
    glFinish();
    return true;
  };
  if (!check(drawn()))
    return;
  for (auto _ : state) {
    state.PauseTiming();
    const DrawCounts counts = drawn();
    state.ResumeTiming();
    if (!check(counts))
      break;
  }
}

// Runs one tessview process with args, its output thrown away; false when
// it could not run or failed (status other than 0 and 3). usage: the child's.
bool runTessview(const std::vector<std::string>& args, struct rusage& usage) {
  std::vector<char*> argv = {const_cast<char*>(TESSVIEW_BINARY)};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, TESSVIEW_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    return false;
  int status = 0;
  usage = {};
  return ::wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
         (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
}

// The peak resident memory, in MiB, of one tessview process run with args
// (ru_maxrss of the child, from wait4); -1 when it could not run or failed.
double peakMiB(const std::vector<std::string>& args) {
  struct rusage usage = {};
  if (!runTessview(args, usage))
    return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Whole tessview runs, one an iteration (the page is written by the batch
// mode around the check, so it is timed as a user meets it). childCpuMs:
// the processor time of a run (user and system, all its threads), which a
// busy machine changes far less than the wall time.
void tessviewRun(benchmark::State& state, const std::vector<std::string>& args) {
  struct rusage usage = {};
  double cpuMs = 0;
  for (auto _ : state) {
    if (!runTessview(args, usage)) {
      state.SkipWithError("tessview failed");
      break;
    }
    cpuMs += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
  }
  state.counters["childCpuMs"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}

// The check's time (checkAlone) with the peak memory of whole batch runs
// of the same scene at the window's size, measured once: tessview --check,
// and tessview --render (the picture alone).
void checkGrowth(benchmark::State& state, const std::string& name,
                 const std::vector<std::string>& args, const std::string& folder) {
  static std::map<std::string, std::pair<double, double>> peaks;
  if (!peaks.count(name)) {
    std::vector<std::string> run = args;
    run.insert(run.end(), {"--size", "800x800"});
    std::vector<std::string> check = run, picture = run;
    check.push_back("--check");
    picture.insert(picture.end(), {"--render", folder + "/picture.png"});
    peaks[name] = {peakMiB(check), peakMiB(picture)};
  }
  state.counters["checkPeakMiB"] = peaks[name].first;
  state.counters["picturePeakMiB"] = peaks[name].second;
  checkAlone(state, name, args);
}

// A mesh of n x n squares of a gently waved sheet, two triangles each
// (2 n^2 triangles), as OBJ.
bool writeSheet(const std::string& path, int n) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file)
    return false;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float x = static_cast<float>(i) / static_cast<float>(n);
      const float y = static_cast<float>(j) / static_cast<float>(n);
      std::fprintf(file, "v %.6f %.6f %.6f\n", x, y, 0.1f * std::sin(6 * x) * std::cos(6 * y));
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 1, d = c + 1;
      std::fprintf(file, "f %d %d %d\nf %d %d %d\n", a, b, d, a, d, c);
    }
  return std::fclose(file) == 0;
}

// A small closed mesh written for the mesh scene: an icosahedron whose
// faces are split in four twice and pushed onto the unit sphere, 320
// triangles, as OBJ.
bool writeSphere(const std::string& path) {
  const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
  std::vector<float> v = {-1, t,  0,  1, t, 0,  -1, -t, 0,  1, -t, 0, 0,  -1, t,  0,  1, t,
                          0,  -1, -t, 0, 1, -t, t,  0,  -1, t, 0,  1, -t, 0,  -1, -t, 0, 1};
  std::vector<int> f = {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                        4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
                        6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1};
  for (int round = 0; round < 2; ++round) {
    std::map<std::pair<int, int>, int> middles;
    const auto middle = [&](int a, int b) {
      const std::pair<int, int> key(std::min(a, b), std::max(a, b));
      const auto found = middles.find(key);
      if (found != middles.end())
        return found->second;
      for (int k = 0; k < 3; ++k)
        v.push_back((v[static_cast<size_t>(3 * a + k)] + v[static_cast<size_t>(3 * b + k)]) / 2);
      const int index = static_cast<int>(v.size() / 3) - 1;
      middles[key] = index;
      return index;
    };
    std::vector<int> split;
    for (size_t i = 0; i < f.size(); i += 3) {
      const int a = f[i], b = f[i + 1], c = f[i + 2];
      const int ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
      split.insert(split.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    f = split;
  }
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file)
    return false;
  for (size_t i = 0; i < v.size(); i += 3) {
    const float length = std::sqrt(v[i] * v[i] + v[i + 1] * v[i + 1] + v[i + 2] * v[i + 2]);
    std::fprintf(file, "v %.7g %.7g %.7g\n", v[i] / length, v[i + 1] / length, v[i + 2] / length);
  }
  for (size_t i = 0; i < f.size(); i += 3)
    std::fprintf(file, "f %d %d %d\n", f[i] + 1, f[i + 1] + 1, f[i + 2] + 1);
  return std::fclose(file) == 0;
}

// A subdivision cage of n x n cells of a gently waved sheet, quads but for
// one cell in 64 split into two triangles (its diagonal's ends become
// extraordinary, so refinement goes on around them): about n^2 (1 + 1/64)
// faces.
SubdivCage subdivSheet(int n) {
  SubdivCage cage;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float x = static_cast<float>(i) / static_cast<float>(n);
      const float y = static_cast<float>(j) / static_cast<float>(n);
      cage.positions.insert(cage.positions.end(), {x, y, 0.1f * std::sin(6 * x) * std::cos(6 * y)});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
      if (i % 8 == 4 && j % 8 == 4) {
        cage.faceSizes.insert(cage.faceSizes.end(), {3, 3});
        cage.faceVertices.insert(cage.faceVertices.end(), {a, b, d, a, d, c});
      } else {
        cage.faceSizes.push_back(4);
        cage.faceVertices.insert(cage.faceVertices.end(), {a, b, d, c});
      }
    }
  return cage;
}

// The cage as OBJ, its polygons as they are.
bool writeCage(const std::string& path, const SubdivCage& cage) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file)
    return false;
  for (size_t i = 0; i < cage.positions.size(); i += 3)
    std::fprintf(file, "v %.6f %.6f %.6f\n", cage.positions[i], cage.positions[i + 1],
                 cage.positions[i + 2]);
  size_t next = 0;
  for (const int size : cage.faceSizes) {
    std::fputc('f', file);
    for (int k = 0; k < size; ++k)
      std::fprintf(file, " %d", cage.faceVertices[next++] + 1);
    std::fputc('\n', file);
  }
  return std::fclose(file) == 0;
}

// The subdiv scene's patch table built from the cage at the default level,
// as the scene builds it when it opens.
void subdivPatchTable(benchmark::State& state, const SubdivCage& cage) {
  SubdivPatches patches;
  std::string error;
  for (auto _ : state)
    if (!buildSubdivPatches(cage, kDefaultSubdivLevel, patches, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  state.counters["faces"] = static_cast<double>(cage.faceSizes.size());
  state.counters["patches"] = static_cast<double>(patches.patches.size());
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  int iterations; // of Ours; 0: as many as the library chooses
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char folder[] = "/tmp/tessview-bench-XXXXXX";
  if (!::mkdtemp(folder)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string mesh = std::string(folder) + "/sphere.obj";
  if (!writeSphere(mesh)) {
    std::fprintf(stderr, "cannot write %s\n", mesh.c_str());
    return 1;
  }
  const std::string bezier = std::string(TESSVIEW_EXAMPLES) + "/surface.bezier";
  const std::string house = std::string(TESSVIEW_EXAMPLES) + "/house.obj";
  // Each scene with the window's defaults, then the work of higher levels.
  // The 32x32 grid at level 16 takes seconds a frame on software drivers:
  // one frame an iteration, and --benchmark_filter=-Grid32 leaves it out.
  // Wireframe is the window's default; filled shows the tessellation with
  // less of the line drawing.
  const Case cases[] = {
      {"Patch", {}, 0},
      {"Grid", {"--scene", "grid"}, 0},
      {"Terrain", {"--scene", "terrain"}, 0},
      {"Mesh", {"--scene", "mesh", "--mesh", mesh}, 0},
      {"Bezier", {"--scene", "bezier", "--patches", bezier}, 0},
      {"Subdiv", {"--scene", "subdiv", "--mesh", house}, 0},
      {"TerrainLevel8", {"--scene", "terrain", "--inner", "8", "--outer", "8"}, 0},
      {"Grid32Level16",
       {"--scene", "grid", "--domain", "quads", "--grid", "32", "--inner", "16", "--outer", "16"},
       1},
      {"Grid32Level16Fill",
       {"--scene", "grid", "--domain", "quads", "--grid", "32", "--inner", "16", "--outer", "16",
        "--fill"},
       1},
  };
  for (const Case& c : cases) {
    auto* ours = benchmark::RegisterBenchmark((std::string("Ours/") + c.name).c_str(), oursFrame,
                                              c.name, c.args);
    auto* ref = benchmark::RegisterBenchmark((std::string("Ref/") + c.name).c_str(), refFrame,
                                             c.name, c.args);
    ours->Unit(benchmark::kMillisecond);
    ref->Unit(benchmark::kMillisecond);
    if (c.iterations)
      ours->Iterations(c.iterations);
  }
  const std::vector<std::string> distance = {"--scene", "terrain", "--lod", "distance"};
  const std::vector<std::string> fixed = {"--scene", "terrain"};
  benchmark::RegisterBenchmark("Ours/CapturedFrame", changingFrame, "TerrainDistance", distance)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Ref/FixedRuleFrame", changingFrame, "Terrain", fixed)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Ours/LevelCapture", captureAlone, "TerrainDistance", distance)
      ->Unit(benchmark::kMillisecond);

  const std::vector<std::string> grid16 = {"--scene", "grid", "--grid", "16", "--lod", "distance"};
  benchmark::RegisterBenchmark("Ours/Grid16Check", checkedFrame, "Grid16", grid16)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Ref/Grid16Check", twiceDrawnFrame, "Grid16", grid16)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Ours/Grid16InspectorsOff", afterCheckFrame, "Grid16Checked", grid16)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Ref/Grid16InspectorsOff", changingFrame, "Grid16", grid16)
      ->Unit(benchmark::kMillisecond);

  // The check at production sizes against the picture alone, and how its
  // time and peak memory grow: grids of 16 to 64 patches a side under the
  // distance rule, and waved sheets of about 10k, 100k and 1M triangles at
  // level 1. The 1M sheet takes seconds an iteration: one an iteration, and
  // --benchmark_filter=-Mesh1M leaves it out.
  struct Size {
    std::string name;
    std::vector<std::string> args;
    int iterations;
  };
  std::vector<Size> sizes;
  for (const char* grid : {"16", "32", "64"})
    sizes.push_back(
        {std::string("Grid") + grid, {"--scene", "grid", "--grid", grid, "--lod", "distance"}, 0});
  const std::pair<const char*, int> sheets[] = {{"10k", 71}, {"100k", 224}, {"1M", 707}};
  std::vector<std::string> sheetFiles;
  for (const auto& sheet : sheets) {
    sheetFiles.push_back(std::string(folder) + "/sheet" + sheet.first + ".obj");
    if (!writeSheet(sheetFiles.back(), sheet.second)) {
      std::fprintf(stderr, "cannot write %s\n", sheetFiles.back().c_str());
      return 1;
    }
    sizes.push_back({std::string("Mesh") + sheet.first,
                     {"--scene", "mesh", "--mesh", sheetFiles.back()},
                     sheet.second > 500 ? 1 : 0});
  }
  // The page's cost: tessview --check of a 64x64 grid with the page
  // written, against the same check without it.
  const std::vector<std::string> grid64 = {"--scene", "grid", "--grid", "64", "--check"};
  std::vector<std::string> withPage = grid64;
  withPage.insert(withPage.end(), {"--report", std::string(folder) + "/page.html"});
  benchmark::RegisterBenchmark("Ours/PageGrid64", tessviewRun, withPage)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Ref/PageGrid64", tessviewRun, grid64)
      ->Unit(benchmark::kMillisecond);
  // The subdiv scene at 100k faces: its patch table at the default level,
  // and whole tessview --check runs at the window's size against the
  // picture alone (tessview --render).
  const SubdivCage cage = subdivSheet(314);
  const std::string cageFile = std::string(folder) + "/cage100k.obj";
  if (!writeCage(cageFile, cage)) {
    std::fprintf(stderr, "cannot write %s\n", cageFile.c_str());
    return 1;
  }
  benchmark::RegisterBenchmark("Ours/SubdivPatchTable100k", subdivPatchTable, cage)
      ->Unit(benchmark::kMillisecond);
  const std::vector<std::string> subdiv100k = {"--scene", "subdiv", "--mesh",
                                               cageFile,  "--size", "800x800"};
  std::vector<std::string> subdivCheck = subdiv100k, subdivPicture = subdiv100k;
  subdivCheck.push_back("--check");
  subdivPicture.insert(subdivPicture.end(), {"--render", std::string(folder) + "/picture.png"});
  benchmark::RegisterBenchmark("Ours/SubdivCheck100k", tessviewRun, subdivCheck)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Ref/SubdivCheck100k", tessviewRun, subdivPicture)
      ->Unit(benchmark::kMillisecond);
  for (const Size& size : sizes) {
    const std::string name = "Check" + size.name;
    auto* ours = benchmark::RegisterBenchmark(("Ours/" + name).c_str(), checkGrowth, name,
                                              size.args, std::string(folder));
    auto* ref =
        benchmark::RegisterBenchmark(("Ref/" + name).c_str(), changingFrame, name, size.args);
    ours->Unit(benchmark::kMillisecond);
    ref->Unit(benchmark::kMillisecond);
    if (size.iterations) {
      ours->Iterations(size.iterations);
      ref->Iterations(size.iterations);
    }
  }

  ensureGlContext();
  Framebuffer target; // bound for every frame
  const int size = defaultSize(RunMode::Interactive);
  if (!target.create(size, size)) {
    std::fprintf(stderr, "no %dx%d framebuffer\n", size, size);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  openCases().clear(); // while the context is current
  ::unlink(mesh.c_str());
  ::unlink(cageFile.c_str());
  for (const std::string& sheet : sheetFiles)
    ::unlink(sheet.c_str());
  ::unlink((std::string(folder) + "/picture.png").c_str());
  ::unlink((std::string(folder) + "/page.html").c_str());
  ::rmdir(folder);
  return 0;
}
