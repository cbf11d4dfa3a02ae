#pragma once
// The run time's typed and untyped files: a file of fixed-size records opened by its DOS name. Every
// failure that the caller does not ask to catch ends the run with the run-time error report.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace pc {

enum class FileMode {
  kRead,       // an existing file, read only
  kReadWrite,  // an existing file, read and written in place
  kCreate,     // a new empty file (an existing one is truncated), read and written
};

class DosFile {
 public:
  // Opens the file or ends the run with the run-time error report.
  static DosFile Open(Machine& machine, std::string_view dosName, FileMode mode);
  // Opens the file; nothing when it cannot be opened (the error is caught).
  static std::optional<DosFile> TryOpen(Machine& machine, std::string_view dosName, FileMode mode);

  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();  // closes

  int64_t Size();
  // Reads exactly bytes.size() bytes at `offset`; a short read is a disk read error.
  void Read(int64_t offset, std::span<uint8_t> bytes);
  // Writes all the bytes at `offset` with one write; a failed or short write is a disk write error.
  void Write(int64_t offset, std::span<const uint8_t> bytes);
  const std::string& name() const { return dosName_; }

 private:
  DosFile(Machine& machine, int fd, std::string dosName);
  Machine* machine_;
  int fd_ = -1;
  std::string dosName_;
};

}  // namespace pc
