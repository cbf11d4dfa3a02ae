#pragma once
// A pseudo-terminal pair for tests, as RAII: the test holds the master (the caller's side, or the
// sysop's terminal); the program under test opens the slave by its path. The slave starts in the
// kernel's cooked mode, as a BBS leaves it.

#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

class Pty {
 public:
  Pty();  // fails the test (and leaves master() at -1) when no pair can be had
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }
  // A new descriptor on the slave (O_RDWR | O_NOCTTY | `extraFlags`); the caller closes it.
  int OpenSlave(int extraFlags = 0) const;

  // Writes all the bytes at the master (what the caller types).
  void Write(std::string_view bytes);
  // What arrives at the master: waits up to `timeoutMs` for the first byte, then returns all that
  // is there (empty on timeout).
  std::string ReadSome(int timeoutMs);
  // Everything that arrives within `ms` (always waits the full time).
  std::string ReadFor(int ms);
  // Reads until `text` has arrived and returns everything up to and including it; the bytes after
  // it stay for the next read. Nothing on timeout (what did arrive stays, see Pending).
  std::optional<std::string> ReadUntil(std::string_view text, int timeoutMs);
  const std::string& Pending() const { return pending_; }
  // The last read found no slave open (the master read EIO): not yet opened, or closed again.
  bool SlaveClosed() const { return slaveClosed_; }

  void CloseMaster();  // the caller hangs up

 private:
  bool Fill(int timeoutMs);  // reads once what is there into pending_; false when nothing came

  int master_ = -1;
  std::string slavePath_;
  std::string pending_;
  bool slaveClosed_ = false;
};

}  // namespace testing_support
