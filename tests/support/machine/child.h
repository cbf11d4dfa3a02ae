#pragma once
// A forked child of the test that runs a piece of the machine as a program would, with chosen
// standard descriptors, so that a test can look at what a real process does with its terminal or
// its standard streams. Killed by its PID when the object goes away.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace testing_support {

struct ChildSetup {
  int stdinFd = -1;  // -1: /dev/null
  int stdoutFd = -1;
  int stderrFd = -1;
  std::vector<int> keepFds;      // more descriptors the child keeps (by number)
  std::vector<std::string> env;  // NAME=value set in the child
  std::vector<std::string> unsetEnv;
};

class Child {
 public:
  // Runs `body` in a new process; its result (or a pc::ProgramExit's code) is the exit code.
  Child(const ChildSetup& setup, const std::function<int()>& body) {
    pid_ = fork();
    if (pid_ != 0) return;
    const int null = open("/dev/null", O_RDWR);
    const int sources[3] = {setup.stdinFd, setup.stdoutFd, setup.stderrFd};
    int parked[3];
    for (int i = 0; i < 3; ++i)
      parked[i] = fcntl(sources[i] >= 0 ? sources[i] : null, F_DUPFD, 900);
    for (int i = 0; i < 3; ++i) dup2(parked[i], i);
    for (int fd = 3; fd < 1024; ++fd) {
      bool keep = false;
      for (int k : setup.keepFds) keep = keep || k == fd;
      if (!keep) close(fd);
    }
    for (const std::string& name : setup.unsetEnv) unsetenv(name.c_str());
    for (const std::string& entry : setup.env) putenv(strdup(entry.c_str()));
    int code = 0;
    try {
      code = body();
    } catch (const pc::ProgramExit& exit) {
      code = exit.code;
    } catch (...) {
      code = 99;
    }
    _exit(code);
  }
  ~Child() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      int status;
      waitpid(pid_, &status, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // The exit code (or -signal), nothing when the child still runs after `timeoutMs`.
  std::optional<int> Wait(int timeoutMs) {
    for (int waited = 0; !status_; waited += 2) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        break;
      }
      if (waited >= timeoutMs) return std::nullopt;
      const timespec pause{0, 2'000'000};
      nanosleep(&pause, nullptr);
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace testing_support
