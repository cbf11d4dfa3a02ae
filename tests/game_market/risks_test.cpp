// Command T: the daily limit, the question, and the thirteen events with their texts, effects,
// news, notices and reseeding points, driven by scripted draws.

#include "game/risks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "data/market_entries.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "door/output.h"
#include "tests/support/game/market_game.h"

namespace {

using testing_support::GameFiles;
using testing_support::MarketGame;
using testing_support::market_cast::kCaller;
using testing_support::market_cast::kCallerRecord;
using testing_support::market_cast::kOther;
using testing_support::market_cast::kOtherRecord;
using testing_support::market_cast::kSentinelRecord;

// TakeDraws lists, in order, the range each draw was asked for. Draws({kReseed, 13, 20}) therefore
// reads as a reseed, a draw out of 13 and a draw out of 20.
constexpr uint32_t kReseed = 0;  // how TakeDraws shows a reseed
const char* const kBigBucks = data::kSentinelName;
const std::string kQuestion = "[ Do You Want To Take A Risk ] --==> [Y/N] <==--";

// What the screen shows for a risk taken: the question, two line ends, the event, a closing line
// end.
std::string Taken(const std::string& event) { return kQuestion + "\r\n\r\n" + event + "\r\n"; }

// Answers Y and scripts event `event` followed by its own draws; checks that the risk counted and
// used the turn.
void TakeEvent(MarketGame& g, int event, const std::vector<uint32_t>& draws,
               const std::string& keys = "") {
  // Taken as a difference because some tests start with risks already counted or call this helper
  // twice on one game.
  const int risksBefore = g.session.risksTaken;
  // Events are numbered from 1 but drawn from 0, so event 12 is scripted as draw 11. This draw
  // must be queued first, because the event is chosen before it makes draws of its own.
  g.Queue({static_cast<uint32_t>(event - 1)});
  for (uint32_t draw : draws) g.Queue({draw});
  // The extra keys follow the Y at once and are read by the event itself; event 3 uses them for
  // its heads or tails question.
  g.Type("Y" + keys);
  g.Run([&] { game::TakeRisk(g.session); });
  EXPECT_TRUE(g.session.turnEnded);
  EXPECT_EQ(g.session.risksTaken, risksBefore + 1);
  // A scripted draw left over means the event took fewer draws than the test expected.
  g.ExpectDrawsUsedUp();
}

// Gives the braces a type and keeps their commas inside parentheses; a bare braced list would be
// split into several arguments by the EXPECT_EQ macro.
std::vector<uint32_t> Draws(std::initializer_list<uint32_t> ranges) { return ranges; }

// A message posted today.
data::MessageRecord Message(const char* addressee, const char* text) {
  return testing_support::Message(addressee, text, testing_support::market_cast::kToday);
}

// ---------------------------------------------------------------------------------------------
// The limit and the question

struct LimitCase {
  int maxRisks;
  int taken;
  const char* line;
};

TEST(TakeRisk, TheDailyLimitRefusesWithoutUsingTheTurn) {
  // A limit of 0 has its own wording, 1 uses the singular and larger limits the plural. The last
  // row has more risks taken than allowed, so the refusal has to work for counts above the limit
  // and not just for a count equal to it.
  const LimitCase cases[] = {
      {0, 0, "The Sysop Has Made This Option Unavailable..."},
      {1, 1, "You Can Only Take 1 Risk Per Day..."},
      {3, 3, "You Can Only Take 3 Risks Per Day..."},
      {9, 9, "You Can Only Take 9 Risks Per Day..."},
      {3, 10, "You Can Only Take 3 Risks Per Day..."},  // a returning caller with turns stored
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.line);
    MarketGame g;
    g.session.maxRisksPerDay = c.maxRisks;
    g.session.risksTaken = c.taken;
    // Starting from true shows that the refusal clears the flag itself; starting from false, the
    // check below would pass even if the flag were never touched.
    g.session.turnEnded = true;  // left from the command before
    g.Run([&] { game::TakeRisk(g.session); });
    EXPECT_EQ(g.Screen(), std::string("---===> ") + c.line + "\r\n");
    EXPECT_FALSE(g.session.turnEnded);
    EXPECT_EQ(g.session.risksTaken, c.taken);
    // The refusal comes before the generator is touched, so not even a reseed is recorded.
    EXPECT_TRUE(g.TakeDraws().empty());
    g.ExpectDrawsUsedUp();
  }
}

TEST(TakeRisk, AnsweringNoChangesNothing) {
  MarketGame g;
  g.session.risksTaken = 2;
  // The x is no valid answer and is passed over without the question being shown again; the small
  // n is then accepted.
  g.Type("xn");
  g.Run([&] { game::TakeRisk(g.session); });
  // A refusal is followed by one line end, where a Y is followed by two.
  EXPECT_EQ(g.Screen(), kQuestion + "\r\n");
  EXPECT_FALSE(g.session.turnEnded);
  EXPECT_EQ(g.session.risksTaken, 2);
  EXPECT_EQ(g.player.cash, Real48(1000));
  // The reseed belongs to a risk that is taken, so it must not happen before the answer is known.
  EXPECT_TRUE(g.TakeDraws().empty());
  g.ExpectDrawsUsedUp();
}

TEST(TakeRisk, TheLastAllowedRiskIsTakenAndTheNextRefused) {
  MarketGame g;
  g.session.maxRisksPerDay = 3;
  g.session.risksTaken = 2;
  // Event 4 needs no draws and no further keys, which makes it the simplest way to use up a risk.
  // It brings the count from 2 to the limit of 3.
  TakeEvent(g, 4, {});
  // Empties the captured screen so that the comparison below sees the refusal alone.
  g.Screen();
  g.Run([&] { game::TakeRisk(g.session); });
  EXPECT_EQ(g.Screen(), "---===> You Can Only Take 3 Risks Per Day...\r\n");
  EXPECT_FALSE(g.session.turnEnded);
}

// ---------------------------------------------------------------------------------------------
// The events, one by one

TEST(TakeRisk, Event1PaysASpecialDividend) {
  // The dividend is (draw + 1) × 1000: draw 4 pays $5000, and the range of 20 makes $1000 the
  // smallest and $20000 the largest.
  for (auto [draw, text, dividend] :
       {std::tuple{0u, "$1000.", 1000}, std::tuple{4u, "$5000.", 5000},
        std::tuple{19u, "$20000.", 20000}}) {
    SCOPED_TRACE(dividend);
    MarketGame g;
    TakeEvent(g, 1, {draw});
    EXPECT_EQ(g.Screen(),
              Taken(std::string("---===> You Get a Special Dividend of ") + text + "\r\n"));
    EXPECT_EQ(g.player.cash, Real48(1000 + dividend));
    // The amount is drawn straight after the event, with no second reseed between them.
    EXPECT_EQ(g.TakeDraws(), Draws({kReseed, 13, 20}));
  }
}

TEST(TakeRisk, Event2GivesSharesOfACompanyThatIsNotBankrupt) {
  MarketGame g;
  g.market.bankrupt[1] = 1;
  g.market.bankrupt[3] = 1;
  // The last draw sets the amount, (2 + 1) × 50 = 150; with its range of 6, a gift lies between 50
  // and 300 shares.
  TakeEvent(g, 2, {0, 2, 4, 2});  // company 1 and 3 are skipped, 5 is drawn; 3 × 50 shares
  EXPECT_EQ(g.Screen(), Taken("---===> Your Boss is Proud of You so He Gives You\r\n"
                              "---===> 150 Shares of Company 5.\r\n"));
  EXPECT_EQ(g.player.holdings[5], Real48(150));
  // The gift consists of new shares: the 100 outstanding grow by 150, and nobody else's holding
  // shrinks.
  EXPECT_EQ(g.market.sharesOutstanding[5], Real48(250));
  // The re-check makes the caller the leader of the company he now holds most of.
  EXPECT_EQ(g.market.ownerName[5], kCaller);
  EXPECT_EQ(g.market.ownerShares[5], Real48(150));
  EXPECT_EQ(g.market.runnerUpName[5], kBigBucks);
  EXPECT_EQ(g.market.runnerUpShares[5], Real48(100));
  // Each 17 is one try at a company. A bankrupt one costs a draw and is drawn again, so the number
  // of draws depends on the market.
  EXPECT_EQ(g.TakeDraws(), Draws({kReseed, 13, 17, 17, 17, 6}));
}

struct CoinCase {
  const char* keys;
  uint32_t toss;  // 0 tails, 1 heads
  int cash;
  bool won;
  int after;
};

TEST(TakeRisk, Event3TossesACoinForAllTheMoney) {
  // The caller wins when the letter matches the toss, in either case of letter, and other keys
  // such as x are passed over. The last row shows that a caller without cash still plays and that
  // doubling 0 leaves 0.
  const CoinCase cases[] = {
      {"xH", 1, 1000, true, 2000}, {"T", 1, 1000, false, 0}, {"t", 0, 1000, true, 2000},
      {"h", 0, 1000, false, 0},    {"H", 1, 0, true, 0},
  };
  for (const CoinCase& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " toss " + std::to_string(c.toss));
    MarketGame g;
    g.player.cash = c.cash;
    TakeEvent(g, 3, {c.toss}, c.keys);
    // Unlike the other events, the last line carries no line end of its own, so the closing one
    // added by Taken is the only one after it.
    EXPECT_EQ(g.Screen(), Taken(std::string("---===> You Must Gamble All Your Money.\r\n"
                                            "---===> Double of Nothing on this Coin Toss.\r\n"
                                            "---===> [ <H>eads or <T>ails ] --==> [H/T] <==--\r\n"
                                            "---===> The Coin Lands on ") +
                                (c.toss == 1 ? "Heads." : "Tails.") + "\r\n---===> " +
                                (c.won ? "You Double Your Money." : "You Lose All Your Money.")));
    EXPECT_EQ(g.player.cash, Real48(c.after));
    // The generator is reseeded before the toss, whatever was called.
    EXPECT_EQ(g.TakeDraws(), Draws({kReseed, 13, kReseed, 2}));
  }
}

TEST(TakeRisk, Event4HalvesTheCash) {
  MarketGame g;
  // An odd amount shows that the half is kept exactly, as 500.5, and not cut to whole dollars.
  g.player.cash = 1001;
  TakeEvent(g, 4, {});
  EXPECT_EQ(g.Screen(), Taken("---===> Bad Fiscal Year, You Lose Half Your Money.\r\n"));
  EXPECT_EQ(g.player.cash, Real48(500.5));
}

// The new leader's shares are a Real48 because the re-check can record a fractional holding such
// as 37.5, while the cut runner-up entries here are whole numbers.
struct ScandalCase {
  const char* name;
  const char* owner;
  int ownerShares;
  const char* runnerUp;
  int runnerUpShares;
  const char* newOwner;
  Real48 newOwnerShares;
  const char* newRunnerUp;
  int newRunnerUpShares;
};

TEST(TakeRisk, Event5HalvesTheHoldingOfAScandalousCompany) {
  const ScandalCase cases[] = {
      {"the caller is runner-up", kBigBucks, 100, kCaller, 75, kBigBucks, 100, kCaller, 37},
      // The leader's stake is cut to 37 while the holding is 37.5: the re-check records the
      // caller again, with his cut stake in the runner-up place.
      {"the caller leads", kCaller, 75, kOther, 40, kCaller, 37.5, kCaller, 37},
  };
  for (const ScandalCase& c : cases) {
    SCOPED_TRACE(c.name);
    MarketGame g;
    data::Market& m = g.market;
    m.bankrupt[2] = 1;
    // The 75 shares held here and the founder's 100 make up the 175 outstanding. The caller's
    // entry in the market must also say 75, since the event halves both the holding and the entry.
    g.player.holdings[6] = 75;
    m.sharesOutstanding[6] = 175;
    m.ownerName[6] = c.owner;
    m.ownerShares[6] = c.ownerShares;
    m.runnerUpName[6] = c.runnerUp;
    m.runnerUpShares[6] = c.runnerUpShares;

    TakeEvent(g, 5, {1, 5});  // company 2 is bankrupt and skipped; company 6

    EXPECT_EQ(g.Screen(), Taken("---===> Company 6 Is Ravaged By A Large Scandle.\r\n"
                                "---===> You Lose Half Your Stock.\r\n"));
    EXPECT_EQ(g.player.holdings[6], Real48(37.5));
    // The display rounds 37.5 up to 38, while the market's entry for the same stake is cut down to
    // 37. The two figures can differ by one.
    EXPECT_EQ(door::NumberText(g.player.holdings[6]), "38");
    // Only the lost half leaves the market: 175 - 37.5 = 137.5.
    EXPECT_EQ(m.sharesOutstanding[6], Real48(137.5));
    EXPECT_EQ(m.ownerName[6], c.newOwner);
    EXPECT_EQ(m.ownerShares[6], c.newOwnerShares);
    EXPECT_EQ(m.runnerUpName[6], c.newRunnerUp);
    EXPECT_EQ(m.runnerUpShares[6], Real48(c.newRunnerUpShares));
    // This event reseeds a second time before it draws the company, which event 2 does not do.
    EXPECT_EQ(g.TakeDraws(), Draws({kReseed, 13, kReseed, 17, 17}));
  }
}

TEST(TakeRisk, Event6ConvictsAPlayerWhoLosesHisHoldingToTheCaller) {
  MarketGame g([](GameFiles& files) {
    // The holding of 70 differs on purpose from the 60 recorded for the leader in the market
    // below, so the result shows which of the two figures is passed on.
    files.players[kOtherRecord].holdings[4] = 70;
    files.players[kOtherRecord].holdings[5] = 9;
    files.messages.push_back(Message("Carl+", "You Were Convicted Of Insider Trading."));
  });
  data::Market& m = g.market;
  m.bankrupt[1] = 1;
  m.ownerName[2] = kCaller;
  m.ownerName[4] = kOther;
  m.ownerShares[4] = 60;
  g.player.holdings[4] = 5;
  const size_t messagesBefore = g.Messages().size();

  TakeEvent(g, 6, {0, 1, 3});  // company 1 is bankrupt, company 2 the caller's own; company 4

  EXPECT_EQ(g.Screen(), Taken("---===> Bob Is Convicted of Insider Trading\r\n"
                              "---===> You Get All His Stock in Company 4\r\n"));
  const auto players = g.Players();
  // The whole holding is cleared, all 70 shares, though the caller is credited from the market's
  // figure of 60. The holding in company 5 stays, because only the drawn company is affected.
  EXPECT_EQ(players[kOtherRecord].holdings[4], Real48(0));
  EXPECT_EQ(players[kOtherRecord].holdings[5], Real48(9));
  EXPECT_EQ(players[kSentinelRecord].holdings[4], Real48(100));
  // The caller's 5 shares, the 60 recorded for the leader and one more make 66.
  EXPECT_EQ(g.player.holdings[4], Real48(66));
  EXPECT_EQ(m.ownerName[4], kCaller);
  EXPECT_EQ(m.ownerShares[4], Real48(66));
  // The convicted leader is moved to the runner-up place with nothing left, replacing whoever
  // stood there.
  EXPECT_EQ(m.runnerUpName[4], kOther);
  EXPECT_EQ(m.runnerUpShares[4], Real48(0));
  // The transfer itself creates no shares; only the one extra share is added to the 100.
  EXPECT_EQ(m.sharesOutstanding[4], Real48(101));

  // Two notices, stored even though the first text is already in the file.
  const auto messages = g.Messages();
  ASSERT_EQ(messages.size(), messagesBefore + 2);
  EXPECT_EQ(messages[messagesBefore].addressee.Text(), "Bob+");
  EXPECT_EQ(messages[messagesBefore].text.Text(), "You Were Convicted Of Insider Trading.");
  EXPECT_EQ(messages[messagesBefore + 1].addressee.Text(), "Bob+");
  // The blank at the end is part of the stored text, so the comparison needs it.
  EXPECT_EQ(messages[messagesBefore + 1].text.Text(), "You Lost All Your Stock in Company 4 ");
  // Both a bankrupt company and one the caller already leads are drawn again, hence three tries.
  EXPECT_EQ(g.TakeDraws(), Draws({kReseed, 13, kReseed, 17, 17, 17}));
}

TEST(TakeRisk, Event6OnTheFoundingShareholderPostsNoNotice) {
  MarketGame g;
  const size_t messagesBefore = g.Messages().size();
  TakeEvent(g, 6, {2});
  EXPECT_EQ(g.Screen(), Taken("---===> Mr. BIG BUCKS Is Convicted of Insider Trading\r\n"
                              "---===> You Get All His Stock in Company 3\r\n"));
  const auto players = g.Players();
  EXPECT_EQ(players[kSentinelRecord].holdings[3], Real48(0));
  EXPECT_EQ(players[kSentinelRecord].holdings[4], Real48(100));
  // The same sum as for a player: 0 held, the founder's 100 and one more.
  EXPECT_EQ(g.player.holdings[3], Real48(101));
  EXPECT_EQ(g.market.ownerName[3], kCaller);
  EXPECT_EQ(g.market.runnerUpName[3], kBigBucks);
  EXPECT_EQ(g.Messages().size(), messagesBefore);
}

struct LeapCase {
  int price;
  bool bankrupt;
  int after;
};

TEST(TakeRisk, Event7LiftsOnePriceByNineSevenths) {
  // 70 × 9 / 7 is exactly 90. 75 × 9 / 7 is about 96.43 and is stored as 96, so this event leaves
  // a whole price at once, unlike events 11 and 13. A bankrupt company's price of 0 stays 0.
  for (const LeapCase& c :
       {LeapCase{70, false, 90}, LeapCase{75, false, 96}, LeapCase{0, true, 0}}) {
    SCOPED_TRACE(c.price);
    MarketGame g;
    g.market.price[7] = c.price;
    g.market.bankrupt[7] = c.bankrupt ? 1 : 0;
    TakeEvent(g, 7, {6});  // drawn once, bankrupt companies included
    EXPECT_EQ(g.Screen(), Taken("---===> Due to The Demand For Stock In Company 7,\r\n"
                                "---===> The Price Takes A Tremendous Leap.\r\n"));
    EXPECT_EQ(g.market.price[7], Real48(c.after));
    EXPECT_EQ(g.TakeDraws(), Draws({kReseed, 13, 17}));
  }
}

TEST(TakeRisk, Event8TakesCertificatesAndBondsButLeavesGold) {
  MarketGame g;
  g.player.holdings[18] = 3;
  g.player.holdings[19] = 2;
  g.player.holdings[20] = 1;
  g.player.holdings[1] = 4;
  TakeEvent(g, 8, {});
  EXPECT_EQ(g.Screen(), Taken("---===> Treasury Department Declares Bankrupcy.\r\n"
                              "---===> You Lose All Your CDs and Bonds.\r\n"));
  // Slots 18 and 19 are emptied, while slot 20 and the company shares in slot 1 are left alone.
  EXPECT_EQ(g.player.holdings[18], Real48(0));
  EXPECT_EQ(g.player.holdings[19], Real48(0));
  EXPECT_EQ(g.player.holdings[20], Real48(1));
  EXPECT_EQ(g.player.holdings[1], Real48(4));
}

TEST(TakeRisk, Event9TaxesATenthOfEveryCompanyHolding) {
  MarketGame g;
  data::Market& m = g.market;
  // The numbers are chosen so that a tenth is enough to swap the places: 100 falls to 90, below
  // the 95 of the runner-up.
  g.player.holdings[1] = 100;  // the caller leads with 100, the founder runs up with 95
  m.sharesOutstanding[1] = 200;
  m.ownerName[1] = kCaller;
  m.ownerShares[1] = 100;
  m.runnerUpShares[1] = 95;
  g.player.holdings[2] = 15;  // the caller runs up with 15
  m.sharesOutstanding[2] = 115;
  m.runnerUpName[2] = kCaller;
  m.runnerUpShares[2] = 15;
  g.player.holdings[18] = 2;
  g.player.holdings[20] = 1;

  TakeEvent(g, 9, {});

  EXPECT_EQ(g.Screen(), Taken("---===> Its April 15. Tax Collection is Inevitable.\r\n"
                              "---===> You Therefore Lose 10% of All Stock\r\n"));
  EXPECT_EQ(g.player.holdings[1], Real48(90));
  EXPECT_EQ(m.sharesOutstanding[1], Real48(190));
  // Taxed to 90, the caller's lead falls behind the founder's 95.
  EXPECT_EQ(m.ownerName[1], kBigBucks);
  EXPECT_EQ(m.ownerShares[1], Real48(95));
  EXPECT_EQ(m.runnerUpName[1], kCaller);
  EXPECT_EQ(m.runnerUpShares[1], Real48(90));
  // The holding keeps its fraction, 15 - 1.5 = 13.5, and so do the shares outstanding, 115 - 1.5 =
  // 113.5. The runner-up entry for the same stake is cut to 13.
  EXPECT_EQ(g.player.holdings[2], Real48(13.5));
  EXPECT_EQ(m.sharesOutstanding[2], Real48(113.5));
  EXPECT_EQ(m.runnerUpShares[2], Real48(13));
  // Only the caller is taxed; the founder's entry keeps its 100.
  EXPECT_EQ(m.ownerShares[2], Real48(100));
  // A company in which the caller holds nothing keeps its shares outstanding, and slots 18 and 20
  // are outside the tax.
  EXPECT_EQ(m.sharesOutstanding[3], Real48(100));
  EXPECT_EQ(g.player.holdings[18], Real48(2));
  EXPECT_EQ(g.player.holdings[20], Real48(1));
}

TEST(TakeRisk, Event10GivesExtraTurnsEvenBeyondTheDailyTen) {
  // The number of turns is draw + 1, so the range of 4 gives from 1 to 4.
  for (auto [draw, turns] : {std::pair{0u, 1}, std::pair{3u, 4}}) {
    SCOPED_TRACE(turns);
    MarketGame g;
    g.session.turnsLeft = 10;
    TakeEvent(g, 10, {draw});
    EXPECT_EQ(g.Screen(),
              Taken("---===> You Get " + std::to_string(turns) + " Extra Turn(s)!!!\r\n"));
    // The full gift arrives on top of the 10: taking a risk only marks the turn as ended and does
    // not lower the count itself.
    EXPECT_EQ(g.session.turnsLeft, 10 + turns);
    EXPECT_EQ(g.TakeDraws(), Draws({kReseed, 13, 4}));
  }
}

TEST(TakeRisk, Event11RaisesEveryCompanyPriceAndPostsTheNewsOnce) {
  MarketGame g;
  g.market.price[2] = 0;
  TakeEvent(g, 11, {});
  EXPECT_EQ(g.Screen(), Taken("---===> Large Increase in Dow. All Prices Rise By 11%.\r\n"));
  EXPECT_EQ(g.market.price[1], Real48(83.25));  // not rounded
  EXPECT_EQ(g.market.price[2], Real48(0));
  // Slots above the companies, 18 and 20 here, do not follow the rise.
  EXPECT_EQ(g.market.price[18], Real48(1000));
  EXPECT_EQ(g.market.price[20], Real48(10000));

  TakeEvent(g, 11, {});
  // The second rise works on the unrounded price: 83.25 × 1.11 = 92.4075. That product has no
  // exact binary form, so it is compared with a tolerance.
  EXPECT_NEAR(g.market.price[17].value(), 92.4075, 1e-6);
  const auto news = g.NewsTexts();
  EXPECT_EQ(std::count(news.begin(), news.end(), "Large Increase in Dow. All Prices Rise By 11%."),
            1);
}

// With several callers the risk is written at once, before the end of its turn: the other brokers
// (and the files, should the visit be killed there) get the scaled prices cut to whole numbers, as
// the end of the turn leaves them. With one caller nothing is written until then.
TEST(TakeRisk, AmongSeveralCallersTheScaledPricesAreWrittenWhole) {
  for (const int callers : {1, 2}) {
    SCOPED_TRACE(callers);
    MarketGame g;
    g.session.callersAtOnce = callers;
    // The sharing mode has to agree with the number of callers; the two are set together here.
    g.session.share.how = callers > 1 ? data::Sharing::kAmongOthers : data::Sharing::kWholeGame;
    TakeEvent(g, 11, {});
    const GameFiles after = GameFiles::Read();
    if (callers == 1) {
      EXPECT_EQ(g.market.price[1], Real48(83.25));
      EXPECT_EQ(after.table.price[1], Real48(75)) << "written at the end of the turn";
    } else {
      // The price in memory is cut as well, from 83.25 to 83, so the caller goes on with the same
      // figure the others read from the file.
      EXPECT_EQ(g.market.price[1], Real48(83));
      EXPECT_EQ(after.table.price[1], Real48(83));
      EXPECT_EQ(after.table.price[17], Real48(83));
    }
  }
}

struct SuitCase {
  uint32_t draw;
  const char* news;  // nullptr: none
};

TEST(TakeRisk, Event12CostsEveryHolderOfTheSuedCompanyEightPercent) {
  const SuitCase cases[] = {{0, "The Goverment Sues Company 4"},
                            {1, "All Stock Holders of Company 4 Take Big Losses"},
                            {2, nullptr}};
  for (const SuitCase& c : cases) {
    SCOPED_TRACE(c.draw);
    // The holders' 100, 50 and 25 shares add up to the 175 outstanding. The loss has to keep that
    // balance.
    MarketGame g([](GameFiles& files) {
      files.players[kCallerRecord].holdings[4] = 50;
      files.players[kOtherRecord].holdings[4] = 25;
      files.table.sharesOutstanding[4] = 175;
    });
    // The caller's holding exists both in memory and in his stored record. Both start at 50, so a
    // second reduction of either copy would show as 42.32 instead of 46.
    g.player.holdings[4] = 50;
    const size_t newsBefore = g.NewsTexts().size();

    // Draw 3 picks company 4; the second draw only decides which news is posted, and the screen
    // text is the same for all three values.
    TakeEvent(g, 12, {3, c.draw});

    EXPECT_EQ(g.Screen(), Taken("---===> The Goverment Sues Company 4\r\n"
                                "---===> All Stock Holders Take an 8% Loss\r\n"));
    EXPECT_EQ(g.TakeDraws(), Draws({kReseed, 13, 17, 3}));
    const auto news = g.NewsTexts();
    ASSERT_EQ(news.size(), newsBefore + (c.news ? 1 : 0));
    if (c.news) {
      EXPECT_EQ(news.back(), c.news);
    }

    // 175 × 0.92 = 161, which is again the sum of the holders' 92, 46 and 23.
    EXPECT_EQ(g.market.sharesOutstanding[4], Real48(161));
    EXPECT_EQ(g.market.ownerShares[4], Real48(92));
    EXPECT_EQ(g.market.runnerUpShares[4], Real48(92));
    EXPECT_EQ(g.player.holdings[4], Real48(46));  // reduced once
    const auto players = g.Players();
    EXPECT_EQ(players[kSentinelRecord].holdings[4], Real48(92));
    EXPECT_EQ(players[kCallerRecord].holdings[4], Real48(46));
    EXPECT_EQ(players[kOtherRecord].holdings[4], Real48(23));
    EXPECT_EQ(players[kSentinelRecord].holdings[5], Real48(100));
    // With one caller too the shares outstanding are saved with the holders' records, in one
    // change: a kill before the next checkpoint leaves no share without its holder.
    EXPECT_EQ(GameFiles::Read().table.sharesOutstanding[4], Real48(161));
  }
}

TEST(TakeRisk, Event13LowersEveryCompanyPriceAndPostsTheNews) {
  MarketGame g;
  TakeEvent(g, 13, {});
  EXPECT_EQ(g.Screen(),
            Taken("---===> Margins Buying Fails, Therefore The Public Becomes Scared.\r\n"
                  "---===> All Stock Prices Fall By 17%\r\n"));
  // 75 × 0.83 = 62.25, kept with its fraction. The loop covers every company, and slot 19 below
  // shows that the fall stops there.
  for (int i = 1; i <= kCompanies; ++i) EXPECT_EQ(g.market.price[i], Real48(62.25)) << i;
  EXPECT_EQ(g.market.price[19], Real48(5000));
  // The news has a shorter wording of its own, not either of the two screen lines.
  EXPECT_EQ(g.NewsTexts().back(), "Margins Buying Fails, All Stock Prices Fall By 17%");
}

// ---------------------------------------------------------------------------------------------
// The ownership re-check and the draws that cannot succeed

struct RecheckCase {
  int event;
  std::vector<uint32_t> draws;
  bool rechecked;
};

TEST(TakeRisk, OnlyEventsThatMoveSharesReCheckOwnership) {
  // Event 7 changes only a price and still runs the re-check. It draws company 1 here, yet company
  // 9 is put right, so the re-check is not limited to the company drawn.
  const RecheckCase cases[] = {{1, {0}, false}, {4, {}, false}, {7, {0}, true}, {9, {}, true}};
  for (const RecheckCase& c : cases) {
    SCOPED_TRACE(c.event);
    MarketGame g;
    // Only the holding is changed, not the market's record, so the two disagree until a re-check
    // compares them. After event 9 the caller has 135, still more than the 100 recorded.
    g.player.holdings[9] = 150;  // more than the founder's recorded 100 (135 after the tax)
    TakeEvent(g, c.event, c.draws);
    EXPECT_EQ(g.market.ownerName[9], c.rechecked ? kCaller : kBigBucks);
  }
}

struct HopelessCase {
  const char* name;
  int event;
  bool allBankrupt;  // else: every company not bankrupt is the caller's
  std::vector<uint32_t> ranges;
};

TEST(TakeRisk, ACompanyDrawThatCannotSucceedLetsTheEventPassWithoutEffect) {
  // No range of 17 appears in any row: the event must notice beforehand that no company qualifies,
  // since drawing again until one fits would never end. Events 5 and 6 have already reseeded by
  // then, event 2 has not.
  const HopelessCase cases[] = {
      {"event 2, all bankrupt", 2, true, {kReseed, 13}},
      {"event 5, all bankrupt", 5, true, {kReseed, 13, kReseed}},
      {"event 6, all bankrupt", 6, true, {kReseed, 13, kReseed}},
      {"event 6, all the caller's", 6, false, {kReseed, 13, kReseed}},
  };
  for (const HopelessCase& c : cases) {
    SCOPED_TRACE(c.name);
    MarketGame g;
    data::Market& m = g.market;
    for (int i = 1; i <= kCompanies; ++i) {
      g.player.holdings[i] = 10;
      // Company 17 is bankrupt in the last case too, so that case passes only if bankruptcy and
      // the caller's own lead are ruled out together.
      if (c.allBankrupt || i == 17) {
        m.bankrupt[i] = 1;
      } else {
        m.ownerName[i] = kCaller;
        m.ownerShares[i] = 10;
      }
    }
    // A real copy is needed, because m refers to the live market and would change along with it.
    const data::Market marketBefore = m;
    const auto playersBefore = g.Players();
    const size_t messagesBefore = g.Messages().size();

    // Even without effect the risk is counted and the turn is used, as TakeEvent checks.
    TakeEvent(g, c.event, {});

    // With no event text, just the question, its two line ends and the closing one remain.
    EXPECT_EQ(g.Screen(), Taken(""));
    EXPECT_EQ(g.TakeDraws(), c.ranges);
    for (int i = 1; i <= kCompanies; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(g.player.holdings[i], Real48(10));
      EXPECT_EQ(m.sharesOutstanding[i], marketBefore.sharesOutstanding[i]);
      EXPECT_EQ(m.ownerName[i], marketBefore.ownerName[i]);
    }
    const auto players = g.Players();
    for (size_t r = 0; r < players.size(); ++r)
      EXPECT_EQ(players[r].holdings, playersBefore[r].holdings);
    EXPECT_EQ(g.Messages().size(), messagesBefore);
  }
}

}  // namespace
