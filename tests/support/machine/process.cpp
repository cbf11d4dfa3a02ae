#include "tests/support/machine/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "pc/monotonic_clock.h"
#include "tests/support/machine/faketime.h"

extern char** environ;

namespace testing_support {
namespace {

constexpr int kHighFdBase = 512;  // where the child parks descriptors before placing them
// Set by scripts/test-moved-dates.sh: the date every program a test starts without a fake date of
// its own is given instead of the real one.
constexpr char kMovedDate[] = "BULV_TEST_MOVED_DATE";

std::vector<std::string> ChildEnvironment(const ProcessSetup& setup) {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const std::string& name : setup.unsetEnv) vars.erase(name);
  for (const std::string& entry : setup.env) {
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // A suite run with its date moved: a program given no date of its own gets the moved one, so a
  // test that depends on the real day fails. Each program keeps libfaketime's clock to itself: one
  // shared with a program that is then killed could stay locked for every other. tmux is left on
  // the real clock (its server does not outlive the library's start).
  const auto moved = vars.find(kMovedDate);
  const bool terminalWindow = setup.program.ends_with("/tmux");
  if (moved != vars.end() && !moved->second.empty() && vars.count("FAKETIME") == 0 &&
      vars.count("LD_PRELOAD") == 0 && !terminalWindow) {
    vars["LD_PRELOAD"] = FakeTimeLibrary();
    vars["FAKETIME"] = "@" + moved->second;
  }
  vars.erase("FAKETIME_SHARED");
  std::vector<std::string> result;
  for (const auto& [name, value] : vars) result.push_back(name + "=" + value);
  return result;
}

[[noreturn]] void ChildFail(const char* what) {
  const char* reason = strerror(errno);
  (void)!write(2, what, strlen(what));
  (void)!write(2, ": ", 2);
  (void)!write(2, reason, strlen(reason));
  (void)!write(2, "\n", 1);
  _exit(127);
}

}  // namespace

Process::Process(ProcessSetup setup) {
  // Everything the child needs is built before fork: after it only async-signal-safe calls.
  std::vector<std::string> argStrings;
  const size_t slash = setup.program.rfind('/');
  argStrings.push_back(slash == std::string::npos ? setup.program
                                                  : setup.program.substr(slash + 1));
  for (const std::string& arg : setup.args) argStrings.push_back(arg);
  std::vector<char*> argv;
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = ChildEnvironment(setup);
  std::vector<char*> envp;
  for (std::string& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (setup.captureStdout && pipe2(outPipe, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";
  if (setup.captureStderr && pipe2(errPipe, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe";

  // Sources of the child's descriptors: 0, 1, 2 and the extras.
  std::vector<std::pair<int, int>> places = {
      {0, setup.stdinFd},
      {1, setup.captureStdout ? outPipe[1] : setup.stdoutFd},
      {2, setup.captureStderr ? errPipe[1] : setup.stderrFd},
  };
  for (const auto& extra : setup.extraFds) places.push_back(extra);

  std::vector<int> parked;
  parked.reserve(places.size());
  pid_ = fork();
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << strerror(errno);
    return;
  }
  if (pid_ == 0) {
    if (setup.controllingTerminal && setsid() < 0) ChildFail("setsid");
    const int null = open("/dev/null", O_RDWR);
    if (null < 0) ChildFail("/dev/null");
    // Park every source high, so that placing one cannot overwrite another.
    for (size_t i = 0; i < places.size(); ++i) {
      const int source = places[i].second >= 0 ? places[i].second : null;
      const int high = fcntl(source, F_DUPFD, kHighFdBase + static_cast<int>(i));
      if (high < 0) ChildFail("dup");
      parked.push_back(high);
    }
    for (size_t i = 0; i < places.size(); ++i) {
      if (dup2(parked[i], places[i].first) < 0) ChildFail("dup2");
    }
    // Close everything else: a stray copy of a socket or pty would keep the far side open.
    for (int fd = 3; fd < kHighFdBase + 64; ++fd) {
      bool keep = false;
      for (const auto& place : places) keep = keep || place.first == fd;
      if (!keep) close(fd);
    }
    close_range(kHighFdBase + 64, ~0U, 0);
    if (setup.controllingTerminal && ioctl(0, TIOCSCTTY, 0) < 0) ChildFail("TIOCSCTTY");
    if (!setup.workingDirectory.empty() && chdir(setup.workingDirectory.c_str()) != 0) {
      ChildFail(setup.workingDirectory.c_str());
    }
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(setup.program.c_str(), argv.data(), envp.data());
    ChildFail(setup.program.c_str());
  }
  if (outPipe[1] >= 0) close(outPipe[1]);
  if (errPipe[1] >= 0) close(errPipe[1]);
  outPipe_ = outPipe[0];
  errPipe_ = errPipe[0];
}

Process::~Process() {
  Kill();
  if (outPipe_ >= 0) close(outPipe_);
  if (errPipe_ >= 0) close(errPipe_);
}

bool Process::Reap(bool block) {
  if (pid_ <= 0 || status_) return true;
  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done != pid_) return false;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return true;
}

void Process::Collect(int timeoutMs) {
  pollfd fds[2];
  int n = 0;
  if (outPipe_ >= 0) fds[n++] = pollfd{outPipe_, POLLIN, 0};
  if (errPipe_ >= 0) fds[n++] = pollfd{errPipe_, POLLIN, 0};
  if (n == 0) {
    const timespec pause{0, static_cast<long>(timeoutMs) * 1'000'000L};
    nanosleep(&pause, nullptr);
    return;
  }
  if (poll(fds, static_cast<nfds_t>(n), timeoutMs) <= 0) return;
  for (int i = 0; i < n; ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
    const bool isOut = fds[i].fd == outPipe_;
    if (got > 0) {
      (isOut ? output_ : errors_).append(buffer, static_cast<size_t>(got));
    } else if (got == 0) {
      close(fds[i].fd);
      (isOut ? outPipe_ : errPipe_) = -1;
    }
  }
}

std::optional<int> Process::Wait(int timeoutMs) {
  const int64_t deadline = pc::MonotonicMs() + timeoutMs;
  while (!Reap(false)) {
    const int64_t left = deadline - pc::MonotonicMs();
    if (left <= 0) return std::nullopt;
    Collect(left < 5 ? static_cast<int>(left) : 5);
  }
  // The child has ended: take what is left in the pipes (a grandchild holding them is not waited
  // for).
  for (int i = 0; i < 100 && (outPipe_ >= 0 || errPipe_ >= 0); ++i) Collect(10);
  return status_;
}

bool Process::Running() { return !Reap(false); }

void Process::Signal(int signalNumber) {
  if (pid_ > 0 && !Reap(false)) kill(pid_, signalNumber);
}

void Process::Kill() {
  if (pid_ <= 0 || Reap(false)) return;
  kill(pid_, SIGKILL);
  Reap(true);
}

}  // namespace testing_support
