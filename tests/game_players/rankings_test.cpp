// The player rankings shown at the end of a visit.

#include "game/rankings.h"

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

namespace players_test {
namespace {

using testing_support::GameFiles;
using testing_support::InMemoryGame;
using testing_support::LogIn;
using testing_support::RunDialog;
using testing_support::ScreenLines;

// The rankings are run on a player file built from a list of names and worths, and the screen is
// cut at the point where it is cleared: progress dots before it, table lines after it. Expected
// lines come from a helper that lays out a row by fixed columns. The dollar sign stands at 10
// characters of arrow and spaces, 3 of position, 2 spaces and 28 of name, which makes 43.
constexpr size_t kDollarColumn = 43;  // position field, then a 28-column name field
const std::string kRule(64, '-');

class RankingsTest : public ::testing::Test {
 protected:
  // The first entry stands for the sentinel, which the fresh files already hold, so only its worth
  // is used. The second entry is the player who logs in, so a list needs at least two.
  void Rank(const std::vector<std::pair<std::string, double>>& worths, std::string_view keys = "") {
    files = GameFiles::Fresh();
    files.players[0].netWorth = worths[0].second;
    for (size_t i = 1; i < worths.size(); ++i) {
      data::PlayerRecord record = GameFiles::NewPlayer(worths[i].first, 1000);
      record.netWorth = worths[i].second;
      files.players.push_back(record);
    }
    LogIn(game, files, files.players[1].name.Text());
    RunDialog(game, keys, [&] { game::ShowRankings(game.session); });
    const std::string screen = game.TakeScreen();
    const size_t clear = screen.find("<CLS>");
    // A failure here returns from this helper only, and the calling test goes on with what dots
    // and table held before.
    ASSERT_NE(clear, std::string::npos) << screen;
    dots = screen.substr(0, clear);
    table = ScreenLines(screen.substr(clear + 5));
  }

  GameFiles files;
  InMemoryGame game{{.pacedKeys = true}};
  std::string dots;
  std::vector<std::string> table;
};

// The spaces before the worth are given by the caller, so each test spells out the padding it
// expects. The name may have at most 28 characters, because the unsigned difference below would
// wrap around.
std::string Row(int position, const std::string& name, size_t worthSpaces,
                const std::string& worth) {
  std::string row = "---===>   ";
  row += std::string(position < 10 ? 2 : position < 100 ? 1 : 0, ' ');
  row += std::to_string(position) + "  " + name;
  row += std::string(kDollarColumn - row.size(), ' ');
  return row + "$" + std::string(worthSpaces, ' ') + worth;
}

TEST_F(RankingsTest, RichestFirstWithTiesInRecordOrder) {
  Rank(
      {{data::kSentinelName, 5000}, {"Alice", 99.6}, {"Bob", 100}, {"Carol", 5000}, {"Dave", -50}});
  // One dot for each player and then one fewer: five players give 5 + 4 = 9.
  EXPECT_EQ(dots, std::string(5 + 4, '.'));
  EXPECT_EQ(table, (std::vector<std::string>{
                       "                   Name                  Current Net Worth",
                       kRule,
                       Row(1, "Mr. BIG BUCKS", 7, "5000"),
                       Row(2, "Carol", 7, "5000"),
                       Row(3, "Bob", 8, "100"),
                       Row(4, "Alice", 9, "100"),  // 99.6 counts as below 100
                       Row(5, "Dave", 10, "-50"),
                       kRule,
                       "The Current Bullvane Stock Master is Mr. BIG BUCKS.",
                   }));
  // Written out in full to check the row helper itself, since the other rows here are built with
  // it.
  EXPECT_EQ(table[2], "---===>     1  Mr. BIG BUCKS               $       5000");
}

// The title goes to the first row of the table. Alice and Carol tie at 7000, and Alice has the
// lower record.
TEST_F(RankingsTest, ATieAtTheTopMakesTheLowerRecordStockMaster) {
  Rank({{data::kSentinelName, 5000}, {"Alice", 7000}, {"Bob", 9}, {"Carol", 7000}});
  // Four rows, the heading, two rules and the closing line make eight.
  ASSERT_EQ(table.size(), 8u);
  EXPECT_EQ(table[2], Row(1, "Alice", 7, "7000"));
  EXPECT_EQ(table[3], Row(2, "Carol", 7, "7000"));
  EXPECT_EQ(table[5], Row(4, "Bob", 10, " 9"));
  EXPECT_EQ(table.back(), "The Current Bullvane Stock Master is Alice.");
}

TEST_F(RankingsTest, NamesAreCutToTwentyFiveAndPositionsRightAligned) {
  std::vector<std::pair<std::string, double>> worths = {{data::kSentinelName, 1}};
  // Player n is worth 100 times n, so behind the richest one player 11 comes second, player 3
  // tenth and player 2 eleventh.
  for (int n = 2; n <= 11; ++n) worths.push_back({"Player " + std::to_string(n), 100.0 * n});
  worths.push_back({"A Name Of Thirty Characters..", 20000000000.0});
  // Brings the name to thirty characters, of which the table and the closing line show 25.
  worths.back().first += "!";
  Rank(worths);
  ASSERT_EQ(table.size(), 12u + 4u);
  // Eleven digits fill the field, so no space is left after the dollar sign.
  EXPECT_EQ(table[2], Row(1, "A Name Of Thirty Characte", 0, "20000000000"));
  EXPECT_EQ(table[2].find('$'), kDollarColumn);
  EXPECT_EQ(table[3], Row(2, "Player 11", 7, "1100"));
  EXPECT_EQ(table[11], Row(10, "Player 3", 8, "300"));
  EXPECT_EQ(table[12],
            "---===>    11  Player 2" + std::string(20, ' ') + "$" + std::string(8, ' ') + "200");
  EXPECT_EQ(table[13], Row(12, "Mr. BIG BUCKS", 10, " 1"));
  EXPECT_EQ(table.back(), "The Current Bullvane Stock Master is A Name Of Thirty Characte.");
}

TEST_F(RankingsTest, ASpaceStopsTheTableButNotTheProgressDots) {
  // Has to be set before Rank, which runs the whole dialog.
  game.keyboard.spacesAtOnce = true;
  Rank({{data::kSentinelName, 5000}, {"Alice", 10}, {"Bob", 20}}, " ");
  EXPECT_EQ(dots, std::string(3 + 2, '.'));
  // Alice is the poorest and would have the last row. Looking only for her and the closing line
  // proves that the end is missing without fixing where the table stops.
  for (const std::string& line : table) {
    EXPECT_EQ(line.find("Stock Master"), std::string::npos) << line;
    EXPECT_EQ(line.find("Alice"), std::string::npos) << line;
  }
  // The stop must be lifted again when the dialog ends, so that it does not carry over to later
  // output.
  EXPECT_FALSE(game.door.OutputStopped);
}

}  // namespace
}  // namespace players_test
