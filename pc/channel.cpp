#include "pc/channel.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace pc {

void Channel::Own(OwnedDescriptor fd) {
  owned_ = std::move(fd);
  fd_ = owned_.get();
}

bool Channel::Borrow(int fd, int mode) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  original_ = fd;
  if (S_ISSOCK(info.st_mode)) {
    socket_ = true;
    fd_ = fd;
    // The door sends a screen in many small writes; without this every one of them would wait
    // for the caller's delayed acknowledgement. Not a TCP socket: the call fails, harmlessly.
    const int noDelay = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    return true;
  }
  if (S_ISREG(info.st_mode)) {
    fd_ = fd;
    return true;
  }
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  OwnedDescriptor reopened(
      RetryOnInterrupt([&] { return open(path, mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
  if (reopened.valid()) {
    Own(std::move(reopened));
    return true;
  }
  // No /proc: the shared descriptor itself, its flags put back when the channel closes.
  savedFlags_ = fcntl(fd, F_GETFL);
  if (savedFlags_ < 0) return false;
  fcntl(fd, F_SETFL, savedFlags_ | O_NONBLOCK);
  fd_ = fd;
  return true;
}

ssize_t Channel::Read(uint8_t* buffer, size_t n) const {
  return RetryOnInterrupt(
      [&] { return socket_ ? recv(fd_, buffer, n, MSG_DONTWAIT) : read(fd_, buffer, n); });
}

ssize_t Channel::Write(const uint8_t* bytes, size_t n) const {
  return RetryOnInterrupt([&] {
    return socket_ ? send(fd_, bytes, n, MSG_DONTWAIT | MSG_NOSIGNAL) : write(fd_, bytes, n);
  });
}

ssize_t Channel::WriteRuns(const iovec* runs, int count) const {
  return RetryOnInterrupt([&] {
    if (!socket_) return writev(fd_, runs, count);
    msghdr message{};
    message.msg_iov = const_cast<iovec*>(runs);
    message.msg_iovlen = static_cast<size_t>(count);
    return sendmsg(fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
  });
}

void Channel::Close() {
  if (savedFlags_ >= 0 && fd_ >= 0) fcntl(fd_, F_SETFL, savedFlags_);
  savedFlags_ = -1;
  owned_.Reset();
  fd_ = -1;
}

}  // namespace pc
