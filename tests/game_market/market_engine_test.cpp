// The end of a turn: the price walk, the settlement, the report with its yields, salary,
// bankruptcies and splits, and the review of the companies before a command.

#include "game/market_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/game_config.h"
#include "data/market_entries.h"
#include "data/player_file.h"
#include "tests/support/game/market_game.h"

namespace {

using testing_support::GameFiles;
using testing_support::MarketGame;
using testing_support::market_cast::kCaller;
using testing_support::market_cast::kCallerRecord;
using testing_support::market_cast::kOther;
using testing_support::market_cast::kOtherRecord;
using testing_support::market_cast::kSentinelRecord;

// The names an ownerless company gets. The runner-up's is one dash shorter than the owner's, and
// the tests compare the full text, so the two can not be merged.
constexpr char kNoOwner[] = "---------------";
constexpr char kNoRunnerUp[] = "--------------";

// ---------------------------------------------------------------------------------------------
// MovePrices

struct WalkCase {
  const char* name;
  // The step is drawn from 0 up to maxStep - 1. The roll is a draw from oddsRange plus 1, and the
  // price rises when the roll is not above riseOdds.
  int16_t maxStep, oddsRange, riseOdds;
  bool bankrupt;
  // The numbers handed out, in the order they are asked for.
  std::vector<uint32_t> draws;
  // The range each draw must be asked with. This shows a draw that was skipped or made in the
  // wrong order, which the price alone might hide.
  std::vector<uint32_t> ranges;
  int price;  // after the walk, from 75
};

// With range 20 and odds 10, a draw of 9 is a roll of 10 and rises, while a draw of 10 is a roll
// of 11 and falls. A maxStep of 0 skips the step's draw but still rolls; an oddsRange of 0 skips
// the roll's draw and counts as a roll of 1.
TEST(MovePrices, StepsOnePriceByItsOdds) {
  const WalkCase cases[] = {
      {"no step size never moves (rising roll)", 0, 20, 10, false, {0}, {20}, 75},
      {"no step size never moves (falling roll)", 0, 20, 10, false, {19}, {20}, 75},
      {"a roll at the odds rises", 5, 20, 10, false, {3, 9}, {5, 20}, 78},
      {"a roll above the odds falls", 5, 20, 10, false, {3, 10}, {5, 20}, 72},
      {"odds equal to the range never fall", 5, 20, 20, false, {4, 19}, {5, 20}, 79},
      {"odds above the range never fall", 5, 20, 25, false, {4, 19}, {5, 20}, 79},
      {"odds 0 never rise", 5, 20, 0, false, {4, 0}, {5, 20}, 71},
      {"no odds range rolls 1: odds 1 rise", 5, 0, 1, false, {2}, {5}, 77},
      {"no odds range rolls 1: odds 0 fall", 5, 0, 0, false, {2}, {5}, 73},
      {"a bankrupt company is held at 0 and draws nothing", 5, 20, 10, true, {}, {}, 0},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    MarketGame g;
    // The other companies then ask for no draws, so the recorded ranges belong to company 1 alone.
    testing_support::QuietAllBut(g.market, 1);
    g.market.maxStep[1] = c.maxStep;
    g.market.oddsRange[1] = c.oddsRange;
    g.market.riseOdds[1] = c.riseOdds;
    // The price still stands at 75 when the flag is set, so the expected 0 shows that the walk
    // itself forces it down.
    g.market.bankrupt[1] = c.bankrupt ? 1 : 0;
    for (uint32_t d : c.draws) g.Queue({d});

    game::MovePrices(g.session);

    EXPECT_EQ(g.market.price[1], Real48(c.price));
    for (int i = 2; i <= kCompanies; ++i) EXPECT_EQ(g.market.price[i], Real48(75)) << i;
    EXPECT_EQ(g.TakeDraws(), c.ranges);
    g.ExpectDrawsUsedUp();
  }
}

// Each company gets ranges of its own, so a change in the order of companies, or of step and roll,
// shows up in the recorded list.
TEST(MovePrices, EachCompanyDrawsStepThenRollInCompanyOrder) {
  MarketGame g;
  for (int i = 1; i <= kCompanies; ++i) {
    g.market.maxStep[i] = static_cast<int16_t>(i + 1);
    // With odds of 15, a draw of 0 is a roll of 1 and rises, and a draw of 29 is a roll of 30 and
    // falls. The smallest range is 31, so 29 fits all of them.
    g.market.oddsRange[i] = static_cast<int16_t>(30 + i);
    g.market.riseOdds[i] = 15;
  }
  std::vector<uint32_t> ranges;
  for (int i = 1; i <= kCompanies; ++i) {
    // Odd companies rise by 1, even ones fall by 1: the step is drawn first, then the roll.
    g.Queue({1, i % 2 == 1 ? 0u : 29u});
    ranges.push_back(static_cast<uint32_t>(i + 1));
    ranges.push_back(static_cast<uint32_t>(30 + i));
  }
  // A copy of the whole price table, needed for the instruments after the companies, which must
  // not move.
  const Entries<Real48> before = g.market.price;
  game::MovePrices(g.session);
  for (int i = 1; i <= kCompanies; ++i) {
    EXPECT_EQ(g.market.price[i], Real48(i % 2 == 1 ? 76 : 74)) << i;
  }
  // Certificates, bonds and gold never move.
  for (int i = kCertificates; i <= kGold; ++i) EXPECT_EQ(g.market.price[i], before[i]) << i;
  EXPECT_EQ(g.TakeDraws(), ranges);
  g.ExpectDrawsUsedUp();
}

// ---------------------------------------------------------------------------------------------
// SettleTurn

TEST(SettleTurn, CutsToWholeNumbersAndRecordsTheCallersStakes) {
  // Fractions are cut, not rounded: 75.7 becomes 75 and 10.9 becomes 10. The caller's stakes come
  // from his holdings and not from the old market figures, so the stale 5.5 in company 3 becomes
  // 12 and the 99 in company 4 becomes 7.
  MarketGame g;
  data::Market& m = g.market;
  m.price[1] = 75.7;
  m.price[18] = 1000.5;
  g.player.holdings[2] = 10.9;
  g.player.holdings[20] = 2.5;
  // Alice leads company 3 with a stale stake and is runner-up of company 4.
  m.ownerName[3] = kCaller;
  m.ownerShares[3] = 5.5;
  // Bob's stake has no working holding to be taken from, so it is only cut, from 3.7 to 3.
  m.runnerUpName[3] = kOther;
  m.runnerUpShares[3] = 3.7;
  g.player.holdings[3] = 12.6;
  m.runnerUpName[4] = kCaller;
  m.runnerUpShares[4] = 99;
  g.player.holdings[4] = 7.2;
  m.ownerShares[5] = 100.7;
  g.player.cash = 1000.9;
  g.player.loanInstallment = 54.9;
  // The settlement makes one draw from 50 for a random bankruptcy; 0 is a miss.
  g.Queue({0});

  game::SettleTurn(g.session);

  EXPECT_EQ(m.price[1], Real48(75));
  EXPECT_EQ(m.price[18], Real48(1000));
  EXPECT_EQ(g.player.holdings[2], Real48(10));
  EXPECT_EQ(g.player.holdings[20], Real48(2));
  EXPECT_EQ(m.ownerName[3], kCaller);
  EXPECT_EQ(m.ownerShares[3], Real48(12));
  EXPECT_EQ(m.runnerUpShares[3], Real48(3));
  EXPECT_EQ(m.runnerUpShares[4], Real48(7));
  EXPECT_EQ(m.ownerShares[5], Real48(100));
  EXPECT_EQ(g.player.cash, Real48(1000));
  EXPECT_EQ(g.player.loanInstallment, Real48(54));
  EXPECT_TRUE(m.bankruptList.empty());
  EXPECT_EQ(g.TakeDraws(), std::vector<uint32_t>{50});
  g.ExpectDrawsUsedUp();
}

// The walk may leave a price below zero (3 - 5 = -2); the settlement turns it into a collapse at
// 0. The collapsed flag then keeps the company from being listed again while its price stays at 0.
TEST(SettleTurn, APriceStepsBelowOneAndTheCompanyCollapsesOncePerSession) {
  MarketGame g;
  data::Market& m = g.market;
  testing_support::QuietAllBut(m, 1);
  m.price[1] = 3;
  m.maxStep[1] = 6;
  m.oddsRange[1] = 20;
  m.riseOdds[1] = 10;
  g.player.holdings[1] = 40;
  // Of the 140 shares 40 are the caller's. The collapse takes only those, so 100 stay outstanding.
  m.sharesOutstanding[1] = 140;

  g.Queue({5, 15});  // a step of 5, down
  game::MovePrices(g.session);
  EXPECT_EQ(m.price[1], Real48(-2));
  g.Queue({0});  // no random bankruptcy
  game::SettleTurn(g.session);

  EXPECT_EQ(m.price[1], Real48(0));
  EXPECT_EQ(g.player.holdings[1], Real48(0));
  EXPECT_EQ(m.sharesOutstanding[1], Real48(100));
  EXPECT_EQ(m.collapsed[1], 1);
  EXPECT_EQ(m.bankrupt[1], 1);
  EXPECT_EQ(m.bankruptList, std::vector<int>{1});

  // Reading the screen also empties it, so the next read holds the report alone.
  g.Screen();
  g.Queue({0});  // salary
  g.Locked([&](const data::LockHeld& held) { game::ReportTurn(g.session, held); });
  EXPECT_NE(g.Screen().find("\r\n\r\n---===> Company 1 Has Gone Bankrupt\r\n"), std::string::npos);

  // Held at 0 from now on, and not collapsed a second time.
  g.Queue({0});
  // A bankrupt company draws nothing in the walk, so the single queued number is left for the
  // settlement's bankruptcy draw.
  game::MovePrices(g.session);
  game::SettleTurn(g.session);
  EXPECT_EQ(m.price[1], Real48(0));
  // The list covers one settlement only: company 1 is gone from it although it is still bankrupt.
  EXPECT_TRUE(m.bankruptList.empty());
  g.ExpectDrawsUsedUp();
}

// One settlement in which every company starts with 10 of the caller's shares among 110
// outstanding.
struct RandomBankruptcyCase {
  const char* name;
  int collapsingCompany;  // 0: none
  std::vector<uint32_t> draws;
  std::vector<uint32_t> ranges;
  // The expected list in order: collapsed companies first, then the one picked at random.
  std::vector<int> listed;
};

// Only a draw of 37 out of 50 strikes. A second draw from 17 then picks the company, counted from
// 1: 8 means company 9 and 16 means company 17.
TEST(SettleTurn, OneChanceInFiftyOfARandomBankruptcy) {
  const RandomBankruptcyCase cases[] = {
      {"36 is no bankruptcy", 0, {36}, {50}, {}},
      {"38 is no bankruptcy", 0, {38}, {50}, {}},
      {"37 picks a company", 0, {37, 8}, {50, 17}, {9}},
      {"37 picks the last company", 0, {37, 16}, {50, 17}, {17}},
      {"a company that collapsed just now is listed twice", 9, {37, 8}, {50, 17}, {9, 9}},
      {"collapse and random bankruptcy of others in order", 4, {37, 8}, {50, 17}, {4, 9}},
  };
  for (const RandomBankruptcyCase& c : cases) {
    SCOPED_TRACE(c.name);
    MarketGame g;
    data::Market& m = g.market;
    for (int i = 1; i <= kCompanies; ++i) {
      g.player.holdings[i] = 10;
      m.sharesOutstanding[i] = 110;
    }
    // A price of -1 is below 1 and makes this company collapse in the settlement.
    if (c.collapsingCompany) m.price[c.collapsingCompany] = -1;
    for (uint32_t d : c.draws) g.Queue({d});

    game::SettleTurn(g.session);

    EXPECT_EQ(m.bankruptList, c.listed);
    EXPECT_EQ(g.TakeDraws(), c.ranges);
    g.ExpectDrawsUsedUp();
    for (int i = 1; i <= kCompanies; ++i) {
      // Being listed twice does not take the shares twice: company 9 ends at 100 outstanding, not
      // 90.
      const bool hit = std::find(c.listed.begin(), c.listed.end(), i) != c.listed.end();
      SCOPED_TRACE(i);
      EXPECT_EQ(m.price[i], Real48(hit ? 0 : 75));
      EXPECT_EQ(g.player.holdings[i], Real48(hit ? 0 : 10));
      EXPECT_EQ(m.sharesOutstanding[i], Real48(hit ? 100 : 110));
      EXPECT_EQ(m.bankrupt[i], hit ? 1 : 0);
      // Only a fallen price sets this flag. A random bankruptcy leaves it at 0, which the next
      // test relies on.
      EXPECT_EQ(m.collapsed[i], i == c.collapsingCompany ? 1 : 0);
    }
  }
}

// The random bankruptcy puts the price at 0 but does not set the collapsed flag. The next
// settlement therefore sees a fallen price without the flag and lists company 9 once more.
TEST(SettleTurn, ARandomBankruptcyIsCaughtAgainByTheNextCollapse) {
  MarketGame g;
  g.Queue({37, 8, 0});  // company 9 at random, then the report's salary
  game::SettleTurn(g.session);
  g.Locked([&](const data::LockHeld& held) { game::ReportTurn(g.session, held); });
  EXPECT_EQ(g.market.collapsed[9], 0);

  g.Queue({0});
  game::SettleTurn(g.session);
  EXPECT_EQ(g.market.bankruptList, std::vector<int>{9});
  EXPECT_EQ(g.market.collapsed[9], 1);
  g.ExpectDrawsUsedUp();
}

// All 17 companies collapse and the random pick adds one more, so the list must hold 18 entries
// and must not be cut short.
TEST(SettleTurn, KeepsEveryBankruptcyOfOneSettlementBeyondTen) {
  MarketGame g;
  for (int i = 1; i <= kCompanies; ++i) g.market.price[i] = 0;
  // 37 strikes, 2 picks company 3, and the last 0 is left for the salary in the report.
  g.Queue({37, 2, 0});
  game::SettleTurn(g.session);

  std::vector<int> expected;
  for (int i = 1; i <= kCompanies; ++i) expected.push_back(i);
  expected.push_back(3);
  EXPECT_EQ(g.market.bankruptList, expected);

  g.Screen();
  g.Locked([&](const data::LockHeld& held) { game::ReportTurn(g.session, held); });
  const std::string screen = g.Screen();
  for (int i = 1; i <= kCompanies; ++i) {
    // The word after the number keeps "Company 1" from matching companies 10 to 17.
    const std::string line = "---===> Company " + std::to_string(i) + " Has Gone Bankrupt\r\n";
    size_t count = 0;
    for (size_t at = screen.find(line); at != std::string::npos; at = screen.find(line, at + 1)) {
      ++count;
    }
    // Company 3 collapsed and was also picked at random, so the report names it twice.
    EXPECT_EQ(count, i == 3 ? 2u : 1u) << i;
  }
  g.ExpectDrawsUsedUp();
}

// The mark is tested after the cut, so 749.9 counts as 749 and does not split. Each settlement
// sets the flag afresh, which clears the one left on company 5.
TEST(SettleTurn, MarksSplitsAbove749) {
  MarketGame g;
  g.market.price[1] = 749;
  g.market.price[2] = 750;
  g.market.price[3] = 749.9;  // cut to 749 first
  g.market.price[4] = 10000;
  g.market.splitDue[5] = 1;  // left from an earlier turn
  g.Queue({0});
  game::SettleTurn(g.session);
  // The array counts from 0 and the companies from 1, hence the i - 1 below.
  const int expected[] = {0, 1, 0, 1, 0};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(g.market.splitDue[i], expected[i - 1]) << i;
  g.ExpectDrawsUsedUp();
}

// The caller's holding and the two top places of company 7 before the settlement, then the two
// places expected after it.
struct ControlCase {
  const char* name;
  int holding;
  const char* owner;
  int ownerShares;
  const char* runnerUp;
  int runnerUpShares;
  const char* newOwner;
  int newOwnerShares;
  const char* newRunnerUp;
  int newRunnerUpShares;
};

// To take the lead the caller needs more than the leader: 101 beats 100, but 100 does not. The
// beaten leader becomes runner-up with his stake. A leader who sinks below the runner-up changes
// places with him, so 80 against 100 puts Bob first.
TEST(SettleTurn, MovesTheCallerBetweenLeaderAndRunnerUp) {
  const char* big = data::kSentinelName;
  const ControlCase cases[] = {
      {"a larger holding takes the lead", 101, big, 100, big, 100, kCaller, 101, big, 100},
      {"an equal holding changes nothing", 100, big, 100, kOther, 50, big, 100, kOther, 50},
      {"a leader fallen behind the runner-up steps down", 80, kCaller, 150, kOther, 100, kOther,
       100, kCaller, 80},
      {"a leader still ahead keeps the lead at his holding", 120, kCaller, 150, kOther, 100,
       kCaller, 120, kOther, 100},
      {"a runner-up is recorded at his holding", 60, big, 100, kCaller, 30, big, 100, kCaller, 60},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    MarketGame g;
    data::Market& m = g.market;
    // Only the working holding changes. The old stake in the market can differ from it, as in the
    // case of 150 against 80, and the holding wins.
    g.player.holdings[7] = c.holding;
    m.ownerName[7] = c.owner;
    m.ownerShares[7] = c.ownerShares;
    m.runnerUpName[7] = c.runnerUp;
    m.runnerUpShares[7] = c.runnerUpShares;
    g.Queue({0});
    game::SettleTurn(g.session);
    EXPECT_EQ(m.ownerName[7], c.newOwner);
    EXPECT_EQ(m.ownerShares[7], Real48(c.newOwnerShares));
    EXPECT_EQ(m.runnerUpName[7], c.newRunnerUp);
    EXPECT_EQ(m.runnerUpShares[7], Real48(c.newRunnerUpShares));
    g.ExpectDrawsUsedUp();
  }
}

// ---------------------------------------------------------------------------------------------
// ReportTurn

TEST(ReportTurn, APlayerWhoOwnsNothingEarnsHisSalaryOnly) {
  // The salary is 500 plus a draw from 300, so a draw of 0 turns the starting 1000 into 1500.
  MarketGame g;
  g.Queue({0});
  g.Locked([&](const data::LockHeld& held) { game::ReportTurn(g.session, held); });
  EXPECT_EQ(g.Screen(),
            "\r\n"
            "---===> Company Ownership Yields $ 0.\r\n"
            "---===> You Earn $500\r\n"
            "---===> You Now Have $1500.\r\n");
  EXPECT_EQ(g.player.cash, Real48(1500));
  EXPECT_EQ(g.TakeDraws(), std::vector<uint32_t>{300});
  g.ExpectDrawsUsedUp();
}

// One report for Alice, with the companies she leads, the two lines shown and her cash afterwards.
struct YieldCase {
  const char* name;
  std::vector<int> owned;  // companies Alice leads
  uint32_t salaryDraw;
  const char* yieldLine;
  const char* earnLine;
  // Holds fractions, because a yield is added to the cash uncut even though the screen shows it
  // rounded.
  Real48 cash;
};

// A yield is price times shares outstanding divided by 30: 60 * 300 / 30 = 600 and 75 * 100 / 30 =
// 250, together 850. Company 3 yields 6100 / 30 = 203.33, shown as 203. What Alice herself holds
// plays no part.
TEST(ReportTurn, PaysAThirtiethOfEachOwnedCompanyAndASalary) {
  // Company 1: price 60, 300 outstanding; company 2: price 75, 100; company 3: price 61, 100.
  const YieldCase cases[] = {
      {"price 60 and 300 outstanding yield 600", {1}, 0, "Yields $600.", "Earn $500", 2100},
      {"the highest salary is 799", {}, 299, "Yields $ 0.", "Earn $799", 1799},
      {"yields of two companies add up", {1, 2}, 0, "Yields $850.", "Earn $500", 2350},
      {"a yield with a fraction is shown rounded",
       {3},
       0,
       "Yields $203.",
       "Earn $500",
       Real48(1500) + Real48(6100) / 30},
  };
  for (const YieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    MarketGame g;
    data::Market& m = g.market;
    m.price[1] = 60;
    m.sharesOutstanding[1] = 300;
    m.price[3] = 61;
    // The name in the owner's place alone decides who is paid; no holding is set for Alice.
    for (int i : c.owned) m.ownerName[i] = kCaller;
    m.ownerName[4] = kOther;  // somebody else's company pays Alice nothing
    g.Queue({c.salaryDraw});
    g.Locked([&](const data::LockHeld& held) { game::ReportTurn(g.session, held); });
    const std::string screen = g.Screen();
    EXPECT_NE(screen.find(std::string("---===> Company Ownership ") + c.yieldLine + "\r\n"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find(std::string("---===> You ") + c.earnLine + "\r\n"), std::string::npos)
        << screen;
    EXPECT_EQ(g.player.cash, c.cash);
    g.ExpectDrawsUsedUp();
  }
}

// The salary is paid before the bank collects, so a player with no cash can still pay: 0 + 500 -
// 55 = 445. In the other order his shares would be sold first.
TEST(ReportTurn, CollectsTheInstallmentBeforeShowingTheCash) {
  MarketGame g;
  g.player.cash = 0;
  g.player.loanInstallment = 55;
  g.player.installmentsLeft = 3;
  g.Queue({0});
  g.Locked([&](const data::LockHeld& held) { game::ReportTurn(g.session, held); });
  EXPECT_EQ(g.Screen(),
            "\r\n"
            "---===> Company Ownership Yields $ 0.\r\n"
            "---===> You Earn $500\r\n"
            "---===> The Bank Comes To Collect Their $ 55 Insallment.\r\n"
            "---===> You Have  2 Installments Left.\r\n"
            "---===> You Now Have $445.\r\n");
  EXPECT_EQ(g.player.installmentsLeft, 2);
  g.ExpectDrawsUsedUp();
}

// A price before the turn and the price expected after it. 751 halves to 375.5 and is rounded up
// to 376.
struct SplitCase {
  int price;
  bool splits;
  int newPrice;
};

// A split halves the price and doubles every count of shares: both leading stakes, the shares
// outstanding, the holding limit, the caller's working copy and each stored record.
TEST(ReportTurn, SplitsACompanyPricedAbove749AndDoublesEveryHolding) {
  const SplitCase cases[] = {{749, false, 749}, {750, true, 375}, {751, true, 376}};
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.price);
    // The limit, the runner-up and the holdings are set in the files, because the split must
    // change the stored figures as well as those in memory.
    MarketGame g([](GameFiles& files) {
      files.config.holdingLimit[2] = 400;
      files.players[kCallerRecord].holdings[2] = 20;
      files.players[kOtherRecord].holdings[2] = 30;
      files.players[kOtherRecord].holdings[3] = 5;
      files.table.sharesOutstanding[2] = 150;
      files.table.runnerUpName[2].Assign(kOther);
      files.table.runnerUpShares[2] = 30;
    });
    data::Market& m = g.market;
    m.price[2] = c.price;
    // Read before the turn, so that each record can be compared with its own earlier state.
    const auto before = g.Players();
    g.Queue({0, 0});  // settlement, salary
    // The settlement sets the mark that the report acts on; without it the price of 750 would stay
    // as it is.
    game::SettleTurn(g.session);
    g.Screen();
    g.Locked([&](const data::LockHeld& held) { game::ReportTurn(g.session, held); });
    g.ExpectDrawsUsedUp();

    const int factor = c.splits ? 2 : 1;
    const std::string screen = g.Screen();
    const std::string lines =
        "\r\n---===> The Price Of Company 2 Has Split\r\n"
        "---===> Therefore All Stocks Are Doubled\r\n";
    EXPECT_EQ(screen.find(lines) != std::string::npos, c.splits) << screen;
    EXPECT_EQ(m.price[2], Real48(c.newPrice));
    EXPECT_EQ(m.ownerShares[2], Real48(100 * factor));
    EXPECT_EQ(m.runnerUpShares[2], Real48(30 * factor));
    EXPECT_EQ(m.sharesOutstanding[2], Real48(150 * factor));
    EXPECT_EQ(g.player.holdings[2], Real48(20 * factor));
    EXPECT_EQ(m.holdingLimit[2], Real48(400 * factor));
    // The doubled limit must reach the configuration file too, or the next reading of it would
    // bring back the old 400.
    EXPECT_EQ(data::ReadGameConfig(g.session.door).holdingLimit[2], Real48(400 * factor));

    const auto after = g.Players();
    ASSERT_EQ(after.size(), before.size());
    for (size_t r = 0; r < after.size(); ++r) {
      SCOPED_TRACE(r);
      EXPECT_EQ(after[r].holdings[2], before[r].holdings[2] * factor);
      // Other companies and the cash stay as they were; only the holding of the split company is
      // rewritten.
      EXPECT_EQ(after[r].holdings[3], before[r].holdings[3]);
      EXPECT_EQ(after[r].cash, before[r].cash);
    }
    EXPECT_EQ(after[kSentinelRecord].holdings[2], Real48(100 * factor));

    const auto news = g.NewsTexts();
    EXPECT_EQ(std::count(news.begin(), news.end(), "The Price Of Company 2 Has Split"),
              c.splits ? 1 : 0);

    // The next checkpoint puts the caller's doubled working copy over his doubled record.
    g.Run([&] {
      g.Locked([&](const data::LockHeld& held) {
        data::SaveGame(g.session, data::SaveMode::kNormal, held);
      });
    });
    // Had the split doubled only the stored record, this save would put the old 20 back over the
    // 40.
    EXPECT_EQ(g.Players()[kCallerRecord].holdings[2], Real48(20 * factor));
  }
}

// Company 5 is priced before company 3 on purpose: the report must go by company number and not by
// the order in which the prices were set.
TEST(ReportTurn, SplitsInCompanyOrderAndPostsEachSplitOnce) {
  MarketGame g;
  data::Market& m = g.market;
  m.price[5] = 900;
  m.price[3] = 800;  // no holding limit: it stays 0
  // The settlement's bankruptcy draw and the report's salary draw.
  g.Queue({0, 0});
  game::SettleTurn(g.session);
  g.Screen();
  g.Locked([&](const data::LockHeld& held) { game::ReportTurn(g.session, held); });
  const std::string screen = g.Screen();
  EXPECT_LT(screen.find("Company 3 Has Split"), screen.find("Company 5 Has Split"));
  // A limit of 0 means that there is none, and doubling keeps it 0.
  EXPECT_EQ(m.holdingLimit[3], Real48(0));
  EXPECT_EQ(data::ReadGameConfig(g.session.door).holdingLimit[3], Real48(0));

  // The same company splits again while its news is still in the file: the news stays single.
  m.price[3] = 1600;
  // A second full turn. It marks company 3 again, but company 5 now stands at 450 and stays as it
  // is.
  g.Queue({0, 0});
  game::SettleTurn(g.session);
  g.Locked([&](const data::LockHeld& held) { game::ReportTurn(g.session, held); });
  // One report halves a price once, even though 800 is still above the mark. The shares have
  // doubled twice by now, from 100 to 400.
  EXPECT_EQ(m.price[3], Real48(800));
  EXPECT_EQ(m.sharesOutstanding[3], Real48(400));
  EXPECT_EQ(g.Players()[kSentinelRecord].holdings[3], Real48(400));
  const auto news = g.NewsTexts();
  EXPECT_EQ(std::count(news.begin(), news.end(), "The Price Of Company 3 Has Split"), 1);
  EXPECT_EQ(std::count(news.begin(), news.end(), "The Price Of Company 5 Has Split"), 1);
  g.ExpectDrawsUsedUp();
}

// ---------------------------------------------------------------------------------------------
// ReviewCompanies

TEST(ReviewCompanies, ACallerHoldingMoreThanOutstandingLosesTheExcessAndOthersLoseAll) {
  // The caller's record gets the same 300 shares as his working copy, so the check below can show
  // that his stored holding is cleared as well.
  MarketGame g([](GameFiles& files) {
    files.players[kCallerRecord].holdings[1] = 300;
    files.players[kOtherRecord].holdings[1] = 50;
    files.players[kOtherRecord].holdings[2] = 7;
  });
  g.player.holdings[1] = 300;
  // 300 held against 200 outstanding is an excess of 100. The working copy is cut to 200, and the
  // outstanding figure is the measure and does not change.
  g.market.sharesOutstanding[1] = 200;

  g.Run([&] {
    g.Locked([&](const data::LockHeld& held) { game::ReviewCompanies(g.session, held); });
  });

  EXPECT_EQ(g.Screen(),
            "\r\n"
            "---===> Company 1 Is Restructuring Their Stocks.\r\n"
            "Therefore You Lose 100 Stocks.\r\n"
            "\r\n");
  EXPECT_EQ(g.player.holdings[1], Real48(200));
  EXPECT_EQ(g.market.sharesOutstanding[1], Real48(200));
  const auto players = g.Players();
  // This includes the caller's own record: his 200 shares exist only in the working copy until the
  // next save.
  for (const auto& record : players) EXPECT_EQ(record.holdings[1], Real48(0)) << record.name.Text();
  EXPECT_EQ(players[kSentinelRecord].holdings[2], Real48(100));
  EXPECT_EQ(players[kOtherRecord].holdings[2], Real48(7));
  const auto news = g.NewsTexts();
  EXPECT_EQ(std::count(news.begin(), news.end(), "Company 1 Is Restructuring Their Stocks"), 1);
}

// Zero shares end the ownership silently. Both places get their dashes and a stake of 0, with no
// line on the screen and no news.
TEST(ReviewCompanies, ACompanyWithoutSharesLosesItsOwner) {
  MarketGame g;
  g.market.sharesOutstanding[6] = 0;
  g.Locked([&](const data::LockHeld& held) { game::ReviewCompanies(g.session, held); });
  EXPECT_EQ(g.market.ownerName[6], kNoOwner);
  EXPECT_EQ(g.market.ownerShares[6], Real48(0));
  EXPECT_EQ(g.market.runnerUpName[6], kNoRunnerUp);
  EXPECT_EQ(g.market.runnerUpShares[6], Real48(0));
  // The neighbouring company still has shares and must keep its owner.
  EXPECT_EQ(g.market.ownerName[7], data::kSentinelName);
  EXPECT_EQ(g.Screen(), "");
  EXPECT_EQ(g.NewsTexts().size(), 1u);  // the welcome news only
}

// Negative shares are handled in a pass of their own over all companies, before the caller's
// holdings are compared with the shares outstanding.
TEST(ReviewCompanies, ACompanyWithNegativeSharesIsWipedBeforeAnyRestructuring) {
  MarketGame g([](GameFiles& files) {
    files.players[kCallerRecord].holdings[5] = 10;
    files.players[kOtherRecord].holdings[5] = 20;
  });
  data::Market& m = g.market;
  g.player.holdings[5] = 10;
  m.sharesOutstanding[5] = -5;
  // Company 1 comes before company 5 by number. Its news still has to follow the bankruptcy of
  // company 5, which shows that the wipe is finished before any restructuring begins.
  g.player.holdings[1] = 150;  // company 1 has 100 outstanding

  g.Run([&] {
    g.Locked([&](const data::LockHeld& held) { game::ReviewCompanies(g.session, held); });
  });

  EXPECT_EQ(m.ownerName[5], kNoOwner);
  EXPECT_EQ(m.runnerUpName[5], kNoRunnerUp);
  EXPECT_EQ(m.ownerShares[5], Real48(0));
  EXPECT_EQ(m.runnerUpShares[5], Real48(0));
  EXPECT_EQ(m.sharesOutstanding[5], Real48(0));
  // The working copy keeps its holding through the wipe; the restructuring then takes it all.
  EXPECT_EQ(g.player.holdings[5], Real48(0));
  // The loss is 10 because the wipe has already set the outstanding shares to 0. Measured against
  // the old -5 it would be 15.
  EXPECT_NE(g.Screen().find("Therefore You Lose 10 Stocks.\r\n"), std::string::npos);
  for (const auto& record : g.Players()) EXPECT_EQ(record.holdings[5], Real48(0));
  // The whole list is compared, so order and number count: the bankruptcy first, then the
  // restructurings by company number.
  const std::vector<std::string> news = g.NewsTexts();
  const std::vector<std::string> expected = {data::kWelcomeText, "Company 5 Has Gone Bankrupt",
                                             "Company 1 Is Restructuring Their Stocks",
                                             "Company 5 Is Restructuring Their Stocks"};
  EXPECT_EQ(news, expected);
}

// A holding limit, the shares outstanding before the review and those expected after it.
struct LimitCase {
  int limit;
  int outstanding;
  int after;
};

// Only a figure above the limit is cut, so 620 becomes 500 while 500 and 499 stay. A limit of 0
// means no limit, not a limit of no shares, so 620 stays there.
TEST(ReviewCompanies, CutsSharesOutstandingBackToTheHoldingLimit) {
  const LimitCase cases[] = {{500, 620, 500}, {500, 500, 500}, {500, 499, 499}, {0, 620, 620}};
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.outstanding);
    MarketGame g;
    g.market.holdingLimit[8] = c.limit;
    g.market.sharesOutstanding[8] = c.outstanding;
    g.Locked([&](const data::LockHeld& held) { game::ReviewCompanies(g.session, held); });
    EXPECT_EQ(g.market.sharesOutstanding[8], Real48(c.after));
  }
}

}  // namespace
