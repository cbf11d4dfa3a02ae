#include "tests/support/machine/pty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/machine/monotonic_clock.h"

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
  const int64_t deadline = NowMs() + 5000;
  while (done < bytes.size() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    if (NowMs() > deadline) break;
    pollfd out{master_, POLLOUT, 0};
    poll(&out, 1, 50);
  }
  EXPECT_EQ(done, bytes.size()) << "the pseudo-terminal took only part of what was written";
}

bool Pty::Fill(int timeoutMs) {
  if (master_ < 0) return false;
  pollfd in{master_, POLLIN, 0};
  if (poll(&in, 1, timeoutMs < 0 ? 0 : timeoutMs) <= 0) return false;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) {
    pending_.append(buffer, static_cast<size_t>(n));
    slaveClosed_ = false;
    return true;
  }
  if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    // EIO: no slave is open (not yet, or not any more); poll reports that at once, so pause.
    slaveClosed_ = true;
    const timespec pause{0, 5'000'000};
    if (timeoutMs > 0) nanosleep(&pause, nullptr);
  }
  return false;
}

std::string Pty::ReadSome(int timeoutMs) {
  if (pending_.empty()) Fill(timeoutMs);
  while (Fill(0)) {
  }
  return std::exchange(pending_, {});
}

std::string Pty::ReadFor(int ms) {
  const int64_t deadline = NowMs() + ms;
  for (int64_t left = ms; left > 0; left = deadline - NowMs()) {
    Fill(static_cast<int>(left));
  }
  return std::exchange(pending_, {});
}

std::optional<std::string> Pty::ReadUntil(std::string_view text, int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    const size_t at = pending_.find(text);
    if (at != std::string::npos) {
      std::string upTo = pending_.substr(0, at + text.size());
      pending_.erase(0, at + text.size());
      return upTo;
    }
    const int64_t left = deadline - NowMs();
    if (left <= 0) return std::nullopt;
    Fill(static_cast<int>(left));
  }
}

}  // namespace testing_support
