// The idle rule: a program that only polls is put to sleep in poll() after a while, and whatever it
// waits for wakes it at once. A wait's bound grows with the quiet time (1, 2, 4 ... ms) up to the
// setup's bound; the tests make that long and let the event come after 2.5 s of quiet, while a
// wait that began at 2.048 s would run to 4.096 s: a wake that does not happen is plain to see
// whatever the machine's load.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "pc/endpoints.h"
#include "pc/machine.h"
#include "pc/signals.h"
#include "pc/terminal_console.h"
#include "pc/uart.h"
#include "tests/support/machine/pty.h"
#include "tests/support/machine/scripted_line.h"

namespace {

using testing_support::Pty;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kLsr = 0x3FD;
constexpr int kEventAfterMs = 2500;
constexpr int64_t kWokenWithinMs = 3500;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Calls `poll` until it says done or `limitMs` passes; returns the elapsed milliseconds, and in
// `longestMs` the longest single call (a wait).
int64_t PollUntil(const std::function<bool()>& poll, int64_t limitMs, int64_t* longestMs) {
  const Clock::time_point start = Clock::now();
  *longestMs = 0;
  for (;;) {
    const Clock::time_point before = Clock::now();
    const bool done = poll();
    *longestMs = std::max(*longestMs, MsSince(before));
    if (done || MsSince(start) >= limitMs) break;
  }
  return MsSince(start);
}

// The longest single call while `poll` runs for `forMs`.
int64_t LongestCall(const std::function<void()>& poll, int64_t forMs) {
  const Clock::time_point start = Clock::now();
  int64_t longest = 0;
  while (MsSince(start) < forMs) {
    const Clock::time_point before = Clock::now();
    poll();
    longest = std::max(longest, MsSince(before));
  }
  return longest;
}

struct PtyMachine {
  explicit PtyMachine(int idleWaitMs, bool handleSignals = false) {
    keyboardFd = pty.OpenSlave();
    console = std::make_unique<pc::TerminalConsole>(pc::TerminalSetup{keyboardFd, keyboardFd, "C"});
    pc::MachineSetup setup;
    setup.console = console.get();
    setup.idleWaitMs = idleWaitMs;
    setup.handleSignals = handleSignals;
    const std::string path = line.slavePath();
    setup.openLine = [path](int com) { return pc::OpenEndpoint(com, path); };
    machine = std::make_unique<pc::Machine>(setup);
    machine->PortIn(kLsr);  // opens COM1
  }
  ~PtyMachine() {
    machine.reset();
    console.reset();
    close(keyboardFd);
  }
  Pty pty;   // the local keyboard
  Pty line;  // the caller's line on COM1
  int keyboardFd = -1;
  std::unique_ptr<pc::TerminalConsole> console;
  std::unique_ptr<pc::Machine> machine;
};

TEST(Idle, OnlyPollingProgramWaitsInPoll) {
  PtyMachine rig(/*idleWaitMs=*/400);
  rig.machine->KeyPressed();
  const int64_t longest = LongestCall([&] { rig.machine->PortIn(kLsr); }, 700);
  EXPECT_GE(longest, 350) << "a call blocked for the idle wait";
}

TEST(Idle, ByteFromTheCallerWakesTheWaitAtOnce) {
  PtyMachine rig(/*idleWaitMs=*/10000);
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(kEventAfterMs));
    rig.line.Write("k");
  });
  int64_t longest = 0;
  const int64_t elapsed =
      PollUntil([&] { return rig.machine->PortIn(kLsr) & pc::kLsrDataReady; }, 8000, &longest);
  caller.join();
  EXPECT_LT(elapsed, kWokenWithinMs);
  EXPECT_GE(longest, 400) << "the program did wait in poll meanwhile";
  EXPECT_EQ(rig.machine->PortIn(0x3F8), 'k');
}

TEST(Idle, KeyWakesTheWaitAtOnce) {
  PtyMachine rig(/*idleWaitMs=*/10000);
  std::thread sysop([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(kEventAfterMs));
    rig.pty.Write("s");
  });
  int64_t longest = 0;
  const int64_t elapsed = PollUntil([&] { return rig.machine->KeyPressed(); }, 8000, &longest);
  sysop.join();
  EXPECT_LT(elapsed, kWokenWithinMs);
  EXPECT_GE(longest, 400) << "the program did wait in poll meanwhile";
  EXPECT_EQ(rig.machine->ReadKey(), 's');
}

TEST(Idle, HangupSignalWakesTheWaitAtOnce) {
  PtyMachine rig(/*idleWaitMs=*/10000, /*handleSignals=*/true);
  const pthread_t program = pthread_self();
  std::thread bbs([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(kEventAfterMs));
    pthread_kill(program, SIGHUP);
  });
  int64_t longest = 0;
  const int64_t elapsed = PollUntil([&] { return rig.machine->HangupSignalled(); }, 8000, &longest);
  bbs.join();
  EXPECT_LT(elapsed, kWokenWithinMs);
  EXPECT_GE(longest, 400) << "the program did wait in poll meanwhile";
  EXPECT_TRUE(rig.machine->HangupSignalled());
  pc::ClearSignals();
}

TEST(Idle, QueuedOutputWakesTheWaitWhenTheCallerReadsAgain) {
  PtyMachine rig(/*idleWaitMs=*/10000);
  // Fill the kernel and the endpoint's queue: the caller reads nothing for now. The kernel moves
  // what it took on to the master's side a moment later, which makes room once more, so the
  // queue counts as full only once THRE has stayed clear for a while.
  int sent = 0;
  Clock::time_point clearSince = Clock::now();
  bool clear = false;
  const Clock::time_point start = Clock::now();
  while (MsSince(start) < 3000) {
    if (rig.machine->PortIn(kLsr) & pc::kLsrTransmitEmpty) {
      rig.machine->PortOut(0x3F8, 'x');
      ++sent;
      clear = false;
    } else if (!clear) {
      clear = true;
      clearSince = Clock::now();
    } else if (MsSince(clearSince) >= 50) {
      break;  // THRE stays clear: the kernel and the queue are full
    }
  }
  ASSERT_GT(sent, static_cast<int>(pc::kTransmitQueueBytes));
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(kEventAfterMs));
    rig.line.ReadSome(100);
  });
  int64_t longest = 0;
  const int64_t elapsed =
      PollUntil([&] { return rig.machine->PortIn(kLsr) & pc::kLsrTransmitEmpty; }, 8000, &longest);
  caller.join();
  EXPECT_LT(elapsed, kWokenWithinMs) << "the wait watches the line for room as well";
  EXPECT_GE(longest, 400) << "the program did wait in poll meanwhile";
}

TEST(Idle, MovingBytesNeverWaits) {
  PtyMachine rig(/*idleWaitMs=*/10000);
  std::atomic<bool> done = false;
  std::thread sysopsScreen([&] {
    while (!done) rig.pty.ReadSome(10);
  });
  // A local listing that polls the keyboard per byte.
  const int64_t longest = LongestCall(
      [&] {
        rig.machine->ScreenWrite('.');
        rig.machine->KeyPressed();
      },
      300);
  rig.machine->ScreenNewLine();
  done = true;
  sysopsScreen.join();
  EXPECT_LT(longest, 5000);
}

TEST(Idle, ScriptedMachineNeverWaits) {
  pc::MemoryConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  setup.idleWaitMs = 10000;
  setup.serviceIntervalUs = 0;
  setup.openLine = [](int) { return std::make_unique<testing_support::ScriptedLine>(); };
  pc::Machine machine(setup);
  const int64_t longest = LongestCall([&] { machine.PortIn(kLsr); }, 300);
  EXPECT_LT(longest, 5000) << "nothing could wake a wait: it would only stall the test";
}

}  // namespace
