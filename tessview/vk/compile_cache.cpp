#include "tessview/vk/compile_cache.h"

#include <tesskit/util/atomic_file.h>

#include <glslang/build_info.h>

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tessview {

namespace {

const char kFormat[] = "tessview compile cache 1\n";

size_t align4(size_t n) { return (n + 3) & ~size_t(3); }

// The running program's GNU build id note, as bytes; empty without one.
int findBuildId(dl_phdr_info* info, size_t, void* data) {
  auto* id = static_cast<std::string*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type != PT_NOTE)
      continue;
    const char* at = reinterpret_cast<const char*>(info->dlpi_addr + header.p_vaddr);
    const char* end = at + header.p_memsz;
    while (at + sizeof(ElfW(Nhdr)) <= end) {
      const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
      const char* name = at + sizeof *note;
      const char* desc = name + align4(note->n_namesz);
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
          std::memcmp(name, "GNU", 4) == 0 && desc + note->n_descsz <= end) {
        id->assign(desc, note->n_descsz);
        return 1;
      }
      at = desc + align4(note->n_descsz);
    }
  }
  return 1; // the first object listed is the program: look no further
}

const std::string& buildId() {
  static const std::string id = [] {
    std::string found;
    dl_iterate_phdr(findBuildId, &found);
    return found;
  }();
  return id;
}

// What an entry is filed under: the program's build, glslang's version and
// the caller's key.
std::string fullKey(const std::string& key) {
  return buildId() + "\nglslang " + std::to_string(GLSLANG_VERSION_MAJOR) + "." +
         std::to_string(GLSLANG_VERSION_MINOR) + "." + std::to_string(GLSLANG_VERSION_PATCH) +
         "\n" + key;
}

// FNV-1a, 64 bits, as 16 hex digits.
std::string fileName(const std::string& key) {
  uint64_t hash = 1469598103934665603ull;
  for (char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return name;
}

void appendSize(std::string& out, uint64_t size) {
  for (int b = 0; b < 8; ++b)
    out += static_cast<char>((size >> (8 * b)) & 0xff);
}

// The size at the position, moved past it; false past the end.
bool readSize(const std::string& in, size_t& at, uint64_t& size) {
  if (in.size() - at < 8)
    return false;
  size = 0;
  for (int b = 0; b < 8; ++b)
    size |= uint64_t(static_cast<unsigned char>(in[at + size_t(b)])) << (8 * b);
  at += 8;
  return true;
}

const char kMarker[] = "tessview-compile-cache";

// The folder of this build's entries, in the cache's folder: the build id
// in hex.
std::string buildFolder(const std::string& dir) {
  std::string hex;
  char digits[3];
  for (char c : buildId()) {
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
    hex += digits;
  }
  return dir + "/" + hex;
}

// Makes this build's folder, marked as the cache's, and removes the marked
// folders of other builds, whose entries no longer serve: so the cache holds
// one build's entries, and nothing it did not make is touched.
void makeBuildFolder(const std::string& dir, const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  if (fs::exists(folder + "/" + kMarker, ignored))
    return;
  fs::create_directories(folder, ignored);
  std::ofstream(folder + "/" + kMarker) << "entries of tessview's compile cache\n";
  for (fs::directory_iterator it(dir, ignored), end; !ignored && it != end; it.increment(ignored))
    if (it->path() != fs::path(folder) && fs::exists(it->path() / kMarker, ignored))
      fs::remove_all(it->path(), ignored);
}

} // namespace

std::string compileCacheDir() {
  const char* off = std::getenv("TESSVIEW_CACHE_DISABLE");
  if ((off && std::string(off) == "1") || buildId().empty())
    return "";
  if (const char* dir = std::getenv("TESSVIEW_CACHE_DIR"); dir && *dir)
    return dir;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
    return std::string(xdg) + "/tessview";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.cache/tessview";
  return "";
}

bool loadCached(const std::string& key, std::string& value) {
  const std::string dir = compileCacheDir();
  if (dir.empty())
    return false;
  const std::string full = fullKey(key);
  std::ifstream in(buildFolder(dir) + "/" + fileName(full), std::ios::binary);
  if (!in)
    return false;
  const std::string file((std::istreambuf_iterator<char>(in)), {});
  const size_t formatSize = sizeof kFormat - 1;
  if (file.compare(0, formatSize, kFormat) != 0)
    return false;
  size_t at = formatSize;
  uint64_t keySize = 0, valueSize = 0;
  if (!readSize(file, at, keySize) || file.size() - at < keySize ||
      file.compare(at, keySize, full) != 0 || keySize != full.size())
    return false;
  at += keySize;
  if (!readSize(file, at, valueSize) || file.size() - at != valueSize)
    return false;
  value = file.substr(at);
  return true;
}

void storeCached(const std::string& key, const std::string& value) {
  const std::string dir = compileCacheDir();
  if (dir.empty())
    return;
  const std::string folder = buildFolder(dir);
  makeBuildFolder(dir, folder);
  const std::string full = fullKey(key);
  std::string file = kFormat;
  appendSize(file, full.size());
  file += full;
  appendSize(file, value.size());
  file += value;
  tesskit::writeFileAtomically((folder + "/" + fileName(full)).c_str(), file.data(), file.size());
}

} // namespace tessview
