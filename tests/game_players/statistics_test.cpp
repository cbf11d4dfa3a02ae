// The six-line summary of a player's record.

#include "game/statistics.h"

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
using testing_support::GameWith;
using testing_support::InMemoryGame;
using testing_support::LogIn;
using testing_support::RunDialog;
using testing_support::ScreenLines;
using testing_support::SentBytes;

// A summary line as the caller sees it: label, marker, and a value whose last digit is in column 36
// (values of up to eleven characters after the "$").
std::string Line(std::string_view label, std::string_view prefix, const std::string& value) {
  std::string line = std::string(label) + "--==> " + std::string(prefix);
  line += std::string(line.size() + value.size() < 36 ? 36 - line.size() - value.size() : 1, ' ');
  return line + value;
}

class StatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override { LogIn(game, files, "Alice"); }

  std::vector<std::string> Show(const data::PlayerRecord& record) {
    game.session.recordBuffer = record;
    RunDialog(game, "", [&] { game::ShowStatistics(game.session); });
    return ScreenLines(game.TakeScreen());
  }

  GameFiles files = GameWith({"Alice", "Bob"});
  InMemoryGame game{{.pacedKeys = true}};
};

TEST_F(StatisticsTest, ShowsTheStoredNetWorthBesideTheStocksAtTodaysPrices) {
  game.session.market.price[1] = 80;
  game.session.market.price[2] = 7;
  game.session.market.ownerName[1] = "Bob";
  game.session.market.ownerName[17] = "Bob";
  data::PlayerRecord bob = GameFiles::NewPlayer("Bob", 12345);
  bob.holdings[1] = 10;
  bob.holdings[2] = 3;
  bob.holdings[kCertificates] = 2;  // instruments count in the net worth only
  bob.netWorth = 4321;              // as of his last save, at older prices

  EXPECT_EQ(Show(bob), (std::vector<std::string>{
                           "           Name  --==> Bob",
                           Line("   Cash on Hand  ", "$", "12345"),
                           Line(" Companies Owned ", "", "2"),
                           Line("Number of Stocks ", "", "13"),
                           Line(" Value of Stocks ", "$", "821"),
                           Line("       Net Worth ", "$", "4321"),
                       }));
}

// Every value up to eleven digits ends in the same column (the widest get no alignment spaces);
// twelve digits push the line right.
TEST_F(StatisticsTest, CashEndsInOneColumnUpToTenDigits) {
  const struct {
    double cash;
    std::string line;
  } cases[] = {
      {0, Line("   Cash on Hand  ", "$", "0")},
      {5, Line("   Cash on Hand  ", "$", "5")},
      {9.4, Line("   Cash on Hand  ", "$", "9")},
      {10, Line("   Cash on Hand  ", "$", "10")},
      {54321, Line("   Cash on Hand  ", "$", "54321")},
      {9999999999.0, Line("   Cash on Hand  ", "$", "9999999999")},
      {12345678901.0, "   Cash on Hand  --==> $ 12345678901"},
      {123456789012.0, "   Cash on Hand  --==> $ 123456789012"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = Show(GameFiles::NewPlayer("Bob", c.cash));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], c.line) << c.cash;
  }
}

TEST_F(StatisticsTest, ColoursOfLabelMarkerAndValue) {
  InMemoryGame remote({.remote = true});
  LogIn(remote, files, "Alice", /*ansi=*/true);
  remote.session.recordBuffer = GameFiles::NewPlayer("Bob", 5);
  SentBytes expected(remote.door.brightState);
  RunDialog(remote, "", [&] { game::ShowStatistics(remote.session); });

  expected.Colour(5).Text("           Name  ").Colour(3).Text("--==> ").Colour(2).Text("Bob");
  expected.LineEnd();
  expected.Colour(5).Text("   Cash on Hand  ").Colour(3).Text("--==> ").Colour(5).Text("$ ");
  expected.Text(std::string(10, ' ') + "\b").Colour(2).Text(" 5").LineEnd();
  EXPECT_EQ(remote.TakeSent().substr(0, expected.bytes().size()), expected.bytes());
}

}  // namespace
}  // namespace players_test
