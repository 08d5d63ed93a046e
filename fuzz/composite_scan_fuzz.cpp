// The section scan against a line-by-line transcription of its rules built
// on DataBuffer::getString, plus the shape of every range it returns.
#include "fuzz_check.h"
#include <tesskit/shaders/composite_scan.h>
#include <tesskit/util/data_buffer.h>
#include <tesskit/util/string_utils.h>

#include <string>

using namespace tesskit;

namespace {

CompositeSections reference(std::string& text) {
  DataBuffer buffer(&text[0], static_cast<int32_t>(text.size()));
  CompositeSections sections;
  SectionRange open;
  int current = -1;
  auto close = [&] {
    if (open.end > open.start && current >= 0)
      sections.ranges[current] = open;
  };
  std::string line;
  while (buffer.getString(line, '\n')) {
    if (line.size() >= 2 && line[0] == '-' && line[1] == '-') {
      close();
      open.start = open.end = buffer.getPos();
      current = -1;
      const std::string name = toLower(trim(line.substr(2)));
      for (int k = 0; k < kCompositeStageCount && current < 0; ++k)
        if (name == kShaderStages[k].keyword)
          current = k;
    } else {
      open.end = buffer.getPos();
    }
  }
  close();
  return sections;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const int32_t length = static_cast<int32_t>(size);
  const CompositeSections got = scanComposite(data, length, 0);
  const CompositeSections want = reference(text);
  for (int k = 0; k < kCompositeStageCount; ++k) {
    const SectionRange& r = got.ranges[k];
    FUZZ_CHECK(r.start == want.ranges[k].start && r.end == want.ranges[k].end);
    if (r.empty())
      continue;
    // Inside the input, right after a header line that names this stage.
    FUZZ_CHECK(r.start > 0 && r.end <= length && r.start < r.end);
    const size_t start = static_cast<size_t>(r.start), end = static_cast<size_t>(r.end);
    FUZZ_CHECK(text[start - 1] == '\n');
    const size_t headerStart =
        text.rfind('\n', start - 2) == std::string::npos ? 0 : text.rfind('\n', start - 2) + 1;
    FUZZ_CHECK(text.compare(headerStart, 2, "--") == 0);
    FUZZ_CHECK(compositeKeyword(text.substr(headerStart + 2, start - 1 - headerStart - 2)) == k);
    // Whole lines, none of them a header.
    FUZZ_CHECK(r.end == length || text[end - 1] == '\n');
    for (size_t p = start; p < end;) {
      FUZZ_CHECK(!(p + 1 < size && text[p] == '-' && text[p + 1] == '-'));
      const size_t newline = text.find('\n', p);
      if (newline == std::string::npos)
        break;
      p = newline + 1;
    }
  }
  return 0;
}
