// Command F, the forced sale.

#include "game/forced_sale.h"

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
using testing_support::Message;
using testing_support::Occurrences;
using testing_support::Rendered;
using testing_support::RunDialog;
using testing_support::ScreenHasLine;

// A player number as typed at the question, counted from 1. The founder is player 1 and the caller
// player 2; the record's index is one less.
constexpr int kBob = 3;

// The caller in play is the buyer, and player 3 holds 30 shares of company 1 at a price of 40. The
// buyer is changed in the session and the seller on file, so the tests check the two in different
// places.
class ForcedSaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files.table.price[1] = 40;
    files.players[kBob - 1].holdings[1] = 30;
    files.messages.push_back(Message("", "", 1));  // a free record: the notices still go at the end
    LogIn(game, files, "Alice");
  }

  // The keys answer three questions in turn: the player, the company and the quantity. A 0 at any
  // of them ends the command.
  void Force(std::string_view keys) {
    RunDialog(game, keys, [&] { game::ForceSale(game.session); });
  }
  // Reads the files again on each call, so it shows what the sale has stored. The number counts
  // from 1, and at() throws if there is no such record.
  data::PlayerRecord OnFile(int player) {
    return GameFiles::Read().players.at(static_cast<size_t>(player - 1));
  }

  // A test that changes these records after SetUp must call Write itself, or the sale will not see
  // the change.
  GameFiles files = GameWith({"Alice", "Bob", "Carol"});
  InMemoryGame game{{.pacedKeys = true}};
};

TEST_F(ForcedSaleTest, TenSharesAtFortyMoveFourHundredTwentyToTheSeller) {
  Force("3\r1\r10\r");

  // Worked out in Real48 and not written as 420: 1.05 has no exact binary form, and the cash is
  // compared for exact equality below.
  const Real48 payment = Real48(10) * Real48(40) * Real48(1.05);
  EXPECT_EQ(door::NumberText(payment), "420");
  EXPECT_TRUE(game.session.turnEnded);
  EXPECT_EQ(game.session.player.holdings[1], Real48(10));
  EXPECT_EQ(game.session.player.cash, Real48(1000) - payment);
  const data::PlayerRecord bob = OnFile(kBob);
  EXPECT_EQ(bob.holdings[1], Real48(20));
  EXPECT_EQ(bob.cash, Real48(1000) + payment);
  // The shares only change hands, so the total of the company stays at 100.
  EXPECT_EQ(game.session.market.sharesOutstanding[1], Real48(100));

  const std::string screen = game.TakeScreen();
  for (const char* line :
       {"[ Force Sale On Player # ] [ ? = List ] --==> Bob <==-- ",
        "[ $ 1000 ] [ Company Number ] [ ? = List ] --==> Company 1 <==--      ",
        "---===> Force Sale Of Bobs", "---===> Stock In Company 1",
        "---===> At a 5% Extra Dividend to Bob",
        "[ $ 1000 ] [ 10 Are Available ] [ 10 Max ] --==> 10 <==--           "}) {
    EXPECT_TRUE(ScreenHasLine(screen, line)) << line << "\n" << screen;
  }

  // Two notices, appended at the end although record 1 is free.
  const std::vector<data::MessageRecord> messages = GameFiles::Read().messages;
  ASSERT_EQ(messages.size(), files.messages.size() + 2);
  EXPECT_TRUE(messages[1].addressee.Empty());
  const data::MessageRecord& first = messages[messages.size() - 2];
  const data::MessageRecord& second = messages.back();
  EXPECT_TRUE(first.addressee.Equals("Bob+"));
  EXPECT_EQ(first.text.Text(), "Alice Forced The Sale of 10 Shares");
  EXPECT_TRUE(second.addressee.Equals("Bob+"));
  EXPECT_EQ(second.text.Text(), "In Company 1. You Gained $ 420");
}

// A third of the seller's holding is on offer, cut to whole shares: 10 gives 3 and 2 gives 0. The
// maximum is the smaller of that and what the cash buys at the price plus 5%, so 100 at 42 a share
// gives 2.
TEST_F(ForcedSaleTest, AvailableIsAThirdOfTheHoldingAndMaximumWhatTheCashBuys) {
  const struct {
    double holding, cash, price;
    const char* offer;
  } cases[] = {
      {10, 1000, 40, "[  3 Are Available ] [  3 Max ] "},
      {2, 1000, 40, "[  0 Are Available ] [  0 Max ] "},
      {30, 100, 40, "[ 10 Are Available ] [  2 Max ] "},  // 100 / 42
      {30, 41, 40, "[ 10 Are Available ] [  0 Max ] "},   // not one share at 42
      {30, 1000, 0, "[ 10 Are Available ] [ 10 Max ] "},  // bankrupt: the shares cost nothing
  };
  for (const auto& c : cases) {
    files.players[kBob - 1].holdings[1] = c.holding;
    // The seller's holding is read from the files, while price and cash are taken from the
    // session, so only the holding needs a write.
    files.Write();
    game.session.market.price[1] = c.price;
    game.session.player.cash = c.cash;
    // The quantity 0 gives up without a sale, which lets the cases share one session: nothing
    // carries over from one to the next.
    Force("3\r1\r0\r");
    const std::string screen = game.TakeScreen();
    EXPECT_NE(screen.find(c.offer), std::string::npos) << c.offer << "\n" << screen;
    EXPECT_FALSE(game.session.turnEnded);
    EXPECT_EQ(OnFile(kBob).holdings[1], Real48(c.holding));
    EXPECT_EQ(game.session.player.holdings[1], Real48(0));
  }
}

TEST_F(ForcedSaleTest, AQuantityAboveTheMaximumIsAskedAgain) {
  // A third of 2 shares is less than one, so the maximum is 0 and even a quantity of 1 is too
  // much.
  files.players[kBob - 1].holdings[1] = 2;
  files.Write();
  Force("3\r1\r1\r?0\r");
  // The question appears at first, again after the refused 1 and again after the "?", until 0 ends
  // it.
  EXPECT_EQ(Occurrences(game.TakeScreen(), " Are Available ] "), 3);
  EXPECT_FALSE(game.session.turnEnded);
  EXPECT_EQ(OnFile(kBob).holdings[1], Real48(2));
}

TEST_F(ForcedSaleTest, TheSentinelSellsWithoutNotices) {
  data::Market& market = game.session.market;
  // The founder holds both recorded places, so both stakes must fall by the 5 shares sold, from
  // 100 to 95.
  market.ownerName[1] = market.runnerUpName[1] = data::kSentinelName;
  market.ownerShares[1] = market.runnerUpShares[1] = 100;
  ASSERT_EQ(OnFile(1).holdings[1], Real48(100));
  Force("1\r1\r5\r");
  EXPECT_TRUE(game.session.turnEnded);
  EXPECT_EQ(OnFile(1).holdings[1], Real48(95));
  EXPECT_EQ(game.session.market.ownerShares[1], Real48(95));
  EXPECT_EQ(game.session.market.runnerUpShares[1], Real48(95));
  // The sale goes through like any other, but the founder gets no message.
  EXPECT_EQ(GameFiles::Read().messages.size(), files.messages.size());
}

// Each place that names the seller loses the 10 shares, both of them if he holds both. A place
// held by someone else loses just its fraction, as 12.7 becomes 12.
TEST_F(ForcedSaleTest, TheSellersRecordedStakesFallByTheQuantity) {
  const struct {
    const char* owner;
    double ownerShares;
    const char* runnerUp;
    double runnerUpShares;
    double ownerAfter, runnerUpAfter;
  } cases[] = {
      {"Bob", 30, "Bob", 20, 20, 10},
      {"Carol", 40.5, "Bob", 20, 40, 10},  // only whole shares are kept
      {"Bob", 30, "Carol", 12.7, 20, 12},
      {"Carol", 40, "Alice", 5, 40, 5},
  };
  for (const auto& c : cases) {
    data::Market& market = game.session.market;
    market.ownerName[1] = c.owner;
    market.ownerShares[1] = c.ownerShares;
    market.runnerUpName[1] = c.runnerUp;
    market.runnerUpShares[1] = c.runnerUpShares;
    // Gives the seller his 30 shares back on file, since the case before sold 10 of them.
    files.Write();
    // Each sale costs 420, so without this the third case would start with 160, enough for 3
    // shares and not for 10.
    game.session.player.cash = 1000;
    Force("3\r1\r10\r");
    EXPECT_TRUE(game.session.turnEnded);
    EXPECT_EQ(market.ownerShares[1], Real48(c.ownerAfter)) << c.owner << " / " << c.runnerUp;
    EXPECT_EQ(market.runnerUpShares[1], Real48(c.runnerUpAfter)) << c.owner << " / " << c.runnerUp;
    // The sale lowers the stakes but leaves the names in their places.
    EXPECT_EQ(market.ownerName[1], c.owner);
    EXPECT_EQ(market.runnerUpName[1], c.runnerUp);
  }
}

TEST_F(ForcedSaleTest, TheCompanyQuestionListsTheBoardAndRefusesWhatCannotBeSold) {
  // "?" twice: the whole board; "?" and 5: company 5's row; 18: an instrument; 2: Bob has none.
  Force(
      "3\r??"
      "?5\r"
      "18"
      "2\r"
      "0\r");
  const std::string raw = game.TakeScreen();
  const std::string screen = Rendered(raw);
  // One question for each answer: the two requests for a list, 18, 2 and the closing 0. The 18
  // needs no Enter, as the answer is complete at two digits.
  EXPECT_EQ(Occurrences(screen, "[ Company Number ] "), 5);
  EXPECT_NE(screen.find("[ Company # ] [ ? = Full List ] --==> Full List <==--<CLS>"),
            std::string::npos)
      << screen;
  EXPECT_TRUE(ScreenHasLine(raw, "[ $ 1000 ] [ Company # ] [ ? = Full List ] --==> Company 5"))
      << screen;
  EXPECT_EQ(Occurrences(screen, " 5 Company 5"), 2) << "the whole board, then the one row";
  EXPECT_TRUE(ScreenHasLine(raw, "---===> Bob Has No Stock in Company 2")) << screen;
  EXPECT_FALSE(game.session.turnEnded);
  EXPECT_EQ(OnFile(kBob).holdings[1], Real48(30));
}

TEST_F(ForcedSaleTest, TheOwnNumberAndANumberAboveTheCountAreAskedAgain) {
  // Player 2 is the caller himself, and 5 is one above the four players on file. Both are asked
  // again, as after the list, so with the closing 0 the question appears four times.
  Force("2\r5\r?0\r");
  const std::string screen = game.TakeScreen();
  EXPECT_EQ(Occurrences(screen, "[ Force Sale On Player # ] "), 4);
  EXPECT_TRUE(ScreenHasLine(screen, "[ Force Sale On Player # ] [ ? = List ] --==> List <==--   "))
      << screen;
  EXPECT_FALSE(game.session.turnEnded);
}

// A buyer in debt can buy nothing, but 0 still ends the question.
TEST_F(ForcedSaleTest, ABuyerInDebtCanStillGiveUp) {
  // With negative cash the maximum must come out as 0 and not below it, or the closing 0 would
  // itself be too much and the question could not be left.
  game.session.player.cash = -500;
  Force("3\r1\r1\r0\r");
  EXPECT_FALSE(game.session.turnEnded);
  EXPECT_EQ(OnFile(kBob).holdings[1], Real48(30));
  EXPECT_EQ(game.session.player.cash, Real48(-500));
}

}  // namespace
}  // namespace players_test
