#pragma once
// One direction of a program's traffic with the outside: the descriptor it reads or writes without
// ever blocking, however the descriptor it was handed is set. A socket is used as it is
// (MSG_DONTWAIT); a tty, pipe or other device is opened anew through /proc so that O_NONBLOCK stays
// off the descriptor shared with the BBS; a regular file never blocks and is used as it is.

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

#include "pc/descriptor.h"

namespace pc {

class Channel {
 public:
  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel() { Close(); }

  // Takes over `fd`, which the program opened itself (a device path, non-blocking already).
  void Own(OwnedDescriptor fd);
  // Uses the inherited descriptor `fd` in access mode `mode` (O_RDONLY, O_WRONLY or O_RDWR). False
  // when `fd` is not open.
  bool Borrow(int fd, int mode);

  int fd() const { return fd_; }
  int original() const { return original_; }  // the borrowed descriptor; -1 when owned
  bool socket() const { return socket_; }

  // read(2) and write(2) that never block (-1 with EAGAIN when nothing can move now).
  ssize_t Read(uint8_t* buffer, size_t n) const;
  ssize_t Write(const uint8_t* bytes, size_t n) const;
  // One write of `count` runs of bytes in order (writev(2), or sendmsg(2) on a socket): a screen
  // whose bytes lie in two places still costs the kernel one write.
  ssize_t WriteRuns(const iovec* runs, int count) const;

  void Close();

 private:
  int fd_ = -1;            // the descriptor read and written: owned_'s or an inherited one
  OwnedDescriptor owned_;  // one the program opened itself
  int original_ = -1;
  bool socket_ = false;
  int savedFlags_ = -1;
};

}  // namespace pc
