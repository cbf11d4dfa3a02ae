#include "pc/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "pc/file_open.h"
#include "pc/monotonic_clock.h"

namespace pc {
namespace {

constexpr long kRetryPauseNs = 1'000'000;  // a millisecond between two tries of LockWithin

// The lock file as it is, or made at its name (never through a link). A lock file the program may
// only read (made by another user) locks as well.
OpenedFile OpenLockFile(const std::string& path) {
  OpenedFile opened = OpenOrCreateFile(path, O_RDWR);
  const int reason = opened.reason;
  if (reason == EACCES || reason == EROFS || reason == EPERM) {
    opened = OpenExistingFile(path, O_RDONLY);
  }
  return opened;
}

[[noreturn]] void CannotOpen(Machine& machine, std::string_view dosName, int reason) {
  machine.RunTimeError(reason == ENOENT || reason == ENOTDIR ? kPathNotFound : kAccessDenied,
                       dosName, reason);
}

OwnedDescriptor OpenedLockFile(Machine& machine, std::string_view dosName) {
  OpenedFile opened = OpenLockFile(machine.HostPath(dosName));
  if (!opened.fd.valid()) CannotOpen(machine, dosName, opened.reason);
  return std::move(opened.fd);
}

}  // namespace

std::optional<FileLock> FileLock::TryLock(Machine& machine, std::string_view dosName) {
  OwnedDescriptor fd = OpenedLockFile(machine, dosName);
  if (RetryOnInterrupt([&] { return flock(fd.get(), LOCK_EX | LOCK_NB); }) == 0) {
    return FileLock(std::move(fd));
  }
  const int error = errno;
  if (error == EWOULDBLOCK) return std::nullopt;
  machine.RunTimeError(kAccessDenied, dosName, error);
}

FileLock FileLock::Lock(Machine& machine, std::string_view dosName) {
  OwnedDescriptor fd = OpenedLockFile(machine, dosName);
  if (RetryOnInterrupt([&] { return flock(fd.get(), LOCK_EX); }) != 0) {
    machine.RunTimeError(kAccessDenied, dosName, errno);
  }
  return FileLock(std::move(fd));
}

std::optional<FileLock> FileLock::LockWithin(Machine& machine, std::string_view dosName,
                                             int timeoutMs) {
  const int64_t deadlineMs = MonotonicMs() + timeoutMs;
  while (true) {
    std::optional<FileLock> lock = TryLock(machine, dosName);
    if (lock || MonotonicMs() >= deadlineMs) return lock;
    const timespec pause{0, kRetryPauseNs};
    nanosleep(&pause, nullptr);
  }
}

bool FileLock::Held(Machine& machine, std::string_view dosName) {
  const std::string path = machine.HostPath(dosName);
  OpenedFile opened = OpenExistingFile(path, O_RDONLY);
  if (!opened.fd.valid()) {
    if (opened.reason == ENOENT) return false;
    CannotOpen(machine, dosName, opened.reason);
  }
  // Closing the descriptor lets go of the shared lock again.
  if (RetryOnInterrupt([&] { return flock(opened.fd.get(), LOCK_SH | LOCK_NB); }) == 0) {
    return false;
  }
  const int error = errno;
  if (error == EWOULDBLOCK) return true;
  machine.RunTimeError(kAccessDenied, dosName, error);
}

bool FileLock::WriteAt(int64_t offset, std::span<const uint8_t> bytes) {
  const ssize_t written = RetryOnInterrupt(
      [&] { return pwrite(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
  if (written == static_cast<ssize_t>(bytes.size())) return true;
  if (written >= 0) errno = ENOSPC;
  return false;
}

}  // namespace pc
