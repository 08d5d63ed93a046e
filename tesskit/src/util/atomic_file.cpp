#include <tesskit/util/atomic_file.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tesskit {

namespace {

// Writes every byte, going on after short writes and interrupted calls.
// 0, or the errno of the write that failed.
int writeAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const size_t chunk = size < size_t(SSIZE_MAX) ? size : size_t(SSIZE_MAX);
    const ssize_t n = ::write(fd, p, chunk);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return errno;
    if (n == 0)
      return EIO; // no progress and no reason: give up rather than spin
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// 0, or close's errno. Linux frees the descriptor even when close reports
// EINTR: never retry.
int closeChecked(int fd) { return ::close(fd) == 0 || errno == EINTR ? 0 : errno; }

// 0, or fsync's errno. EINVAL means the file system keeps nothing to flush
// for this file.
int flush(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR)
      return errno == EINVAL ? 0 : errno;
  }
  return 0;
}

// Creates "<prefix>.tesskit-XXXXXX" with six fresh characters, where prefix
// is the folder part of the target path ("" or ending in "/"). Created with
// open and mode 0644 rather than mkstemp (0600), so the umask and a folder's
// default ACL apply exactly as for any new file. O_EXCL never opens an
// existing name, not even a symbolic link's target.
int createTemporary(const std::string& prefix, std::string& name) {
  static std::atomic<unsigned> counter{0};
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long seed = (static_cast<unsigned long long>(now.tv_nsec) << 16) ^
                            static_cast<unsigned long long>(getpid()) ^
                            (static_cast<unsigned long long>(counter++) << 40);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix + ".tesskit-";
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      name += digits[(seed >> 33) % 62];
    }
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  return -1; // errno is still EEXIST
}

int writeDirectly(const char* path, const void* data, size_t size) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return errno;
  const int failure = writeAll(fd, data, size);
  const int closed = closeChecked(fd);
  return failure ? failure : closed;
}

// 0, or the errno of the step that failed.
int replace(const char* path, const void* data, size_t size) {
  if (!path || !*path || (size > 0 && !data))
    return EINVAL;
  struct stat st;
  if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode))
    return writeDirectly(path, data, size);

  const std::string target(path);
  const std::string prefix = target.substr(0, target.rfind('/') + 1);
  // Opened first, so that a folder that cannot be flushed fails the write
  // before anything changed.
  const int folder =
      ::open(prefix.empty() ? "." : prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0)
    return errno;
  std::string temporary;
  const int fd = createTemporary(prefix, temporary);
  if (fd < 0) {
    const int failure = errno;
    ::close(folder);
    return failure;
  }
  // The data reach the disk before the rename, so a crash cannot leave the
  // new name with missing bytes; the folder after it, so the name is there.
  int failure = writeAll(fd, data, size);
  if (!failure)
    failure = flush(fd);
  const int closed = closeChecked(fd);
  if (!failure)
    failure = closed;
  if (!failure && ::rename(temporary.c_str(), path) != 0)
    failure = errno;
  if (failure)
    ::unlink(temporary.c_str());
  else
    failure = flush(folder);
  ::close(folder);
  return failure;
}

} // namespace

bool writeFileAtomically(const char* path, const void* data, size_t size, int* error) {
  const int failure = replace(path, data, size);
  if (error)
    *error = failure;
  return failure == 0;
}

} // namespace tesskit
