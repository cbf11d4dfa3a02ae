#include "pc/descriptor.h"

#include <unistd.h>

namespace pc {

void OwnedDescriptor::Reset(int fd) noexcept {
  if (fd_ >= 0 && fd_ != fd) {
    const int error = errno;
    close(fd_);  // on Linux the descriptor is gone even when close fails: never closed twice
    errno = error;
  }
  fd_ = fd;
}

}  // namespace pc
