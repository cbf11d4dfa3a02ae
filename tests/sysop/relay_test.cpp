// The last words reach a caller behind a relay that stops at the door's exit. WWIV 5 runs a STDIO
// door on a pseudo-terminal and copies its master to the caller's connection until the moment the
// door exits, and not a byte after; here the relay copies one byte per loop and asks after every
// byte whether the door has exited, stopping at once when it has. What the door writes just
// before it leaves must all have been copied by then: the closing screen, the notice that another
// node holds the game, a usage screen, the inactivity message.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "pc/monotonic_clock.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/machine/faketime.h"
#include "tests/support/machine/lock_file.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/pty.h"
#include "tests/support/programs/bbs_door.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::DoorThroughWrapper;
using testing_support::FakeDate;
using testing_support::FakeTimeEnvironment;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::MakeCooked;
using testing_support::NativeChainTxt;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::Pty;

constexpr char kAlias[] = "ALICE SMITH";
constexpr int kIdleWaitMs = 5;  // how long one loop waits for a byte when none is there
constexpr int kTimeoutMs = 30000;

// The door started by the wrapper from a node directory, its standard input, output and error on
// a cooked pseudo-terminal (as WWIV has them: standard error is the caller's screen too), and the
// relay that copies the terminal's master.
class RelayedDoor {
 public:
  explicit RelayedDoor(const GameDirectory& game, const std::string& clockSpeed = "",
                       const std::string& switchText = "/W") {
    const std::string node = game.dir.path() + "/wwiv/node1";
    std::filesystem::create_directories(node);
    game.dir.WriteFile("wwiv/node1/chain.txt", NativeChainTxt(kAlias, /*remote=*/true));
    slave_ = terminal_.OpenSlave();
    EXPECT_GE(slave_, 0);
    MakeCooked(slave_);
    ProcessSetup setup = DoorThroughWrapper(game.dir.path(), switchText, node);
    if (!clockSpeed.empty()) {
      for (const std::string& entry : FakeTimeEnvironment(FakeDate{}, clockSpeed)) {
        setup.env.push_back(entry);
      }
    }
    setup.stdinFd = slave_;
    setup.stdoutFd = slave_;
    setup.stderrFd = slave_;
    setup.captureStderr = false;
    setup.controllingTerminal = true;
    door_.emplace(setup);
    close(slave_);
    slave_ = -1;
  }
  ~RelayedDoor() {
    if (door_) door_->Kill();
  }

  // Relays until `text` has been copied; fails the test when the door exits or the time runs out
  // first.
  void CopyUntil(std::string_view text) {
    const int64_t deadline = pc::MonotonicMs() + kTimeoutMs;
    while (copied.find(text, searchFrom_) == std::string::npos) {
      if (!CopyOnePiece() || pc::MonotonicMs() > deadline) {
        ADD_FAILURE() << "the relay did not copy \"" << text << "\"; it copied\n" << copied;
        return;
      }
    }
    searchFrom_ = copied.find(text, searchFrom_) + text.size();
  }
  void Type(std::string_view keys) { terminal_.Write(keys); }

  // Relays until the door has exited, and stops there; the door's exit code.
  std::optional<int> CopyUntilExit() {
    const int64_t deadline = pc::MonotonicMs() + kTimeoutMs;
    while (CopyOnePiece()) {
      if (pc::MonotonicMs() > deadline) return std::nullopt;
    }
    return door_->Wait(0);
  }

  // What the relay copied since `text` (the last screen the caller got).
  std::string CopiedAfter(std::string_view text) const {
    const size_t at = copied.rfind(text);
    return at == std::string::npos ? "" : copied.substr(at + text.size());
  }

  std::string copied;

 private:
  // One loop of the relay: one byte of what the door wrote, when there is one; false once the
  // door has exited (then nothing more is copied).
  bool CopyOnePiece() {
    if (!door_->Running()) return false;
    pollfd in{terminal_.master(), POLLIN, 0};
    if (poll(&in, 1, kIdleWaitMs) > 0) {
      char byte = 0;
      if (read(terminal_.master(), &byte, 1) == 1) copied.push_back(byte);
    }
    return true;
  }

  Pty terminal_;
  int slave_ = -1;
  std::optional<Process> door_;
  size_t searchFrom_ = 0;
};

void LogIn(RelayedDoor& door) {
  door.CopyUntil("Do You Want Ansi Colors [Y/N]");
  door.Type("n");
  door.CopyUntil("Do You Need Line Feeds [Y/N]");
  door.Type("n");
  for (int pause = 0; pause < 2; ++pause) {
    door.CopyUntil("[PRESS SPACE]");
    door.Type(" ");
  }
  door.CopyUntil(" Turns Remain] --==> ");
}

TEST(RelayToTheCaller, ClosingScreenArrivesWhole) {
  GameDirectory game;
  game.WriteFiles(GameFiles::Fresh());
  RelayedDoor door(game);
  LogIn(door);
  door.Type("q");
  door.CopyUntil("[ Exit Bullvane ] --==> [Y/N] <==--");
  door.Type("y");
  door.CopyUntil("[ View Company Board ] --==> [Y/N] <==--");
  door.Type("n");
  door.CopyUntil("[ View Player Rankings ] --==> [Y/N] <==--");
  door.Type("n");
  EXPECT_EQ(door.CopyUntilExit(), 0);
  const std::string closing = door.CopiedAfter("[ View Player Rankings ] --==> [Y/N] <==--");
  EXPECT_NE(closing.find("Thank You For Playing Bullvane"), std::string::npos) << closing;
  EXPECT_TRUE(closing.ends_with("Now returning you to Test Board...\r\n")) << closing;
}

TEST(RelayToTheCaller, InUseNoticeArrivesWhole) {
  GameDirectory game;
  game.WriteFiles(GameFiles::Fresh());
  const int lock =
      open((game.dir.path() + "/BULV.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_TRUE(testing_support::TakeLockFile(lock));  // another node plays
  RelayedDoor door(game);
  EXPECT_EQ(door.CopyUntilExit(), 0);
  // In the colours of a warning; the blank line and the colour after it are the last bytes.
  EXPECT_NE(door.copied.find("Bullvane Is In Use On Another Node Right Now.\r\n"),
            std::string::npos)
      << door.copied;
  EXPECT_TRUE(door.copied.ends_with("Please Try Again Later...\r\n\x1b[0;1;40m\r\n\x1b[0;1;40m"))
      << door.copied;
  close(lock);
}

// A screen written before the caller's port is open goes to the local screen, which is the
// caller's terminal all the same.
TEST(RelayToTheCaller, UsageScreenArrivesWhole) {
  GameDirectory game;
  game.WriteFiles(GameFiles::Fresh());
  RelayedDoor door(game, "", "/X");
  EXPECT_EQ(door.CopyUntilExit(), 0);
  EXPECT_NE(door.copied.find("Invalid Switch..."), std::string::npos) << door.copied;
  EXPECT_TRUE(door.copied.ends_with("Please Refer To SWITCH.DOC For Futher Information...\r\n"))
      << door.copied;
}

// The clock runs ten times as fast: the two minutes pass in twelve seconds, the linger after the
// message in a tenth of its time, which a relay copying a byte per loop still fills easily.
TEST(RelayToTheCaller, InactivityMessageArrivesWhole) {
  GameDirectory game;
  game.WriteFiles(GameFiles::Fresh());
  RelayedDoor door(game, "x10");
  door.CopyUntil("Do You Want Ansi Colors [Y/N]");
  EXPECT_EQ(door.CopyUntilExit(), 0);
  EXPECT_TRUE(door.copied.ends_with("Bullvane inactive for 120 seconds. Now disconnecting."))
      << door.copied;
}

}  // namespace
