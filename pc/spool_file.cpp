#include "pc/spool_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "pc/descriptor.h"
#include "pc/file_open.h"

namespace pc {
namespace {

int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        RetryOnInterrupt([&] { return write(fd, bytes.data() + done, bytes.size() - done); });
    if (n < 0) return errno;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

std::optional<std::string> ReadBoundedFile(const std::string& path, size_t capBytes, int* error,
                                           bool* tooLarge) {
  *error = 0;
  *tooLarge = false;
  const OpenedFile opened = OpenExistingFile(path, O_RDONLY, Links::kTrusted);
  if (!opened.fd.valid()) {
    *error = opened.reason;
    return std::nullopt;
  }
  std::string bytes;
  char buffer[16384];
  while (true) {
    const ssize_t n =
        RetryOnInterrupt([&] { return read(opened.fd.get(), buffer, sizeof buffer); });
    if (n == 0) return bytes;
    if (n < 0) {
      *error = errno;
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > capBytes) {
      *tooLarge = true;
      return std::nullopt;
    }
  }
}

int WriteFileWhole(const std::string& path, std::string_view bytes, bool privateFile) {
  const std::string build = path + "." + std::to_string(getpid()) + ".new";
  if (!RemoveName(build)) return errno;
  OpenedFile made = CreateNewFile(build, O_WRONLY);
  if (!made.fd.valid()) return made.reason;
  int reason = 0;
  if (privateFile && fchmod(made.fd.get(), S_IRUSR | S_IWUSR) != 0) reason = errno;
  if (reason == 0) reason = WriteAll(made.fd.get(), bytes);
  if (reason == 0 && fsync(made.fd.get()) != 0) reason = errno;
  made.fd.Reset();
  if (reason == 0 && rename(build.c_str(), path.c_str()) != 0) reason = errno;
  if (reason != 0) RemoveName(build);
  return reason;
}

int MakeFlagFile(const std::string& path) {
  OpenedFile made = CreateNewFile(path, O_WRONLY);
  return made.fd.valid() ? 0 : made.reason;
}

int AppendToFile(const std::string& path, std::string_view bytes) {
  OpenedFile opened = OpenOrCreateFile(path, O_WRONLY | O_APPEND, Links::kNone);
  if (!opened.fd.valid()) return opened.reason;
  const ssize_t n =
      RetryOnInterrupt([&] { return write(opened.fd.get(), bytes.data(), bytes.size()); });
  if (n < 0) return errno;
  if (static_cast<size_t>(n) != bytes.size()) return EIO;
  return 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool MakeDirectories(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return IsDirectory(path);
}

std::vector<std::string> RegularFilesIn(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string path = entry.path().string();
    const ResolvedPath resolved = FollowTrustedLinks(path);
    if (resolved.reason != 0) continue;
    struct stat info {};
    if (stat(resolved.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool OnlyOwnerMayRead(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  return (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace pc
