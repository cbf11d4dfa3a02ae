/*
 * Rings by setting a file's times to now, and hears that through a non-blocking inotify
 * descriptor.
 */
#include "pc/bell.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace pc {

bool BellWatch::Listen(const std::string& hostPath) {
  OwnedDescriptor fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd.valid()) return false;
  // A change of the file's times only: the holder's own writes to it ring nothing.
  if (inotify_add_watch(fd.get(), hostPath.c_str(), IN_ATTRIB) < 0) return false;
  // Kept only once the watch stands, so a failed call leaves an earlier watch as it was.
  fd_ = std::move(fd);
  path_ = hostPath;
  return true;
}

bool BellWatch::TakeRings() {
  if (!fd_.valid()) return false;
  bool rang = false;
  alignas(inotify_event) std::array<char, 4096> events{};
  // Reads until nothing is left, or the descriptor would go on polling readable; several waiting
  // rings count as one.
  for (;;) {
    const ssize_t n =
        RetryOnInterrupt([&] { return read(fd_.get(), events.data(), events.size()); });
    if (n <= 0) break;
    rang = true;
  }
  return rang;
}

bool RingBell(const std::string& hostPath) {
  const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
  return utimensat(AT_FDCWD, hostPath.c_str(), now, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace pc
