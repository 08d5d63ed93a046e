#include "tessview/core/file_watch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace tessview {

FileStamp stampOf(const std::string& path) {
  FileStamp stamp;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return stamp;
  stamp.exists = true;
  stamp.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  stamp.size = static_cast<long long>(st.st_size);
  stamp.inode = st.st_ino;
  return stamp;
}

void FileWatch::watch(const std::vector<std::string>& paths) {
  files = paths;
  folder.clear();
  keep = nullptr;
  recorded = look();
}

void FileWatch::watchFolder(const std::string& dir, bool (*accept)(const std::string& name)) {
  files.clear();
  folder = dir;
  keep = accept;
  recorded = look();
}

bool FileWatch::changed() {
  std::vector<Entry> now = look();
  if (now == recorded)
    return false;
  recorded = std::move(now);
  return true;
}

// The watched files with their present stamps; a folder's in name order.
std::vector<FileWatch::Entry> FileWatch::look() const {
  std::vector<std::string> paths = files;
  if (!folder.empty()) {
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (const dirent* entry = ::readdir(dir))
        if (keep(entry->d_name))
          paths.push_back(folder + "/" + entry->d_name);
      ::closedir(dir);
    }
    std::sort(paths.begin(), paths.end());
  }
  std::vector<Entry> entries;
  for (const std::string& path : paths)
    entries.push_back({path, stampOf(path)});
  return entries;
}

} // namespace tessview
