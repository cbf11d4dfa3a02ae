#pragma once
// What the benchmarks share: the table of figures, medians and percentiles, CPU clocks, a scratch
// directory, a pseudo-terminal pair whose master the benchmark holds, and child processes that are
// ended by their PID. A step that fails throws BenchError; the program reports it and exits 1.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

struct BenchError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Figure {
  std::string name;
  double value = 0;
  std::string unit;
  std::optional<double> target;  // the value must stay at or below it; none: for information
};

// One section of the table: a title, then one row per figure with its value, its target and
// value / target (at most 1 meets the target).
void PrintSection(const std::string& title, const std::vector<Figure>& figures);
// Figures with a target that they miss.
int CountMissed(const std::vector<Figure>& figures);

double Median(std::vector<double> values);
double Percentile(std::vector<double> values, double p);  // p in 0..100, nearest rank
double MsSince(Clock::time_point start);

double ProcessCpuSeconds(pid_t pid);  // the CPU time the process has used so far
// The same, read once the process sleeps (at most a second later): the kernel adds up a running
// process's time at its clock ticks only (4 ms here), so a reading taken while it runs can lag
// by that much; one taken while it sleeps is exact.
double AsleepCpuSeconds(pid_t pid);
double ThreadCpuSeconds();  // the calling thread's

std::string SourcePath(std::string_view relative);  // in the source tree
std::string BinaryPath(std::string_view relative);  // in the build tree

// A directory of its own under the temporary directory, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  static void Copy(const std::string& from, const std::string& to);

 private:
  std::string path_;
};

// A pseudo-terminal pair: the benchmark holds the master (the caller's side); the program under
// measurement opens the slave by its path. Everything read is kept until a ReadUntil takes it.
class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }
  int OpenSlave() const;  // a new descriptor on the slave; the caller closes it

  void Write(std::string_view bytes);
  // Everything up to and including `text` (the rest stays); nothing on timeout.
  std::optional<std::string> ReadUntil(std::string_view text, int timeoutMs);
  // ReadUntil, or BenchError naming `what`.
  std::string Expect(std::string_view text, int timeoutMs, std::string_view what);
  void Drain();  // drops what has arrived and what is waiting

 private:
  bool Fill(int timeoutMs);

  int master_ = -1;
  std::string slavePath_;
  std::string pending_;
};

struct ChildSetup {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> env;   // "NAME=value", set in the child
  std::string directory;          // working directory; empty: ours
  int stdinFd = -1;               // -1: /dev/null
  int stdoutFd = -1;
  int stderrFd = -1;
  bool controllingTerminal = false;  // a session of its own with standard input as its terminal
};

// A child process, SIGKILLed by its PID and reaped if it still runs when the object goes.
class Child {
 public:
  explicit Child(const ChildSetup& setup);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  double CpuSeconds() const { return ProcessCpuSeconds(pid_); }
  // Waits for the end: the exit code (-N for signal N), nothing on timeout. cpuSeconds() then holds
  // the child's whole CPU time.
  std::optional<int> Wait(int timeoutMs);
  double cpuSeconds() const { return cpuSeconds_; }

 private:
  pid_t pid_ = -1;
  double cpuSeconds_ = 0;
};

}  // namespace bench
