#pragma once
// An exclusive lock held through a file of its own: a kernel lock (flock) on the open file, so it
// lasts exactly as long as the holder's descriptor. When the holder ends in any way, a crash or a
// SIGKILL included, the kernel lets go of the lock; a lock file left on disk locks nothing.

#include <optional>
#include <string_view>
#include <utility>

#include "pc/descriptor.h"
#include "pc/machine.h"

namespace pc {

class FileLock {
 public:
  // Takes the lock on the file `dosName` (made exclusively at its name when missing, never through
  // a link; an existing one is not changed) without waiting: nothing when another open file holds
  // it. A lock file that cannot be opened (a link that is not trusted or leads to nothing, not a
  // regular file) ends the run with the run-time error report.
  static std::optional<FileLock> TryLock(Machine& machine, std::string_view dosName);

  // Moved, never copied. The lock goes when its holder does: closing the only descriptor of the
  // open file lets go of it.

 private:
  explicit FileLock(OwnedDescriptor fd) : fd_(std::move(fd)) {}
  OwnedDescriptor fd_;
};

}  // namespace pc
