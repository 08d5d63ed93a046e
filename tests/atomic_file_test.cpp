#include <tesskit/util/atomic_file.h>

#include "test_files.h"

#include <gtest/gtest.h>

#include <csignal>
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

using namespace tesskit;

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

bool write(const std::string& path, const std::string& bytes) {
  return writeFileAtomically(path.c_str(), bytes.data(), bytes.size());
}

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Runs the write in a child whose files may not grow past limit bytes; the
// write fails part-way with EFBIG. Returns the child's exit status:
// 0 when the write reported failure, 1 when it reported success.
int writeWithSizeLimit(const std::string& path, const std::string& bytes, rlim_t limit) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_FSIZE, &cap);
    _exit(write(path, bytes) ? 1 : 0);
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
  };
  const Case cases[] = {
      {"missing folder", folder.at("no/such/folder/x")},
      {"a folder", folder.at("sub")},
      {"below a regular file", folder.at("sub/kept/x")},
      {"empty path", ""},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(write(c.path, "bytes")) << c.name;
  EXPECT_FALSE(writeFileAtomically(nullptr, "x", 1));
  EXPECT_FALSE(writeFileAtomically(folder.at("null").c_str(), nullptr, 1));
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
    _exit(write(path, "new") ? 1 : 0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(folder.path.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write succeeded, 2: rights not given up";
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
