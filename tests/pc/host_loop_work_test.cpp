// The idle rule tells waiting from working: a program that reads the clock between pieces of work
// (the date for every record of a long message file) is never put to sleep, while one that polls
// the port or the keyboard still is.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "pc/endpoints.h"
#include "pc/machine.h"
#include "tests/support/machine/pty.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint16_t kLsr = 0x3FD;
constexpr int kIdleWaitMs = 1000;
// Long enough for a wait bound that grows with the quiet time to reach kIdleWaitMs.
constexpr int64_t kRunMs = 2000;
// A call that lasts this long has been put to sleep: working code never is, a poll soon is.
constexpr int64_t kSleptMs = 400;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

int64_t LongestCall(const std::function<void()>& call, int64_t forMs) {
  const Clock::time_point start = Clock::now();
  int64_t longest = 0;
  while (MsSince(start) < forMs) {
    const Clock::time_point before = Clock::now();
    call();
    longest = std::max(longest, MsSince(before));
  }
  return longest;
}

TEST(IdleWork, ClockReadsBetweenWorkNeverSleepWhilePollsDo) {
  testing_support::Pty line;
  pc::MemoryConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  setup.idleWaitMs = kIdleWaitMs;
  const std::string path = line.slavePath();
  setup.openLine = [path](int com) { return pc::OpenEndpoint(com, path); };
  pc::Machine machine(setup);
  machine.PortIn(kLsr);  // COM1 open: the idle wait has a line to watch

  const struct {
    const char* what;
    std::function<void()> call;
    bool sleeps;
  } cases[] = {
      {"the date per record", [&] { machine.GetDate(); }, false},
      {"the time of day", [&] { machine.GetTime(); }, false},
      {"polling the line", [&] { machine.PortIn(kLsr); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t longest = LongestCall(c.call, kRunMs);
    if (c.sleeps) {
      EXPECT_GE(longest, kSleptMs);
    } else {
      EXPECT_LT(longest, kSleptMs);
    }
  }
}

}  // namespace
