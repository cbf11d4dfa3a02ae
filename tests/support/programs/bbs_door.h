#pragma once
// The door as a Linux BBS starts it, for end-to-end tests: started through the sysop's wrapper
// script (scripts/bulv-door.sh) from the BBS's own directory, the caller either on a
// pseudo-terminal that the BBS leaves in cooked mode (standard I/O) or on a TCP connection whose
// far end the BBS hands down as a descriptor (fd:N), and what the caller sees kept as a
// transcript. The drop files the BBS writes are in tests/support/door/drop_files.h.

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/machine/connection.h"
#include "tests/support/machine/process.h"
#include "tests/support/programs/bulv_session.h"  // kE2eTimeoutMs

namespace testing_support {

// How long a door may take to leave after its caller hung up. Generous: it catches a door that
// stays behind, it does not time one that leaves.
inline constexpr int kHangUpBoundMs = 1000;

// The door started by the wrapper script: bulv-door GAMEDIR SWITCH DROP, in the root directory,
// with no BULV_COMn of the test's environment (the wrapper picks COM1's endpoint) and faketime
// preloaded (into the wrapper and thereby into bulv, which the wrapper execs) at the default
// FakeDate, so that the once-a-day rule cannot cut between two runs.
ProcessSetup DoorThroughWrapper(const std::string& gameDirectory, const std::string& switchText,
                                const std::string& drop);

// A pseudo-terminal slave as a BBS leaves it for the door: canonical input with echo, CR to LF on
// input, LF to CR LF on output, Ctrl-C, Ctrl-\ and Ctrl-Z live as signals, Ctrl-S / Ctrl-Q as flow
// control.
void MakeCooked(int fd);
// The settings a program can change: the flags and the control characters.
bool SameTerminalSettings(const termios& a, const termios& b);

// What a caller sees and types on a line (a Pty or a SocketCaller), kept as a transcript.
class Caller {
 public:
  explicit Caller(Connection& line) : line_(line) {}
  // Everything since the last Expect up to and including `text`; fails the test on timeout. After
  // one text did not come, the caller waits for nothing more (the failure is reported once).
  std::string Expect(std::string_view text) {
    if (lost_) return "";
    const std::optional<std::string> got = line_.ReadUntil(text, kE2eTimeoutMs);
    if (!got) {
      ADD_FAILURE() << "waited in vain for \"" << text << "\"; after\n"
                    << transcript << "\ncame\n"
                    << line_.Pending();
      lost_ = true;
      return "";
    }
    transcript += *got;
    return *got;
  }
  void Type(std::string_view keys) { line_.Write(keys); }

  // What came up to and including `text`, with the telnet commands that came on the way (IAC, a
  // verb, an option: `commands`) taken out of it. A door answers a client's offers when it reads
  // them, so its answers may come before a question, after it or in the middle of it; this waits
  // until `text` and `commandBytes` bytes of commands have come, and fails the test on timeout.
  struct AmidCommands {
    std::string text;
    std::string commands;
  };
  AmidCommands ExpectAmidCommands(std::string_view text, size_t commandBytes);

  std::string transcript;

 private:
  Connection& line_;
  bool lost_ = false;
};

}  // namespace testing_support
