// The composite section scan against a plain memchr line count over the same
// ~1 MiB of generated text.
#include <tesskit/shaders/composite_scan.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using namespace tesskit;

namespace {

const std::string& compositeText() {
  static const std::string text = [] {
    const char* headers[] = {"--vertex",      "--Fragment", "-- geometry",
                             "--tesscontrol", "--tesseval", "--unknown"};
    std::string t;
    for (int section = 0; t.size() < (1u << 20); ++section) {
      t += headers[section % 6];
      t += "\n";
      for (int line = 0; line < 40; ++line)
        t += "    vec4 value" + std::to_string(line) + " = texture(sampler, uv * " +
             std::to_string(section) + ".0);\n";
      t += "\n";
    }
    return t;
  }();
  return text;
}

void OursCompositeScan(benchmark::State& state) {
  const std::string& t = compositeText();
  for (auto _ : state) {
    CompositeSections sections =
        scanComposite(reinterpret_cast<const uint8_t*>(t.data()), int32_t(t.size()), 0);
    benchmark::DoNotOptimize(sections);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(t.size()));
}

void RefMemchrLines(benchmark::State& state) {
  const std::string& t = compositeText();
  for (auto _ : state) {
    size_t lines = 0;
    const char* p = t.data();
    const char* end = p + t.size();
    while (const void* nl = std::memchr(p, '\n', size_t(end - p))) {
      ++lines;
      p = static_cast<const char*>(nl) + 1;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(t.size()));
}

} // namespace

BENCHMARK(OursCompositeScan)->Name("Ours/CompositeScan");
BENCHMARK(RefMemchrLines)->Name("Ref/MemchrLines");
BENCHMARK_MAIN();
