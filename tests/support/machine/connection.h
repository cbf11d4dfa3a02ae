#pragma once
// The test's end of a connection to a program under test (a pseudo-terminal's master, a socket):
// the bytes the program sends are kept as they arrive until a read takes them.

#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

class Connection {
 public:
  virtual ~Connection() = default;

  // Writes all the bytes (what the caller types).
  virtual void Write(std::string_view bytes) = 0;
  // What arrives: waits up to `timeoutMs` for the first byte, then returns all that is there
  // (empty on timeout).
  std::string ReadSome(int timeoutMs);
  // Everything that arrives within `ms` (waits the full time, unless the connection has ended).
  std::string ReadFor(int ms);
  // Reads until `text` has arrived and returns everything up to and including it; the bytes after
  // it stay for the next read. Nothing on timeout or when the connection ends first (what did
  // arrive stays, see Pending).
  std::optional<std::string> ReadUntil(std::string_view text, int timeoutMs);
  const std::string& Pending() const { return pending_; }

 protected:
  enum class Arrival { kBytes, kNothing, kEnded };
  // Waits up to `timeoutMs` for bytes and appends what one read gets to pending(); kEnded once
  // nothing more can arrive.
  virtual Arrival Receive(int timeoutMs) = 0;
  std::string& pending() { return pending_; }

 private:
  std::string pending_;
};

}  // namespace testing_support
