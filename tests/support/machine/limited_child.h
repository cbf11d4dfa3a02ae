#pragma once
// A piece of a program run in a forked child under a file size limit, as a full disk or a sysop's
// `ulimit -f` would meet it: a write that reaches the limit comes back short, one that starts at
// the limit fails with EFBIG when SIGXFSZ is ignored (and costs the process SIGXFSZ when it is
// not). The child's exit code and standard error come back to the test.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/support/machine/child.h"

namespace testing_support {

inline constexpr int kChildTimeoutMs = 20000;

struct ChildResult {
  std::optional<int> code;  // nothing when the child had to be killed
  std::string errors;       // its standard error
};

// Runs `body` in a child whose files may grow to `limitBytes` at most (no limit when negative).
inline ChildResult RunLimited(long limitBytes, const std::function<void()>& body,
                              bool ignoreSigxfsz = true) {
  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) return {};
  ChildResult result;
  {
    testing_support::ChildSetup setup;
    setup.stderrFd = errorPipe[1];
    testing_support::Child child(setup, [&] {
      if (limitBytes >= 0) {
        if (ignoreSigxfsz) signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(limitBytes);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 98;
      }
      body();
      return 0;
    });
    close(errorPipe[1]);
    result.code = child.Wait(kChildTimeoutMs);
  }  // a child still running is killed by its PID here
  fcntl(errorPipe[0], F_SETFL, O_NONBLOCK);
  char buffer[4096];
  for (ssize_t n; (n = read(errorPipe[0], buffer, sizeof buffer)) > 0;) {
    result.errors.append(buffer, static_cast<size_t>(n));
  }
  close(errorPipe[0]);
  return result;
}

}  // namespace testing_support
