// Program binaries on the real driver: building the demo's program from
// source against restoring it from a saved binary, and our restore against
// the raw GL calls.
#include <tesskit/shaders/shader_program.h>
#include <tesskit/util/data_buffer.h>

#include "demo_program.h"
#include "gl_context.h"
#include "stages.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace tesskit;

namespace {

const char* const kBinaryFile = "/tmp/tesskit-bench-program.bin";

bool buildFromSource(ShaderProgram& program) { return loadDemoStages(program) && program.link(); }

GLenum binaryFormat = 0;

void makeContextAndBinary() {
  ensureGlContext();
  ShaderProgram program;
  if (!buildFromSource(program) || !program.saveBinary(kBinaryFile, &binaryFormat))
    std::printf("could not build and save the demo program\n");
}

// Each build gets sources the driver has not seen (a numbered comment line),
// so its shader cache cannot stand in for the compile: the cost of a first
// start.
void RefProgramFromSource(benchmark::State& state) {
  std::string sources[5];
  for (int i = 0; i < 5; ++i) {
    DataBuffer file{demoShaderPath(kDemoStages[i].fileName)};
    sources[i].assign(reinterpret_cast<const char*>(file.getPtr(0)), size_t(file.getLength()));
  }
  static int build = 0;
  for (auto _ : state) {
    ShaderProgram program;
    bool ok = true;
    for (int i = 0; i < 5 && ok; ++i) {
      std::string text = sources[i] + "// build " + std::to_string(++build) + "\n";
      DataBuffer source(&text[0], int32_t(text.size()));
      ok = program.loadShader(&source, kDemoStages[i].type);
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
