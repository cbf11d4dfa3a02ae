#include "pc/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

#include <string>

namespace pc {
namespace {

OwnedDescriptor OpenLockFile(const std::string& path) {
  OwnedDescriptor fd(
      RetryOnInterrupt([&] { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666); }));
  // A lock file the program may only read (made by another user) locks as well.
  if (!fd.valid() && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd.Reset(RetryOnInterrupt([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  }
  return fd;
}

}  // namespace

std::optional<FileLock> FileLock::TryLock(Machine& machine, std::string_view dosName) {
  const std::string path = machine.HostPath(dosName);
  OwnedDescriptor fd = OpenLockFile(path);
  if (!fd.valid()) {
    const int error = errno;
    machine.RunTimeError(error == ENOENT || error == ENOTDIR ? kPathNotFound : kAccessDenied,
                         dosName, error);
  }
  if (RetryOnInterrupt([&] { return flock(fd.get(), LOCK_EX | LOCK_NB); }) == 0) {
    return FileLock(std::move(fd));
  }
  const int error = errno;
  if (error == EWOULDBLOCK) return std::nullopt;
  machine.RunTimeError(kAccessDenied, dosName, error);
}

}  // namespace pc
