// A caller's ten turns on the real game program, as a remote caller on a pseudo-terminal: the
// market moves after every turn, the salary is paid every turn, and the data files stay consistent.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "data/market_entries.h"
#include "data/player_file.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::BulvSession;
using testing_support::GameDirectory;
using testing_support::GameFiles;

constexpr char kCaller[] = "Alice";
constexpr int kStartingCash = 5000;

bool Whole(Real48 x) { return Int(x) == x; }

// The salaries the caller was told about, in order: "You Earn $", spaces, the amount, the line end.
std::vector<int> Salaries(const std::string& transcript) {
  constexpr std::string_view kEarn = "You Earn $";
  const auto isDigit = [&](size_t i) {
    return i < transcript.size() && std::isdigit(static_cast<unsigned char>(transcript[i]));
  };
  std::vector<int> found;
  for (size_t at = transcript.find(kEarn); at != std::string::npos;
       at = transcript.find(kEarn, at + 1)) {
    size_t end = at + kEarn.size();
    while (end < transcript.size() && transcript[end] == ' ') ++end;
    const size_t amount = end;
    if (end < transcript.size() && transcript[end] == '-') ++end;
    if (!isDigit(end)) continue;
    while (isDigit(end)) ++end;
    if (transcript.compare(end, 2, "\r\n") != 0) continue;
    found.push_back(std::stoi(transcript.substr(amount, end - amount)));
  }
  return found;
}

TEST(MarketVisit, TenTurnsMoveTheMarketAndPayTheSalary) {
  GameDirectory game;
  GameFiles files = GameFiles::Fresh();
  // A returning caller from yesterday, without colour, so the transcript is plain text; odds of
  // 10 in 20 and steps up to 4 for every company.
  data::PlayerRecord alice = GameFiles::NewPlayer(kCaller, kStartingCash);
  alice.lastPlayedDay = 21;
  alice.turnsLeft = 0;
  files.players.push_back(alice);
  game.WriteFiles(files);
  game.WriteDropFile(kCaller, /*remote=*/true);

  {
    BulvSession visit(game, BulvSession::Side::kRemote);
    visit.Expect("[PRESS SPACE]");  // the credits
    visit.Type(" ");
    visit.Expect("[PRESS SPACE]");  // the news
    visit.Type(" ");
    for (int turnsLeft = 10; turnsLeft >= 1; --turnsLeft) {
      SCOPED_TRACE(turnsLeft);
      const std::string prompt = "[" + std::string(turnsLeft < 10 ? "  " : " ") +
                                 std::to_string(turnsLeft) + " Turns Remain] --==> ";
      visit.Expect(prompt);
      visit.Type("W");
      visit.Expect("You Now Have $");
    }
    visit.Expect("Game Over");
    visit.Expect("[ View Company Board ]");
    visit.Type("N");
    visit.Expect("[ View Player Rankings ]");
    visit.Type("N");
    EXPECT_EQ(visit.Finish(), 0);

    // Ten salaries of 500..799, and no yield for a caller who owns nothing.
    const std::vector<int> salaries = Salaries(visit.Transcript());
    ASSERT_EQ(salaries.size(), 10u) << visit.Transcript();
    int paid = 0;
    for (int salary : salaries) {
      EXPECT_GE(salary, 500);
      EXPECT_LE(salary, 799);
      paid += salary;
    }
    const GameFiles after = GameFiles::Read();
    ASSERT_EQ(after.players.size(), 2u);
    EXPECT_EQ(after.players[1].cash, Real48(kStartingCash + paid));
    EXPECT_EQ(after.players[1].turnsLeft, 0);
  }

  const GameFiles after = GameFiles::Read();
  int moved = 0;
  for (int i = 1; i <= kCompanies; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Whole(after.table.price[i])) << after.table.price[i].value();
    EXPECT_GE(after.table.price[i], Real48(1));  // the closing save restarts a price of 0
    EXPECT_GE(after.table.sharesOutstanding[i], Real48(0));
    if (after.table.price[i] != files.table.price[i]) ++moved;
    for (const data::PlayerRecord& record : after.players) {
      EXPECT_GE(record.holdings[i], Real48(0)) << record.name.Text();
      EXPECT_TRUE(Whole(record.holdings[i])) << record.name.Text();
    }
  }
  // Seventeen walks of ten steps each: a market that has not moved at all is a dead market.
  EXPECT_GT(moved, 0);
  for (int i = kCertificates; i <= kGold; ++i)
    EXPECT_EQ(after.table.price[i], files.table.price[i]);
}

}  // namespace
