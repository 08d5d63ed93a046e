#include <tesskit/util/atomic_file.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tesskit {

namespace {

// Writes every byte, going on after short writes and interrupted calls.
bool writeAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const size_t chunk = size < size_t(SSIZE_MAX) ? size : size_t(SSIZE_MAX);
    const ssize_t n = ::write(fd, p, chunk);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool closeChecked(int fd) {
  // Linux frees the descriptor even when close reports EINTR: never retry.
  return ::close(fd) == 0 || errno == EINTR;
}

// Creates "<path>.XXXXXX" with six fresh characters. Created with open and
// mode 0644 rather than mkstemp (0600), so the umask and a folder's default
// ACL apply exactly as for any new file.
int createTemporary(const std::string& path, std::string& name) {
  static std::atomic<unsigned> counter{0};
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long seed = (static_cast<unsigned long long>(now.tv_nsec) << 16) ^
                            static_cast<unsigned long long>(getpid()) ^
                            (static_cast<unsigned long long>(counter++) << 40);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = path + '.';
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      name += digits[(seed >> 33) % 62];
    }
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  return -1;
}

bool writeDirectly(const char* path, const void* data, size_t size) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool written = writeAll(fd, data, size);
  return closeChecked(fd) && written;
}

} // namespace

bool writeFileAtomically(const char* path, const void* data, size_t size) {
  if (!path || !*path || (size > 0 && !data))
    return false;
  struct stat st;
  if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode))
    return writeDirectly(path, data, size);

  std::string temporary;
  const int fd = createTemporary(path, temporary);
  if (fd < 0)
    return false;
  // The data reach the disk before the rename, so a crash cannot leave the
  // new name with missing bytes.
  bool ok = writeAll(fd, data, size) && (::fsync(fd) == 0 || errno == EINVAL);
  ok = closeChecked(fd) && ok;
  ok = ok && ::rename(temporary.c_str(), path) == 0;
  if (!ok)
    ::unlink(temporary.c_str());
  return ok;
}

} // namespace tesskit
