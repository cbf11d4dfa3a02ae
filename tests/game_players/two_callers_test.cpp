// Two callers of one board, one after the other, through the game's entry point: the first examines
// the second, pays him, forces a sale on him, leaves him a message and views the rankings; the
// second reads all of it at his visit.

#include "game/session_driver.h"

#include <gtest/gtest.h>

#include "data/company_table.h"
#include "data/history_file.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
#include "tests/support/game/dialogs.h"
#include "tests/support/game/game_files.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/game/screen.h"
#include "tests/support/game/visit.h"

namespace players_test {
namespace {

using testing_support::GameFiles;
using testing_support::GameWith;
using testing_support::InMemoryGame;
using testing_support::kDataFiles;
using testing_support::PlayVisit;
using testing_support::ScreenHasLine;

// One visit in a game of its own, on the data files `files` (file name, bytes) of the visit before.
// Returns the screen; the files as the visit left them replace `files`.
std::string Visit(std::vector<std::pair<std::string, std::string>>& files,
                  const std::string& caller, std::string_view keys) {
  InMemoryGame game({.pacedKeys = true});
  for (const auto& [name, bytes] : files) game.dir.WriteFile(name, bytes);
  EXPECT_EQ(PlayVisit(game, caller, keys), 0) << caller;
  EXPECT_TRUE(game.console.keys.empty()) << caller << ": keys left over";
  for (auto& [name, bytes] : files) bytes = game.dir.ReadFile(name);
  return game.TakeScreen();
}

TEST(TwoCallers, TheyExaminePayForceASaleWriteAndReadEachOther) {
  std::vector<std::pair<std::string, std::string>> files;
  {
    InMemoryGame setup({.pacedKeys = true});
    GameFiles game = GameWith({"Alice", "Bob"});
    game.table.price[1] = 40;
    game.players[2].holdings[1] = 30;  // Bob
    game.Write();
    for (const char* name : kDataFiles) files.push_back({name, setup.dir.ReadFile(name)});
  }

  const std::string alice = Visit(files, "Alice",
                                  " "                   // the credits
                                  " "                   // the messages
                                  "EY3\r"               // examine Bob
                                  "MY3\r100\r"          // send him 100
                                  "F3\r1\r10\r"         // force him to sell 10 of company 1
                                  "QY"                  // quit
                                  "Y3\rSee you Bob\rN"  // a message to Bob, no more
                                  "N"                   // no board
                                  "Y");                 // the rankings
  EXPECT_TRUE(ScreenHasLine(alice, "           Name  --==> Bob")) << alice;
  EXPECT_TRUE(ScreenHasLine(alice, "---===> Bob Says Thank You.")) << alice;
  EXPECT_NE(alice.find("The Current Bullvane Stock Master is Mr. BIG BUCKS."), std::string::npos)
      << alice;

  const std::string bob = Visit(files, "Bob",
                                " "    // the credits
                                " "    // the messages
                                "QY"   // quit
                                "N"    // no message
                                "N"    // no board
                                "N");  // no rankings
  for (const char* line : {"---===> Alice Examined Your Stats.", "---===> Alice Sent You $ 100 ",
                           "---===> Alice Forced The Sale of 10 Shares",
                           "---===> In Company 1. You Gained $ 420", "---===> See you Bob"}) {
    EXPECT_TRUE(ScreenHasLine(bob, line)) << line << "\n" << bob;
  }

  InMemoryGame after({.pacedKeys = true});
  for (const auto& [name, bytes] : files) after.dir.WriteFile(name, bytes);
  const GameFiles result = GameFiles::Read();
  const data::PlayerRecord& bobRecord = result.players.at(2);
  EXPECT_EQ(bobRecord.holdings[1], Real48(20));
  EXPECT_EQ(Round(bobRecord.cash), 1000 + 100 + 420);
  EXPECT_EQ(result.players.at(1).holdings[1], Real48(10));
  for (const data::MessageRecord& m : result.messages) {
    EXPECT_FALSE(m.addressee.Equals("Bob") || m.addressee.Equals("Bob+")) << m.text.Text();
  }
}

}  // namespace
}  // namespace players_test
