#include <tesskit/util/atomic_file.h>

#include "real_function.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tesskit;

namespace {

// What the wrapped open, write and fsync below do besides forwarding to the
// real calls. Everything off by default; a test sets what it needs just
// before its write and AtomicFileCalls resets it.
struct Sync {
  bool folder;
  dev_t device;
  ino_t inode;
  ino_t targetInode; // what the watched path named at that moment (0: nothing)
};
struct Hooks {
  bool recordCreated = false;
  std::vector<std::string> created; // names opened with O_CREAT
  std::string linkTarget;           // the next temporary name becomes a link to it
  int failWrites = 0;               // so many writes fail with writeError
  int writeError = 0;
  size_t writeCap = 0; // when not 0, no write passes more bytes
  std::string watched; // when set, fsync calls are recorded
  std::vector<Sync> syncs;
  int fileSyncError = 0, folderSyncError = 0;
};
// Never destroyed: libc calls may come after the tests' statics are gone.
Hooks& hooks() {
  static Hooks* const h = new Hooks;
  return *h;
}

bool isOurTemporary(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (base.size() != 15 || base.compare(0, 9, ".tesskit-") != 0)
    return false;
  for (size_t i = 9; i < base.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(base[i])))
      return false;
  return true;
}

using OpenFunction = int (*)(const char*, int, ...);
int openHooked(OpenFunction real, const char* path, int flags, mode_t mode) {
  Hooks& h = hooks();
  if (flags & O_CREAT) {
    if (h.recordCreated)
      h.created.push_back(path);
    if (!h.linkTarget.empty() && isOurTemporary(path)) {
      // Someone else's link appears at the name just before the open.
      if (symlink(h.linkTarget.c_str(), path) != 0)
        ADD_FAILURE() << "cannot plant a link at " << path;
      h.linkTarget.clear();
    }
  }
  return real(path, flags, mode);
}

mode_t modeArgument(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE
             ? static_cast<mode_t>(va_arg(args, int))
             : 0;
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
  static const auto real = realFunction<OpenFunction>("open");
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  return openHooked(real, path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  static const auto real = realFunction<OpenFunction>("open64");
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  return openHooked(real, path, flags, mode);
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static const auto real = realFunction<ssize_t (*)(int, const void*, size_t)>("write");
  Hooks& h = hooks();
  if (h.failWrites > 0) {
    --h.failWrites;
    errno = h.writeError;
    return -1;
  }
  if (h.writeCap > 0 && size > h.writeCap)
    size = h.writeCap;
  return real(fd, data, size);
}

extern "C" int fsync(int fd) {
  static const auto real = realFunction<int (*)(int)>("fsync");
  Hooks& h = hooks();
  struct stat st;
  if (!h.watched.empty() && fstat(fd, &st) == 0) {
    struct stat named;
    const ino_t target = lstat(h.watched.c_str(), &named) == 0 ? named.st_ino : 0;
    const bool folder = S_ISDIR(st.st_mode);
    h.syncs.push_back({folder, st.st_dev, st.st_ino, target});
    if (const int error = folder ? h.folderSyncError : h.fileSyncError) {
      errno = error;
      return -1;
    }
  }
  return real(fd);
}

namespace {

class Folder {
public:
  Folder() {
    char pattern[] = "/tmp/atomicfile-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~Folder() { (void)!std::system(("rm -rf '" + path + "'").c_str()); }
  std::string at(const std::string& name) const { return path + "/" + name; }
  std::set<std::string> names() const {
    std::set<std::string> out;
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
          out.insert(entry->d_name);
      closedir(dir);
    }
    return out;
  }
  std::string path;
};

bool write(const std::string& path, const std::string& bytes, int* error = nullptr) {
  return writeFileAtomically(path.c_str(), bytes.data(), bytes.size(), error);
}

// Entries of /proc/self/fd: the open descriptors (and the one reading them).
int openDescriptors() {
  int n = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir))
      ++n;
    closedir(dir);
  }
  return n;
}

struct stat statOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

class AtomicFileCalls : public ::testing::Test {
protected:
  void SetUp() override { hooks() = Hooks(); }
  void TearDown() override { hooks() = Hooks(); }
};

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Runs the write in a child whose files may not grow past limit bytes; the
// write fails part-way with EFBIG. Returns the child's exit status:
// 0 when the write reported EFBIG, 1 when it reported success, 2 when it
// reported another error.
int writeWithSizeLimit(const std::string& path, const std::string& bytes, rlim_t limit) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_FSIZE, &cap);
    int error = 0;
    _exit(write(path, bytes, &error) ? 1 : error == EFBIG ? 0 : 2);
  }
  int status = -1;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(AtomicFile, WritesAndReplacesWholeFiles) {
  struct Case {
    const char* name;
    const char* old; // null: no file before
    std::string bytes;
  };
  const Case cases[] = {
      {"new file", nullptr, "fresh"},
      {"longer old content is gone", "older and much longer content", "new"},
      {"shorter old content is gone", "x", std::string("binary\0\xff bytes", 14)},
      {"empty write gives an empty file", "old", ""},
      {"large write", nullptr, randomBytes(3 << 20)},
  };
  const mode_t expectedMode = 0644 & ~currentUmask();
  for (const Case& c : cases) {
    Folder folder;
    const std::string path = folder.at("out.bin");
    if (c.old) {
      std::ofstream(path, std::ios::binary) << c.old;
      chmod(path.c_str(), 0600);
    }
    ASSERT_TRUE(write(path, c.bytes)) << c.name;
    EXPECT_EQ(readText(path), c.bytes) << c.name;
    EXPECT_EQ(folder.names(), std::set<std::string>{"out.bin"}) << c.name;
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0) << c.name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
    EXPECT_EQ(st.st_mode & 07777, expectedMode) << c.name;
  }
}

TEST(AtomicFile, WriteFailingPartWayKeepsTheOldFile) {
  Folder folder;
  const std::string path = folder.at("binary.dat");
  const std::string old = randomBytes(1000, 7);
  std::ofstream(path, std::ios::binary) << old;
  // The first 4096 bytes fit under the limit, the rest do not.
  EXPECT_EQ(writeWithSizeLimit(path, randomBytes(100000, 8), 4096), 0);
  EXPECT_EQ(readText(path), old);
  EXPECT_EQ(folder.names(), std::set<std::string>{"binary.dat"});
  // The same write without the limit succeeds.
  EXPECT_EQ(writeWithSizeLimit(path, randomBytes(100000, 8), RLIM_INFINITY), 1);
  EXPECT_EQ(readText(path), randomBytes(100000, 8));
}

TEST(AtomicFile, FailuresLeaveNothingBehind) {
  Folder folder;
  mkdir(folder.at("sub").c_str(), 0755);
  std::ofstream(folder.at("sub/kept"), std::ios::binary) << "kept";
  struct Case {
    const char* name;
    std::string path;
    int error;
  };
  const Case cases[] = {
      {"missing folder", folder.at("no/such/folder/x"), ENOENT},
      {"a folder", folder.at("sub"), EISDIR},
      {"below a regular file", folder.at("sub/kept/x"), ENOTDIR},
      {"empty path", "", EINVAL},
      {"a name too long", folder.at(std::string(NAME_MAX + 1, 'n')), ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    int error = 0;
    EXPECT_FALSE(write(c.path, "bytes", &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  int error = 0;
  EXPECT_FALSE(writeFileAtomically(nullptr, "x", 1, &error));
  EXPECT_EQ(error, EINVAL);
  error = 0;
  EXPECT_FALSE(writeFileAtomically(folder.at("null").c_str(), nullptr, 1, &error));
  EXPECT_EQ(error, EINVAL);
  EXPECT_EQ(folder.names(), std::set<std::string>{"sub"});
  EXPECT_EQ(readText(folder.at("sub/kept")), "kept");
}

TEST(AtomicFile, FolderWithoutWritePermissionFails) {
  Folder folder;
  const std::string path = folder.at("f");
  std::ofstream(path, std::ios::binary) << "old";
  chmod(folder.path.c_str(), 0555);
  // Root writes into any folder, so the write runs in a child that gives
  // root's rights up first.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(2);
    int error = 0;
    _exit(write(path, "new", &error) ? 1 : error == EACCES ? 0 : 3);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(folder.path.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: the write succeeded, 2: rights not given up, 3: not EACCES";
  EXPECT_EQ(readText(path), "old");
  EXPECT_EQ(folder.names(), std::set<std::string>{"f"});
}

TEST(AtomicFile, FilesThatAreNotRegularAreWrittenDirectly) {
  EXPECT_TRUE(write("/dev/null", "discarded"));
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  Folder folder;
  const std::string fifo = folder.at("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // More than a pipe holds, so the writer sees short writes and waits.
  const std::string bytes = randomBytes(1 << 20, 3);
  std::string received;
  std::thread reader([&] { received = readText(fifo); });
  EXPECT_TRUE(write(fifo, bytes));
  reader.join();
  EXPECT_EQ(received, bytes);
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(folder.names(), std::set<std::string>{"pipe"});
}

TEST(AtomicFile, SymbolicLinkToADeviceIsWrittenThrough) {
  Folder folder;
  const std::string link = folder.at("sink");
  ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
  EXPECT_TRUE(write(link, "discarded"));
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(AtomicFile, AFailedDirectWriteIsReported) {
  // /dev/full takes no byte: every write fails with ENOSPC.
  struct stat st;
  if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode))
    GTEST_SKIP() << "no /dev/full here";
  const int before = openDescriptors();
  int error = 0;
  EXPECT_FALSE(write("/dev/full", "bytes", &error));
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(openDescriptors(), before) << "the descriptor is closed";
}

// The temporary file sits beside the target under a short name of fixed
// length, recognisably ours, so every name the file system allows can be
// written.
TEST_F(AtomicFileCalls, TemporaryIsAShortNameOfOursBesideTheTarget) {
  Folder folder;
  const long longest = pathconf(folder.path.c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 16);
  const auto expectOurs = [](const std::string& folderPrefix) {
    ASSERT_FALSE(hooks().created.empty());
    for (const std::string& created : hooks().created) {
      EXPECT_TRUE(isOurTemporary(created)) << created;
      EXPECT_EQ(created.rfind('/') + 1, folderPrefix.size()) << created;
      EXPECT_EQ(created.compare(0, folderPrefix.size(), folderPrefix), 0) << created;
    }
  };
  for (const long length : {1L, longest - 7, longest - 6, longest}) {
    SCOPED_TRACE("a name of " + std::to_string(length) + " bytes");
    const std::string name(static_cast<size_t>(length), 'n');
    hooks().created.clear();
    hooks().recordCreated = true;
    int error = -1;
    EXPECT_TRUE(write(folder.at(name), "bytes", &error));
    hooks().recordCreated = false;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(readText(folder.at(name)), "bytes");
    EXPECT_EQ(folder.names(), std::set<std::string>{name});
    expectOurs(folder.path + "/");
    unlink(folder.at(name).c_str());
  }

  // A name without a folder part: the temporary file goes to the working
  // folder.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(folder.path.c_str()), 0);
  hooks().created.clear();
  hooks().recordCreated = true;
  const bool written = write("plain", "bytes");
  hooks().recordCreated = false;
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_TRUE(written);
  EXPECT_EQ(readText(folder.at("plain")), "bytes");
  EXPECT_EQ(folder.names(), std::set<std::string>{"plain"});
  expectOurs("");
}

// Someone else's link appears at the temporary name just before the open:
// the write must neither follow it (clobbering the link's target) nor
// rename it over the target, but take another name.
TEST_F(AtomicFileCalls, ALinkAtTheTemporaryNameIsNeverFollowed) {
  Folder folder;
  const std::string other = folder.at("other"), path = folder.at("out");
  std::ofstream(other, std::ios::binary) << "someone else's";
  hooks().linkTarget = other;
  hooks().recordCreated = true;
  int error = -1;
  ASSERT_TRUE(write(path, "ours", &error));
  EXPECT_EQ(error, 0);
  ASSERT_TRUE(hooks().linkTarget.empty()) << "no link was planted";
  EXPECT_EQ(readText(other), "someone else's");
  EXPECT_TRUE(S_ISREG(statOf(path).st_mode));
  EXPECT_EQ(readText(path), "ours");
  ASSERT_GE(hooks().created.size(), 2u) << "another name after the taken one";
  EXPECT_TRUE(S_ISLNK(statOf(hooks().created[0]).st_mode)) << "the link is left alone";
}

// True promises the new content under its name on the disk: the new file
// is flushed while the name still holds the old one, and the folder once
// the name holds the new file.
TEST_F(AtomicFileCalls, TheFileIsFlushedBeforeTheRenameAndTheFolderAfter) {
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "replacing a file" : "a new file");
    Folder folder;
    const std::string path = folder.at("out");
    if (old)
      std::ofstream(path, std::ios::binary) << "old";
    hooks().syncs.clear();
    hooks().watched = path;
    ASSERT_TRUE(write(path, "new"));
    hooks().watched.clear();
    const struct stat file = statOf(path), dir = statOf(folder.path);
    bool fileBefore = false, folderAfter = false;
    for (const Sync& sync : hooks().syncs) {
      const bool same = sync.device == file.st_dev;
      if (!sync.folder && same && sync.inode == file.st_ino && sync.targetInode != file.st_ino)
        fileBefore = true;
      if (sync.folder && same && sync.inode == dir.st_ino && sync.targetInode == file.st_ino)
        folderAfter = true;
    }
    EXPECT_TRUE(fileBefore) << "the new file flushed before the rename";
    EXPECT_TRUE(folderAfter) << "the folder flushed after the rename";
  }
}

TEST_F(AtomicFileCalls, InterruptedAndShortWritesGoOn) {
  struct Case {
    const char* name;
    int interrupted; // so many writes fail with EINTR first
    size_t cap;      // no write passes more bytes (0: any)
  };
  const Case cases[] = {
      {"one interrupted write", 1, 0},
      {"three interrupted writes", 3, 0},
      {"short writes", 0, 4093},
      {"short and interrupted writes", 2, 1000},
  };
  const std::string bytes = randomBytes(50000, 5);
  for (const Case& c : cases) {
    Folder folder;
    const std::string path = folder.at("out");
    hooks().failWrites = c.interrupted;
    hooks().writeError = EINTR;
    hooks().writeCap = c.cap;
    int error = -1;
    const bool written = write(path, bytes, &error);
    const int notFailed = hooks().failWrites;
    hooks() = Hooks();
    EXPECT_TRUE(written) << c.name;
    EXPECT_EQ(error, 0) << c.name;
    EXPECT_EQ(notFailed, 0) << c.name << ": the write never reached write()";
    EXPECT_TRUE(readText(path) == bytes) << c.name;
    EXPECT_EQ(folder.names(), std::set<std::string>{"out"}) << c.name;
  }
}

// Each failing step: its errno comes back, no descriptor stays open and no
// temporary file is left. Only a failure to flush the folder, after the
// rename, leaves the new content in place.
TEST_F(AtomicFileCalls, AFailedStepIsReportedAndReleasesEverything) {
  struct Case {
    const char* name;
    int writeError, fileSyncError, folderSyncError;
    const char* content; // afterwards
  };
  const Case cases[] = {
      {"write: no space", ENOSPC, 0, 0, "old"},
      {"write: I/O error", EIO, 0, 0, "old"},
      {"flushing the file", 0, EIO, 0, "old"},
      {"flushing the folder", 0, 0, EIO, "new"},
  };
  for (const Case& c : cases) {
    Folder folder;
    const std::string path = folder.at("out");
    std::ofstream(path, std::ios::binary) << "old";
    const int before = openDescriptors();
    Hooks& h = hooks();
    h.failWrites = c.writeError ? 1 : 0;
    h.writeError = c.writeError;
    h.watched = path;
    h.fileSyncError = c.fileSyncError;
    h.folderSyncError = c.folderSyncError;
    int error = 0;
    const bool written = write(path, "new", &error);
    h = Hooks();
    EXPECT_FALSE(written) << c.name;
    EXPECT_EQ(error, c.writeError | c.fileSyncError | c.folderSyncError) << c.name;
    EXPECT_EQ(openDescriptors(), before) << c.name << ": every descriptor is closed";
    EXPECT_EQ(readText(path), c.content) << c.name;
    EXPECT_EQ(folder.names(), std::set<std::string>{"out"}) << c.name << ": no temporary file";
  }
}
