// The score bulletin as the sysop's BBS gets it: written by the real game after a visit that was
// played (and not after a refused one), shown in an 80 x 25 terminal as a BBS shows an ANSI
// bulletin, never seen half-written by a reader that reads it over and over, and a bulletin that
// cannot be written leaving the visit as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "bulletin/score_bulletin.h"
#include "data/game_snapshot.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/machine/child.h"
#include "tests/support/programs/bulv_session.h"
#include "tests/support/programs/tmux_window.h"

namespace {

using testing_support::BulvSession;
using testing_support::CellOf;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::InMemoryGame;
using testing_support::ParseScreen;
using testing_support::RowText;
using testing_support::ScreenCell;
using testing_support::ScreenRow;
using testing_support::TmuxWindow;
using Side = BulvSession::Side;

constexpr int kToday = 22;

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Alice (ten turns today) holds 20 shares of company 2 and owns it; Bob has played today.
GameFiles GameOfAliceAndBob() {
  GameFiles files = GameFiles::Fresh();
  data::PlayerRecord alice = GameFiles::NewPlayer("Alice", Real48(5000));
  alice.holdings[2] = Real48(20);
  alice.lastPlayedDay = kToday - 1;
  files.players.push_back(alice);
  data::PlayerRecord bob = GameFiles::NewPlayer("Bob", Real48(700));
  bob.lastPlayedDay = kToday;
  bob.turnsLeft = 0;
  files.players.push_back(bob);
  files.table.ownerName[2].Assign("Alice");
  files.table.sharesOutstanding[2] = Real48(120);
  return files;
}

void QuitAtOnce(BulvSession& s) {
  s.Expect("PRESS SPACE");
  s.Type(" ");
  s.Expect("PRESS SPACE");
  s.Type(" ");
  s.Expect("--==> ");
  s.Type("q");
  s.Expect("[Y/N] <==--");
  s.Type("y");
  for (const char* question :
       {"[ Send Message ] ", "[ View Company Board ] ", "[ View Player Rankings ] "}) {
    s.Expect(question);
    s.Expect("[Y/N] <==--");
    s.Type("n");
  }
}

// The glyphs of the CP437 double-line frame as the plain bulletin writes them.
std::string AsPlainFrame(const std::string& row) {
  static const std::vector<std::pair<std::string, std::string>> kFrame = {
      {"╔", "+"}, {"╗", "+"}, {"╚", "+"}, {"╝", "+"}, {"╠", "+"},
      {"╣", "+"}, {"╦", "+"}, {"╩", "+"}, {"║", "|"}, {"═", "="}};
  std::string plain = row;
  for (const auto& [glyph, ascii] : kFrame) {
    for (size_t at = plain.find(glyph); at != std::string::npos; at = plain.find(glyph, at)) {
      plain.replace(at, glyph.size(), ascii);
    }
  }
  return plain;
}

TEST(BulletinProgram, AfterAVisitTheBulletinShowsOnAnAnsiScreen) {
  GameDirectory game;
  game.WriteFiles(GameOfAliceAndBob());
  game.WriteDropFile("Alice", /*remote=*/true);
  {
    BulvSession s(game, Side::kRemote);
    QuitAtOnce(s);
    ASSERT_EQ(s.Finish(), 0);
    EXPECT_EQ(s.Errors(), "");
  }
  const std::vector<std::string> ascii = LinesOf(game.Bytes(bulletin::kAsciiBulletin));
  ASSERT_EQ(ascii.size(), 24u) << game.Bytes(bulletin::kAsciiBulletin);
  EXPECT_EQ(ascii[2],
            "| Bullvane Standings                                 December 22, 2026  12:00 |");
  EXPECT_EQ(ascii[5],
            "|  1 Mr. BIG BUCKS         8127500 | Company 1              75 Mr. BIG BUCKS  |");
  EXPECT_EQ(ascii[6],
            "|  2 Alice                    6500 | Company 2              75 Alice          |");
  EXPECT_EQ(ascii[7],
            "|  3 Bob                       700 | Company 3              75 Mr. BIG BUCKS  |");

  // A BBS sends the file as it is to a CP437 terminal; here iconv plays that terminal's font.
  TmuxWindow window(game.dir.path(),
                    "exec sh -c 'iconv -f CP437 -t UTF-8 BULVSCOR.ANS; exec sleep 600'", 80, 25);
  ASSERT_TRUE(window.WaitFor("Stock Master is Mr. BIG BUCKS."));
  const std::vector<ScreenRow> screen = ParseScreen(window.Capture(true));
  ASSERT_GE(screen.size(), 25u);
  for (size_t row = 0; row < ascii.size(); ++row) {
    EXPECT_EQ(AsPlainFrame(RowText(screen[row])), ascii[row]) << "row " << row;
  }
  EXPECT_EQ(RowText(screen[24]), "");  // the 25th row is left for the BBS's prompt
  EXPECT_EQ(RowText(screen[0]).substr(0, 3), "╔");

  const ScreenCell& corner = screen[0].front();
  EXPECT_EQ(corner.foreground, testing_support::kMagenta);
  EXPECT_TRUE(corner.bold);
  EXPECT_EQ(CellOf(screen[1], "Test Board").foreground, testing_support::kCyan);
  EXPECT_EQ(CellOf(screen[2], "Bullvane Standings").foreground, testing_support::kYellow);
  const ScreenCell& name = CellOf(screen[6], "Alice");
  EXPECT_EQ(name.foreground, testing_support::kYellow);
  EXPECT_TRUE(name.bold);
  const ScreenCell& worth = CellOf(screen[6], "6500");
  EXPECT_EQ(worth.foreground, testing_support::kGreen);
  EXPECT_FALSE(worth.bold);
  EXPECT_EQ(worth.background, testing_support::kBlack);
  EXPECT_EQ(CellOf(screen[6], "Company 2").foreground, testing_support::kWhite);
}

TEST(BulletinProgram, AHangUpAfterACheckpointWritesItARefusedVisitDoesNot) {
  {
    GameDirectory game;
    game.WriteFiles(GameOfAliceAndBob());
    game.WriteDropFile("Bob", /*remote=*/true);
    BulvSession s(game, Side::kRemote);
    s.Expect("PRESS SPACE");
    s.Type(" ");
    s.Expect("Sorry, You Have Already Played Once Today");
    ASSERT_EQ(s.Finish(), 0);
    EXPECT_EQ(game.Bytes(bulletin::kAnsiBulletin), "");
    EXPECT_EQ(game.Bytes(bulletin::kAsciiBulletin), "");
  }
  GameDirectory game;
  game.WriteFiles(GameOfAliceAndBob());
  game.WriteDropFile("Carol", /*remote=*/true);  // a first visit: she is added to the game
  BulvSession s(game, Side::kRemote);
  s.Expect("Do You Want Ansi Colors [Y/N]");
  s.Type("n");
  s.Expect("Do You Need Line Feeds [Y/N]");
  s.Type("n");
  s.Expect("PRESS SPACE");
  s.Type(" ");
  s.Expect("PRESS SPACE");
  s.Type(" ");
  s.Expect("--==> ");
  s.HangUp();
  ASSERT_EQ(s.Finish(), 0);
  // Her starting cash is drawn: she stands second, third or fourth.
  const std::vector<std::string> ascii = LinesOf(game.Bytes(bulletin::kAsciiBulletin));
  ASSERT_EQ(ascii.size(), 24u);
  int rows = 0;
  for (size_t row = 6; row <= 8; ++row) rows += ascii[row].substr(5, 6) == "Carol ";
  EXPECT_EQ(rows, 1) << game.Bytes(bulletin::kAsciiBulletin);
}

TEST(BulletinProgram, ABulletinThatCannotBeWrittenLeavesTheVisitAsItWas) {
  GameDirectory game;
  game.WriteFiles(GameOfAliceAndBob());
  game.WriteDropFile("Alice", /*remote=*/true);
  ASSERT_EQ(mkdir((game.dir.path() + "/" + bulletin::kAnsiBulletin).c_str(), 0755), 0);
  BulvSession s(game, Side::kRemote);
  QuitAtOnce(s);
  ASSERT_EQ(s.Finish(), 0);
  EXPECT_NE(s.Transcript().find("Now returning you to Test Board..."), std::string::npos);
  EXPECT_EQ(s.Errors(), "bulv: cannot write the score bulletin: BULVSCOR.ANS: Is a directory\n");
  EXPECT_EQ(GameFiles::Read().players[1].lastPlayedDay, kToday);
  // Nothing of the attempt is left beside it.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(game.dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.find(".new") != std::string::npos) left.push_back(name);
  }
  EXPECT_EQ(left, std::vector<std::string>{});
}

// A BBS may show the bulletin at any moment, also while the game writes it. A reader that reads
// both files over and over meanwhile finds each time one whole bulletin of the two games the writer
// alternates between, never a mix or a part.
TEST(BulletinProgram, AReaderInALoopNeverSeesHalfABulletin) {
  InMemoryGame game;
  GameFiles first = GameOfAliceAndBob();
  GameFiles second = GameOfAliceAndBob();
  second.config.bbsName.Assign("Another Board With A Longer Name");
  for (int k = 0; k < 15; ++k) {
    second.players.push_back(GameFiles::NewPlayer("Extra " + std::to_string(k), Real48(k)));
  }
  const pc::DosDate date = game.machine.GetDate();
  const pc::DosTime time = game.machine.GetTime();
  const bulletin::Bulletin drawnFirst =
      bulletin::DrawBulletin({first.config, first.table, first.players}, date, time);
  const bulletin::Bulletin drawnSecond =
      bulletin::DrawBulletin({second.config, second.table, second.players}, date, time);
  ASSERT_NE(drawnFirst.ascii, drawnSecond.ascii);
  first.Write();
  ASSERT_EQ(bulletin::WriteBulletin(game.door), "");

  constexpr char kStop[] = "STOP";
  testing_support::Child reader(testing_support::ChildSetup{}, [&] {
    int reads = 0;
    while (access(kStop, F_OK) != 0) {
      for (const auto& [name, one, other] :
           {std::tuple{bulletin::kAsciiBulletin, &drawnFirst.ascii, &drawnSecond.ascii},
            std::tuple{bulletin::kAnsiBulletin, &drawnFirst.ansi, &drawnSecond.ansi}}) {
        std::ifstream in(name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        if (bytes != *one && bytes != *other) return 1;
        ++reads;
      }
    }
    return reads > 100 ? 0 : 2;
  });
  for (int k = 0; k < 300; ++k) {
    (k % 2 == 0 ? second : first).Write();
    ASSERT_EQ(bulletin::WriteBulletin(game.door), "");
  }
  game.dir.WriteFile(kStop, "");
  EXPECT_EQ(reader.Wait(30000), 0) << "1: a torn bulletin was read; 2: too few reads";
}

}  // namespace
