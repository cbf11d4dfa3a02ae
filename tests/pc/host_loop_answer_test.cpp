// The idle rule never sleeps on a byte it has taken in: a byte from the caller's line or a key
// from the keyboard that reaches the program's queues at any service whatever (the one just before
// an idle wait included) is answered before any wait begins. The host loop runs on a scripted
// clock and a scripted wait, so every position of the arrival is tried, one run each.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "pc/console.h"
#include "pc/host_loop.h"
#include "pc/line.h"
#include "pc/queued_endpoint.h"
#include "pc/uart.h"

namespace {

constexpr uint16_t kBase = 0x3F8;
constexpr uint16_t kLsr = kBase + pc::uart_reg::kLineStatus;
constexpr int kWatchedFd = 0;  // the scripted wait never polls it
constexpr int64_t kNsPerClockRead = 1'000;
// Enough services for the first waits and several of the longer ones that follow (1, 2, 4 ... ms).
constexpr int kServicesTried = 4000;
constexpr int kPollsAfterArrival = 20'000;

// The scripted host: its clock, and the waits the host loop asked for.
struct ScriptedHost {
  int64_t nowNs = 1'000'000'000;
  int waits = 0;
  bool bytePending = false;  // a byte has reached the program's queues, no answer went out yet
  int waitsWhilePending = 0;
  std::optional<int64_t> arrivedNs;
  std::optional<int64_t> answeredNs;

  void Arrived() {
    bytePending = true;
    arrivedNs = nowNs;
  }
  void Answered() {
    if (!bytePending) return;
    bytePending = false;
    answeredNs = nowNs;
  }
};

// A line with queues in user space, as the real endpoints have: the caller's byte reaches the
// kernel and is taken into the queue at the `arrivalService`-th service; the program's answer is
// handed on at the service after it was written.
class QueuedLine final : public pc::Line, public pc::QueuedEndpoint {
 public:
  QueuedLine(ScriptedHost& host, int arrivalService)
      : host_(host), arrivalService_(arrivalService) {}

  size_t Read(uint8_t* buffer, size_t capacity) override {
    if (received_.empty() || capacity == 0) return 0;
    buffer[0] = received_.front();
    received_.pop_front();
    return 1;
  }
  size_t Write(const uint8_t* bytes, size_t count) override {
    queuedOut_.append(reinterpret_cast<const char*>(bytes), count);
    return count;
  }
  pc::ModemLines Status() override { return {.cts = true, .dsr = true, .ri = false, .dcd = true}; }
  void SetModemControl(bool, bool) override {}
  void SetLineSettings(const pc::LineSettings&) override {}

  bool Service() override {
    bool moved = false;
    if (++services_ == arrivalService_) {
      received_.push_back('k');
      host_.Arrived();
      moved = true;
    }
    if (!queuedOut_.empty()) {
      queuedOut_.clear();
      host_.Answered();
      moved = true;
    }
    return moved;
  }
  int WatchDescriptors(pollfd* fds, int capacity) const override {
    if (capacity < 1) return 0;
    fds[0] = pollfd{kWatchedFd, POLLIN, 0};
    return 1;
  }
  void Drain(int) override {}
  void AwaitDelivery(int64_t) override {}

 private:
  ScriptedHost& host_;
  int arrivalService_;
  int services_ = 0;
  std::deque<uint8_t> received_;
  std::string queuedOut_;
};

// A keyboard whose key is taken in at its `arrivalService`-th service; the program's answer is
// taking the key.
class ArrivingKeyboard final : public pc::Console {
 public:
  ArrivingKeyboard(ScriptedHost& host, int arrivalService)
      : host_(host), arrivalService_(arrivalService) {}

  void Write(uint8_t) override {}
  void SetForeground(int) override {}
  void SetBackground(int) override {}
  void Clear() override {}
  void NewLine() override {}
  bool KeyWaiting() override { return !keys_.empty(); }
  uint8_t ReadKey() override {
    if (keys_.empty()) return 0;
    keys_.pop_front();
    host_.Answered();
    return 'k';
  }
  bool InputEnded() override { return false; }
  void SetSilent(bool) override {}
  int PollDescriptor() const override { return kWatchedFd; }
  bool Service() override {
    if (++services_ != arrivalService_) return false;
    keys_.push_back('k');
    host_.Arrived();
    return true;
  }

 private:
  ScriptedHost& host_;
  int arrivalService_;
  int services_ = 0;
  std::deque<uint8_t> keys_;
};

enum class Source { kLine, kKeyboard };

// One run: the program polls its port and keyboard as the door's key wait does and answers what
// comes (an echo on the line, taking the key); the byte arrives at service `arrivalService`. With
// `offerMs`, every pass ends as the door's key wait does, saying that nothing is due for so long.
ScriptedHost RunOnce(Source source, int arrivalService, std::optional<int64_t> offerMs) {
  ScriptedHost host;
  ArrivingKeyboard keyboard(host, source == Source::kKeyboard ? arrivalService : 0);
  pc::HostLoop loop(pc::HostLoopSetup{
      .console = &keyboard,
      .openLine = [&](int com) -> std::unique_ptr<pc::Line> {
        if (com != 1) return nullptr;
        return std::make_unique<QueuedLine>(host, source == Source::kLine ? arrivalService : 0);
      },
      .serviceIntervalUs = 0,
      .idleWaitMs = 200,
      .monotonicNs = [&] { return host.nowNs += kNsPerClockRead; },
      .waitForEvents =
          [&](pollfd*, int, int timeoutMs) {
            ++host.waits;
            if (host.bytePending) ++host.waitsWhilePending;
            host.nowNs += timeoutMs * 1'000'000LL;
          },
  });
  auto read = [&](uint16_t address) {
    loop.Prepare(pc::HostLoop::Call::kPoll);
    return loop.ReadUart(address).value_or(0);
  };
  auto write = [&](uint16_t address, uint8_t value) {
    loop.Prepare(pc::HostLoop::Call::kPoll);
    loop.WriteUart(address, value);
  };
  for (int polls = 0; !host.answeredNs; ++polls) {
    if (host.arrivedNs && polls > kPollsAfterArrival) break;
    const uint64_t mark = loop.ActivityMark();
    if (read(kLsr) & pc::kLsrDataReady) {
      const uint8_t byte = read(kBase);
      while (!(read(kLsr) & pc::kLsrTransmitEmpty)) {
      }
      write(kBase, byte);
    }
    loop.Prepare(pc::HostLoop::Call::kPoll);
    if (keyboard.KeyWaiting()) keyboard.ReadKey();
    if (offerMs) loop.MayWaitFor(*offerMs, mark);
  }
  return host;
}

TEST(HostLoopAnswer, NoWaitBeginsWhileAReceivedByteWaitsForItsAnswer) {
  for (const std::optional<int64_t> offerMs :
       {std::optional<int64_t>(), std::optional<int64_t>(60'000)})
    for (const Source source : {Source::kLine, Source::kKeyboard}) {
      SCOPED_TRACE(source == Source::kLine ? "a byte from the caller's line" : "a key");
      SCOPED_TRACE(offerMs ? "a key wait that sleeps until its next limit" : "a polling program");
      int waitsSeen = 0;
      int failures = 0;
      for (int arrival = 1; arrival <= kServicesTried && failures < 5; ++arrival) {
        const ScriptedHost host = RunOnce(source, arrival, offerMs);
        waitsSeen = std::max(waitsSeen, host.waits);
        if (!host.answeredNs) {
          ADD_FAILURE() << "no answer to the byte of service " << arrival;
          ++failures;
          continue;
        }
        const int64_t latencyNs = *host.answeredNs - *host.arrivedNs;
        if (host.waitsWhilePending != 0 || latencyNs >= 1'000'000) {
          ADD_FAILURE() << "the byte of service " << arrival << " waited " << host.waitsWhilePending
                        << " idle waits, " << latencyNs / 1000 << " us";
          ++failures;
        }
      }
      EXPECT_GE(waitsSeen, 5) << "the arrivals reach past the first few idle waits";
    }
}

}  // namespace
