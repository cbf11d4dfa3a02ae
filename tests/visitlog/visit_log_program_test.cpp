// The visit log as the real programs write it: the start and end of a visit that quits, hangs up
// or sits idle past the inactivity limit, the refusals of a second node and of a caller who has
// played today, the reroll's line, and a log that cannot be written, which the caller never hears
// of.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "data/player_file.h"
#include "tests/support/machine/lock_file.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/pty.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::BulvSession;
using testing_support::FakeDate;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::Pty;
using Side = BulvSession::Side;

constexpr int kToday = 22;  // FakeDate's default day

// One line of the log, split into its parts.
struct LogLine {
  std::string program;  // "bulv", without the process number
  std::string place;
  std::string event;  // "start name=..." and the rest of the line
};

std::vector<LogLine> ReadLog(const GameDirectory& game) {
  std::vector<LogLine> lines;
  const std::string text = game.Bytes("BULV.LOG");
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    // "2026-12-22 12:00:01 bulv[4242] COM1 start ..."
    int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0, pid = 0;
    char program[32] = {}, place[16] = {};
    int consumed = 0;
    const int fields =
        std::sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d %31[a-z][%d] %15s %n", &year, &month,
                    &day, &hours, &minutes, &seconds, program, &pid, place, &consumed);
    EXPECT_EQ(fields, 9) << line;
    EXPECT_EQ(year * 10000 + month * 100 + day, 20261222) << line;
    lines.push_back({program, place, line.substr(static_cast<size_t>(consumed))});
  }
  EXPECT_EQ(start, text.size()) << "the log ends inside a line";
  return lines;
}

std::string StartEvent(const GameDirectory& game, std::string_view name) {
  return "start name=\"" + std::string(name) + "\" drop=\"" + game.dir.path() + "/CHAIN.TXT\"";
}

data::PlayerRecord Player(const std::string& name, int turnsLeft, int lastDay) {
  data::PlayerRecord record = GameFiles::NewPlayer(name, Real48(5000));
  record.turnsLeft = static_cast<uint8_t>(turnsLeft);
  record.lastPlayedDay = static_cast<uint8_t>(lastDay);
  return record;
}

// A game of Alice (ten turns today, 5000 in cash; she last played `aliceDay`) and Bob (no turns
// left today).
void PrepareGame(const GameDirectory& game, int aliceDay = kToday - 1) {
  GameFiles files = GameFiles::Fresh();
  files.players.push_back(Player("Alice", 10, aliceDay));
  files.players.push_back(Player("Bob", 0, kToday));
  game.WriteFiles(files);
  game.WriteDropFile("Alice", /*remote=*/true);
}

void ToFirstPrompt(BulvSession& s) {
  s.Expect("PRESS SPACE");
  s.Type(" ");
  s.Expect("PRESS SPACE");
  s.Type(" ");
  s.Expect("Turns Remain] ");
  s.Expect("--==> ");
}

TEST(VisitLogProgram, AVisitThatQuits) {
  GameDirectory game;
  PrepareGame(game);
  BulvSession s(game, Side::kRemote);
  ToFirstPrompt(s);
  s.Type("q");
  s.Expect("[Y/N] <==--");
  s.Type("y");
  s.Expect("[ Send Message ] ");
  s.Expect("[Y/N] <==--");
  s.Type("n");
  s.Expect("[ View Company Board ] ");
  s.Expect("[Y/N] <==--");
  s.Type("n");
  s.Expect("[ View Player Rankings ] ");
  s.Expect("[Y/N] <==--");
  s.Type("n");
  ASSERT_EQ(s.Finish(), 0);

  const std::vector<LogLine> log = ReadLog(game);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].program, "bulv");
  EXPECT_EQ(log[0].place, "COM1");
  EXPECT_EQ(log[0].event, StartEvent(game, "Alice"));
  // Quitting costs no turn; the cash is all the worth.
  EXPECT_EQ(log[1].event, "end name=\"Alice\" turns=0 worth=5000 how=quit");
}

TEST(VisitLogProgram, AVisitCutOffByAHangUp) {
  GameDirectory game;
  PrepareGame(game);
  BulvSession s(game, Side::kRemote);
  ToFirstPrompt(s);
  s.HangUp();
  ASSERT_EQ(s.Finish(), 0);
  const std::vector<LogLine> log = ReadLog(game);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].event, StartEvent(game, "Alice"));
  EXPECT_EQ(log[1].event, "end name=\"Alice\" turns=0 worth=5000 how=hang-up");
}

// The clock runs fifty times as fast: the 120 seconds without a key pass in under three.
TEST(VisitLogProgram, AVisitEndedByTheInactivityLimit) {
  GameDirectory game;
  PrepareGame(game);
  BulvSession s(game, Side::kRemote, FakeDate{}, "x50");
  ToFirstPrompt(s);
  s.Expect("Bullvane inactive for 120 seconds. Now disconnecting.");
  ASSERT_EQ(s.Finish(), 0);
  const std::vector<LogLine> log = ReadLog(game);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].event, "end name=\"Alice\" turns=0 worth=5000 how=inactivity");
}

TEST(VisitLogProgram, ACallerWhoHasPlayedTodayIsRefusedAfterHisStart) {
  GameDirectory game;
  PrepareGame(game);
  game.WriteDropFile("Bob", /*remote=*/true);
  BulvSession s(game, Side::kRemote);
  s.Expect("PRESS SPACE");
  s.Type(" ");
  s.Expect("Sorry, You Have Already Played Once Today");
  ASSERT_EQ(s.Finish(), 0);
  const std::vector<LogLine> log = ReadLog(game);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].event, StartEvent(game, "Bob"));
  EXPECT_EQ(log[1].event, "refused name=\"Bob\" why=played-today");
}

// While another node holds the game, the caller is sent back with one line and no start.
TEST(VisitLogProgram, ASecondNodeIsRefused) {
  GameDirectory game;
  PrepareGame(game);
  const int lock = open((game.dir.path() + "/BULV.LCK").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_TRUE(testing_support::TakeLockFile(lock));
  {
    BulvSession s(game, Side::kRemote);
    s.Expect("Bullvane Is In Use On Another Node Right Now.");
    ASSERT_EQ(s.Finish(), 0);
  }
  close(lock);
  const std::vector<LogLine> log = ReadLog(game);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].place, "COM1");
  EXPECT_EQ(log[0].event, "refused name=\"Alice\" why=in-use");
}

TEST(VisitLogProgram, ABadSwitchAndTheRerollAreLoggedToo) {
  GameDirectory game;
  game.Reroll();
  ProcessSetup setup;
  setup.program = std::string(BULV_BINARY_DIR) + "/bulv";
  setup.args = {"/X", "1"};
  setup.workingDirectory = game.dir.path();
  setup.captureStdout = true;
  setup.env = testing_support::FakeTimeEnvironment(FakeDate{});
  setup.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  Process bulv(setup);
  ASSERT_EQ(bulv.Wait(testing_support::kE2eTimeoutMs), 0);
  const std::vector<LogLine> log = ReadLog(game);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].program, "bulvrr");
  EXPECT_EQ(log[0].place, "local");
  EXPECT_EQ(log[0].event, "reroll name=\"Sysop\" how=done");
  EXPECT_EQ(log[1].program, "bulv");
  EXPECT_EQ(log[1].event, "refused why=bad-switch");
}

// A door on standard I/O whose standard error is the caller's terminal too, as many BBS packages
// start it. The log cannot be written (a directory stands in its place): the visit goes on, and the
// caller sees nothing of it. With standard error elsewhere, the sysop gets one line there.
TEST(VisitLogProgram, ALogThatCannotBeWrittenNeverReachesTheCaller) {
  for (const bool stderrIsTheLine : {true, false}) {
    SCOPED_TRACE(stderrIsTheLine);
    GameDirectory game;
    PrepareGame(game, data::kNeverPlayedDay);
    ASSERT_EQ(mkdir((game.dir.path() + "/BULV.LOG").c_str(), 0755), 0);
    Pty terminal;
    const int slave = terminal.OpenSlave();
    ProcessSetup setup;
    setup.program = std::string(BULV_BINARY_DIR) + "/bulv";
    setup.args = {"/W", "1"};
    setup.workingDirectory = game.dir.path();
    setup.stdinFd = slave;
    setup.stdoutFd = slave;
    if (stderrIsTheLine) {
      setup.stderrFd = slave;
    } else {
      setup.captureStderr = true;
    }
    setup.controllingTerminal = true;
    setup.env = testing_support::FakeTimeEnvironment(FakeDate{});
    setup.env.insert(setup.env.end(), {"BULV_COM1=stdio", "ASAN_OPTIONS=verify_asan_link_order=0"});
    Process bulv(setup);
    close(slave);
    std::string transcript;
    auto expect = [&](std::string_view text) {
      const std::optional<std::string> got =
          terminal.ReadUntil(text, testing_support::kE2eTimeoutMs);
      EXPECT_TRUE(got) << "waited in vain for " << text << " after " << transcript;
      transcript += got.value_or("");
      return got.has_value();
    };
    ASSERT_TRUE(expect("PRESS SPACE"));
    terminal.Write(" ");
    ASSERT_TRUE(expect("PRESS SPACE"));
    terminal.Write(" ");
    ASSERT_TRUE(expect("--==> "));
    terminal.Write("q");
    ASSERT_TRUE(expect("[Y/N] <==--"));
    terminal.Write("y");
    for (const char* question :
         {"[ Send Message ] ", "[ View Company Board ] ", "[ View Player Rankings ] "}) {
      ASSERT_TRUE(expect(question));
      ASSERT_TRUE(expect("[Y/N] <==--"));
      terminal.Write("n");
    }
    ASSERT_TRUE(expect("Now returning you to"));
    EXPECT_EQ(bulv.Wait(testing_support::kE2eTimeoutMs), 0);
    transcript += terminal.ReadFor(100);
    EXPECT_EQ(transcript.find("visit log"), std::string::npos) << transcript;
    if (!stderrIsTheLine) {
      EXPECT_EQ(bulv.Errors(), "bulv: cannot write the visit log BULV.LOG: Is a directory\n");
    }
    // The visit was played and saved all the same.
    EXPECT_NE(GameFiles::Read().players[1].lastPlayedDay, data::kNeverPlayedDay);
  }
}

}  // namespace
