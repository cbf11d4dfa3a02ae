#pragma once
// A child process for tests: a program started with its arguments, environment, working directory
// and chosen standard descriptors; waited for with a timeout; killed by its PID when the object
// goes away while it still runs.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ProcessSetup {
  std::string program;                // path of the executable
  std::vector<std::string> args;      // after argv[0] (which is the program's file name)
  std::vector<std::string> env;       // "NAME=value": set or replaced in the test's environment
  std::vector<std::string> unsetEnv;  // names removed from it
  std::string workingDirectory;       // empty: the test's own
  // The child's standard descriptors: a descriptor of the test, or -1 for /dev/null.
  int stdinFd = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
  // Collect standard output / error through a pipe instead (see Output / Errors).
  bool captureStdout = false;
  bool captureStderr = false;
  // More descriptors handed down: {descriptor in the child, descriptor of the test}.
  std::vector<std::pair<int, int>> extraFds;
  // A session of its own with the terminal on standard input as its controlling terminal, as a
  // BBS starts a door on a pseudo-terminal (closing the master then sends it SIGHUP).
  bool controllingTerminal = false;
};

class Process {
 public:
  explicit Process(ProcessSetup setup);  // fails the test when the program cannot be started
  ~Process();                            // SIGKILL by PID and reaped, if still running
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // Waits up to `timeoutMs` for the end: the exit code, or -N when signal N ended it; nothing on
  // timeout. Captured output is collected meanwhile.
  std::optional<int> Wait(int timeoutMs);
  bool Running();
  void Signal(int signalNumber);  // to the child's PID
  void Kill();                    // SIGKILL, then reaped

  const std::string& Output() const { return output_; }  // captured standard output so far
  const std::string& Errors() const { return errors_; }  // captured standard error so far

 private:
  void Collect(int timeoutMs);
  bool Reap(bool block);

  pid_t pid_ = -1;
  std::optional<int> status_;
  int outPipe_ = -1;
  int errPipe_ = -1;
  std::string output_;
  std::string errors_;
};

}  // namespace testing_support
