// Change detection by file status: edits, replacements, removals, files
// behind symbolic links, several changes at once, a change reported once,
// and a new set of files replacing the old one.
#include "tessview/core/file_watch.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace tessview;

namespace {

class TessviewFileWatch : public ::testing::Test {
protected:
  void SetUp() override {
    dir = freshTestFolder("tessview-watch");
    a = (dir / "a.vert").string();
    b = (dir / "b.frag").string();
    write(a, "one");
    write(b, "two");
  }
  void TearDown() override { fs::remove_all(dir); }
  static void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Sets a file's modification time, so tests need not wait for the clock.
  static void touch(const std::string& path, long long seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  static struct stat statOf(const std::string& path) {
    struct stat st = {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
  }
  // Puts a file's (or folder's) modification time back to the one in st,
  // as a file system with coarse time stamps would show it.
  static void restoreTime(const std::string& path, const struct stat& st) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  fs::path dir;
  std::string a, b;
};

} // namespace

TEST_F(TessviewFileWatch, StampsTimeSizeAndInode) {
  const FileStamp stamp = stampOf(a);
  const struct stat st = statOf(a);
  EXPECT_TRUE(stamp.exists);
  EXPECT_EQ(stamp.size, 3);
  EXPECT_EQ(stamp.inode, st.st_ino);
  EXPECT_EQ(stamp.mtimeNs, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec);
  EXPECT_FALSE(stampOf((dir / "none").string()).exists);

  // A symbolic link stands for its target.
  const std::string link = (dir / "link.vert").string();
  ASSERT_EQ(::symlink(a.c_str(), link.c_str()), 0);
  EXPECT_EQ(stampOf(link), stamp);
}

TEST_F(TessviewFileWatch, SeesEveryKindOfChangeOnce) {
  const std::string target = (dir / "target.geom").string();
  const std::string link = (dir / "link.geom").string();
  write(target, "three");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  FileWatch watch;
  watch.watch({a, b, link});
  EXPECT_FALSE(watch.changed()) << "nothing changed yet";

  touch(a, 1000); // the time alone
  EXPECT_TRUE(watch.changed());
  EXPECT_FALSE(watch.changed()) << "one change is reported once";

  // The size alone: rewritten in place, with the time put back.
  const struct stat before = statOf(b);
  write(b, "longer");
  restoreTime(b, before);
  const struct stat after = statOf(b);
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  ASSERT_NE(after.st_size, before.st_size);
  EXPECT_TRUE(watch.changed());
  EXPECT_FALSE(watch.changed());

  // Same size and time, but a new file renamed over the old one (as editors save).
  const std::string temp = (dir / "new").string();
  write(temp, "one");
  touch(temp, 1000);
  const FileStamp old = stampOf(a);
  ASSERT_EQ(std::rename(temp.c_str(), a.c_str()), 0);
  ASSERT_NE(stampOf(a).inode, old.inode);
  EXPECT_TRUE(watch.changed());
  EXPECT_FALSE(watch.changed());

  // A watched link whose target changes (the link itself stays as it was).
  touch(target, 2000);
  EXPECT_TRUE(watch.changed());
  EXPECT_FALSE(watch.changed());

  fs::remove(b); // removal, then the file back
  EXPECT_TRUE(watch.changed());
  EXPECT_FALSE(watch.changed());
  write(b, "two");
  EXPECT_TRUE(watch.changed());
}

TEST_F(TessviewFileWatch, RecordsEveryFileThatChanged) {
  FileWatch watch;
  watch.watch({a, b});
  touch(a, 1000);
  touch(b, 1000);
  EXPECT_TRUE(watch.changed());
  EXPECT_FALSE(watch.changed()) << "both new stamps were recorded by the first call";

  touch(a, 2000); // one file, then the other
  EXPECT_TRUE(watch.changed());
  touch(b, 2000);
  EXPECT_TRUE(watch.changed()) << "the second file is still watched";
  EXPECT_FALSE(watch.changed());
}

TEST_F(TessviewFileWatch, ANewSetReplacesTheOldOne) {
  const std::string c = (dir / "c.tese").string();
  write(c, "three");
  FileWatch watch;
  watch.watch({a, b});
  watch.watch({b, c});
  EXPECT_FALSE(watch.changed()) << "the new files are compared with their own stamps";
  touch(a, 1000);
  EXPECT_FALSE(watch.changed()) << "a file of the old set is no longer watched";
  touch(c, 1000);
  EXPECT_TRUE(watch.changed());
  EXPECT_FALSE(watch.changed());
}

namespace {

bool vertOrFrag(const std::string& name) {
  return name.size() > 5 && (name.compare(name.size() - 5, 5, ".vert") == 0 ||
                             name.compare(name.size() - 5, 5, ".frag") == 0);
}

} // namespace

// A folder's files: which there are, by name, and each one's stamp. The
// folder's own time is put back after each change, as a file system with
// coarse time stamps can show it.
TEST_F(TessviewFileWatch, SeesFilesOfAFolderComeAndGo) {
  const std::string folder = dir.string();
  const std::string c = (dir / "c.frag").string();
  FileWatch watch;
  watch.watchFolder(folder, vertOrFrag);
  EXPECT_FALSE(watch.changed()) << "nothing changed yet";

  struct stat before = statOf(folder);
  write(c, "three"); // added
  restoreTime(folder, before);
  EXPECT_TRUE(watch.changed());
  EXPECT_FALSE(watch.changed()) << "one change is reported once";

  touch(c, 1000); // an added file is watched too
  EXPECT_TRUE(watch.changed());
  EXPECT_FALSE(watch.changed());

  before = statOf(folder); // renamed, nothing else changed
  ASSERT_EQ(std::rename(c.c_str(), (dir / "d.frag").c_str()), 0);
  restoreTime(folder, before);
  EXPECT_TRUE(watch.changed());
  EXPECT_FALSE(watch.changed());

  before = statOf(folder);
  fs::remove(dir / "d.frag"); // removed
  restoreTime(folder, before);
  EXPECT_TRUE(watch.changed());
  EXPECT_FALSE(watch.changed());

  write((dir / "notes.txt").string(), "x"); // names it does not keep
  write((dir / "a.vert~").string(), "x");
  write((dir / "e.frag.new").string(), "x");
  EXPECT_FALSE(watch.changed());

  // A set of files in place of the folder, and the folder back in place of
  // the files: each forgets the other.
  const std::string notes = (dir / "notes.txt").string();
  watch.watch({a, notes});
  write(c, "three");
  EXPECT_FALSE(watch.changed()) << "the folder is no longer watched";
  watch.watchFolder(folder, vertOrFrag);
  touch(notes, 2000);
  EXPECT_FALSE(watch.changed()) << "the files are no longer watched";
  touch(a, 2000);
  EXPECT_TRUE(watch.changed());
}
