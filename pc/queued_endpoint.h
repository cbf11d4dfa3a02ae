#pragma once
// The host side of a Linux endpoint that keeps its line's traffic in queues in user space (every
// endpoint of pc/endpoints.h): the host loop hands the queues to the kernel and back between the
// program's calls, so that a line's Read, Write and Status cost no system call. A Line that is also
// a QueuedEndpoint is found by dynamic_cast; a line that is not (a test's scripted line) is asked
// directly on every call.

#include <poll.h>

#include <cstdint>

namespace pc {

class QueuedEndpoint {
 public:
  virtual ~QueuedEndpoint() = default;

  // Housekeeping, called by the host loop at most once per service interval: take in what the far
  // side sent (as much as fits), hand queued output on, look at the modem lines. What the line's
  // Read, Write and Status answer changes only here and in the calls that change the line
  // (SetModemControl, SetLineSettings, Drain): the host need not ask again in between. True when
  // a byte came in or went on, or the modem lines changed: the program has work.
  virtual bool Service() = 0;
  // The host loop's regular service while the program runs: as Service, but queued output may
  // stay in the queue for up to kOutputHoldNs, so that a screen the program is still drawing goes
  // to the kernel in one write rather than one per service (each write costs the kernel far more
  // than its bytes). What is held is handed on when the program waits, at once when it answers a
  // caller's byte, and whenever the queue is full.
  virtual bool ServiceHoldingOutput() { return Service(); }
  static constexpr int64_t kOutputHoldNs = 1'000'000;
  // The descriptors the idle wait watches and for what (POLLIN while received bytes fit, POLLOUT
  // while output waits); fills at most `capacity` entries and returns how many.
  virtual int WatchDescriptors(pollfd* fds, int capacity) const = 0;
  // Waits up to `timeoutMs` for the queued output to be handed on to the kernel: not at all when
  // the far side is gone, and no longer once the kernel has taken nothing for kNoProgressMs
  // (pc/delivery.h), a reader that stalled.
  virtual void Drain(int timeoutMs) = 0;
  // Waits, until `deadlineNs` (monotonic) at most, for what was handed on to reach the far side
  // (pc/delivery.h): before an orderly exit, or before the line is closed. Not at all when the far
  // side is gone.
  virtual void AwaitDelivery(int64_t deadlineNs) = 0;
  // The modem lines change without a descriptor turning ready (a serial port's carrier and CTS):
  // a wait must end now and then for a look at them.
  virtual bool ModemLinesPolled() const { return false; }
  // The endpoint is the program's own standard input and output: the local console stays silent.
  virtual bool UsesStandardStreams() const { return false; }
};

}  // namespace pc
