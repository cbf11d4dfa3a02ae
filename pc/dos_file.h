#pragma once
// The run time's typed and untyped files: a file of fixed-size records opened by its DOS name.
// Every failure that the caller does not ask to catch ends the run with the run-time error report.
// Files are opened as pc/file_open.h says for the game's own files: no links, a file written in
// place of one name only, regular files only, without waiting.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pc/descriptor.h"
#include "pc/machine.h"

namespace pc {

enum class FileMode {
  kRead,       // an existing file, read only
  kReadWrite,  // an existing file, read and written in place
  kCreate,     // a new empty file (an existing one is truncated), read and written
  // A new file built beside the one it replaces (its name with ".new" added), which stays whole
  // until Commit renames the new one into its place. The ".new" is made exclusively (whatever had
  // that name is removed first, a link without following it) and takes the old file's permissions
  // and, where allowed, its owner. Closed without Commit (the run ended on the way), the new file
  // is removed and the old one is left as it was.
  kReplace,
};

// Whether a file has the DOS name: false when nothing has it (nor the directory it would be in).
// A name that is there but cannot be opened for reading (no permission, not a regular file, a
// link that is not trusted) is no missing file: it ends the run with the run-time error report,
// which names the file and the reason.
bool FileExists(Machine& machine, std::string_view dosName);

class DosFile {
 public:
  // Opens the file or ends the run with the run-time error report.
  static DosFile Open(Machine& machine, std::string_view dosName, FileMode mode);
  // Opens the file; nothing when it cannot be opened (the error is caught).
  [[nodiscard]] static std::optional<DosFile> TryOpen(Machine& machine, std::string_view dosName,
                                                      FileMode mode);

  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();  // closes (and removes a replacement that was never committed)

  int64_t Size();
  // Reads exactly bytes.size() bytes at `offset`; a short read is a disk read error.
  void Read(int64_t offset, std::span<uint8_t> bytes);
  // Writes all the bytes at `offset` with one write. A write that fails (the disk is full, the file
  // may grow no further, the disk fails) is a disk write error, and is taken back before the
  // report: what it appended is cut off again and what it overwrote is put back, so the file holds
  // what it held before, never part of a record.
  void Write(int64_t offset, std::span<const uint8_t> bytes);
  // A kReplace file: its bytes reach the disk, then it takes the place of the old file in one
  // rename. A failure is a disk write error (the old file stays).
  void Commit();
  const std::string& name() const { return dosName_; }

 private:
  DosFile(Machine& machine, OwnedDescriptor fd, std::string dosName, std::string hostPath,
          std::string buildPath);
  void Close() noexcept;
  void JournalReplaced();
  Machine* machine_;
  OwnedDescriptor fd_;
  std::string dosName_;
  std::string hostPath_;   // the file's Linux path
  std::string buildPath_;  // a kReplace file not yet committed: where it is being built
};

}  // namespace pc
