#include "pc/file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace pc {
namespace {

int OpenLockFile(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  // A lock file the program may only read (made by another user) locks as well.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    do {
      fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
  }
  return fd;
}

}  // namespace

std::optional<FileLock> FileLock::TryLock(Machine& machine, std::string_view dosName) {
  const std::string path = machine.HostPath(dosName);
  const int fd = OpenLockFile(path);
  if (fd < 0) {
    const int error = errno;
    machine.RunTimeError(error == ENOENT || error == ENOTDIR ? kPathNotFound : kAccessDenied,
                         dosName, error);
  }
  int locked;
  do {
    locked = flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return FileLock(fd);
  const int error = errno;
  close(fd);
  if (error == EWOULDBLOCK) return std::nullopt;
  machine.RunTimeError(kAccessDenied, dosName, error);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);  // closing the only descriptor of the open file lets go of the lock
}

}  // namespace pc
