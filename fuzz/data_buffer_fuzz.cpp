// DataBuffer::getString and read over arbitrary bytes: the pieces and the
// consumed delimiters account for every byte, in order.
#include "fuzz_check.h"
#include <tesskit/util/data_buffer.h>

#include <string>
#include <vector>

using namespace tesskit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  // First byte: the delimiter (0..239, or -1 for the top bytes); second: read sizes.
  const int delimiter = data[0] >= 0xF0 ? -1 : data[0];
  const int step = data[1] % 17;
  std::vector<uint8_t> bytes(data + 2, data + size);
  const int32_t length = static_cast<int32_t>(bytes.size());
  const bool matches = delimiter >= 0 && delimiter <= 127;

  DataBuffer buffer(bytes.data(), length);
  std::string piece = "before";
  size_t covered = 0;
  int pieces = 0;
  while (buffer.getString(piece, delimiter)) {
    ++pieces;
    const int32_t pos = buffer.getPos();
    FUZZ_CHECK(pos > 0 && pos <= length);
    // The piece is the input at its place, free of the delimiter.
    FUZZ_CHECK(piece.compare(0, piece.size(), reinterpret_cast<const char*>(bytes.data()) + covered,
                             piece.size()) == 0);
    if (matches)
      FUZZ_CHECK(piece.find(static_cast<char>(delimiter)) == std::string::npos);
    size_t consumed = covered + piece.size();
    if (consumed < size_t(length)) {
      FUZZ_CHECK(matches && bytes[consumed] == delimiter);
      ++consumed;
      if (delimiter == '\r' && consumed < size_t(length) && bytes[consumed] == '\n')
        ++consumed;
    }
    FUZZ_CHECK(consumed == size_t(pos));
    covered = consumed;
  }
  FUZZ_CHECK(covered == size_t(length) && buffer.atEnd());
  if (pieces == 0)
    FUZZ_CHECK(piece == "before"); // at the end the output is left alone
  if (!matches)
    FUZZ_CHECK(pieces == (length > 0 ? 1 : 0));

  // read() in steps gives the bytes back unchanged.
  DataBuffer again(bytes.data(), length);
  std::vector<uint8_t> copy;
  uint8_t chunk[16];
  for (int32_t got; (got = again.read(chunk, step)) >= 0;) {
    FUZZ_CHECK(got <= step);
    copy.insert(copy.end(), chunk, chunk + got);
    if (got == 0)
      break;
  }
  FUZZ_CHECK(step == 0 || copy == bytes);
  FUZZ_CHECK(again.getPtr(length) == nullptr && again.getPtr(-1) == nullptr);
  return 0;
}
