#include "pc/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace pc {
namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

}  // namespace

std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  return names;
}

std::string DosToLinuxPath(std::string_view dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':' &&
      ((dosPath[0] >= 'A' && dosPath[0] <= 'Z') || (dosPath[0] >= 'a' && dosPath[0] <= 'z'))) {
    dosPath.remove_prefix(2);
  }
  std::string path(dosPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::optional<std::string> MatchFileName(std::string_view wanted,
                                         const std::vector<std::string>& entries) {
  std::optional<std::string> best;
  for (const std::string& name : entries) {
    if (name == wanted) return name;
    if (SameIgnoringCase(name, wanted) && (!best || name < *best)) best = name;
  }
  return best;
}

std::string ResolveHostPath(std::string_view dosName) {
  const std::string path = DosToLinuxPath(dosName);
  struct stat info {};
  if (path.empty() || lstat(path.c_str(), &info) == 0) return path;
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  if (file.empty() || file == "." || file == "..") return path;
  const std::optional<std::string> match = MatchFileName(file, DirectoryEntries(directory));
  if (!match) return path;
  return slash == std::string::npos ? *match : path.substr(0, slash + 1) + *match;
}

}  // namespace pc
