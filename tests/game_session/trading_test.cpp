// The Purchase and Sell dialogs: what each answer does to the caller, the market and the turn.

#include "game/buying.h"
#include "game/selling.h"

#include <gtest/gtest.h>

#include "data/company_table.h"
#include "data/player_file.h"
#include "data/session.h"
#include "door/door.h"
#include "door/input.h"
#include "tests/support/game/dialogs.h"
#include "tests/support/game/in_memory_game.h"
#include "tests/support/game/screen.h"

namespace session_test {
namespace {

using testing_support::GameWith;
using testing_support::InMemoryGame;
using testing_support::LogIn;
using testing_support::Occurrences;
using testing_support::RunDialog;
using testing_support::ScreenHasLine;

constexpr char kCaller[] = "Alice";

struct Expected {
  double cash;
  double holding;
  double sharesOutstanding;
  std::string owner;
  double ownerShares;
  std::string runnerUp;
  double runnerUpShares;
  bool turnEnded;
};

struct TradeCase {
  const char* what;
  int entry;                                    // the entry whose values are checked
  std::function<void(data::Session&)> arrange;  // on the logged-in session (cash 1000)
  const char* keys;
  Expected expected;
};

class TradingTest : public ::testing::Test {
 protected:
  void Check(const TradeCase& c, void (*dialog)(data::Session&)) {
    SCOPED_TRACE(c.what);
    InMemoryGame game;
    LogIn(game, GameWith({kCaller, "Bob"}), kCaller);
    data::Session& s = game.session;
    if (c.arrange) c.arrange(s);
    RunDialog(game, c.keys, [&] { dialog(s); });
    const int k = c.entry;
    EXPECT_EQ(s.player.cash, Real48(c.expected.cash));
    EXPECT_EQ(s.player.holdings[k], Real48(c.expected.holding));
    EXPECT_EQ(s.market.sharesOutstanding[k], Real48(c.expected.sharesOutstanding));
    EXPECT_EQ(s.market.ownerName[k], c.expected.owner);
    EXPECT_EQ(s.market.ownerShares[k], Real48(c.expected.ownerShares));
    EXPECT_EQ(s.market.runnerUpName[k], c.expected.runnerUp);
    EXPECT_EQ(s.market.runnerUpShares[k], Real48(c.expected.runnerUpShares));
    EXPECT_EQ(s.turnEnded, c.expected.turnEnded);
    screen = game.TakeScreen();
  }
  std::string screen;
};

constexpr char kBig[] = "Mr. BIG BUCKS";

void Owner(data::Session& s, int k, const char* owner, double ownerShares, const char* runnerUp,
           double runnerUpShares) {
  s.market.ownerName[k] = owner;
  s.market.ownerShares[k] = ownerShares;
  s.market.runnerUpName[k] = runnerUp;
  s.market.runnerUpShares[k] = runnerUpShares;
}

TEST_F(TradingTest, Buying) {
  const TradeCase cases[] = {
      {"three certificates with 5000",
       kCertificates,
       [](data::Session& s) { s.player.cash = 5000; },
       "183\r",
       {2000, 3, 3, "", 0, "", 0, true}},
      {"holding limit 500 with 480 held: at most 20",
       1,
       [](data::Session& s) {
         s.market.holdingLimit[1] = 500;
         s.player.holdings[1] = 480;
         s.market.sharesOutstanding[1] = 580;
         s.player.cash = 7500;
       },
       "1\r21\r20\r",
       {6000, 500, 600, "Alice", 500, kBig, 100, true}},
      {"at the holding limit: refused, then left",
       1,
       [](data::Session& s) {
         s.market.holdingLimit[1] = 500;
         s.player.holdings[1] = 500;
         s.market.sharesOutstanding[1] = 600;
         Owner(s, 1, "Alice", 500, kBig, 100);
       },
       "1\r\r",
       {1000, 500, 600, "Alice", 500, kBig, 100, false}},
      {"a bankrupt company is refused without a word",
       2,
       [](data::Session& s) { s.market.price[2] = 0; },
       "2\r\r",
       {1000, 0, 100, kBig, 100, kBig, 100, false}},
      {"numbers past the last entry ask again",
       4,
       nullptr,
       "2199\r",
       {1000, 0, 100, kBig, 100, kBig, 100, false}},
      {"price above cash: the maximum is 0, only 0 leaves",
       3,
       [](data::Session& s) { s.player.cash = 50; },
       "3\r1\r?q",
       {50, 0, 100, kBig, 100, kBig, 100, false}},
      {"answer 0 uses no turn but the purchase rule still runs",
       3,
       [](data::Session& s) {
         s.player.holdings[3] = 120;
         s.market.sharesOutstanding[3] = 220;
       },
       "3\r0\r",
       {1000, 120, 220, "Alice", 120, kBig, 100, false}},
      {"an owner who buys more stays owner and also stands second",
       6,
       [](data::Session& s) {
         s.player.holdings[6] = 120;
         s.market.sharesOutstanding[6] = 220;
         Owner(s, 6, "Alice", 120, kBig, 100);
       },
       "6\r10\r",
       {250, 130, 230, "Alice", 130, "Alice", 120, true}},
      {"a purchase of all the cash allows",
       7,
       nullptr,
       "7\r13\r",
       {25, 13, 113, kBig, 100, kBig, 100, true}},
  };
  for (const TradeCase& c : cases) Check(c, game::BuyShares);
}

TEST_F(TradingTest, BuyingScreens) {
  Check({"typing 7", 7, nullptr, "7\r\r", {1000, 0, 100, kBig, 100, kBig, 100, false}},
        game::BuyShares);
  EXPECT_TRUE(
      ScreenHasLine(screen, "[ $ 1000 ] [ Company Number ] [ ? = List ] --==> Company 7 <==--"))
      << screen;
  EXPECT_TRUE(ScreenHasLine(screen, "[ Company 7 ] [ 13 Max ] --==> ")) << screen;

  Check({"limit reached",
         1,
         [](data::Session& s) {
           s.market.holdingLimit[1] = 500;
           s.player.holdings[1] = 500;
           s.market.sharesOutstanding[1] = 600;
           Owner(s, 1, "Alice", 500, kBig, 100);
         },
         "1\r\r",
         {1000, 500, 600, "Alice", 500, kBig, 100, false}},
        game::BuyShares);
  EXPECT_TRUE(ScreenHasLine(screen, "---===> Sorry... No Shares Available In Company 1")) << screen;

  Check({"instrument prompts",
         kGold,
         [](data::Session& s) { s.player.cash = 25000; },
         "202\r",
         {5000, 2, 2, "", 0, "", 0, true}},
        game::BuyShares);
  EXPECT_TRUE(
      ScreenHasLine(screen, "[ $10000 Blocks of Gold ] [  2 Max ] --==> 2 <==--            "))
      << screen;
}

// The board after the list prompt is a stoppable listing: the keys that follow it are typed only
// once the entry prompt waits again.
TEST(TradingListTest, TheListPromptShowsARowAndAsksForTheEntryAgain) {
  InMemoryGame game({.pacedKeys = true});
  LogIn(game, GameWith({kCaller}), kCaller);
  RunDialog(game, "?5\r\r", [&] { game::BuyShares(game.session); });
  std::string screen = game.TakeScreen();
  EXPECT_TRUE(ScreenHasLine(screen, "[ $ 1000 ] [ Company Number ] [ ? = List ] --==> List <==--"))
      << screen;
  EXPECT_TRUE(
      ScreenHasLine(screen, "[ List Company (1-20) ] [ ? Full List ] --==> Company 5 <==--"))
      << screen;
  EXPECT_NE(screen.find("*  5 Company 5 "), std::string::npos) << screen;
  EXPECT_EQ(Occurrences(screen, "[ Company Number ]"), 2);
  EXPECT_FALSE(game.session.turnEnded);

  RunDialog(game, "??\r", [&] { game::SellShares(game.session); });
  screen = game.TakeScreen();
  EXPECT_TRUE(
      ScreenHasLine(screen, "[ List Company (1-20) ] [ ? Full List ] --==> Full List <==--"))
      << screen;
  EXPECT_EQ(Occurrences(screen, "<CLS>"), 1);
  EXPECT_NE(screen.find("* 20 Gold"), std::string::npos);
  EXPECT_EQ(Occurrences(screen, "[ Company Number ]"), 2);
}

TEST_F(TradingTest, Selling) {
  const TradeCase cases[] = {
      {"ten certificates bring 10600",
       kCertificates,
       [](data::Session& s) {
         s.player.holdings[kCertificates] = 12;
         s.market.sharesOutstanding[kCertificates] = 12;
       },
       "1810\r",
       {11600, 2, 12, "", 0, "", 0, true}},
      {"a block of gold brings 11000",
       kGold,
       [](data::Session& s) { s.player.holdings[kGold] = 1; },
       "201\r",
       {12000, 0, 0, "", 0, "", 0, true}},
      {"a bond brings 5400",
       kBonds,
       [](data::Session& s) { s.player.holdings[kBonds] = 3; },
       "193\r",
       {17200, 0, 0, "", 0, "", 0, true}},
      {"selling all of an owned company hands it to the runner-up",
       4,
       [](data::Session& s) {
         s.player.holdings[4] = 150;
         s.market.sharesOutstanding[4] = 250;
         Owner(s, 4, "Alice", 150, "Bob", 80);
       },
       "4\r150\r",
       {12250, 0, 100, "Bob", 80, "Alice", 0, true}},
      {"answer 0 uses no turn but the sale rule still runs",
       4,
       [](data::Session& s) {
         s.player.holdings[4] = 50;
         s.market.sharesOutstanding[4] = 150;
         Owner(s, 4, "Alice", 150, "Bob", 80);
       },
       "4\r0\r",
       {1000, 50, 150, "Bob", 80, "Alice", 50, false}},
      {"an owner still ahead of the runner-up stays owner",
       4,
       [](data::Session& s) {
         s.player.holdings[4] = 150;
         s.market.sharesOutstanding[4] = 250;
         Owner(s, 4, "Alice", 150, "Bob", 80);
       },
       "4\r70\r",
       {6250, 80, 180, "Alice", 150, "Bob", 80, true}},
      {"nothing held: refused, then left",
       8,
       nullptr,
       "8\r\r",
       {1000, 0, 100, kBig, 100, kBig, 100, false}},
      {"more than held and ? ask again",
       9,
       [](data::Session& s) {
         s.player.holdings[9] = 5;
         s.market.sharesOutstanding[9] = 105;
       },
       "9\r6\r?5\r",
       {1375, 0, 100, kBig, 100, kBig, 100, true}},
      {"a bankrupt company's shares can still be sold",
       10,
       [](data::Session& s) {
         s.player.holdings[10] = 5;
         s.market.sharesOutstanding[10] = 105;
         s.market.price[10] = 0;
       },
       "105\r",
       {1000, 0, 100, kBig, 100, kBig, 100, true}},
      {"numbers past the last entry ask again",
       1,
       nullptr,
       "21\r",
       {1000, 0, 100, kBig, 100, kBig, 100, false}},
  };
  for (const TradeCase& c : cases) Check(c, game::SellShares);
}

TEST_F(TradingTest, SellingRefusalLines) {
  const struct {
    int entry;
    const char* line;
  } cases[] = {
      {3, "---===> Sorry You Dont Have Any Stock In Company 3..."},
      {kCertificates, "---===> Sorry You Dont Have Any Certificates Of Deposit..."},
      {kBonds, "---===> Sorry You Dont Have Any Bonds..."},
      {kGold, "---===> Sorry You Dont Have Any Blocks Of Gold..."},
  };
  for (const auto& c : cases) {
    const std::string keys = std::to_string(c.entry) + (c.entry < 10 ? "\r" : "") + "\r";
    Check({"refusal",
           c.entry,
           nullptr,
           keys.c_str(),
           {1000, 0, c.entry <= 17 ? 100.0 : 0.0, c.entry <= 17 ? kBig : "",
            c.entry <= 17 ? 100.0 : 0.0, c.entry <= 17 ? kBig : "", c.entry <= 17 ? 100.0 : 0.0,
            false}},
          game::SellShares);
    EXPECT_TRUE(ScreenHasLine(screen, c.line)) << screen;
    EXPECT_EQ(Occurrences(screen, "[ Company Number ]"), 2);
  }
}

}  // namespace
}  // namespace session_test
