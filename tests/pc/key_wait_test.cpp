// A key wait that says what it waits for sleeps in one wait until then: no wake-ups in between,
// whatever the idle rule would do for a program that only polls. A modem whose carrier only a look
// tells is still looked at, and a file's bell (its times touched by another program) wakes the
// wait at once and is heard once. The host loop runs on a scripted clock and a scripted wait.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pc/bell.h"
#include "pc/console.h"
#include "pc/host_loop.h"
#include "pc/line.h"
#include "pc/queued_endpoint.h"
#include "pc/uart.h"
#include "tests/support/machine/scratch_directory.h"

namespace {

constexpr uint16_t kLsr = 0x3F8 + pc::uart_reg::kLineStatus;
constexpr int kWatchedFd = 0;  // the scripted wait never polls it
constexpr int kDefaultBoundMs = 200;

// A quiet caller's line with queues in user space, as the real endpoints have.
class QuietLine final : public pc::Line, public pc::QueuedEndpoint {
 public:
  explicit QuietLine(bool modemLinesPolled) : modemLinesPolled_(modemLinesPolled) {}
  size_t Read(uint8_t*, size_t) override { return 0; }
  size_t Write(const uint8_t*, size_t count) override { return count; }
  pc::ModemLines Status() override { return {.cts = true, .dsr = true, .ri = false, .dcd = true}; }
  void SetModemControl(bool, bool) override {}
  void SetLineSettings(const pc::LineSettings&) override {}
  bool Service() override { return false; }
  int WatchDescriptors(pollfd* fds, int capacity) const override {
    if (capacity < 1) return 0;
    fds[0] = pollfd{kWatchedFd, POLLIN, 0};
    return 1;
  }
  void Drain(int) override {}
  void AwaitDelivery(int64_t) override {}
  bool ModemLinesPolled() const override { return modemLinesPolled_; }

 private:
  bool modemLinesPolled_;
};

struct Waits {
  int64_t nowNs = 1'000'000'000;
  std::vector<int> timeoutsMs;
};

// A program that polls its port `passes` times, as the door's key wait does; with `offerMs` it
// says after each pass that nothing is due for that long.
Waits RunKeyWait(int passes, std::optional<int64_t> offerMs, bool modemLinesPolled) {
  Waits waits;
  pc::MemoryConsole console;
  pc::HostLoop loop(pc::HostLoopSetup{
      .console = &console,
      .openLine = [&](int) -> std::unique_ptr<pc::Line> {
        return std::make_unique<QuietLine>(modemLinesPolled);
      },
      .serviceIntervalUs = -1,
      .idleWaitMs = kDefaultBoundMs,
      .monotonicNs = [&] { return waits.nowNs += 1'000; },
      .waitForEvents =
          [&](pollfd*, int, int timeoutMs) {
            waits.timeoutsMs.push_back(timeoutMs);
            waits.nowNs += timeoutMs * 1'000'000LL;
          },
  });
  for (int pass = 0; pass < passes; ++pass) {
    const uint64_t mark = loop.ActivityMark();
    for (int call = 0; call < 3; ++call) {
      loop.Prepare(pc::HostLoop::Call::kPoll);
      loop.ReadUart(kLsr);
    }
    if (offerMs) loop.MayWaitFor(*offerMs, mark);
  }
  return waits;
}

TEST(KeyWait, SleepsUntilWhatItWaitsForInOneWaitPerPass) {
  struct Case {
    const char* what;
    int64_t offerMs;
    bool modemLinesPolled;
    int expectedTimeoutMs;
  };
  const Case cases[] = {
      {"the inactivity warning 90 s away", 90'000, false, 90'000},
      {"a deadline already passed", 0, false, 0},
      {"more than an hour away: an hour at most", 10'000'000, false, 3'600'000},
      {"a serial port's carrier is still looked at", 90'000, true, kDefaultBoundMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Waits waits = RunKeyWait(50, c.offerMs, c.modemLinesPolled);
    // The first pass finds the port just opened; every pass after it sleeps once.
    ASSERT_GE(waits.timeoutsMs.size(), 48u);
    EXPECT_LE(waits.timeoutsMs.size(), 50u);
    for (const int timeoutMs : waits.timeoutsMs) EXPECT_EQ(timeoutMs, c.expectedTimeoutMs);
  }
}

// A program that only polls, without saying what it waits for, keeps the idle rule: waits that
// grow from a millisecond, none longer than the bound.
TEST(KeyWait, APollingProgramKeepsTheGrowingWaits) {
  const Waits waits = RunKeyWait(20'000, std::nullopt, false);
  ASSERT_GE(waits.timeoutsMs.size(), 10u);
  EXPECT_EQ(waits.timeoutsMs.front(), 1);
  for (const int timeoutMs : waits.timeoutsMs) EXPECT_LE(timeoutMs, kDefaultBoundMs);
  EXPECT_EQ(waits.timeoutsMs.back(), kDefaultBoundMs);
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bell is the file's times: ringing it leaves its bytes as they were and is heard once; the
// holder writing the file rings nothing; a file that is not there can be neither rung nor heard.
TEST(Bell, RingingTouchesTheTimesOnlyAndIsHeardOnce) {
  testing_support::ScratchDirectory dir;
  const std::string seat = "BULVSEAT.03";
  const std::string bytes("\x01seat record\x00\xff", 14);
  {
    std::ofstream out(seat, std::ios::binary);
    out << bytes;
  }
  pc::BellWatch watch;
  ASSERT_TRUE(watch.Listen(seat));
  EXPECT_FALSE(Readable(watch.descriptor()));
  EXPECT_FALSE(watch.TakeRings());

  {
    const int fd = open(seat.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }
  EXPECT_FALSE(Readable(watch.descriptor())) << "the holder's own write rang the bell";

  ASSERT_TRUE(pc::RingBell(seat));
  EXPECT_TRUE(Readable(watch.descriptor()));
  EXPECT_TRUE(watch.TakeRings());
  EXPECT_FALSE(watch.TakeRings());
  EXPECT_FALSE(Readable(watch.descriptor()));
  EXPECT_EQ(Contents(seat), bytes);

  EXPECT_FALSE(pc::RingBell("BULVSEAT.04"));
  pc::BellWatch none;
  EXPECT_FALSE(none.Listen("BULVSEAT.04"));
  EXPECT_FALSE(none.TakeRings());
  struct stat info {};
  EXPECT_NE(stat("BULVSEAT.04", &info), 0) << "ringing made the file";
}

}  // namespace
