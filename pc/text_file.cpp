#include "pc/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "pc/descriptor.h"

namespace pc {
namespace {

constexpr char kDosEndOfFile = 0x1A;  // Ctrl-Z: where a DOS text file ends

struct Loaded {
  bool ok = false;
  int code = 0;
  int error = 0;
  std::string content;
};

Loaded LoadText(Machine& machine, std::string_view dosName) {
  const std::string path = machine.HostPath(dosName);
  const OwnedDescriptor fd(
      RetryOnInterrupt([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (!fd.valid()) {
    const int error = errno;
    int code = error == ENOENT ? kFileNotFound : error == ENOTDIR ? kPathNotFound : kAccessDenied;
    if (error == ENOENT && path.find('/') != std::string::npos) {
      struct stat info {};
      const std::string directory = path.substr(0, path.rfind('/'));
      if (!directory.empty() && stat(directory.c_str(), &info) != 0) code = kPathNotFound;
    }
    return Loaded{false, code, error, {}};
  }
  Loaded loaded;
  char buffer[8192];
  for (;;) {
    const ssize_t n = RetryOnInterrupt([&] { return read(fd.get(), buffer, sizeof buffer); });
    if (n > 0) {
      loaded.content.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else {
      const int error = errno;
      return Loaded{false, error == EISDIR ? kAccessDenied : kDiskReadError, error, {}};
    }
  }
  if (const size_t end = loaded.content.find(kDosEndOfFile); end != std::string::npos) {
    loaded.content.resize(end);
  }
  loaded.ok = true;
  return loaded;
}

}  // namespace

TextFile::TextFile(std::string dosName, std::string content)
    : dosName_(std::move(dosName)), content_(std::move(content)) {}

TextFile TextFile::Open(Machine& machine, std::string_view dosName) {
  Loaded loaded = LoadText(machine, dosName);
  if (!loaded.ok) machine.RunTimeError(loaded.code, dosName, loaded.error);
  return TextFile(std::string(dosName), std::move(loaded.content));
}

std::optional<TextFile> TextFile::TryOpen(Machine& machine, std::string_view dosName) {
  Loaded loaded = LoadText(machine, dosName);
  if (!loaded.ok) return std::nullopt;
  return TextFile(std::string(dosName), std::move(loaded.content));
}

bool TextFile::AtEnd() const { return position_ >= content_.size(); }

std::string TextFile::ReadLine(size_t maxChars) {
  if (AtEnd()) return {};
  size_t end = content_.find('\n', position_);
  const size_t next = end == std::string::npos ? content_.size() : end + 1;
  if (end == std::string::npos) end = content_.size();
  if (end > position_ && content_[end - 1] == '\r') --end;  // CR LF
  std::string line = content_.substr(position_, std::min(end - position_, maxChars));
  position_ = next;
  return line;
}

}  // namespace pc
