// Whole visits in memory, from the BBS's command line to the return to the board: log-in, the
// new-player and once-a-day rules, the turn loop, the end of the visit, and the files afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "data/company_table.h"
#include "data/player_file.h"
#include "data/session.h"
#include "door/door.h"
#include "door/exits.h"
#include "door/input.h"
#include "door/serial.h"
#include "tests/support/game/dialogs.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/game/screen.h"
#include "tests/support/game/visit.h"

namespace session_test {
namespace {

using testing_support::GameFiles;
using testing_support::GameWith;
using testing_support::InMemoryGame;
using testing_support::Occurrences;
using testing_support::PlayVisit;
using testing_support::ScreenHasLine;
using testing_support::ScreenLines;

constexpr char kCaller[] = "Alice";

// Keys of the screens before the first prompt: the credits' and the news' [PRESS SPACE].
constexpr char kToFirstPrompt[] = "  ";
// A first-time caller answers the colour and line-feed questions first.
constexpr char kNewCallerToFirstPrompt[] = "NN  ";
// Quit at once, then no board and no rankings at the end.
constexpr char kQuitAndLeave[] = "QYNN";

constexpr int kToday = 22;  // the scripted clock's date

data::PlayerRecord Returning(const std::string& name, double cash, int turnsLeft, int lastDay) {
  data::PlayerRecord record = GameFiles::NewPlayer(name, cash);
  record.turnsLeft = static_cast<uint8_t>(turnsLeft);
  record.lastPlayedDay = static_cast<uint8_t>(lastDay);
  return record;
}

class VisitTest : public ::testing::Test {
 protected:
  int Play(const GameFiles& files, std::string_view caller, std::string_view keys) {
    files.Write();
    const int code = PlayVisit(game, caller, keys);
    screen = game.TakeScreen();
    EXPECT_TRUE(game.console.keys.empty()) << "keys left over; screen:\n" << screen;
    return code;
  }
  bool SawLine(std::string_view line) const { return ScreenHasLine(screen, line); }
  bool Saw(std::string_view text) const { return screen.find(text) != std::string::npos; }

  InMemoryGame game{{.pacedKeys = true}};
  std::string screen;
};

TEST_F(VisitTest, TheFirstCallerOfAFreshGame) {
  game.random.Queue({1234});
  EXPECT_EQ(Play(GameFiles::Fresh(), kCaller, std::string(kNewCallerToFirstPrompt) + kQuitAndLeave),
            0);

  const GameFiles after = GameFiles::Read();
  ASSERT_EQ(after.players.size(), 2u);
  const data::PlayerRecord& alice = after.players[1];
  EXPECT_TRUE(alice.name.Equals(kCaller));
  EXPECT_EQ(alice.cash, Real48(5234));
  EXPECT_EQ(alice.netWorth, Real48(5234));
  EXPECT_EQ(alice.turnsLeft, 10);
  EXPECT_EQ(alice.lastPlayedDay, kToday);
  EXPECT_EQ(alice.spareByte, 50);
  EXPECT_EQ(alice.ansiColour, 0);
  EXPECT_EQ(alice.lineFeeds, 0);
  EXPECT_EQ(game.random.history.back().range, 3000u);

  EXPECT_TRUE(Saw("<CLS>Welcome, Alice To Bullvane\r\n")) << screen;
  EXPECT_TRUE(SawLine("---===> Game Over"));
  EXPECT_TRUE(SawLine("You Have 10 Turn(s) Remaining Today..."));
  EXPECT_EQ(screen.find("[ Send Message ]"), std::string::npos);
}

TEST_F(VisitTest, TheNewCallersAnswersAreStored) {
  game.random.Queue({0});
  Play(GameFiles::Fresh(), kCaller, "yy  " + std::string(kQuitAndLeave));
  const data::PlayerRecord alice = GameFiles::Read().players[1];
  EXPECT_EQ(alice.ansiColour, 1);
  EXPECT_EQ(alice.lineFeeds, 1);
  EXPECT_EQ(alice.cash, Real48(4000));
}

// A thirtieth of the richest player's net worth (the sentinel not counted), with 4000 added when
// that is below 4000; exactly 4000 stays 4000.
TEST_F(VisitTest, StartingCashOfALaterCaller) {
  const struct {
    std::vector<double> netWorths;
    uint32_t draw;
    double cash;
  } cases[] = {
      {{}, 0, 4000},       {{}, 2999, 6999},    {{300000}, 7, 10007},
      {{60000}, 5, 6005},  {{4000}, 1, 4001},   {{1000}, 0, 4033},
      {{119999}, 0, 7999}, {{120001}, 0, 4000}, {{1000, 150000, 3000}, 10, 5010},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cash);
    InMemoryGame visit({.pacedKeys = true});
    GameFiles files = GameFiles::Fresh();
    for (size_t i = 0; i < c.netWorths.size(); ++i) {
      data::PlayerRecord record = GameFiles::NewPlayer("Player " + std::to_string(i + 2), 1000);
      record.netWorth = c.netWorths[i];
      files.players.push_back(record);
    }
    files.Write();
    visit.random.Queue({c.draw});
    // With more than two records the visit ends with the Send Message question.
    const std::string ending = files.players.size() + 1 > 2 ? "QYNNN" : "QYNN";
    EXPECT_EQ(PlayVisit(visit, "Zed", std::string(kNewCallerToFirstPrompt) + ending), 0);
    const GameFiles after = GameFiles::Read();
    ASSERT_EQ(after.players.size(), files.players.size() + 1);
    EXPECT_TRUE(after.players.back().name.Equals("Zed"));
    EXPECT_EQ(after.players.back().cash, Real48(c.cash));
  }
}

TEST_F(VisitTest, TheSentinelsNameNeverReachesTheGame) {
  const GameFiles files = GameWith({kCaller});
  files.Write();
  const std::string before = game.dir.ReadFile("BULV.PLY");
  EXPECT_EQ(Play(files, data::kSentinelName, ""), 0);
  EXPECT_TRUE(Saw("<CLS>Dont Cheat, It is Not Nice...\r\n")) << screen;
  EXPECT_EQ(game.dir.ReadFile("BULV.PLY"), before);
  EXPECT_EQ(screen.find("Turns Remain"), std::string::npos);
}

// Spaces around the founding shareholder's name leave it his: refused as his, nothing written.
TEST_F(VisitTest, TheSentinelsNameWithSpacesAroundItIsHisAllTheSame) {
  for (const std::string& name :
       {std::string(data::kSentinelName) + " ", std::string(" ") + data::kSentinelName}) {
    SCOPED_TRACE(testing::PrintToString(name));
    InMemoryGame visit({.pacedKeys = true});
    GameWith({kCaller}).Write();
    const std::string players = visit.dir.ReadFile("BULV.PLY");
    EXPECT_EQ(PlayVisit(visit, name, ""), 0);
    EXPECT_NE(visit.TakeScreen().find("<CLS>Dont Cheat, It is Not Nice...\r\n"), std::string::npos);
    EXPECT_EQ(visit.door.visitLog.refusal, door::Refusal::kSentinelName);
    EXPECT_EQ(visit.dir.ReadFile("BULV.PLY"), players);
  }
}

// Names the message file addresses by stand for somebody else: the news and the messages to all,
// another player's notices. They, and an empty name, are refused with the sentinel's screen, before
// anything is read or written for the caller.
TEST_F(VisitTest, NamesThatStandForSomebodyElseAreRefused) {
  GameFiles files = GameWith({kCaller, "Bob"});
  files.messages.push_back(testing_support::Message("Bob+", "Alice Examined Your Stats", kToday));
  files.messages.push_back(testing_support::Message("ALL", "Hello everybody", kToday));
  for (const char* name : {"NEWS", "ALL", "Bob+", "+", "", "   ", " NEWS", "Bob+ "}) {
    SCOPED_TRACE(testing::PrintToString(name));
    InMemoryGame visit({.pacedKeys = true});
    files.Write();
    const std::string players = visit.dir.ReadFile("BULV.PLY");
    const std::string messages = visit.dir.ReadFile("BULV.MSG");
    EXPECT_EQ(PlayVisit(visit, name, ""), 0);
    const std::string seen = visit.TakeScreen();
    const size_t refusal = seen.find("<CLS>Dont Cheat, It is Not Nice...\r\n");
    EXPECT_NE(refusal, std::string::npos) << seen;
    EXPECT_NE(seen.find("Now returning you to Test Board...", refusal), std::string::npos) << seen;
    EXPECT_EQ(seen.find("Welcome"), std::string::npos) << seen;
    EXPECT_EQ(visit.door.visitLog.refusal, door::Refusal::kReservedName);
    EXPECT_EQ(visit.dir.ReadFile("BULV.PLY"), players);
    EXPECT_EQ(visit.dir.ReadFile("BULV.MSG"), messages);
  }
}

// Only the names exactly as the file addresses by are refused: letter case counts there.
TEST_F(VisitTest, NamesLikeTheReservedOnesPlay) {
  for (const char* name : {"News", "NEWSY", "ALL+X", "+Bob"}) {
    SCOPED_TRACE(name);
    InMemoryGame visit({.pacedKeys = true});
    GameWith({kCaller}).Write();
    PlayVisit(visit, name, std::string(kNewCallerToFirstPrompt) + kQuitAndLeave);
    EXPECT_TRUE(ScreenHasLine(visit.TakeScreen(), "---===> Game Over"));
    EXPECT_TRUE(GameFiles::Read().players.back().name.Equals(name));
  }
}

GameFiles FullGame() {
  GameFiles files = GameFiles::Fresh();
  for (int i = 1; i < data::kMaxPlayerRecords; ++i) {
    files.players.push_back(Returning("Player " + std::to_string(i), 1000, 10, kToday - 1));
  }
  return files;
}

TEST_F(VisitTest, AFullGameRefusesANewCallerAndWritesNothing) {
  const GameFiles files = FullGame();
  files.Write();
  const std::string before = game.dir.ReadFile("BULV.PLY");
  EXPECT_EQ(Play(files, "Zed", ""), 0);
  EXPECT_TRUE(Saw("<CLS>Sorry Game is Running At Capacity...\r\n")) << screen;
  EXPECT_TRUE(SawLine("Now Returning You To Test Board...")) << screen;
  EXPECT_EQ(game.dir.ReadFile("BULV.PLY"), before);
}

TEST_F(VisitTest, AFullGameStillLetsAKnownCallerPlay) {
  EXPECT_EQ(Play(FullGame(), "Player 50", std::string(kToFirstPrompt) + "QYNNN"), 0);
  EXPECT_TRUE(SawLine("---===> Game Over"));
  EXPECT_EQ(GameFiles::Read().players.size(), 100u);
}

TEST_F(VisitTest, AllTurnsUsedTodayIsRefusedAndWritesNothing) {
  GameFiles files = GameFiles::Fresh();
  files.players.push_back(Returning(kCaller, 1000, 0, kToday));
  files.Write();
  const std::string before = game.dir.ReadFile("BULV.PLY");
  EXPECT_EQ(Play(files, kCaller, " "), 0);  // the credits come first
  EXPECT_TRUE(Saw("<CLS>Sorry, You Have Already Played Once Today\r\n")) << screen;
  EXPECT_EQ(game.dir.ReadFile("BULV.PLY"), before);
}

TEST_F(VisitTest, AnotherDayBringsTenNewTurns) {
  GameFiles files = GameFiles::Fresh();
  files.players.push_back(Returning(kCaller, 1000, 0, kToday - 1));
  Play(files, kCaller, std::string(kToFirstPrompt) + "W" + kQuitAndLeave);
  EXPECT_EQ(Occurrences(screen, "[ 10 Turns Remain] --==> "), 1) << screen;
  EXPECT_EQ(Occurrences(screen, "[  9 Turns Remain] --==> "), 1) << screen;
  const data::PlayerRecord alice = GameFiles::Read().players[1];
  EXPECT_EQ(alice.turnsLeft, 9);
  EXPECT_EQ(alice.lastPlayedDay, kToday);
}

// The risk block goes by the turns stored when the caller left, not by the allowance of the day.
TEST_F(VisitTest, ACallerWhoLeftWithTurnsUnusedTakesNoRisk) {
  const struct {
    int storedTurns;
    int lastDay;
    const char* keys;
    bool riskOffered;
    const char* prompt;
  } cases[] = {
      {5, kToday, "TQYNN", false, "[  5 Turns Remain] --==> "},
      {5, kToday - 1, "TQYNN", false, "[ 10 Turns Remain] --==> "},
      {9, kToday, "TQYNN", false, "[  9 Turns Remain] --==> "},
      {0, kToday - 1, "TNQYNN", true, "[ 10 Turns Remain] --==> "},
      {10, kToday, "TNQYNN", true, "[ 10 Turns Remain] --==> "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.storedTurns);
    InMemoryGame visit({.pacedKeys = true});
    GameFiles files = GameFiles::Fresh();
    files.players.push_back(Returning(kCaller, 1000, c.storedTurns, c.lastDay));
    files.Write();
    EXPECT_EQ(PlayVisit(visit, kCaller, std::string(kToFirstPrompt) + c.keys), 0);
    const std::string seen = visit.TakeScreen();
    EXPECT_EQ(ScreenHasLine(seen, "---===> You Can Only Take 3 Risks Per Day..."), !c.riskOffered)
        << seen;
    EXPECT_EQ(seen.find("[ Do You Want To Take A Risk ]") != std::string::npos, c.riskOffered)
        << seen;
    EXPECT_EQ(Occurrences(seen, c.prompt), 2) << seen;
  }
}

TEST_F(VisitTest, QuitAtOnceUsesNoTurn) {
  GameFiles files = GameFiles::Fresh();
  files.players.push_back(Returning(kCaller, 1000, 7, kToday));
  Play(files, kCaller, std::string(kToFirstPrompt) + "QN" + kQuitAndLeave);
  EXPECT_EQ(Occurrences(screen, "[  7 Turns Remain] --==> Quit Game <==--"), 2) << screen;
  EXPECT_EQ(Occurrences(screen, "[ Exit Bullvane ] --==> [Y/N] <==--"), 2);
  EXPECT_TRUE(SawLine("---===> Game Over"));
  EXPECT_TRUE(SawLine("You Have  7 Turn(s) Remaining Today...")) << screen;
  EXPECT_EQ(GameFiles::Read().players[1].turnsLeft, 7);
}

TEST_F(VisitTest, TheLastTurnEndsTheVisit) {
  GameFiles files = GameFiles::Fresh();
  files.players.push_back(Returning(kCaller, 1000, 1, kToday));
  Play(files, kCaller, std::string(kToFirstPrompt) + "WNN");
  EXPECT_EQ(Occurrences(screen, "Turns Remain]"), 1);
  EXPECT_TRUE(SawLine("---===> Game Over"));
  EXPECT_EQ(screen.find("Turn(s) Remaining Today"), std::string::npos) << screen;
  EXPECT_EQ(GameFiles::Read().players[1].turnsLeft, 0);
}

TEST_F(VisitTest, SendMessageIsOfferedOnlyWithTwoPlayersOrMore) {
  const struct {
    std::vector<std::string> players;
    const char* ending;
    bool offered;
  } cases[] = {
      {{kCaller}, "QYNN", false},
      {{kCaller, "Bob"}, "QYNNN", true},
  };
  for (const auto& c : cases) {
    InMemoryGame visit({.pacedKeys = true});
    GameWith(c.players).Write();
    PlayVisit(visit, kCaller, std::string(kToFirstPrompt) + c.ending);
    const std::string seen = visit.TakeScreen();
    EXPECT_EQ(Occurrences(seen, "[ Send Message ] --==> [Y/N] <==--"), c.offered ? 1 : 0) << seen;
    EXPECT_TRUE(visit.console.keys.empty());
  }
}

TEST_F(VisitTest, TheMenuUsesNoTurnAndLowerCaseKeysWork) {
  Play(GameWith({kCaller}), kCaller, std::string(kToFirstPrompt) + "?i" + "qynn");
  EXPECT_TRUE(SawLine("[Q] Quit The Game")) << screen;
  EXPECT_TRUE(SawLine("Bullvane Version 3.30"));
  EXPECT_EQ(Occurrences(screen, "[ 10 Turns Remain] --==> "), 3);
  EXPECT_TRUE(SawLine("You Have 10 Turn(s) Remaining Today..."));
  EXPECT_EQ(GameFiles::Read().players[1].turnsLeft, 10);
}

TEST_F(VisitTest, TheEndOfTheVisitOffersTheBoardAndTheRankings) {
  GameFiles files = GameWith({kCaller, "Bob"});
  files.players[2].holdings[3] = 10;
  files.players[2].netWorth = 1;  // stale: the revaluation recomputes it at today's prices
  Play(files, kCaller, std::string(kToFirstPrompt) + "QY" + "N" + "Y" + "Y");
  EXPECT_NE(screen.find("[ View Company Board ] --==> [Y/N] <==--"), std::string::npos);
  EXPECT_NE(screen.find("*  1 Company 1 "), std::string::npos) << screen;
  EXPECT_TRUE(Saw("<CLS>---===> Ranking Players\r\n")) << screen;
  EXPECT_NE(screen.find("---===> ......"), std::string::npos);  // two dots for each of 3 records
  EXPECT_TRUE(SawLine("You Have 10 Turn(s) Remaining Today...")) << screen;

  const GameFiles after = GameFiles::Read();
  EXPECT_EQ(after.players[2].netWorth, Real48(1000 + 10 * 75));
  EXPECT_EQ(after.players[1].ansiColour, 0);
  EXPECT_EQ(after.players[2].cash, Real48(1000));
}

// A caller who hangs up loses at most the command in progress: the files hold what the last
// checkpoint wrote.
TEST_F(VisitTest, AHangUpAtThePromptLeavesTheCheckpoint) {
  GameFiles files = GameWith({kCaller, "Bob"});
  files.players[1].cash = 1234;
  files.players[1].holdings[2] = 7;
  files.players[1].holdings[kGold] = 1;
  files.players[1].lastPlayedDay = kToday - 3;
  files.players[1].turnsLeft = 0;
  EXPECT_EQ(Play(files, kCaller, kToFirstPrompt), 0);
  EXPECT_NE(screen.find(door::kKeyWaitHangupMessage), std::string::npos) << screen;

  const GameFiles after = GameFiles::Read();
  data::PlayerRecord expected = files.players[1];
  expected.lastPlayedDay = kToday;
  expected.turnsLeft = 10;
  expected.netWorth = Real48(1234 + 7 * 75 + 10000);
  uint8_t wanted[data::kPlayerRecordSize], got[data::kPlayerRecordSize];
  data::EncodePlayerRecord(expected, wanted);
  data::EncodePlayerRecord(after.players[1], got);
  EXPECT_TRUE(std::equal(wanted, wanted + sizeof wanted, got));
  uint8_t tableWanted[data::kCompanyTableSize], tableGot[data::kCompanyTableSize];
  data::EncodeCompanyTable(files.table, tableWanted);
  data::EncodeCompanyTable(after.table, tableGot);
  EXPECT_TRUE(std::equal(tableWanted, tableWanted + sizeof tableWanted, tableGot));
}

// The last turn's end-of-turn update is saved at once: a hang-up at the questions that follow it
// (here the offer to send a message) keeps the purchase, the salary and the spent turn.
TEST_F(VisitTest, AHangUpAfterTheLastTurnKeepsIt) {
  GameFiles files = GameWith({kCaller, "Bob"});
  files.players[1].lastPlayedDay = kToday;
  files.players[1].turnsLeft = 1;
  EXPECT_EQ(Play(files, kCaller, std::string(kToFirstPrompt) + "P1\r5\r"), 0);
  EXPECT_TRUE(Saw("[ Send Message ] --==> [Y/N] <==--")) << screen;
  EXPECT_NE(screen.find(door::kKeyWaitHangupMessage), std::string::npos) << screen;

  const GameFiles after = GameFiles::Read();
  const data::PlayerRecord& alice = after.players[1];
  EXPECT_EQ(alice.turnsLeft, 0);
  EXPECT_EQ(alice.holdings[1], Real48(5));
  EXPECT_EQ(alice.cash, Real48(1000 - 5 * 75 + 500));  // no draws scripted: the salary is 500
  EXPECT_EQ(after.table.sharesOutstanding[1], Real48(105));
}

TEST_F(VisitTest, AHangUpInsideADialogLeavesTheCheckpointBeforeIt) {
  GameFiles files = GameWith({kCaller});
  files.players[1].lastPlayedDay = kToday;
  // A purchase of 5 shares of company 1 uses the first turn; the sale is cut off at its quantity.
  EXPECT_EQ(Play(files, kCaller, std::string(kToFirstPrompt) + "P1\r5\r" + "S1\r4"), 0);
  EXPECT_TRUE(Saw("[ Company 1 ] [  5 Max ] --==> 4<CLS>")) << screen;

  const GameFiles after = GameFiles::Read();
  const data::PlayerRecord& alice = after.players[1];
  EXPECT_EQ(alice.holdings[1], Real48(5));
  EXPECT_EQ(alice.turnsLeft, 9);
  EXPECT_EQ(after.table.sharesOutstanding[1], Real48(105));
  // The unscripted draws are all 0: no price moves and the salary is 500.
  EXPECT_EQ(alice.cash, Real48(1000 - 5 * 75 + 500));
  EXPECT_EQ(alice.netWorth, Real48(1125 + 5 * 75));
}

TEST_F(VisitTest, TradesReachTheFiles) {
  GameFiles files = GameWith({kCaller, "Bob"});
  files.players[1].cash = 5000;
  files.players[1].holdings[4] = 150;
  files.table.sharesOutstanding[4] = 250;
  files.table.ownerName[4].Assign(kCaller);
  files.table.ownerShares[4] = 150;
  files.table.runnerUpName[4].Assign("Bob");
  files.table.runnerUpShares[4] = 80;
  // All of company 4, then three certificates, two of them sold again.
  Play(files, kCaller, std::string(kToFirstPrompt) + "S4\r150\r" + "P183\r" + "S182\r" + "QYNNN");

  const GameFiles after = GameFiles::Read();
  const data::PlayerRecord& alice = after.players[1];
  EXPECT_EQ(alice.holdings[kCertificates], Real48(1));
  EXPECT_EQ(after.table.sharesOutstanding[kCertificates], Real48(3));
  EXPECT_EQ(alice.holdings[4], Real48(0));
  EXPECT_EQ(after.table.sharesOutstanding[4], Real48(100));
  EXPECT_TRUE(after.table.ownerName[4].Equals("Bob"));
  EXPECT_EQ(after.table.ownerShares[4], Real48(80));
  EXPECT_TRUE(after.table.runnerUpName[4].Equals(kCaller));
  EXPECT_EQ(after.table.runnerUpShares[4], Real48(0));
  // 5000 - 3000 + 2 * 1060 + 150 * 75, and a salary of 500 after each of the three turns.
  EXPECT_EQ(alice.cash, Real48(5000 - 3000 + 2120 + 11250 + 1500));
  EXPECT_EQ(alice.turnsLeft, 7);
}

TEST_F(VisitTest, NotEnoughMoneyForAnything) {
  GameFiles files = GameWith({kCaller}, 0.5);
  Play(files, kCaller, std::string(kToFirstPrompt) + "P" + kQuitAndLeave);
  EXPECT_TRUE(SawLine("---===> You Do Not Have Enough Money To Buy Anything.")) << screen;
  EXPECT_EQ(screen.find("[ Company Number ]"), std::string::npos);
  EXPECT_TRUE(SawLine("You Have 10 Turn(s) Remaining Today..."));
}

TEST_F(VisitTest, MissingDataFilesAbortTheGame) {
  GameWith({kCaller}).Write();
  std::remove((game.dir.path() + "/BULV.CFG").c_str());
  std::remove((game.dir.path() + "/BULV.PLY").c_str());
  EXPECT_EQ(PlayVisit(game, kCaller, ""), 0);
  EXPECT_EQ(ScreenLines(game.TakeScreen()),
            (std::vector<std::string>{"<CLS>BULV.CFG Not Found", "BULV.PLY Not Found", "",
                                      "Please Tell Sysop To Reroll This Game via BULVRR.EXE...", "",
                                      "Game Aborted..."}));
}

}  // namespace
}  // namespace session_test
