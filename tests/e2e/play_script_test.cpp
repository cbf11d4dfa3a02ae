// `make play`'s script on a terminal: the first run makes and rerolls a game and logs the user in
// as a new player; the next run continues that game; REROLL=1 starts over.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "data/player_file.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/pty.h"
#include "tests/support/machine/scratch_directory.h"

namespace {

using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::Pty;
using testing_support::ScratchDirectory;

constexpr int kTimeoutMs = 30000;

std::string LoginName() {
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr ? std::string(entry->pw_name).substr(0, 25) : "";
}

class PlayScript {
 public:
  PlayScript(const std::string& gameDirectory, bool reroll, const std::string& player = "") {
    slave_ = terminal.OpenSlave();
    ProcessSetup setup;
    setup.program = "/bin/sh";
    setup.args = {std::string(BULV_SOURCE_DIR) + "/scripts/play.sh", BULV_BINARY_DIR,
                  gameDirectory};
    setup.env = {"REROLL=" + std::string(reroll ? "1" : ""), "PLAYER=" + player, "LC_ALL=C",
                 "TERM=vt100", "ASAN_OPTIONS=verify_asan_link_order=0"};
    setup.stdinFd = slave_;
    setup.stdoutFd = slave_;
    setup.captureStderr = true;
    setup.controllingTerminal = true;
    process.emplace(setup);
  }
  ~PlayScript() {
    if (process && process->Running()) process->Kill();
    close(slave_);
  }
  void Expect(std::string_view text) {
    const std::optional<std::string> got = terminal.ReadUntil(text, kTimeoutMs);
    ASSERT_TRUE(got.has_value()) << "waited in vain for \"" << text << "\"; came:\n"
                                 << terminal.Pending() << "\nstandard error:\n"
                                 << process->Errors();
    seen += *got;
  }
  void Type(std::string_view keys) { terminal.Write(keys); }
  // Quits at once and declines the board and the rankings (and a message, when there is someone
  // to write to).
  std::optional<int> QuitAtOnce(bool messageOffered = false) {
    Expect("PRESS SPACE");
    Type(" ");
    Expect("PRESS SPACE");
    Type(" ");
    Expect("Turns Remain] ");
    Type("q");
    Expect("[Y/N] <==--");
    Type("y");
    if (messageOffered) {
      Expect("[ Send Message ] ");
      Type("n");
    }
    Expect("[ View Company Board ] ");
    Type("n");
    Expect("[ View Player Rankings ] ");
    Type("n");
    Expect("Turn(s) Remaining Today...");
    return process->Wait(kTimeoutMs);
  }

  Pty terminal;
  std::optional<Process> process;
  std::string seen;

 private:
  int slave_ = -1;
};

TEST(PlayScript, MakesAGameContinuesItAndStartsOver) {
  ScratchDirectory scratch;
  const std::string game = scratch.path() + "/play";
  const std::string name = LoginName();
  ASSERT_FALSE(name.empty());
  {
    PlayScript first(game, /*reroll=*/false);
    first.Expect("Welcome, " + name + " To Bullvane");
    first.Expect("Do You Want Ansi Colors [Y/N]");
    first.Type("n");
    first.Expect("Do You Need Line Feeds [Y/N]");
    first.Type("n");
    EXPECT_EQ(first.QuitAtOnce(), 0);
  }
  {
    PlayScript again(game, /*reroll=*/false);
    EXPECT_EQ(again.QuitAtOnce(), 0);
    EXPECT_EQ(again.seen.find("Welcome, "), std::string::npos) << again.seen;
  }
  EXPECT_EQ(scratch.ReadFile("play/BULV.PLY").size(), 2u * data::kPlayerRecordSize);
  {
    PlayScript over(game, /*reroll=*/true);
    over.Expect("Welcome, " + name + " To Bullvane");
    over.Expect("Do You Want Ansi Colors [Y/N]");
    // A new game holds only its founder until the new player has answered.
    EXPECT_EQ(scratch.ReadFile("play/BULV.PLY").size(), 1u * data::kPlayerRecordSize);
  }
}

// A second player at the same console (make play PLAYER=Bob), to try messages and the roster; the
// terminal's locale is C, so the script chooses a UTF-8 one and the credit box comes out in UTF-8.
TEST(PlayScript, ASecondPlayerAtTheSameConsoleInAUtf8Locale) {
  ScratchDirectory scratch;
  const std::string game = scratch.path() + "/play";
  {
    PlayScript first(game, /*reroll=*/false);
    first.Expect("Do You Want Ansi Colors [Y/N]");
    first.Type("n");
    first.Expect("Do You Need Line Feeds [Y/N]");
    first.Type("n");
    EXPECT_EQ(first.QuitAtOnce(), 0);
  }
  {
    PlayScript second(game, /*reroll=*/false, "Bob");
    second.Expect("Welcome, Bob To Bullvane");
    second.Expect("Do You Want Ansi Colors [Y/N]");
    second.Type("y");
    second.Expect("Do You Need Line Feeds [Y/N]");
    second.Type("n");
    second.Expect("\xE2\x95\x94");  // the box's top left corner, U+2554 in UTF-8
    EXPECT_EQ(second.QuitAtOnce(/*messageOffered=*/true), 0);
  }
  EXPECT_EQ(scratch.ReadFile("play/BULV.PLY").size(), 3u * data::kPlayerRecordSize);
}

}  // namespace
