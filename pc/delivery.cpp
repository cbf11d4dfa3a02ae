#include "pc/delivery.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "pc/descriptor.h"
#include "pc/monotonic_clock.h"
#include "pc/signals.h"

namespace pc {
namespace {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kNsPerSecond = 1'000'000'000;
// How often a queue is looked at while it empties (nothing wakes a poll when it shrinks).
constexpr int kQueueLookMs = 10;

// The bytes still waiting for the far side of `fd`; -1 when the kernel cannot say.
int QueuedBytes(int fd, OutputKind kind) {
  int queued = -1;
  switch (kind) {
    case OutputKind::kSerialPort:
    case OutputKind::kSocket:  // SIOCOUTQ is TIOCOUTQ
      if (ioctl(fd, TIOCOUTQ, &queued) != 0) return -1;
      return queued;
    case OutputKind::kPipe:
      if (ioctl(fd, FIONREAD, &queued) != 0) return -1;
      return queued;
    default:
      return -1;
  }
}

bool CarrierGone(int fd) {
  int bits = 0;
  return ioctl(fd, TIOCMGET, &bits) == 0 && (bits & TIOCM_CAR) == 0;
}

// Waits up to `timeoutMs` for a hang-up of `fd` (its far side closed) or a hang-up signal; true
// when one came.
bool HungUpWithin(int fd, OutputKind kind, int timeoutMs) {
  pollfd watched{fd, static_cast<short>(kind == OutputKind::kSocket ? POLLRDHUP : 0), 0};
  const int ready = WaitForDescriptors(&watched, 1, timeoutMs);
  if (SignalsReceived() != 0) return true;
  return ready > 0 && (watched.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) != 0;
}

int MsUntil(int64_t deadlineNs) {
  const int64_t left = deadlineNs - MonotonicNs();
  return left <= 0 ? 0 : static_cast<int>((left + kNsPerMs - 1) / kNsPerMs);
}

// A queue the kernel can measure: until it is empty, its reader stalls, the far side hangs up or
// the deadline passes.
void AwaitEmptyQueue(int fd, OutputKind kind, int64_t deadlineNs) {
  int queued = QueuedBytes(fd, kind);
  int64_t shrankNs = MonotonicNs();
  while (queued > 0) {
    const int64_t nowNs = MonotonicNs();
    if (nowNs >= deadlineNs || nowNs - shrankNs >= kNoProgressMs * kNsPerMs) return;
    if (HungUpWithin(fd, kind, std::min(kQueueLookMs, MsUntil(deadlineNs)))) return;
    if (kind == OutputKind::kSerialPort && CarrierGone(fd)) return;
    const int now = QueuedBytes(fd, kind);
    if (now < queued) shrankNs = MonotonicNs();
    queued = now;
  }
  // The queue is empty; a serial port still sends what its transmitter holds.
  if (kind == OutputKind::kSerialPort && queued == 0) RetryOnInterrupt([&] { return tcdrain(fd); });
}

void Linger(int fd, int64_t untilNs) {
  for (int leftMs = MsUntil(untilNs); leftMs > 0; leftMs = MsUntil(untilNs)) {
    if (HungUpWithin(fd, OutputKind::kTerminal, leftMs)) return;
  }
}

}  // namespace

void OutputPace::Wrote(size_t bytes, int64_t nowNs) {
  if (bytes == 0) return;
  wrote_ = true;
  lastByteNs_ = nowNs;
  relayDoneNs_ = std::max(relayDoneNs_, nowNs) +
                 static_cast<int64_t>(bytes) * kNsPerSecond / kRelayBytesPerSecond;
}

void OutputPace::Answered(int64_t nowNs) { relayDoneNs_ = std::min(relayDoneNs_, nowNs); }

int64_t OutputPace::LingerEndNs() const {
  return std::max(lastByteNs_ + kLingerAfterLastByteMs * kNsPerMs, relayDoneNs_);
}

OutputKind KindOfOutput(int fd) {
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) return OutputKind::kNoWait;
  if (S_ISSOCK(info.st_mode)) return OutputKind::kSocket;
  if (S_ISFIFO(info.st_mode)) return OutputKind::kPipe;
  if (!S_ISCHR(info.st_mode) || !isatty(fd)) return OutputKind::kNoWait;
  int bits = 0;
  return ioctl(fd, TIOCMGET, &bits) == 0 ? OutputKind::kSerialPort : OutputKind::kTerminal;
}

void AwaitDelivery(int fd, const OutputPace& pace, int64_t deadlineNs) {
  if (!pace.wrote() || SignalsReceived() != 0) return;
  const OutputKind kind = KindOfOutput(fd);
  switch (kind) {
    case OutputKind::kNoWait:
      return;
    case OutputKind::kTerminal:
      Linger(fd, std::min(pace.LingerEndNs(), deadlineNs));
      return;
    default:
      AwaitEmptyQueue(fd, kind, deadlineNs);
      return;
  }
}

int64_t DeliveryDeadlineNs() { return MonotonicNs() + kDeliveryBoundMs * kNsPerMs; }

}  // namespace pc
