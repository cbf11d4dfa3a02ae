// A key is echoed at once whenever it comes: the test door's text entry on a pseudo-terminal, keys
// typed one at a time with pauses around the moment the door goes to sleep (from none to a tenth of
// a second), every echo timed. The door may sleep only while nothing it has received waits for an
// answer, so no echo may take longer than a scheduling hiccup; a key caught as the door went to
// sleep would wait for the end of that sleep instead. A machine that is itself held up (a loaded
// CI host) holds up every echo alike: a probe thread that only sleeps a millisecond at a time
// notes each moment it woke late, and an echo that was late across such a moment is not the
// door's doing.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/door/drop_files.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/pty.h"
#include "tests/support/machine/scratch_directory.h"

namespace latency_test {
namespace {

using testing_support::ChainLines;
using testing_support::Lines;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::Pty;
using testing_support::TempDirectory;
using Clock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 10000;
constexpr int kDoors = 8;
constexpr int kKeysPerDoor = 400;
// An echo later than this was held up by a sleep (the door answers within a millisecond or two;
// a loaded machine adds a few more).
constexpr int64_t kLateUs = 20'000;
constexpr int kTextLength = 70;  // the test door's line of text

const std::string kTestDoor = std::string(BULV_BINARY_DIR) + "/tests/testdoor";

// The pause before a key. A quiet door sleeps in steps that double (1, 2, 4 ... ms after its last
// byte, up to a fifth of a second); a key that comes just as one of them begins is the one that
// could be missed. Half the pauses aim at those moments, the longer steps above all; the rest are
// short, as a typist's.
int64_t PauseUs(std::mt19937& random) {
  if (random() % 2 == 0) return static_cast<int64_t>(random() % 2000);
  const int64_t stepMs = int64_t{1} << (3 + random() % 4);  // 8 .. 64 ms
  return stepMs * 1000 - 300 + static_cast<int64_t>(random() % 1800);
}

// The moments the machine itself was held up: a thread sleeping 1 ms at a time that woke more than
// kHeldUpUs late.
class HoldUpProbe {
 public:
  static constexpr int64_t kHeldUpUs = 5'000;

  HoldUpProbe() : thread_([this] { Run(); }) {}
  ~HoldUpProbe() {
    stop_ = true;
    thread_.join();
  }
  // Whether the machine was held up at some moment between `from` and `to`.
  bool HeldUpWithin(Clock::time_point from, Clock::time_point to) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(stalls_.begin(), stalls_.end(),
                       [&](const Stall& s) { return s.begin < to && s.end > from; });
  }

 private:
  struct Stall {
    Clock::time_point begin, end;
  };
  void Run() {
    while (!stop_) {
      const Clock::time_point before = Clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const Clock::time_point after = Clock::now();
      if (after - before > std::chrono::microseconds(1000 + kHeldUpUs)) {
        std::lock_guard<std::mutex> lock(mutex_);
        stalls_.push_back({before, after});
      }
    }
  }
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Stall> stalls_;
  std::thread thread_;
};

struct Tally {
  int keys = 0;
  int late = 0;
  int excused = 0;  // late while the machine itself was held up
  int64_t slowestUs = 0;
};

// One caller typing lines of text into one door; returns how the echoes went.
Tally TypeIntoOneDoor(const TempDirectory& dir, int keys, unsigned seed, HoldUpProbe& probe) {
  Pty caller;
  ProcessSetup setup;
  setup.program = kTestDoor;
  setup.args = {"/W", "1"};
  setup.workingDirectory = dir.path().string();
  setup.env = {"BULV_COM1=" + caller.slavePath()};
  setup.unsetEnv = {"BULV_COM2", "BULV_COM3", "BULV_COM4"};
  Process door(setup);
  Tally tally;
  std::mt19937 random(seed);
  if (!caller.ReadUntil("Command? ", kTimeoutMs)) {
    ADD_FAILURE() << "the door did not start";
    return tally;
  }
  int inLine = kTextLength;
  while (tally.keys < keys) {
    if (inLine == kTextLength) {
      caller.Write("T");
      inLine = 0;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(PauseUs(random)));
    const char key = static_cast<char>('A' + tally.keys % 26);
    const Clock::time_point typed = Clock::now();
    caller.Write(std::string(1, key));
    if (!caller.ReadUntil(std::string(1, key), kTimeoutMs)) {
      ADD_FAILURE() << "no echo of key " << tally.keys;
      return tally;
    }
    const Clock::time_point echoed = Clock::now();
    const int64_t us =
        std::chrono::duration_cast<std::chrono::microseconds>(echoed - typed).count();
    ++tally.keys;
    ++inLine;
    tally.slowestUs = std::max(tally.slowestUs, us);
    if (us > kLateUs) ++(probe.HeldUpWithin(typed, echoed) ? tally.excused : tally.late);
    if (inLine == kTextLength && !caller.ReadUntil("Command? ", kTimeoutMs)) {
      ADD_FAILURE() << "the line of text did not end";
      return tally;
    }
  }
  if (inLine < kTextLength) {
    caller.Write("\r");
    caller.ReadUntil("Command? ", kTimeoutMs);
  }
  caller.Write("Q");
  caller.ReadUntil("Now returning you", kTimeoutMs);
  EXPECT_EQ(door.Wait(kTimeoutMs), 0);
  return tally;
}

TEST(EchoLatency, NoKeyWaitsForTheDoorsSleepToEnd) {
  TempDirectory dir;
  dir.Write("chain.txt", Lines(ChainLines(), "\n"));
  const int keys = kKeysPerDoor;
  std::vector<Tally> tallies(kDoors);
  HoldUpProbe probe;
  std::vector<std::thread> callers;
  for (unsigned i = 0; i < kDoors; ++i) {
    callers.emplace_back([&, i] { tallies[i] = TypeIntoOneDoor(dir, keys, 1000u + i, probe); });
  }
  for (std::thread& caller : callers) caller.join();
  Tally all;
  for (const Tally& t : tallies) {
    all.keys += t.keys;
    all.late += t.late;
    all.excused += t.excused;
    all.slowestUs = std::max(all.slowestUs, t.slowestUs);
  }
  EXPECT_EQ(all.keys, kDoors * keys);
  EXPECT_EQ(all.late, 0) << all.late << " of " << all.keys << " echoes took over " << kLateUs
                         << " us; the slowest " << all.slowestUs << " us (" << all.excused
                         << " more while the machine itself was held up)";
  // The probe must not excuse everything: most keys come while the machine runs freely.
  EXPECT_LT(all.excused, all.keys / 10);
}

}  // namespace
}  // namespace latency_test
