#pragma once
// The door kit's figures: a test door that waits in GetKey and echoes every key on a pty, and a
// plain blocking echo beside it (what the machine itself costs).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_support.h"

namespace bench {

// The programs the benchmark starts from its own executable (`self --door`, `self --plain-echo`).
int RunTestDoor();
int RunPlainEcho(const char* slavePath);

// The test door on COM1, waiting in GetKey once the constructor returns.
class TestDoor {
 public:
  explicit TestDoor(const std::string& self);
  pid_t pid() const { return child_->pid(); }
  bool Leave();  // Q: the door returns to the BBS with exit code 0

  PtyPair pty;

 private:
  ScratchDir dir_;
  std::optional<Child> child_;
};

class PlainEcho {
 public:
  explicit PlainEcho(const std::string& self);
  ~PlainEcho();

  PtyPair pty;

 private:
  std::optional<Child> child_;
};

// Key to echo at the master, door and plain echo key by key in turn.
std::vector<Figure> EchoFigures(const std::string& self);

}  // namespace bench
