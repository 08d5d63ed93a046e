// Program binaries on the real driver: building the demo's program from
// source against restoring it from a saved binary, and our restore against
// the raw GL calls.
#include "shaders/shader_program.h"
#include "util/data_buffer.h"

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

const char* const kBinaryFile = "/tmp/tesskit-bench-program.bin";

std::string stagePath(const char* file) { return std::string(TESS_SHADER_DIR) + "/" + file; }

bool buildFromSource(ShaderProgram& program) {
  const struct {
    const char* file;
    GLenum type;
  } stages[] = {{"3.vsh", GL_VERTEX_SHADER},
                {"3.fsh", GL_FRAGMENT_SHADER},
                {"3.tcs", GL_TESS_CONTROL_SHADER},
                {"3.tes", GL_TESS_EVALUATION_SHADER},
                {"3.gsh", GL_GEOMETRY_SHADER}};
  for (const auto& stage : stages)
    if (!program.loadShader(stagePath(stage.file).c_str(), stage.type))
      return false;
  return program.link();
}

GLenum binaryFormat = 0;

void makeContextAndBinary() {
  int argc = 1;
  char name[] = "bench";
  char* argv[] = {name, nullptr};
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH | GLUT_RGBA);
  glutInitContextVersion(4, 1);
  glutInitContextFlags(GLUT_FORWARD_COMPATIBLE);
  glutInitContextProfile(GLUT_CORE_PROFILE);
  glutCreateWindow("tesskit bench");
  glutHideWindow();
  glewExperimental = GL_TRUE;
  glewInit();
  glGetError();
  ShaderProgram program;
  if (!buildFromSource(program) || !program.saveBinary(kBinaryFile, &binaryFormat))
    std::printf("could not build and save the demo program\n");
}

// Each build gets sources the driver has not seen (a numbered comment line),
// so its shader cache cannot stand in for the compile: the cost of a first
// start.
void RefProgramFromSource(benchmark::State& state) {
  const char* const files[] = {"3.vsh", "3.fsh", "3.tcs", "3.tes", "3.gsh"};
  const GLenum types[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_TESS_CONTROL_SHADER,
                          GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER};
  std::string sources[5];
  for (int i = 0; i < 5; ++i) {
    DataBuffer file{stagePath(files[i])};
    sources[i].assign(reinterpret_cast<const char*>(file.getPtr(0)), size_t(file.getLength()));
  }
  static int build = 0;
  for (auto _ : state) {
    ShaderProgram program;
    bool ok = true;
    for (int i = 0; i < 5 && ok; ++i) {
      std::string text = sources[i] + "// build " + std::to_string(++build) + "\n";
      DataBuffer source(&text[0], int32_t(text.size()));
      ok = program.loadShader(&source, types[i]);
    }
    if (!ok || !program.link())
      state.SkipWithError("build failed");
    glFinish();
  }
}

void OursProgramFromBinary(benchmark::State& state) {
  for (auto _ : state) {
    ShaderProgram program;
    program.createProgram();
    if (!program.loadBinary(kBinaryFile, binaryFormat))
      state.SkipWithError("restore failed");
    glFinish();
  }
}

// The same restore, file already in memory: our operation against the two
// raw calls it wraps.
void OursLoadBinary(benchmark::State& state) {
  DataBuffer binary{std::string(kBinaryFile)};
  ShaderProgram program;
  program.createProgram();
  for (auto _ : state) {
    DataBuffer view(binary.getPtr(0), binary.getLength());
    if (!program.loadBinary(&view, binaryFormat))
      state.SkipWithError("restore failed");
  }
}

void RefRawProgramBinary(benchmark::State& state) {
  DataBuffer binary{std::string(kBinaryFile)};
  const GLuint program = glCreateProgram();
  for (auto _ : state) {
    glProgramBinary(program, binaryFormat, binary.getPtr(0), binary.getLength());
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
      state.SkipWithError("restore failed");
  }
  glDeleteProgram(program);
}

} // namespace

BENCHMARK(OursProgramFromBinary)->Name("Ours/ProgramFromBinary")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefProgramFromSource)->Name("Ref/ProgramFromSource")->Unit(benchmark::kMicrosecond);
BENCHMARK(OursLoadBinary)->Name("Ours/LoadBinary")->Unit(benchmark::kMicrosecond);
BENCHMARK(RefRawProgramBinary)->Name("Ref/RawProgramBinary")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  makeContextAndBinary();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
