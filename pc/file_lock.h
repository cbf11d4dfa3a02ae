#pragma once
// An exclusive lock held through a file of its own: a kernel lock (flock) on the open file, so it
// lasts exactly as long as the holder's descriptor. When the holder ends in any way, a crash or a
// SIGKILL included, the kernel lets go of the lock; a lock file left on disk locks nothing.

#include <optional>
#include <string_view>

#include "pc/machine.h"

namespace pc {

class FileLock {
 public:
  // Takes the lock on the file `dosName` (made when missing; an existing one is not changed)
  // without waiting: nothing when another open file holds it. A lock file that cannot be opened
  // ends the run with the run-time error report.
  static std::optional<FileLock> TryLock(Machine& machine, std::string_view dosName);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();  // lets go of the lock

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace pc
