#include "pc/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

#include <string>

#include "pc/file_open.h"

namespace pc {
namespace {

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

}  // namespace

std::optional<FileLock> FileLock::TryLock(Machine& machine, std::string_view dosName) {
  const std::string path = machine.HostPath(dosName);
  OpenedFile opened = OpenLockFile(path);
  OwnedDescriptor& fd = opened.fd;
  if (!fd.valid()) {
    const int reason = opened.reason;
    machine.RunTimeError(reason == ENOENT || reason == ENOTDIR ? kPathNotFound : kAccessDenied,
                         dosName, reason);
  }
  if (RetryOnInterrupt([&] { return flock(fd.get(), LOCK_EX | LOCK_NB); }) == 0) {
    return FileLock(std::move(fd));
  }
  const int error = errno;
  if (error == EWOULDBLOCK) return std::nullopt;
  machine.RunTimeError(kAccessDenied, dosName, error);
}

}  // namespace pc
