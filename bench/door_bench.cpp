// The door kit on a real pseudo-terminal: a test door started as a WWIV door on COM1 whose far side
// is the pty's master held by the benchmark. It waits in GetKey and echoes every key; beside it, a
// plain program that echoes with blocking reads and writes shows what the machine itself costs
// between a key written at a master and its echo read back.

#include "bench/door_bench.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include "bench/fixtures.h"
#include "door/door.h"
#include "door/exits.h"
#include "door/input.h"
#include "door/output.h"
#include "door/startup.h"
#include "door/viewer.h"
#include "pc/machine.h"

namespace bench {
namespace {

constexpr char kReady[] = "READY";
constexpr int kStartTimeoutMs = 10000;
constexpr int kEchoTimeoutMs = 2000;
constexpr int kEchoKeys = 600;  // for each of the two echoing programs
// Pauses before the keys, so that some find the door busy and most find it asleep in its idle wait.
constexpr int kPausesMs[] = {0, 3, 20, 60};

// One key to an echoing program and back: milliseconds.
double EchoOnce(PtyPair& pty, char key) {
  const auto sent = Clock::now();
  pty.Write(std::string_view(&key, 1));
  if (!pty.ReadUntil(std::string_view(&key, 1), kEchoTimeoutMs)) throw BenchError("no echo");
  return MsSince(sent);
}

}  // namespace

int RunTestDoor() {
  pc::MachineSetup setup;
  setup.handleSignals = true;
  pc::Machine machine(setup);
  door::Door door(machine);
  try {
    door::StartDoor(door, {"/W", "1"});
    door.AnsiEnabled = false;
    door::PrintLine(door, kReady);
    while (true) {
      const uint8_t key = door::GetKey(door);
      if (key == 'Q') door::ReturnToBbs(door, "Bench Board");
      const char echo = static_cast<char>(key);
      door::Print(door, std::string_view(&echo, 1));
    }
  } catch (const pc::ProgramExit& exit) {
    return exit.code;
  }
}

int RunPlainEcho(const char* slavePath) {
  const int fd = open(slavePath, O_RDWR | O_NOCTTY);
  if (fd < 0) return 1;
  termios settings{};
  tcgetattr(fd, &settings);
  cfmakeraw(&settings);
  tcsetattr(fd, TCSANOW, &settings);
  if (write(fd, kReady, sizeof kReady - 1) < 0) return 1;
  char key = 0;
  while (read(fd, &key, 1) == 1 && key != 'Q') {
    if (write(fd, &key, 1) != 1) return 1;
  }
  return 0;
}

TestDoor::TestDoor(const std::string& self) {
  dir_.Write("CHAIN.TXT", WwivDropFile("BENCH CALLER", /*remote=*/true));
  ChildSetup setup;
  setup.argv = {self, "--door"};
  setup.env = {"BULV_COM1=" + pty.slavePath()};
  setup.directory = dir_.path();
  child_.emplace(setup);
  pty.Expect(kReady, kStartTimeoutMs, "the test door");
}

bool TestDoor::Leave() {
  pty.Write("Q");
  pty.ReadUntil("returning you to", kEchoTimeoutMs);
  return child_->Wait(kEchoTimeoutMs) == 0;
}

PlainEcho::PlainEcho(const std::string& self) {
  ChildSetup setup;
  setup.argv = {self, "--plain-echo", pty.slavePath()};
  child_.emplace(setup);
  pty.Expect(kReady, kStartTimeoutMs, "the plain echo");
}

PlainEcho::~PlainEcho() {
  pty.Write("Q");
  child_->Wait(kEchoTimeoutMs);
}

std::vector<Figure> EchoFigures(const std::string& self) {
  TestDoor door(self);
  PlainEcho plain(self);
  std::vector<double> doorMs;
  std::vector<double> plainMs;
  // Key by key, the door and the plain echo in turn, so that both meet the same load.
  for (int i = 0; i < kEchoKeys; ++i) {
    const char key = static_cast<char>('a' + i % 26);
    const int pauseMs = kPausesMs[static_cast<size_t>(i) % std::size(kPausesMs)];
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    doorMs.push_back(EchoOnce(door.pty, key));
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    plainMs.push_back(EchoOnce(plain.pty, key));
  }
  if (!door.Leave()) throw BenchError("the test door did not return to the BBS cleanly");
  return {
      {"door on COM1, p99", Percentile(doorMs, 99), "ms", 1.0},
      {"door on COM1, median", Percentile(doorMs, 50), "ms", std::nullopt},
      {"door on COM1, slowest", Percentile(doorMs, 100), "ms", std::nullopt},
      {"plain blocking echo (the floor), p99", Percentile(plainMs, 99), "ms", std::nullopt},
      {"plain blocking echo (the floor), median", Percentile(plainMs, 50), "ms", std::nullopt},
  };
}

}  // namespace bench
