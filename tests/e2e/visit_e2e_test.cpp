// The real bulv, as a caller and a sysop use it: a remote caller on a pseudo-terminal (every byte
// checked where it matters, colour sequences included) and a local session on the console, with the
// data files checked afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/company_table.h"
#include "data/player_file.h"
#include "tests/support/game/screen.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::BulvSession;
using testing_support::FakeDate;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::SentBytes;
using Side = BulvSession::Side;

constexpr char kCaller[] = "Alice";
constexpr int kToday = 22;  // FakeDate's default day
const std::string kFrame(80, '*');
const std::string kHeader =
    "*          Company Name        *  Current Owner  *   Shares * Price * Holdings *";

data::PlayerRecord Player(const std::string& name, double cash, int turnsLeft, int lastDay,
                          bool ansi = true) {
  data::PlayerRecord record = GameFiles::NewPlayer(name, cash);
  record.turnsLeft = static_cast<uint8_t>(turnsLeft);
  record.lastPlayedDay = static_cast<uint8_t>(lastDay);
  record.ansiColour = ansi ? 1 : 0;
  return record;
}

GameFiles GameWith(std::vector<data::PlayerRecord> players) {
  GameFiles files = GameFiles::Fresh();
  for (data::PlayerRecord& p : players) files.players.push_back(p);
  return files;
}

// Up to the end of the command prompt: its turns part and its arrow, which comes in another colour.
std::string ExpectPrompt(BulvSession& s, std::string_view turns = "Turns Remain] ") {
  const std::string shown = s.Expect(turns);
  return shown + s.Expect("--==> ");
}

// Up to the end of the quantity prompt of a trading dialog.
std::string ExpectQuantityPrompt(BulvSession& s) { return ExpectPrompt(s, " Max ] "); }

// The credits' and the news' pauses, up to the first command prompt.
void ToFirstPrompt(BulvSession& s) {
  s.Expect("PRESS SPACE");
  s.Type(" ");
  s.Expect("PRESS SPACE");
  s.Type(" ");
  ExpectPrompt(s);
}

// Quit, no message (when asked), no board, no rankings; returns the exit code.
std::optional<int> QuitAndLeave(BulvSession& s, bool messageOffered = false) {
  s.Type("q");
  s.Expect("[ Exit Bullvane ] ");
  s.Expect("--==> [Y/N] <==--");
  s.Type("y");
  if (messageOffered) {
    s.Expect("[ Send Message ] ");
    s.Expect("[Y/N] <==--");
    s.Type("n");
  }
  s.Expect("[ View Company Board ] ");
  s.Expect("[Y/N] <==--");
  s.Type("n");
  s.Expect("[ View Player Rankings ] ");
  s.Expect("[Y/N] <==--");
  s.Type("n");
  return s.Finish();
}

void ExpectSameRecord(const data::PlayerRecord& expected, const data::PlayerRecord& got) {
  uint8_t a[data::kPlayerRecordSize], b[data::kPlayerRecordSize];
  data::EncodePlayerRecord(expected, a);
  data::EncodePlayerRecord(got, b);
  EXPECT_EQ(std::string(a, a + sizeof a), std::string(b, b + sizeof b));
}

// The amounts of every "You Earn $N" line of a transcript.
std::vector<int> Salaries(const std::string& transcript) {
  std::vector<int> found;
  const std::string_view label = "You Earn $";
  for (size_t at = transcript.find(label); at != std::string::npos;
       at = transcript.find(label, at + 1)) {
    found.push_back(std::stoi(transcript.substr(at + label.size())));
  }
  return found;
}

TEST(VisitEndToEnd, TheFirstCallerOfARerolledGame) {
  GameDirectory game;
  game.Reroll();
  game.WriteDropFile(kCaller, /*remote=*/true);
  BulvSession s(game, Side::kRemote);
  s.Expect("Welcome, Alice To Bullvane");
  s.Expect("Do You Want Ansi Colors [Y/N]");
  s.Type("y");
  s.Expect("Do You Need Line Feeds [Y/N]");
  s.Type("n");
  ToFirstPrompt(s);
  EXPECT_EQ(QuitAndLeave(s), 0);
  EXPECT_NE(s.Transcript().find("You Have 10 Turn(s) Remaining Today..."), std::string::npos);
  EXPECT_NE(s.Transcript().find("Now returning you to Cedar Hollow BBS..."), std::string::npos);

  const GameFiles after = GameFiles::Read();
  ASSERT_EQ(after.players.size(), 2u);
  const data::PlayerRecord& alice = after.players[1];
  EXPECT_TRUE(alice.name.Equals(kCaller));
  EXPECT_GE(alice.cash, Real48(4000));
  EXPECT_LE(alice.cash, Real48(6999));
  EXPECT_EQ(alice.cash, Int(alice.cash));
  EXPECT_EQ(alice.turnsLeft, 10);
  EXPECT_EQ(alice.lastPlayedDay, kToday);
  EXPECT_EQ(alice.ansiColour, 1);
  EXPECT_EQ(alice.lineFeeds, 0);
}

TEST(VisitEndToEnd, ThePromptLineAndItsEchoByteForByte) {
  GameDirectory game;
  game.WriteFiles(GameWith({Player(kCaller, 1000, 9, kToday)}));
  game.WriteDropFile(kCaller, /*remote=*/true);
  BulvSession s(game, Side::kRemote);
  s.Expect("PRESS SPACE");
  s.Type(" ");
  s.Expect("PRESS SPACE");
  s.Type(" ");
  std::string erase;
  for (int i = 0; i < 13; ++i) erase += "\b \b";
  SentBytes prompt(/*bright=*/true);  // the pause prompt ends in white
  prompt.Colour(2).Text("]").Colour(0).Text(erase).LineEnd().LineEnd();
  prompt.Colour(5)
      .Text("[ $ 1000 ] ")
      .Colour(2)
      .Text("[  9 Turns Remain] ")
      .Colour(3)
      .Text("--==> ");
  EXPECT_EQ(ExpectPrompt(s), prompt.bytes());

  s.Type("w");
  SentBytes echo(/*bright=*/true);
  echo.Colour(0).Text("Wait ").Colour(3).Text("<==--");
  EXPECT_EQ(s.Expect("<==--"), echo.bytes());
  ExpectPrompt(s, "[  8 Turns Remain] ");
  EXPECT_EQ(QuitAndLeave(s), 0);
  EXPECT_EQ(GameFiles::Read().players[1].turnsLeft, 8);
}

TEST(VisitEndToEnd, TheBoardOfOneCompanyByteForByte) {
  GameFiles files = GameWith({Player(kCaller, 1000, 10, kToday)});
  files.table.sharesOutstanding[5] = 87;
  GameDirectory game;
  game.WriteFiles(files);
  game.WriteDropFile(kCaller, /*remote=*/true);
  BulvSession s(game, Side::kRemote);
  ToFirstPrompt(s);
  s.Type("v");
  s.Expect("[ ? = Full List ] ");
  s.Expect("--==> ");
  s.Type("5\r");
  const std::string shown = ExpectPrompt(s);

  SentBytes board(/*bright=*/true);
  board.Colour(3)
      .Text("5\b")
      .Colour(0)
      .Text("Company 5")
      .Colour(3)
      .Text(" <==-- ")
      .LineEnd()
      .Text("\r\n")
      .Colour(0);
  board.Text("\r\n").Colour(0).Text("\r\n").Colour(0);
  board.Colour(1).Text(kFrame).Colour(1).Text(kHeader);
  board.Colour(1).Text("*  ").Colour(3).Text("5 Company 5" + std::string(16, ' '));
  board.Colour(1).Text(" * ").Colour(5).Text("Mr. BIG BUCKS  ").Colour(1).Text(" * ");
  board.Text("      ").Colour(2).Text("87").Colour(1).Text(" * ").Text("  ").Colour(2).Text("75  ");
  board.Colour(1).Text("*").Text("       ").Colour(2).Text(" 0").Colour(1).Text(" *");
  board.Colour(1).Text(kFrame);
  EXPECT_EQ(shown.substr(0, board.bytes().size()), board.bytes());
  EXPECT_EQ(QuitAndLeave(s), 0);
}

TEST(VisitEndToEnd, TheSpaceBarStopsTheBoardAndTheNextPromptIsWhole) {
  GameDirectory game;
  game.WriteFiles(GameWith({Player(kCaller, 1000, 10, kToday)}));
  game.WriteDropFile(kCaller, /*remote=*/true);
  BulvSession s(game, Side::kRemote);
  ToFirstPrompt(s);
  s.Type("v");
  s.Expect("[ ? = Full List ] ");
  s.Expect("--==> ");
  s.Type("? ");  // the space is waiting before the board begins
  const std::string shown = ExpectPrompt(s);
  EXPECT_EQ(shown.find("Company Name"), std::string::npos) << shown;
  EXPECT_LT(std::count(shown.begin(), shown.end(), '*'), 80) << shown;

  SentBytes prompt(/*bright=*/true);
  prompt.LineEnd()
      .Colour(5)
      .Text("[ $ 1000 ] ")
      .Colour(2)
      .Text("[ 10 Turns Remain] ")
      .Colour(3)
      .Text("--==> ");
  ASSERT_GE(shown.size(), prompt.bytes().size());
  EXPECT_EQ(shown.substr(shown.size() - prompt.bytes().size()), prompt.bytes());
  EXPECT_EQ(QuitAndLeave(s), 0);
}

TEST(VisitEndToEnd, TheSentinelsNameIsRefused) {
  GameDirectory game;
  game.WriteFiles(GameWith({Player(kCaller, 1000, 10, kToday)}));
  game.WriteDropFile(data::kSentinelName, /*remote=*/true);
  const std::string before = game.Bytes("BULV.PLY");
  BulvSession s(game, Side::kRemote);
  s.Expect("Dont Cheat, It is Not Nice...\r\n");
  EXPECT_EQ(s.Finish(), 0);
  EXPECT_EQ(s.Transcript().find("Turns Remain"), std::string::npos);
  EXPECT_EQ(game.Bytes("BULV.PLY"), before);
}

TEST(VisitEndToEnd, AFullGameRefusesANewCallerAndWritesNothing) {
  std::vector<data::PlayerRecord> players;
  for (int i = 1; i < data::kMaxPlayerRecords; ++i) {
    players.push_back(Player("Player " + std::to_string(i), 1000, 10, kToday));
  }
  GameDirectory game;
  game.WriteFiles(GameWith(players));
  game.WriteDropFile("Zed", /*remote=*/true);
  const std::string before = game.Bytes("BULV.PLY");
  BulvSession s(game, Side::kRemote);
  s.Expect("Sorry Game is Running At Capacity...\r\n");
  s.Expect("Now Returning You To Test Board...");
  EXPECT_EQ(s.Finish(), 0);
  EXPECT_EQ(game.Bytes("BULV.PLY"), before);
}

// "Today" is the day of the month only.
TEST(VisitEndToEnd, OnceADay) {
  const struct {
    FakeDate date;
    bool refused;
  } cases[] = {
      {{2026, 12, 22}, true},
      {{2027, 1, 22}, true},  // the same day number of another month
      {{2026, 12, 23}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date.Text());
    GameDirectory game;
    game.WriteFiles(GameWith({Player(kCaller, 1000, 0, kToday)}));
    game.WriteDropFile(kCaller, /*remote=*/true);
    const std::string before = game.Bytes("BULV.PLY");
    BulvSession s(game, Side::kRemote, c.date);
    s.Expect("PRESS SPACE");
    s.Type(" ");
    if (c.refused) {
      s.Expect("Sorry, You Have Already Played Once Today\r\n");
      EXPECT_EQ(s.Finish(), 0);
      EXPECT_EQ(game.Bytes("BULV.PLY"), before);
    } else {
      s.Expect("PRESS SPACE");
      s.Type(" ");
      ExpectPrompt(s, "[ 10 Turns Remain] ");
      EXPECT_EQ(QuitAndLeave(s), 0);
      const data::PlayerRecord alice = GameFiles::Read().players[1];
      EXPECT_EQ(alice.turnsLeft, 10);
      EXPECT_EQ(alice.lastPlayedDay, c.date.day);
    }
  }
}

// A caller who hangs up loses at most the command in progress.
TEST(VisitEndToEnd, AHangUpLeavesTheFilesAsTheLastCheckpointWroteThem) {
  const struct {
    const char* where;
    std::vector<std::pair<const char*, const char*>> steps;  // wait for, then type
  } cases[] = {
      {"at the command prompt", {}},
      {"inside the purchase dialog",
       {{"", "p"}, {"[ ? = List ] ", ""}, {"--==> ", "1\r"}, {" Max ] ", ""}, {"--==> ", "5"}}},
      {"at a yes/no question", {{"", "q"}, {"--==> [Y/N] <==--", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    GameFiles files = GameWith({Player(kCaller, 1234, 0, kToday - 3), Player("Bob", 50, 10, 1)});
    files.players[1].holdings[2] = 7;
    files.players[1].holdings[kGold] = 1;
    GameDirectory game;
    game.WriteFiles(files);
    game.WriteDropFile(kCaller, /*remote=*/true);
    BulvSession s(game, Side::kRemote);
    ToFirstPrompt(s);
    for (const auto& [waitFor, keys] : c.steps) {
      if (*waitFor) s.Expect(waitFor);
      s.Type(keys);
    }
    s.HangUp();
    EXPECT_EQ(s.Finish(), 0);

    const GameFiles after = GameFiles::Read();
    data::PlayerRecord expected = files.players[1];
    expected.lastPlayedDay = kToday;
    expected.turnsLeft = 10;
    expected.netWorth = Real48(1234 + 7 * 75 + 10000);
    ExpectSameRecord(expected, after.players[1]);
    ExpectSameRecord(files.players[2], after.players[2]);
    uint8_t a[data::kCompanyTableSize], b[data::kCompanyTableSize];
    data::EncodeCompanyTable(files.table, a);
    data::EncodeCompanyTable(after.table, b);
    EXPECT_EQ(std::string(a, a + sizeof a), std::string(b, b + sizeof b));
  }
}

// The last turn's end-of-turn update is saved before the questions after it: a caller who hangs up
// at the offer to send a message keeps his last purchase, its salary and the spent turn, and cannot
// play that turn again.
TEST(VisitEndToEnd, AHangUpAfterTheLastTurnKeepsIt) {
  GameFiles files = GameWith({Player(kCaller, 5000, 1, kToday), Player("Bob", 50, 10, 1)});
  GameDirectory game;
  game.WriteFiles(files);
  game.WriteDropFile(kCaller, /*remote=*/true);
  BulvSession s(game, Side::kRemote);
  ToFirstPrompt(s);
  s.Type("p");
  s.Expect("[ ? = List ] ");
  s.Expect("--==> ");
  s.Type("18");  // certificates, at their fixed price
  ExpectQuantityPrompt(s);
  s.Type("3\r");
  s.Expect("Game Over");
  s.Expect("[ Send Message ] ");
  s.Expect("[Y/N] <==--");
  s.HangUp();
  EXPECT_EQ(s.Finish(), 0);

  const std::vector<int> salaries = Salaries(s.Transcript());
  ASSERT_EQ(salaries.size(), 1u) << s.Transcript();
  const GameFiles after = GameFiles::Read();
  const data::PlayerRecord& alice = after.players[1];
  EXPECT_EQ(alice.turnsLeft, 0);
  EXPECT_EQ(alice.lastPlayedDay, kToday);
  EXPECT_EQ(alice.holdings[kCertificates], Real48(3));
  EXPECT_EQ(alice.cash, Real48(5000 - 3 * 1000 + salaries[0]));
  EXPECT_EQ(after.table.sharesOutstanding[kCertificates], Real48(3));
}

TEST(VisitEndToEnd, TradesReachTheFiles) {
  GameFiles files = GameWith({Player(kCaller, 5000, 10, kToday), Player("Bob", 50, 10, 1)});
  files.players[1].holdings[4] = 150;
  files.table.sharesOutstanding[4] = 250;
  files.table.ownerName[4].Assign(kCaller);
  files.table.ownerShares[4] = 150;
  files.table.runnerUpName[4].Assign("Bob");
  files.table.runnerUpShares[4] = 80;
  GameDirectory game;
  game.WriteFiles(files);
  game.WriteDropFile(kCaller, /*remote=*/true);
  BulvSession s(game, Side::kRemote);
  ToFirstPrompt(s);
  // All of company 4; three certificates; two of them sold again.
  const struct {
    const char* command;
    const char* entry;  // two digits need no Enter
    const char* quantity;
  } trades[] = {{"s", "4\r", "150\r"}, {"p", "18", "3\r"}, {"s", "18", "2\r"}};
  for (const auto& trade : trades) {
    s.Type(trade.command);
    s.Expect("[ ? = List ] ");
    s.Expect("--==> ");
    s.Type(trade.entry);
    ExpectQuantityPrompt(s);
    s.Type(trade.quantity);
    ExpectPrompt(s);
  }
  EXPECT_EQ(QuitAndLeave(s, /*messageOffered=*/true), 0);

  const std::vector<int> salaries = Salaries(s.Transcript());
  ASSERT_EQ(salaries.size(), 3u) << s.Transcript();
  const GameFiles after = GameFiles::Read();
  const data::PlayerRecord& alice = after.players[1];
  EXPECT_EQ(alice.cash,
            Real48(5000 + 150 * 75 - 3000 + 2 * 1060 + salaries[0] + salaries[1] + salaries[2]));
  EXPECT_EQ(alice.holdings[kCertificates], Real48(1));
  EXPECT_EQ(alice.holdings[4], Real48(0));
  EXPECT_EQ(alice.turnsLeft, 7);
  EXPECT_EQ(after.table.sharesOutstanding[kCertificates], Real48(3));
  EXPECT_EQ(after.table.sharesOutstanding[4], Real48(100));
  EXPECT_TRUE(after.table.ownerName[4].Equals("Bob"));
  EXPECT_EQ(after.table.ownerShares[4], Real48(80));
  EXPECT_TRUE(after.table.runnerUpName[4].Equals(kCaller));
  EXPECT_EQ(after.table.runnerUpShares[4], Real48(0));
}

TEST(VisitEndToEnd, ALocalSessionOnTheConsole) {
  GameDirectory game;
  game.WriteFiles(GameWith({Player(kCaller, 1000, 10, kToday - 1, /*ansi=*/false)}));
  game.WriteDropFile(kCaller, /*remote=*/false);
  BulvSession s(game, Side::kLocal);
  s.Expect("Bullvane");
  ToFirstPrompt(s);
  s.Type("?");
  s.Expect("[Q] Quit The Game");
  ExpectPrompt(s, "[ 10 Turns Remain] ");
  EXPECT_EQ(QuitAndLeave(s), 0);
  EXPECT_NE(s.Transcript().find("You Have 10 Turn(s) Remaining Today..."), std::string::npos);
  EXPECT_EQ(GameFiles::Read().players[1].lastPlayedDay, kToday);
}

// The sysop's terminal goes away: the program ends as on a lost carrier, the files as checkpointed.
TEST(VisitEndToEnd, ALocalSessionWhoseTerminalCloses) {
  GameFiles files = GameWith({Player(kCaller, 1000, 4, kToday, /*ansi=*/false)});
  GameDirectory game;
  game.WriteFiles(files);
  game.WriteDropFile(kCaller, /*remote=*/false);
  BulvSession s(game, Side::kLocal);
  ToFirstPrompt(s);
  s.HangUp();
  EXPECT_EQ(s.Finish(), 0);
  data::PlayerRecord expected = files.players[1];
  expected.netWorth = 1000;
  ExpectSameRecord(expected, GameFiles::Read().players[1]);
}

}  // namespace
