// The real bulvsys at a shell beside the real game: it refuses every change while a visit holds
// the game, reads meanwhile, and once the visit has ended it removes the player and writes the
// score bulletin, which shows on an ANSI screen as the game's does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletin/score_bulletin.h"
#include "tests/support/machine/process.h"
#include "tests/support/programs/bulv_session.h"
#include "tests/support/programs/tmux_window.h"

namespace {

using testing_support::BulvSession;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::ParseScreen;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::RowText;
using testing_support::TmuxWindow;
using Side = BulvSession::Side;

// Day number the test data is built around: the message to Bob carries 22, and both players last
// played on day 21.
constexpr int kToday = 22;

// Outcome of one finished run. An empty code compares unequal to any number, so a run that gives
// no exit status fails the checks on 0 and on 1 alike.
struct Result {
  std::optional<int> code;
  std::string out;
  std::string err;
};

// Runs the built program to its end and collects what it wrote. The working directory is "/", so
// the game files are reached through the -d argument and not by chance through the current
// directory.
Result Bulvsys(const GameDirectory& game, const std::vector<std::string>& args) {
  ProcessSetup setup;
  setup.program = std::string(BULV_BINARY_DIR) + "/bulvsys";
  setup.args = args;
  setup.workingDirectory = "/";
  // The option goes in front of the command: {"list"} becomes -d, the game's path, list.
  setup.args.insert(setup.args.begin(), {"-d", game.dir.path()});
  setup.captureStdout = true;
  setup.captureStderr = true;
  // Turns off AddressSanitizer's check that its runtime comes first among the loaded libraries,
  // which would otherwise end the run before the program starts.
  setup.env = {"ASAN_OPTIONS=verify_asan_link_order=0"};
  Process run(setup);
  const std::optional<int> code = run.Wait(testing_support::kE2eTimeoutMs);
  return {code, run.Output(), run.Errors()};
}

// The four files joined into one string, so a single comparison notices a changed byte in any of
// them. A failure does not tell which file it was.
std::string DataFiles(const GameDirectory& game) {
  return game.Bytes("BULV.CFG") + game.Bytes("BULV.CMP") + game.Bytes("BULV.PLY") +
         game.Bytes("BULV.MSG");
}

// Fresh files already hold one player and one message. Alice therefore becomes players[1], Bob
// players[2], and the message to Bob messages[1]; the tests rely on these positions.
GameFiles GameOfAliceAndBob() {
  GameFiles files = GameFiles::Fresh();
  for (const char* name : {"Alice", "Bob"}) {
    data::PlayerRecord record = GameFiles::NewPlayer(name, Real48(5000));
    record.lastPlayedDay = kToday - 1;
    files.players.push_back(record);
  }
  // Makes Bob an owner, so that removing him has to change the company table as well as the player
  // file.
  files.table.ownerName[7].Assign("Bob");
  files.messages.push_back(testing_support::Message("Bob", "Hello Bob", kToday));
  return files;
}

TEST(BulvsysProgram, ChangesWaitForTheVisitToEnd) {
  GameDirectory game;
  game.WriteFiles(GameOfAliceAndBob());
  game.WriteDropFile("Alice", /*remote=*/true);
  {
    // The inner block bounds the visit: the refusals are checked while it runs, the removal after
    // it.
    BulvSession s(game, Side::kRemote);
    s.Expect("PRESS SPACE");
    s.Type(" ");
    s.Expect("PRESS SPACE");
    s.Type(" ");
    s.Expect("--==> ");
    // Taken once the visit waits at its prompt, so anything written on the way in belongs to the
    // baseline.
    const std::string before = DataFiles(game);
    // The first list is spelled out as a vector because the bare braces of the others give the
    // loop no element type.
    for (const std::vector<std::string>& change :
         {std::vector<std::string>{"remove", "Bob", "--yes"},
          {"turns", "Bob"},
          {"purge"},
          {"bulletin"}}) {
      SCOPED_TRACE(change[0]);
      const Result refused = Bulvsys(game, change);
      EXPECT_EQ(refused.code, 1);
      EXPECT_EQ(refused.err,
                "bulvsys: the game is in use (a visit or a reroll holds BULV.LCK); try again when "
                "it has ended\n");
      EXPECT_EQ(refused.out, "");
    }
    EXPECT_EQ(DataFiles(game), before);
    EXPECT_EQ(game.Bytes(bulletin::kAsciiBulletin), "");
    // Reading needs no lock.
    const Result list = Bulvsys(game, {"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    // The list counts from 1, so Bob, who is players[2], appears as number 3.
    EXPECT_NE(list.out.find("  3  Bob "), std::string::npos) << list.out;
    s.HangUp();
    // An assertion that ends the test, since the removal below means something only after the
    // visit is over.
    ASSERT_EQ(s.Finish(), 0);
  }

  const Result removed = Bulvsys(game, {"remove", "Bob", "--yes"});
  EXPECT_EQ(removed.code, 0) << removed.err;
  const GameFiles after = GameFiles::Read();
  // Three players less Bob. The size must hold before players[1] is read.
  ASSERT_EQ(after.players.size(), 2u);
  EXPECT_TRUE(after.players[1].name.Equals("Alice"));
  // Company 7 does not keep the name of a player who is gone; the sentinel name takes his place.
  EXPECT_TRUE(after.table.ownerName[7].Equals(data::kSentinelName));
  // The message record stays in its slot and only its addressee is emptied, so later messages
  // would keep their positions.
  EXPECT_EQ(after.messages[1].addressee.length, 0);
  EXPECT_NE(game.Bytes("BULV.LOG").find(" bulvsys["), std::string::npos);
}

TEST(BulvsysProgram, TheBulletinOnDemand) {
  GameDirectory game;
  game.WriteFiles(GameOfAliceAndBob());
  const Result written = Bulvsys(game, {"bulletin"});
  ASSERT_EQ(written.code, 0) << written.err;
  EXPECT_EQ(written.out, "BULVSCOR.ANS and BULVSCOR.ASC written.\n");

  const std::string ascii = game.Bytes(bulletin::kAsciiBulletin);
  std::vector<std::string> lines;
  // Splits at each CR LF and drops whatever follows the last one, so the count of 24 also proves
  // that the last line is terminated.
  for (size_t start = 0, end; (end = ascii.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(ascii.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 24u);
  // The line index is the printed number plus 4: player 2 and company 2 stand on lines[6], company
  // 7 on lines[11].
  EXPECT_EQ(lines[6],
            "|  2 Alice                    5000 | Company 2              75 Mr. BIG BUCKS  |");
  EXPECT_EQ(lines[7],
            "|  3 Bob                      5000 | Company 3              75 Mr. BIG BUCKS  |");
  // With three players the left half is blank here, while the right half shows the ownership given
  // to Bob.
  EXPECT_EQ(lines[11],
            "|                                  | Company 7              75 Bob            |");

  // iconv turns the CP437 bytes into the UTF-8 that tmux expects, and the sleep keeps the window
  // open for the capture. The 25th row leaves room for the cursor below 24 lines, so nothing
  // scrolls and row numbers match line numbers.
  TmuxWindow window(game.dir.path(),
                    "exec sh -c 'iconv -f CP437 -t UTF-8 BULVSCOR.ANS; exec sleep 600'", 80, 25);
  ASSERT_TRUE(window.WaitFor("Stock Master is"));
  const auto screen = ParseScreen(window.Capture(true));
  ASSERT_GE(screen.size(), 24u);
  EXPECT_EQ(RowText(screen[6]),
            "║  2 Alice                    5000 ║ Company 2              75 Mr. BIG BUCKS  ║");
  // This row has no frame characters, so the ANSI and the plain form must agree exactly; row 6
  // differs in its borders.
  EXPECT_EQ(RowText(screen[23]), lines[23]);
}

}  // namespace
