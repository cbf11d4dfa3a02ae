#include "tests/support/machine/pty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "pc/monotonic_clock.h"

namespace testing_support {

Pty::Pty() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << strerror(errno);
    if (master_ >= 0) close(master_);
    master_ = -1;
    return;
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    ADD_FAILURE() << "ptsname: " << strerror(errno);
    close(master_);
    master_ = -1;
    return;
  }
  slavePath_ = name;
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() { CloseMaster(); }

int Pty::OpenSlave(int extraFlags) const {
  return open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | extraFlags);
}

void Pty::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void Pty::Write(std::string_view bytes) {
  size_t done = 0;
  const int64_t deadline = pc::MonotonicMs() + 5000;
  while (done < bytes.size() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    if (pc::MonotonicMs() > deadline) break;
    pollfd out{master_, POLLOUT, 0};
    poll(&out, 1, 50);
  }
  EXPECT_EQ(done, bytes.size()) << "the pseudo-terminal took only part of what was written";
}

Connection::Arrival Pty::Receive(int timeoutMs) {
  if (master_ < 0) return Arrival::kEnded;
  pollfd in{master_, POLLIN, 0};
  if (poll(&in, 1, timeoutMs < 0 ? 0 : timeoutMs) <= 0) return Arrival::kNothing;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) {
    pending().append(buffer, static_cast<size_t>(n));
    slaveClosed_ = false;
    return Arrival::kBytes;
  }
  if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    // EIO: no slave is open (not yet, or not any more); poll reports that at once, so pause.
    slaveClosed_ = true;
    const timespec pause{0, 5'000'000};
    if (timeoutMs > 0) nanosleep(&pause, nullptr);
  }
  return Arrival::kNothing;
}

}  // namespace testing_support
