// Figures of the door kit on a real pseudo-terminal: a door started as a WWIV door on COM1, whose
// far side is the pty's master held by this program.
//
//   door_bench           measures and prints the table of figures
//   door_bench --door    the door itself (started by the measuring side): echoes every key
//
// Figures: the CPU a door spends waiting in GetKey for 10 s, and the time from a key written at the
// master to its echo read back there.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "door/door.h"
#include "door/input.h"
#include "door/output.h"
#include "door/startup.h"
#include "door/viewer.h"
#include "pc/machine.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kIdleTime = std::chrono::seconds(10);
constexpr int kEchoSamples = 300;
constexpr int kStartTimeoutMs = 10000;
constexpr int kEchoTimeoutMs = 2000;
constexpr char kReady[] = "READY";

// ---- the door -------------------------------------------------------------------------------

int RunDoor() {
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

// ---- the measuring side ---------------------------------------------------------------------

struct Figure {
  std::string name;
  double value;
  std::string unit;
  std::optional<double> target;  // the value must stay at or below it; none: for information
};

// One row per figure: its value, its target and value / target (at most 1 meets the target).
void PrintTable(const std::vector<Figure>& figures) {
  std::printf("%-40s %14s %14s %8s\n", "figure", "value", "target", "ratio");
  for (const Figure& f : figures) {
    char value[32];
    std::snprintf(value, sizeof value, "%.4f %s", f.value, f.unit.c_str());
    if (!f.target) {
      std::printf("%-40s %14s %14s %8s\n", f.name.c_str(), value, "-", "-");
      continue;
    }
    char target[32];
    std::snprintf(target, sizeof target, "<= %g %s", *f.target, f.unit.c_str());
    std::printf("%-40s %14s %14s %8.3f\n", f.name.c_str(), value, target, f.value / *f.target);
  }
}

class Bench {
 public:
  ~Bench() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (!directory_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(directory_, ignored);
    }
  }

  bool Start(const char* self) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return Fail("no pty");
    const std::string slave = ptsname(master_);

    std::string pattern = (std::filesystem::temp_directory_path() / "bulv-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return Fail("no scratch directory");
    directory_ = pattern;
    std::ofstream chain(directory_ / "CHAIN.TXT");
    const char* lines[] = {"1", "BENCH CALLER", "Bench", "", "30", "M", "0.00", "01/01/90", "80",
                           "25", "10", "0", "0", "0", "1", "3540.00", "", "", "LOG.TXT"};
    for (const char* line : lines) chain << line << "\r\n";
    chain.close();

    child_ = fork();
    if (child_ < 0) return Fail("fork failed");
    if (child_ == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      setenv("BULV_COM1", slave.c_str(), 1);
      if (chdir(directory_.c_str()) != 0) _exit(127);
      execl("/proc/self/exe", self, "--door", static_cast<char*>(nullptr));
      _exit(127);
    }
    return ReadUntil(kReady, kStartTimeoutMs) || Fail("the door did not start");
  }

  // The door's CPU time while it waits for a key.
  std::optional<double> IdleCpuPercent() {
    clockid_t cpuClock;
    if (clock_getcpuclockid(child_, &cpuClock) != 0) return std::nullopt;
    Drain();
    const double cpuBefore = CpuSeconds(cpuClock);
    const auto wallBefore = Clock::now();
    std::this_thread::sleep_for(kIdleTime);
    const double cpuAfter = CpuSeconds(cpuClock);
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    return 100.0 * (cpuAfter - cpuBefore) / wall;
  }

  // Milliseconds from each key written at the master to its echo, after pauses of different
  // lengths (so that some keys find the door asleep in its idle wait).
  std::vector<double> EchoTimesMs() {
    std::vector<double> times;
    const int pausesMs[] = {0, 3, 20, 60};
    for (int i = 0; i < kEchoSamples; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pausesMs[i % 4]));
      const char key = static_cast<char>('a' + i % 26);
      const auto sent = Clock::now();
      if (write(master_, &key, 1) != 1) break;
      if (!ReadUntil(std::string(1, key), kEchoTimeoutMs)) break;
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    return times;
  }

  bool Finish() {
    const char quit = 'Q';
    if (write(master_, &quit, 1) != 1) return false;
    ReadUntil("returning you to", kEchoTimeoutMs);
    for (int i = 0; i < 200; ++i) {
      int status = 0;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  static double CpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  }

  static bool Fail(const char* why) {
    std::fprintf(stderr, "door_bench: %s\n", why);
    return false;
  }

  void Drain() {
    char buffer[256];
    pollfd pfd{master_, POLLIN, 0};
    while (poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) && read(master_, buffer, sizeof buffer) > 0) {
    }
  }

  bool ReadUntil(const std::string& text, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      const auto at = seen_.find(text);
      if (at != std::string::npos) {
        seen_.erase(0, at + text.size());
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd pfd{master_, POLLIN, 0};
      if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[256];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen_.append(buffer, static_cast<size_t>(n));
    }
  }

  int master_ = -1;
  pid_t child_ = -1;
  std::filesystem::path directory_;
  std::string seen_;
};

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t index = static_cast<size_t>(p / 100.0 * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

int Measure(const char* self) {
  Bench bench;
  if (!bench.Start(self)) return 1;
  const auto idle = bench.IdleCpuPercent();
  const auto echoes = bench.EchoTimesMs();
  const bool leftCleanly = bench.Finish();
  if (!idle || echoes.size() != static_cast<size_t>(kEchoSamples)) {
    std::fprintf(stderr, "door_bench: measuring failed\n");
    return 1;
  }
  std::printf("Door kit on a pseudo-terminal (%d keys echoed; the door %s)\n", kEchoSamples,
              leftCleanly ? "returned to the BBS" : "did not leave cleanly");
  PrintTable({
      {"CPU of a door idle in GetKey for 10 s", *idle, "%", 0.1},
      {"key to echo at the master, p99", Percentile(echoes, 99), "ms", 1.0},
      {"key to echo at the master, median", Percentile(echoes, 50), "ms", std::nullopt},
      {"key to echo at the master, slowest", Percentile(echoes, 100), "ms", std::nullopt},
  });
  return leftCleanly ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--door") return RunDoor();
  return Measure(argv[0]);
}
