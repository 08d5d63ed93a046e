#include <tesskit/util/data_buffer.h>

#include "real_function.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tesskit;

namespace {

// What the wrapped read below does besides forwarding to the real read.
// Everything off by default; a test sets what it needs just before it reads
// and resets it afterwards.
struct ReadHooks {
  std::string resize;     // before the next read, this file is cut or grown
  off_t resizeLength = 0; // to this length
  int interrupted = 0;    // so many reads fail with EINTR
  size_t cap = 0;         // no read returns more bytes (0: any)
  int error = 0;          // every read fails with this errno
};
// Never destroyed: libc calls may come after the tests' statics are gone.
ReadHooks& readHooks() {
  static ReadHooks* const h = new ReadHooks;
  return *h;
}

} // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static const auto real = realFunction<ssize_t (*)(int, void*, size_t)>("read");
  ReadHooks& h = readHooks();
  if (!h.resize.empty()) {
    if (truncate(h.resize.c_str(), h.resizeLength) != 0)
      ADD_FAILURE() << "cannot resize " << h.resize;
    h.resize.clear();
  }
  if (h.error) {
    errno = h.error;
    return -1;
  }
  if (h.interrupted > 0) {
    --h.interrupted;
    errno = EINTR;
    return -1;
  }
  if (h.cap > 0 && size > h.cap)
    size = h.cap;
  return real(fd, buffer, size);
}

namespace {

// A fresh temporary folder, removed with its files afterwards.
class TempDir {
public:
  TempDir() {
    char pattern[] = "/tmp/databuffer-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { (void)!std::system(("rm -rf '" + path + "'").c_str()); }
  std::string file(const std::string& name, const std::string& bytes) const {
    const std::string full = path + "/" + name;
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }
  std::string path;
};

std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct GetStringCase {
  const char* name;
  std::string bytes;
  int delimiter;
  std::vector<std::string> pieces; // then false
};

} // namespace

TEST(DataBuffer, GetStringSplitsAtTheDelimiter) {
  const GetStringCase cases[] = {
      {"two lines", "a\nb", '\n', {"a", "b"}},
      {"final delimiter gives no empty line", "a\n", '\n', {"a"}},
      {"single delimiter", "\n", '\n', {""}},
      {"CRLF with CR delimiter", "a\r\nb", '\r', {"a", "b"}},
      {"CRLF with LF delimiter", "a\r\nb", '\n', {"a\r", "b"}},
      {"empty lines kept", "\n\nx", '\n', {"", "", "x"}},
      {"delimiter of 128 matches no byte",
       "a\x80"
       "b\n",
       0x80,
       {"a\x80"
        "b\n"}},
      {"negative delimiter matches no byte",
       "a\xff"
       "b",
       -1,
       {"a\xff"
        "b"}},
      {"byte above 0x7F is data", "\xc3\xa9\nz", '\n', {"\xc3\xa9", "z"}},
  };
  for (const GetStringCase& c : cases) {
    std::string bytes = c.bytes;
    DataBuffer buffer(&bytes[0], static_cast<int32_t>(bytes.size()));
    std::string out;
    for (const std::string& piece : c.pieces) {
      ASSERT_TRUE(buffer.getString(out, c.delimiter)) << c.name;
      EXPECT_EQ(out, piece) << c.name;
    }
    EXPECT_FALSE(buffer.getString(out, c.delimiter)) << c.name;
    EXPECT_TRUE(buffer.atEnd()) << c.name;
  }
}

TEST(DataBuffer, GetStringAtEndKeepsOutput) {
  char byte = 'x';
  DataBuffer buffer(&byte, 1);
  std::string out;
  ASSERT_TRUE(buffer.getString(out, '\n'));
  out = "previous";
  EXPECT_FALSE(buffer.getString(out, '\n'));
  EXPECT_EQ(out, "previous");
}

TEST(DataBuffer, GetPtrRejectsOffsetsOutsideTheBlock) {
  char bytes[4] = {1, 2, 3, 4};
  DataBuffer buffer(bytes, 4);
  EXPECT_EQ(buffer.getPtr(0), reinterpret_cast<uint8_t*>(bytes));
  EXPECT_EQ(buffer.getPtr(3), reinterpret_cast<uint8_t*>(bytes + 3));
  EXPECT_EQ(buffer.getPtr(4), nullptr);
  EXPECT_EQ(buffer.getPtr(-1), nullptr);
  DataBuffer empty(bytes, 0);
  EXPECT_EQ(empty.getPtr(0), nullptr);
  EXPECT_TRUE(empty.atEnd());
}

TEST(DataBuffer, ReadStopsAtTheEnd) {
  char bytes[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  DataBuffer buffer(bytes, 6);
  char out[16] = {};
  ASSERT_EQ(buffer.read(out, 2), 2);
  EXPECT_EQ(buffer.getPos(), 2);
  EXPECT_EQ(buffer.getCurPtr(), reinterpret_cast<uint8_t*>(bytes + 2));
  EXPECT_EQ(buffer.read(out, 10), 4);
  EXPECT_EQ(std::string(out, 4), "cdef");
  EXPECT_EQ(buffer.read(out, 10), -1);
}

TEST(DataBuffer, ReadsAWholeFile) {
  TempDir dir;
  const std::string name = dir.file("shader.txt", std::string("line\r\n\0bin\xff", 11));
  DataBuffer buffer(name);
  ASSERT_TRUE(buffer.isOk());
  EXPECT_EQ(buffer.getLength(), 11);
  EXPECT_EQ(buffer.getPos(), 0);
  // On Linux "/" is the native separator, so the name is kept as given.
  EXPECT_EQ(buffer.getFileName(), name);
  EXPECT_EQ(std::memcmp(buffer.getPtr(0), "line\r\n\0bin\xff", 11), 0);
}

TEST(DataBuffer, FileFailures) {
  TempDir dir;
  {
    DataBuffer missing(dir.path + "/missing.vsh");
    EXPECT_FALSE(missing.isOk());
    EXPECT_EQ(missing.getLength(), 0);
    EXPECT_EQ(missing.getPos(), 0);
    EXPECT_EQ(missing.getFileName(), dir.path + "/missing.vsh");
  }
  {
    DataBuffer empty(dir.file("empty", ""));
    EXPECT_TRUE(empty.isOk());
    EXPECT_EQ(empty.getLength(), 0);
    EXPECT_TRUE(empty.atEnd());
  }
  {
    // A folder opens but cannot be read: no block and a negative length,
    // which every reader treats as empty.
    DataBuffer folder(dir.path);
    EXPECT_FALSE(folder.isOk());
    EXPECT_LT(folder.getLength(), 0);
    EXPECT_TRUE(folder.atEnd());
    EXPECT_EQ(folder.getPtr(0), nullptr);
    std::string out = "kept";
    EXPECT_FALSE(folder.getString(out, '\n'));
    EXPECT_EQ(out, "kept");
    char byte;
    EXPECT_EQ(folder.read(&byte, 1), -1);
  }
}

// One read may return fewer bytes than asked (Linux stops each at
// 0x7ffff000) or be interrupted: the whole file still comes in.
TEST(DataBuffer, ReadsAWholeFileThroughShortAndInterruptedReads) {
  struct Case {
    const char* name;
    int interrupted;
    size_t cap;
  };
  const Case cases[] = {
      {"one interrupted read", 1, 0},
      {"short reads", 0, 7},
      {"short and interrupted reads", 3, 4096},
  };
  TempDir dir;
  const std::string bytes = randomBytes(100000, 9);
  const std::string name = dir.file("big", bytes);
  for (const Case& c : cases) {
    readHooks().interrupted = c.interrupted;
    readHooks().cap = c.cap;
    DataBuffer buffer(name);
    readHooks() = ReadHooks();
    ASSERT_TRUE(buffer.isOk()) << c.name;
    ASSERT_EQ(buffer.getLength(), static_cast<int32_t>(bytes.size())) << c.name;
    EXPECT_EQ(std::memcmp(buffer.getPtr(0), bytes.data(), bytes.size()), 0) << c.name;
  }
}

// The size is taken when the file is opened. A file that ends before it, or
// a read that fails, gives no block and a negative length; bytes added
// meanwhile are left out.
TEST(DataBuffer, AFileThatShrinksOrCannotBeReadIsRefused) {
  struct Case {
    const char* name;
    off_t resizeTo; // before the first read (-1: left alone)
    int error;      // of every read
    bool loaded;
  };
  const Case cases[] = {
      {"shrinks", 400, 0, false},
      {"becomes empty", 0, 0, false},
      {"read error", -1, EIO, false},
      {"grows", 5000, 0, true},
  };
  TempDir dir;
  const std::string bytes = randomBytes(1000, 4);
  for (const Case& c : cases) {
    const std::string name = dir.file("changing", bytes);
    if (c.resizeTo >= 0) {
      readHooks().resize = name;
      readHooks().resizeLength = c.resizeTo;
    }
    readHooks().error = c.error;
    DataBuffer buffer(name);
    readHooks() = ReadHooks();
    EXPECT_EQ(buffer.isOk(), c.loaded) << c.name;
    if (c.loaded) {
      ASSERT_EQ(buffer.getLength(), static_cast<int32_t>(bytes.size())) << c.name;
      EXPECT_EQ(std::memcmp(buffer.getPtr(0), bytes.data(), bytes.size()), 0) << c.name;
    } else {
      EXPECT_LT(buffer.getLength(), 0) << c.name;
      EXPECT_EQ(buffer.getPtr(0), nullptr) << c.name;
      EXPECT_TRUE(buffer.atEnd()) << c.name;
    }
  }
}

TEST(DataBuffer, FileTooLargeForTheLengthIsUnreadable) {
  TempDir dir;
  const std::string name = dir.path + "/huge";
  const int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Sparse: 2 GiB of holes take no space.
  ASSERT_EQ(ftruncate(fd, off_t(1) << 31), 0);
  close(fd);
  DataBuffer buffer(name);
  EXPECT_FALSE(buffer.isOk());
  EXPECT_EQ(buffer.getLength(), 0);
}

TEST(DataBuffer, SaveToFileWritesTheWholeBlock) {
  TempDir dir;
  char bytes[5] = {'h', 'e', 'l', 'l', 'o'};
  DataBuffer buffer(bytes, 5);
  char skip[3];
  buffer.read(skip, 3);
  const std::string name = dir.path + "/out.bin";
  dir.file("out.bin", "older and longer content");
  ASSERT_TRUE(buffer.saveToFile(name.c_str()));
  EXPECT_EQ(readFile(name), "hello");
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  int error = 0;
  EXPECT_FALSE(buffer.saveToFile((dir.path + "/no/such/folder/x").c_str(), &error));
  EXPECT_EQ(error, ENOENT) << "the reason comes back";
}

TEST(DataBuffer, SaveNeverLeavesAPartialFile) {
  TempDir dir;
  const std::string name = dir.file("program.bin", "the old binary, kept whole");
  std::string bytes(64 * 1024, 'n');
  DataBuffer buffer(&bytes[0], static_cast<int32_t>(bytes.size()));
  // A child whose files may not grow past 1000 bytes: the write stops there
  // with EFBIG (SIGXFSZ ignored), as on a full disk.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit cap{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &cap);
    int error = 0;
    _exit(buffer.saveToFile(name.c_str(), &error) ? 1 : error == EFBIG ? 0 : 2);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the failed save reported true, 2: not EFBIG";
  EXPECT_EQ(readFile(name), "the old binary, kept whole");
  std::set<std::string> names;
  DIR* folder = opendir(dir.path.c_str());
  ASSERT_NE(folder, nullptr);
  while (dirent* entry = readdir(folder))
    if (entry->d_name[0] != '.')
      names.insert(entry->d_name);
  closedir(folder);
  EXPECT_EQ(names, std::set<std::string>{"program.bin"}) << "no temporary file is left";

  EXPECT_TRUE(buffer.saveToFile("/dev/null")) << "a device is written directly";
  struct stat st;
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(DataBuffer, SaveAfterFailedReadWritesNothing) {
  TempDir dir;
  DataBuffer folder(dir.path);
  ASSERT_LT(folder.getLength(), 0);
  const std::string name = dir.path + "/copy";
  EXPECT_TRUE(folder.saveToFile(name.c_str()));
  EXPECT_EQ(readFile(name), "");
}

TEST(DataBuffer, OwnershipOfBlocks) {
  // A view never frees the caller's block; an adopted block is freed with
  // the buffer (checked for leaks and double frees by the valgrind run).
  char caller[3] = {'a', 'b', 'c'};
  { DataBuffer view(caller, 3); }
  EXPECT_EQ(caller[0], 'a');
  void* block = std::malloc(8);
  std::memset(block, 7, 8);
  { DataBuffer adopted(block, 8, DataBuffer::Ownership::Adopt); }
  TempDir dir;
  const std::string name = dir.file("f", "abc");
  for (int i = 0; i < 3; ++i) {
    DataBuffer file(name);
    // Views into another buffer's block, as a composite file's sections are.
    DataBuffer section(file.getPtr(1), 2);
    std::string out;
    EXPECT_TRUE(section.getString(out, '\n'));
    EXPECT_EQ(out, "bc");
  }
}

static_assert(std::is_nothrow_move_constructible_v<DataBuffer> &&
              std::is_nothrow_move_assignable_v<DataBuffer>);
static_assert(!std::is_copy_constructible_v<DataBuffer> && !std::is_copy_assignable_v<DataBuffer>);

TEST(DataBuffer, MoveHandsTheBlockOver) {
  // Leaks and double frees would show in the valgrind run of these tests.
  TempDir dir;
  const std::string name = dir.file("f", "line one\nline two");
  DataBuffer read(name);
  std::string line;
  ASSERT_TRUE(read.getString(line, '\n'));
  const uint8_t* block = read.getPtr(0);

  DataBuffer moved(std::move(read));
  EXPECT_EQ(moved.getPtr(0), block) << "the same block, not a copy";
  EXPECT_EQ(moved.getLength(), 17);
  EXPECT_EQ(moved.getPos(), 9);
  EXPECT_EQ(moved.getFileName(), name);
  ASSERT_TRUE(moved.getString(line, '\n'));
  EXPECT_EQ(line, "line two");
  // The moved-from buffer is empty and frees nothing.
  EXPECT_FALSE(read.isOk());
  EXPECT_EQ(read.getLength(), 0);
  EXPECT_EQ(read.getPos(), 0);
  EXPECT_EQ(read.getFileName(), "");
  EXPECT_TRUE(read.atEnd());

  // Move assignment frees the adopted block the target held.
  DataBuffer target(std::malloc(32), 32, DataBuffer::Ownership::Adopt);
  target = std::move(moved);
  EXPECT_EQ(target.getPtr(0), block);
  EXPECT_FALSE(moved.isOk());
  DataBuffer& alias = target;
  target = std::move(alias); // self-move keeps the block
  EXPECT_EQ(target.getPtr(0), block);

  // In a vector that grows, each block stays with its buffer.
  std::vector<DataBuffer> buffers;
  std::vector<const uint8_t*> blocks;
  for (int i = 0; i < 20; ++i) {
    void* adopted = std::malloc(4);
    std::memset(adopted, i, 4);
    blocks.push_back(static_cast<uint8_t*>(adopted));
    buffers.emplace_back(adopted, 4, DataBuffer::Ownership::Adopt);
  }
  for (size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(buffers[i].getPtr(0), blocks[i]) << i;
    EXPECT_EQ(*buffers[i].getPtr(3), i) << i;
  }
  // A view moves as a view: the caller's block is never freed.
  char caller[2] = {'v', 'w'};
  {
    DataBuffer view(caller, 2);
    DataBuffer other(std::move(view));
  }
  EXPECT_EQ(caller[0], 'v');
}
