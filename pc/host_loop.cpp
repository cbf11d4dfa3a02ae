#include "pc/host_loop.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "pc/monotonic_clock.h"
#include "pc/signals.h"

namespace pc {
namespace {

bool SameOpenFile(int a, int b) {
  struct stat first {};
  struct stat second {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

constexpr int64_t kDefaultServiceIntervalNs = 150'000;
// The idle rule: after HostLoop::kIdleCalls calls in a row that moved no byte, the host blocks
// until something arrives or the wait bound passes. The bound grows with the time since the last
// byte moved (1 ms after a burst of traffic, tens of ms once the program has been quiet that long,
// at most kIdleWaitMs), so a program in the middle of an exchange is never held up, and one that
// waits for a key wakes only a few times a second.
constexpr int kIdleWaitMs = 200;
// The longest wait a key wait may ask for in one go (an hour): the limits it watches come sooner.
constexpr int64_t kLongestWaitMs = 3'600'000;
// After a wait in which nothing arrived, the program needs only a pass or two of its wait loop (its
// clock and carrier checks) before the next one.
constexpr int kCallsBetweenIdleWaits = 100;
constexpr int kExitDrainMs = 2000;
constexpr int kMaxWatched = 16;

void WaitOrSignal(pollfd* fds, int count, int timeoutMs) {
  WaitForDescriptors(fds, count, timeoutMs);
}

}  // namespace

HostLoop::HostLoop(HostLoopSetup setup)
    : setup_(std::move(setup)),
      console_(*setup_.console),
      monotonicNs_(setup_.monotonicNs ? setup_.monotonicNs : MonotonicNs),
      waitForEvents_(setup_.waitForEvents ? setup_.waitForEvents : WaitOrSignal),
      serviceIntervalNs_(setup_.serviceIntervalUs >= 0 ? setup_.serviceIntervalUs * 1000
                                                       : kDefaultServiceIntervalNs),
      lastActivityNs_(monotonicNs_()) {
  passOnEveryCall_ = serviceIntervalNs_ == 0;
  passWanted_ = passOnEveryCall_;
  for (size_t i = 0; i < ports_.size(); ++i) {
    ports_[i].wiring = kComPorts[i];
    ports_[i].com = static_cast<int>(i) + 1;
  }
}

bool HostLoop::ListenForBell(const std::string& hostPath) {
  if (bell_.listening() && bell_.path() == hostPath) return true;
  bell_ = BellWatch();
  bellRung_ = true;
  return bell_.Listen(hostPath);
}

void HostLoop::ReadClockNextCall() { callsUntilClockRead_ = 0; }

// The endpoint is opened when the program first touches the port's UART: a local session, which
// never does, opens nothing.
void HostLoop::EnsureOpen(ComPort& com) {
  if (com.opened) return;
  com.opened = true;
  console_.SetRemoteVisit(true);
  com.line = setup_.openLine ? setup_.openLine(com.com) : nullptr;
  WantPass(com);
  if (!com.line) {
    unqueuedPortOpen_ = true;  // a byte written there is dropped at the next pass
    return;
  }
  com.queued = dynamic_cast<QueuedEndpoint*>(com.line.get());
  com.givenLines = com.line->Status();
  com.uart.SetModemInputs(com.givenLines, /*initial=*/true);
  NoteRequest(com);
  if (!com.queued) unqueuedPortOpen_ = true;
  if (com.queued && com.queued->UsesStandardStreams()) {
    console_.SetSilent(true);
    standardErrorIsCallersLine_ = SameOpenFile(STDOUT_FILENO, STDERR_FILENO);
  }
}

bool HostLoop::AnyPortOpened() const {
  for (const ComPort& com : ports_) {
    if (com.opened) return true;
  }
  return false;
}

bool HostLoop::WriteUartRegister(ComPort& com, uint8_t offset, uint8_t value) {
  if (!com.opened) EnsureOpen(com);
  com.uart.Write(offset, value);
  switch (offset) {
    case uart_reg::kData:
      // THRE again at once while the queue has room. A queued line that nothing changed since the
      // last pass has nothing new to give: only the byte moves.
      if (com.stale || !com.queued) {
        MoveBytes(com);
      } else {
        Transmit(com);
      }
      break;
    case uart_reg::kModemControl:
      ForwardModemControl(com);
      WantPass(com);
      break;
    case uart_reg::kLineControl:
      ForwardLineSettings(com);
      WantPass(com);
      break;
    default:
      break;  // the interrupt enable and the scratch register: nothing the line sees
  }
  NoteRequest(com);
  return true;
}

void HostLoop::ForwardModemControl(ComPort& com) {
  const uint8_t lines = com.uart.modemControl() & (kMcrDtr | kMcrRts);
  if (lines == com.forwardedMcr || !com.line) return;
  com.forwardedMcr = lines;
  com.line->SetModemControl((lines & kMcrDtr) != 0, (lines & kMcrRts) != 0);
}

void HostLoop::ForwardLineSettings(ComPort& com) {
  const std::optional<LineSettings> settings = com.uart.TakeSettingsChange();
  if (settings && com.line) com.line->SetLineSettings(*settings);
}

// Bytes between a UART and its endpoint's queues: no system call.
void HostLoop::MoveBytes(ComPort& com) {
  com.stale = false;
  Uart& uart = com.uart;
  if (uart.modemControl() & kMcrLoop) return;  // loopback: the UART talks to itself
  if (!com.line) {
    if (uart.TransmitPending()) uart.TransmitTaken();  // nothing is plugged in: the byte is lost
    NoteRequest(com);
    return;
  }
  if (!uart.ReceiverFull()) {
    uint8_t byte = 0;
    if (com.line->Read(&byte, 1) == 1) {
      uart.Receive(byte);
      NoteActivity();
      com.answerDue = true;
    }
  }
  Transmit(com);
  GiveModemInputs(com);
  NoteRequest(com);
}

// A full queue is handed on to the kernel at once, once per service interval, so a program
// sending a long text does not wait for the next service while the kernel has room; when THRE
// then stays clear, the kernel is full as well.
bool HostLoop::RoomMayBeMade(ComPort& com) {
  if (!com.queued || com.refusedSinceService) return false;
  com.refusedSinceService = true;
  com.queued->Service();
  WantPass(com);
  return true;
}

// Without this, the answer would wait for the next service, up to a service interval.
void HostLoop::SendAnswer(ComPort& com) {
  com.answerDue = false;
  if (!com.queued) return;
  com.queued->Service();
  WantPass(com);
}

void HostLoop::GiveModemInputs(ComPort& com) {
  const ModemLines lines = com.line->Status();
  if (lines == com.givenLines) return;
  com.givenLines = lines;
  com.uart.SetModemInputs(lines);
}

void HostLoop::ServiceEndpoints(int64_t nowNs) {
  bool moved = false;
  for (ComPort& com : ports_) {
    if (!com.queued) continue;
    moved |= com.queued->ServiceHoldingOutput();
    WantPass(com);
    com.refusedSinceService = false;
  }
  moved |= console_.Service();
  console_.Flush();
  nextServiceNs_ = nowNs + serviceIntervalNs_;
  // What came in waits in the queues, where no poll() can see it: the program must take it first.
  if (moved) NoteActivity();
}

int64_t HostLoop::Now() {
  if (callsUntilClockRead_ <= 0) {
    callsUntilClockRead_ = kCallsPerClockRead;
    nowNs_ = monotonicNs_();
  }
  return nowNs_;
}

// The idle count has been taken by Prepare already.
void HostLoop::Pass(Call call) {
  const int64_t now = Now();
  if (activity_) {
    activity_ = false;
    lastActivityNs_ = now;
  }
  if (now >= nextServiceNs_) ServiceEndpoints(now);
  passWanted_ = passOnEveryCall_ || unqueuedPortOpen_;
  for (ComPort& com : ports_) {
    if (com.opened && (com.stale || !com.queued)) MoveBytes(com);
  }
  if (call == Call::kPoll && idleCalls_ >= kIdleCalls) {
    idleCalls_ = kIdleCalls - kCallsBetweenIdleWaits;
    IdleWait(now);  // anything that arrives during it resets the count
  }
}

void HostLoop::IdleWait(int64_t nowNs) {
  console_.Flush();
  // A last look at the endpoints hands queued output on. No wait may begin while a byte it took
  // in, or the answer to one, is still to be moved: the wait would not see it.
  bool moved = false;
  for (ComPort& com : ports_) {
    if (!com.queued) continue;
    moved |= com.queued->Service();
    WantPass(com);
  }
  if (moved) {
    NoteActivity();
    return;
  }
  std::array<pollfd, kMaxWatched> watched{};
  int count = 0;
  if (const int fd = console_.PollDescriptor(); fd >= 0) {
    watched[0] = pollfd{fd, POLLIN, 0};
    count = 1;
  }
  bool modemLinesPolled = false;
  for (ComPort& com : ports_) {
    if (com.queued) {
      count += com.queued->WatchDescriptors(watched.data() + count, kMaxWatched - count);
      modemLinesPolled |= com.queued->ModemLinesPolled();
    }
  }
  // Nothing that could wake the wait (a scripted machine): waiting would only stall.
  if (count == 0) {
    idleCalls_ = 0;
    keyWaitMs_ = -1;
    return;
  }
  const int bellAt = count;
  if (bell_.listening() && count < kMaxWatched)
    watched[static_cast<size_t>(count++)] = {bell_.descriptor(), POLLIN, 0};
  const int timeoutMs = WaitBoundMs(nowNs, modemLinesPolled);
  keyWaitMs_ = -1;

  waitForEvents_(watched.data(), count, timeoutMs);  // a hang-up signal ends it at once
  if (bellAt < count && (watched[static_cast<size_t>(bellAt)].revents & POLLIN) &&
      bell_.TakeRings()) {
    bellRung_ = true;
  }
  ReadClockNextCall();
  ServiceEndpoints(monotonicNs_());
  for (ComPort& com : ports_) {
    if (com.opened) MoveBytes(com);
  }
}

// How long an idle wait may last. A key wait that said what it waits for sleeps until then; any
// other wait grows with the quiet time so far, up to the setup's bound. A modem whose lines only a
// look tells (a serial port's carrier) is looked at within the bound whatever the key wait said.
int HostLoop::WaitBoundMs(int64_t nowNs, bool modemLinesPolled) const {
  const int boundMs = setup_.idleWaitMs >= 0 ? setup_.idleWaitMs : kIdleWaitMs;
  int64_t timeoutMs = 0;
  if (keyWaitMs_ >= 0) {
    timeoutMs = modemLinesPolled ? std::min<int64_t>(keyWaitMs_, boundMs) : keyWaitMs_;
  } else {
    const int64_t quietMs = (nowNs - lastActivityNs_) / 1'000'000;
    timeoutMs = std::clamp<int64_t>(quietMs, 1, boundMs > 0 ? boundMs : 1);
  }
  timeoutMs = std::min<int64_t>(timeoutMs, kLongestWaitMs);
  if (const int wake = console_.WakeAfterMs(); wake >= 0 && wake < timeoutMs) timeoutMs = wake;
  return static_cast<int>(timeoutMs);
}

void HostLoop::Shutdown(int64_t deadlineNs) {
  for (ComPort& com : ports_) {
    if (!com.queued) continue;
    com.queued->Drain(kExitDrainMs);
    com.queued->AwaitDelivery(deadlineNs);
  }
  console_.Flush();
  console_.AwaitDelivery(deadlineNs);
}

}  // namespace pc
