#pragma once
// An exclusive lock held through a file of its own: a kernel write lock owned by the open file, so
// it lasts exactly as long as the holder's descriptor. When the holder ends in any way, a crash or
// a SIGKILL included, the kernel lets go of the lock; a lock file left on disk locks nothing. Only
// a program that may write the lock file can take its lock, and a lock file the programs make is
// their user's alone (0600, whatever the umask): another local account cannot hold the game.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "pc/descriptor.h"
#include "pc/machine.h"

namespace pc {

// How a wait for a lock ended.
enum class LockWait : uint8_t { kTaken, kTimedOut, kSignalled };

class FileLock {
 public:
  // Takes the lock on the file `dosName` (made exclusively at its name when missing, never through
  // a link, the BBS account's alone; an existing one keeps its mode, less other users' write
  // permission) without waiting: nothing when another open file holds
  // it. A lock file that cannot be opened (a link, a file of two names, not a regular
  // file) ends the run with the run-time error report.
  [[nodiscard]] static std::optional<FileLock> TryLock(Machine& machine, std::string_view dosName);

  // The same, waiting for up to `timeoutMs` of monotonic time, and no longer once SIGHUP or SIGTERM
  // has come: nothing when the lock stayed held all that time, `*why` (when given) saying which.
  // The wait is cut into slices by a timer's SIGALRM to the waiting thread (the program keeps a
  // handler for SIGALRM that does nothing).
  [[nodiscard]] static std::optional<FileLock> LockWithin(Machine& machine,
                                                          std::string_view dosName, int timeoutMs,
                                                          LockWait* why = nullptr);

  // Whether an open file holds the lock of `dosName` now. A name that nothing has is held by
  // nobody, and nothing is made for it. The kernel is asked whether the lock could be had; the
  // answer is sure only where nobody takes the lock meanwhile (the game's seats are taken and
  // looked at under the game lock). A file that is there but cannot be opened ends the run with the
  // run-time error report.
  static bool Held(Machine& machine, std::string_view dosName);

  // The lock file is still the file of the name `dosName`: nobody deleted or replaced it since.
  bool StillNamed(Machine& machine, std::string_view dosName) const;

  // Writes `bytes` at `offset` of the lock file, with one write (what the holder says of himself).
  // False when the write fails or is short; errno says why.
  bool WriteAt(int64_t offset, std::span<const uint8_t> bytes);

  // Moved, never copied. The lock goes when its holder does: closing the only descriptor of the
  // open file lets go of it.

 private:
  explicit FileLock(OwnedDescriptor fd) : fd_(std::move(fd)) {}
  OwnedDescriptor fd_;
};

}  // namespace pc
