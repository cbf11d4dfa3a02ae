#include "pc/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "pc/file_open.h"
#include "pc/monotonic_clock.h"
#include "pc/signals.h"

namespace pc {
namespace {

// How often a wait for a lock looks at the signals and at its deadline.
constexpr long kWaitSliceNs = 50'000'000;
// A lock file made here is the BBS account's alone, whatever the umask: nobody else may open it
// for writing, so nobody else can take a write lock on it.
constexpr mode_t kLockFileMode = 0600;

// SIGALRM interrupts a wait and does nothing else (no SA_RESTART). Installed once and kept: a
// signal of a timer just deleted may still arrive.
void InstallQuietAlarm() {
  struct sigaction quiet {};
  quiet.sa_handler = [](int) {};
  sigemptyset(&quiet.sa_mask);
  quiet.sa_flags = 0;
  sigaction(SIGALRM, &quiet, nullptr);
}

// A write lock of the whole file, owned by the open file (not the process): it lasts as long as
// the descriptor, like flock, but needs a descriptor open for writing.
struct flock WholeFile(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 0;
  range.l_pid = 0;
  return range;
}

int TakeWriteLock(int fd, bool wait) {
  struct flock range = WholeFile(F_WRLCK);
  return fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
}

// The lock file made at its name (never through a link) with the lock file's mode, or the one
// that is there, open for writing: a lock file this user may not write is refused, since only a
// writer may take its lock. One that was there keeps its mode, less the write permission of other
// users (a lock file of an earlier run under a lax umask), when it is this user's to change.
OpenedFile OpenLockFile(const std::string& path) {
  OpenedFile made = CreateNewFile(path, O_RDWR);
  if (made.fd.valid()) {
    fchmod(made.fd.get(), kLockFileMode);
    return made;
  }
  if (made.reason != EEXIST) return made;
  OpenedFile opened = OpenOrCreateFile(path, O_RDWR, Links::kNone);
  struct stat info {};
  if (opened.fd.valid() && fstat(opened.fd.get(), &info) == 0 && info.st_uid == geteuid() &&
      (info.st_mode & S_IWOTH) != 0) {
    fchmod(opened.fd.get(), info.st_mode & 07777 & ~static_cast<mode_t>(S_IWOTH));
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

bool EndingSignalled() { return (SignalsReceived() & (kSignalHangup | kSignalTerminate)) != 0; }

// Waits for the lock of `fd` until `timeoutMs` of monotonic time have passed or SIGHUP or SIGTERM
// has come. The wait is the kernel's (a program that only tried again and again would lose the
// lock to every program that waits for it), cut into slices by a timer's signal to this thread
// alone. 0, or the system's error number (EINTR: the time ran out or a signal ended it).
int WaitForLock(int fd, int timeoutMs, LockWait* why) {
  InstallQuietAlarm();
  const int64_t deadlineMs = MonotonicMs() + timeoutMs;
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGALRM;
  event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
  timer_t timer{};
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return errno;
  const long firstNs = std::min<long>(kWaitSliceNs, static_cast<long>(timeoutMs) * 1'000'000L);
  itimerspec due{};
  due.it_value.tv_nsec = std::max<long>(firstNs, 1);
  due.it_interval.tv_nsec = kWaitSliceNs;
  timer_settime(timer, 0, &due, nullptr);
  int error = EINTR;
  *why = LockWait::kTimedOut;
  while (true) {
    if (EndingSignalled()) {
      *why = LockWait::kSignalled;
      break;
    }
    if (TakeWriteLock(fd, true) == 0) {
      error = 0;
      *why = LockWait::kTaken;
      break;
    }
    error = errno;
    if (error != EINTR || MonotonicMs() >= deadlineMs) break;
  }
  timer_delete(timer);
  return error;
}

}  // namespace

std::optional<FileLock> FileLock::TryLock(Machine& machine, std::string_view dosName) {
  OwnedDescriptor fd = OpenedLockFile(machine, dosName);
  if (RetryOnInterrupt([&] { return TakeWriteLock(fd.get(), false); }) == 0) {
    return FileLock(std::move(fd));
  }
  const int error = errno;
  if (error == EAGAIN || error == EACCES) return std::nullopt;
  machine.RunTimeError(kAccessDenied, dosName, error);
}

std::optional<FileLock> FileLock::LockWithin(Machine& machine, std::string_view dosName,
                                             int timeoutMs, LockWait* why) {
  LockWait ignored = LockWait::kTaken;
  if (why == nullptr) why = &ignored;
  *why = LockWait::kTaken;
  std::optional<FileLock> lock = TryLock(machine, dosName);
  if (lock) return lock;
  OwnedDescriptor fd = OpenedLockFile(machine, dosName);
  const int error = WaitForLock(fd.get(), timeoutMs, why);
  if (error == 0) return FileLock(std::move(fd));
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
  // Asks the kernel whether a write lock could be had, without taking one.
  struct flock range = WholeFile(F_WRLCK);
  if (RetryOnInterrupt([&] { return fcntl(opened.fd.get(), F_OFD_GETLK, &range); }) == 0) {
    return range.l_type != F_UNLCK;
  }
  machine.RunTimeError(kAccessDenied, dosName, errno);
}

bool FileLock::StillNamed(Machine& machine, std::string_view dosName) const {
  struct stat held {};
  struct stat named {};
  return fstat(fd_.get(), &held) == 0 && lstat(machine.HostPath(dosName).c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool FileLock::WriteAt(int64_t offset, std::span<const uint8_t> bytes) {
  const ssize_t written = RetryOnInterrupt(
      [&] { return pwrite(fd_.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
  if (written == static_cast<ssize_t>(bytes.size())) return true;
  if (written >= 0) errno = ENOSPC;
  return false;
}

}  // namespace pc
