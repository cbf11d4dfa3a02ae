#include "bench/bench_support.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace bench {
namespace {

double Seconds(const timespec& ts) {
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double Seconds(const timeval& tv) {
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

std::string ValueText(double value, const std::string& unit) {
  char text[48];
  const int decimals = std::fabs(value) >= 100 ? 1 : std::fabs(value) >= 1 ? 3 : 4;
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit.c_str());
  return text;
}

}  // namespace

void PrintSection(const std::string& title, const std::vector<Figure>& figures) {
  std::printf("\n%s\n", title.c_str());
  std::printf("  %-58s %14s %14s %7s\n", "figure", "value", "target", "ratio");
  for (const Figure& f : figures) {
    const std::string value = ValueText(f.value, f.unit);
    if (!f.target) {
      std::printf("  %-58s %14s %14s %7s\n", f.name.c_str(), value.c_str(), "-", "-");
      continue;
    }
    char target[48];
    std::snprintf(target, sizeof target, "<= %g %s", *f.target, f.unit.c_str());
    const double ratio = f.value / *f.target;
    std::printf("  %-58s %14s %14s %7.3f  %s\n", f.name.c_str(), value.c_str(), target, ratio,
                ratio > 1 ? "MISSED" : "met");
  }
  std::fflush(stdout);
}

int CountMissed(const std::vector<Figure>& figures) {
  return static_cast<int>(std::count_if(figures.begin(), figures.end(), [](const Figure& f) {
    return f.target && f.value > *f.target;
  }));
}

double Median(std::vector<double> values) { return Percentile(std::move(values), 50); }

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const double rank = p / 100.0 * static_cast<double>(values.size() - 1);
  const size_t index = static_cast<size_t>(rank + 0.5);
  return values[std::min(index, values.size() - 1)];
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ProcessCpuSeconds(pid_t pid) {
  clockid_t clock;
  timespec ts{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0) {
    throw BenchError("cannot read the CPU clock of process " + std::to_string(pid));
  }
  return Seconds(ts);
}

namespace {

// The state letter of /proc/PID/stat ('R' running, 'S' sleeping ...); '?' when unreadable.
char ProcessState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(in, text);
  const size_t close = text.rfind(')');  // the program's name may hold spaces and brackets
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

}  // namespace

double AsleepCpuSeconds(pid_t pid) {
  constexpr auto kLongest = std::chrono::seconds(1);
  constexpr auto kBetweenLooks = std::chrono::microseconds(50);
  const auto start = Clock::now();
  while (ProcessState(pid) == 'R' && Clock::now() - start < kLongest) {
    std::this_thread::sleep_for(kBetweenLooks);
  }
  return ProcessCpuSeconds(pid);
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return Seconds(ts);
}

std::string SourcePath(std::string_view relative) {
  return std::string(BULV_SOURCE_DIR) + "/" + std::string(relative);
}

std::string BinaryPath(std::string_view relative) {
  return std::string(BULV_BINARY_DIR) + "/" + std::string(relative);
}

// ---- ScratchDir -----------------------------------------------------------------------------

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "bulv-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw BenchError("no scratch directory");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::Write(std::string_view name, std::string_view bytes) const {
  const std::string path = File(name);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw BenchError("cannot write " + path);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      close(fd);
      throw BenchError("cannot write " + path);
    }
    done += static_cast<size_t>(n);
  }
  // On the disk before anything is measured: a data file of a real board has long been written
  // out, and a write into pages still under writeback would wait for it.
  fdatasync(fd);
  close(fd);
}

std::string ScratchDir::Read(std::string_view name) const {
  std::ifstream in(File(name), std::ios::binary);
  if (!in) throw BenchError("cannot read " + File(name));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void ScratchDir::Copy(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  if (error) throw BenchError("cannot copy " + from + ": " + error.message());
}

// ---- PtyPair --------------------------------------------------------------------------------

PtyPair::PtyPair() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw BenchError("no pseudo-terminal");
  }
  slavePath_ = ptsname(master_);
}

PtyPair::~PtyPair() {
  if (master_ >= 0) close(master_);
}

int PtyPair::OpenSlave() const {
  const int fd = open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) throw BenchError("cannot open " + slavePath_);
  return fd;
}

void PtyPair::Write(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      throw BenchError(std::string("writing at the pty master: ") + std::strerror(errno));
    }
  }
}

bool PtyPair::Fill(int timeoutMs) {
  pollfd pfd{master_, POLLIN, 0};
  if (poll(&pfd, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) {
    if (n < 0 && errno == EIO) {  // no slave open at the moment: look again a little later
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  pending_.append(buffer, static_cast<size_t>(n));
  return true;
}

std::optional<std::string> PtyPair::ReadUntil(std::string_view text, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t searchFrom = 0;
  while (true) {
    const size_t at = pending_.find(text, searchFrom);
    if (at != std::string::npos) {
      std::string got = pending_.substr(0, at + text.size());
      pending_.erase(0, at + text.size());
      return got;
    }
    searchFrom = pending_.size() >= text.size() ? pending_.size() - text.size() + 1 : 0;
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return std::nullopt;
    Fill(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
  }
}

std::string PtyPair::Expect(std::string_view text, int timeoutMs, std::string_view what) {
  std::optional<std::string> got = ReadUntil(text, timeoutMs);
  if (!got) {
    std::string tail = pending_.substr(pending_.size() > 300 ? pending_.size() - 300 : 0);
    for (char& c : tail) {
      if (static_cast<unsigned char>(c) < 0x20 && c != '\n') c = '.';
    }
    throw BenchError(std::string(what) + ": waited in vain for \"" + std::string(text) +
                     "\"; the last bytes were:\n" + tail);
  }
  return *got;
}

void PtyPair::Drain() {
  while (Fill(0)) {
  }
  pending_.clear();
}

// ---- Child ----------------------------------------------------------------------------------

Child::Child(const ChildSetup& setup) {
  std::vector<char*> argv;
  for (const std::string& arg : setup.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw BenchError("fork failed");
  if (pid_ > 0) return;

  // The child: its descriptors, its terminal, its directory and environment, then the program.
  const int null = open("/dev/null", O_RDWR);
  const int fds[3] = {setup.stdinFd, setup.stdoutFd, setup.stderrFd};
  for (int target = 0; target < 3; ++target) dup2(fds[target] >= 0 ? fds[target] : null, target);
  if (setup.controllingTerminal) {
    setsid();
    ioctl(STDIN_FILENO, TIOCSCTTY, 0);
  }
  if (!setup.directory.empty() && chdir(setup.directory.c_str()) != 0) _exit(126);
  for (const std::string& entry : setup.env) putenv(const_cast<char*>(entry.c_str()));
  signal(SIGPIPE, SIG_DFL);
  execv(argv[0], argv.data());
  _exit(127);
}

Child::~Child() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::optional<int> Child::Wait(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (pid_ > 0) {
    int status = 0;
    rusage usage{};
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) {
      pid_ = -1;
      cpuSeconds_ = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

}  // namespace bench
