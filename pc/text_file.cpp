#include "pc/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "pc/descriptor.h"
#include "pc/file_open.h"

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
  const OpenedFile opened = OpenExistingFile(path, O_RDONLY, Links::kTrusted);
  if (!opened.fd.valid()) {
    return Loaded{false, OpenErrorCode(opened.reason, path), opened.reason, {}};
  }
  Loaded loaded;
  char buffer[8192];
  while (loaded.content.size() < kMostTextBytes) {
    const size_t wanted = std::min(sizeof buffer, kMostTextBytes - loaded.content.size());
    const ssize_t n = RetryOnInterrupt([&] { return read(opened.fd.get(), buffer, wanted); });
    if (n > 0) {
      loaded.content.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else {
      return Loaded{false, kDiskReadError, errno, {}};
    }
  }
  if (const size_t end = loaded.content.find(kDosEndOfFile); end != std::string::npos) {
    loaded.content.resize(end);
  }
  loaded.ok = true;
  return loaded;
}

bool NotThere(int code) { return code == kFileNotFound || code == kPathNotFound; }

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
  if (!loaded.ok && NotThere(loaded.code)) return std::nullopt;
  if (!loaded.ok) machine.RunTimeError(loaded.code, dosName, loaded.error);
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
