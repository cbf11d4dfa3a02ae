#pragma once
// The kernel lock the game's programs hold on a lock file (the game lock, a seat): a write lock of
// the whole file owned by the open file, so a test can hold it as another node's program would.

#include <fcntl.h>

namespace testing_support {

// Takes the lock on `fd` (open for writing) without waiting; false when another open file holds it.
inline bool TakeLockFile(int fd) {
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &range) == 0;
}

}  // namespace testing_support
