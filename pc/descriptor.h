#pragma once
// Linux descriptors as pc/ holds them. An OwnedDescriptor closes the descriptor it holds when it
// lets go of it; RetryOnInterrupt calls a system call again when a signal cut it short before it
// did anything (EINTR), as SIGHUP and SIGTERM may do at any moment.

#include <errno.h>

#include <utility>

namespace pc {

// Holds one descriptor (or none, -1). Moved, never copied; closing never throws and leaves errno as
// it was, so an error code read before the descriptor is let go stays readable after.
class OwnedDescriptor {
 public:
  OwnedDescriptor() = default;
  explicit OwnedDescriptor(int fd) noexcept : fd_(fd) {}
  OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(other.Release()) {}
  OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  ~OwnedDescriptor() { Reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release() noexcept { return std::exchange(fd_, -1); }
  // Closes the descriptor held, if any, and holds `fd` instead.
  void Reset(int fd = -1) noexcept;

 private:
  int fd_ = -1;
};

// Calls `call` until it returns anything but -1 with errno EINTR, and returns that result (errno as
// the last call left it). Not for close(): an interrupted close has let go of the descriptor too.
template <typename Call>
auto RetryOnInterrupt(Call&& call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace pc
