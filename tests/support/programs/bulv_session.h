#pragma once
// End-to-end sessions of the real game program: a game directory prepared with the data files and a
// WWIV drop file, and build/bulv started in it under faketime, either as a remote caller on COM1 (a
// pseudo-terminal whose master is the caller: every byte the caller gets, ANSI sequences included)
// or as a local session on the console (standard input and output on a pseudo-terminal, the sysop's
// terminal). Every wait has a timeout; the program is ended by its PID when the test is done.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/game/game_files.h"
#include "tests/support/machine/faketime.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/pty.h"
#include "tests/support/machine/scratch_directory.h"

namespace testing_support {

inline constexpr int kE2eTimeoutMs = 15000;

// A scratch directory (the test's current directory while it lives) that holds one game.
class GameDirectory {
 public:
  ScratchDirectory dir;

  void WriteFiles(const GameFiles& files) const { files.Write(); }
  // CHAIN.TXT for `caller`: line 15 is 1 for a remote caller, 0 for a local session.
  void WriteDropFile(std::string_view caller, bool remote) const;
  // The same in the subdirectory `node` (made when missing), as a board keeps a drop file per node;
  // returns the subdirectory's path, for the command line.
  std::string WriteNodeDropFile(std::string_view node, std::string_view caller, bool remote) const;
  // A fresh game made by the real reroll utility from the sample board, with a risk limit of 3, on
  // the fake `date`.
  void Reroll(const FakeDate& date = {}) const;
  std::string Bytes(const std::string& name) const { return dir.ReadFile(name); }
};

// One run of build/bulv /W 1 in a game directory.
class BulvSession {
 public:
  enum class Side { kRemote, kLocal };
  // `clockSpeed` empty: the clock runs at its own pace; "x50": fifty times as fast.
  // `dropDirectory` not empty: the drop file is there (the command line's third parameter).
  BulvSession(const GameDirectory& game, Side side, FakeDate date = {},
              const std::string& clockSpeed = "", const std::string& dropDirectory = "");
  // The same with a command line of its own ({"/D", "1", "node3"}), and `env` ("NAME=value") set
  // for it as a BBS sets it for its doors.
  BulvSession(const GameDirectory& game, Side side, std::vector<std::string> args,
              FakeDate date = {}, std::vector<std::string> env = {});
  ~BulvSession();

  // Waits for `text`; returns every byte from the last Expect up to and including it. Fails the
  // test (and returns what came) when it does not arrive in time.
  std::string Expect(std::string_view text, int timeoutMs = kE2eTimeoutMs);
  void Type(std::string_view keys) { terminal.Write(keys); }
  // Waits for the program to end and returns its exit code (nothing on timeout); what it still sent
  // is added to the transcript.
  std::optional<int> Finish(int timeoutMs = kE2eTimeoutMs);
  void HangUp() { terminal.CloseMaster(); }  // the caller (or the terminal) goes away

  const std::string& Transcript() const { return transcript_; }  // everything received so far
  const std::string& Errors() const { return process_->Errors(); }
  int pid() const { return process_->pid(); }

  Pty terminal;

 private:
  void Start(const GameDirectory& game, Side side, std::vector<std::string> args, FakeDate date,
             const std::string& clockSpeed, std::vector<std::string> env = {});

  std::string transcript_;
  int slave_ = -1;
  std::optional<Process> process_;
};

}  // namespace testing_support
