#pragma once
// A pseudo-terminal pair for tests, as RAII: the test holds the master (the caller's side, or the
// sysop's terminal) and reads it as a Connection; the program under test opens the slave by its
// path. The slave starts in the kernel's cooked mode, as a BBS leaves it.

#include <string>
#include <string_view>

#include "tests/support/machine/connection.h"

namespace testing_support {

class Pty final : public Connection {
 public:
  Pty();  // fails the test (and leaves master() at -1) when no pair can be had
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }
  // A new descriptor on the slave (O_RDWR | O_NOCTTY | `extraFlags`); the caller closes it.
  int OpenSlave(int extraFlags = 0) const;

  void Write(std::string_view bytes) override;  // at the master
  // The last read found no slave open (the master read EIO): not yet opened, or closed again.
  bool SlaveClosed() const { return slaveClosed_; }

  void CloseMaster();  // the caller hangs up

 private:
  Arrival Receive(int timeoutMs) override;

  int master_ = -1;
  std::string slavePath_;
  bool slaveClosed_ = false;
};

}  // namespace testing_support
