#include "pc/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "pc/file_open.h"
#include "pc/monotonic_clock.h"

namespace pc {
namespace {

constexpr long kRetryPauseNs = 1'000'000;  // a millisecond: LockWithin's timer, once it is due

// SIGALRM interrupts a wait and does nothing else (no SA_RESTART). Installed once and kept: a
// signal of a timer just deleted may still arrive.
void InstallQuietAlarm() {
  struct sigaction quiet {};
  quiet.sa_handler = [](int) {};
  sigemptyset(&quiet.sa_mask);
  quiet.sa_flags = 0;
  sigaction(SIGALRM, &quiet, nullptr);
}

// The lock file as it is, or made at its name (never through a link). A lock file the program may
// only read (made by another user) locks as well.
OpenedFile OpenLockFile(const std::string& path) {
  OpenedFile opened = OpenOrCreateFile(path, O_RDWR, Links::kNone);
  const int reason = opened.reason;
  if (reason == EACCES || reason == EROFS || reason == EPERM) {
    opened = OpenExistingFile(path, O_RDONLY, Links::kNone);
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
  std::optional<FileLock> lock = TryLock(machine, dosName);
  if (lock) return lock;
  // The wait is the kernel's (a program that only tried again and again would lose the lock to
  // every program that waits for it), cut short by a timer's signal to this thread alone.
  OwnedDescriptor fd = OpenedLockFile(machine, dosName);
  InstallQuietAlarm();
  const int64_t deadlineMs = MonotonicMs() + timeoutMs;
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGALRM;
  event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
  timer_t timer{};
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
    machine.RunTimeError(kAccessDenied, dosName, errno);
  }
  itimerspec due{};
  due.it_value.tv_sec = timeoutMs / 1000;
  due.it_value.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1'000'000;
  due.it_interval.tv_nsec = kRetryPauseNs;  // again and again, should a signal come too early
  timer_settime(timer, 0, &due, nullptr);
  int result = -1;
  int error = 0;
  while (true) {
    result = flock(fd.get(), LOCK_EX);
    error = errno;
    if (result == 0 || error != EINTR || MonotonicMs() >= deadlineMs) break;
  }
  timer_delete(timer);
  if (result == 0) return FileLock(std::move(fd));
  if (error == EINTR) return std::nullopt;
  machine.RunTimeError(kAccessDenied, dosName, error);
}

bool FileLock::Held(Machine& machine, std::string_view dosName) {
  const std::string path = machine.HostPath(dosName);
  OpenedFile opened = OpenExistingFile(path, O_RDONLY, Links::kNone);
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
