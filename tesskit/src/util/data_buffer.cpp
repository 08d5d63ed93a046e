#include <tesskit/util/data_buffer.h>

#include <tesskit/util/atomic_file.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tesskit {

namespace {

// Reads exactly size bytes. One read may return fewer (Linux stops each at
// 0x7ffff000 bytes) or be interrupted, so it goes on until all are in; an
// error, or the end of the file before size bytes, is a failure.
bool readAll(int fd, uint8_t* out, size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, out, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    out += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

} // namespace

DataBuffer::DataBuffer(void* block, int32_t length_, Ownership ownership)
    : data(static_cast<uint8_t*>(block)), length(length_), owned(ownership == Ownership::Adopt) {}

DataBuffer::DataBuffer(const std::string& name) : fileName(name) {
  // "/" is already the native separator here, so the name stays as given.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return;
  struct stat st;
  // A file whose size does not fit the signed 32-bit length is unreadable.
  if (::fstat(fd, &st) != 0 || st.st_size < 0 || st.st_size > std::numeric_limits<int32_t>::max()) {
    ::close(fd);
    return;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  // malloc(0) may give null; a zero-byte file still gets a block.
  data = static_cast<uint8_t*>(std::malloc(size ? size : 1));
  if (!data) {
    ::close(fd);
    return;
  }
  if (readAll(fd, data, size)) {
    owned = true;
    length = static_cast<int32_t>(size);
  } else {
    std::free(data);
    data = nullptr;
    length = -1;
  }
  ::close(fd);
}

DataBuffer::~DataBuffer() {
  if (owned)
    std::free(data);
}

DataBuffer::DataBuffer(DataBuffer&& other) noexcept
    : data(std::exchange(other.data, nullptr)), length(std::exchange(other.length, 0)),
      pos(std::exchange(other.pos, 0)), fileName(std::move(other.fileName)),
      owned(std::exchange(other.owned, false)) {
  other.fileName.clear();
}

DataBuffer& DataBuffer::operator=(DataBuffer&& other) noexcept {
  if (this != &other) {
    if (owned)
      std::free(data);
    data = std::exchange(other.data, nullptr);
    length = std::exchange(other.length, 0);
    pos = std::exchange(other.pos, 0);
    fileName = std::move(other.fileName);
    other.fileName.clear();
    owned = std::exchange(other.owned, false);
  }
  return *this;
}

uint8_t* DataBuffer::getPtr(int32_t offset) const {
  if (offset < 0 || offset >= length)
    return nullptr;
  return data + offset;
}

int32_t DataBuffer::read(void* destination, int32_t count) {
  if (atEnd())
    return -1;
  if (count < 0)
    count = 0;
  if (count > length - pos)
    count = length - pos;
  std::memcpy(destination, data + pos, static_cast<size_t>(count));
  pos += count;
  return count;
}

bool DataBuffer::getString(std::string& out, int delimiter) {
  if (atEnd())
    return false;
  // Only 7-bit delimiters match; anything else returns the rest in one piece.
  const int match = (delimiter >= 0 && delimiter <= 127) ? delimiter : -1;
  const int32_t start = pos;
  while (pos < length && static_cast<int>(data[pos]) != match)
    ++pos;
  out.assign(reinterpret_cast<const char*>(data + start), static_cast<size_t>(pos - start));
  if (pos < length)
    ++pos;
  if (delimiter == '\r' && pos < length && data[pos] == '\n')
    ++pos;
  return true;
}

bool DataBuffer::saveToFile(const char* name, int* error) const {
  // A failed read leaves a negative length and no block: write no bytes.
  const size_t size = length > 0 ? static_cast<size_t>(length) : 0;
  return writeFileAtomically(name, data, size, error);
}

} // namespace tesskit
