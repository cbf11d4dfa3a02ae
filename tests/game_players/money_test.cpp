// Command M, money sending.

#include "game/money.h"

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
using testing_support::MessagesWith;
using testing_support::Occurrences;
using testing_support::RunDialog;
using testing_support::ScreenHasLine;

// Alice gives money through SendMoney, and the tests compare her cash in the session with the
// players' cash on file and the notices posted. The sentinel is player 1, so Bob is 3 and Carol 4,
// each starting with 1000. Every Send also checks that the turn goes on, whether or not a gift was
// made.
class MoneyTest : public ::testing::Test {
 protected:
  void SetUp() override { LogIn(game, files, "Alice"); }  // player 2, 1000 in cash

  void Send(std::string_view keys) {
    RunDialog(game, keys, [&] { game::SendMoney(game.session); });
    EXPECT_FALSE(game.session.turnEnded) << keys;
  }
  // Players count from 1 and the vector from 0; a number outside the file makes at() throw.
  Real48 CashOnFile(int player) {
    return GameFiles::Read().players.at(static_cast<size_t>(player - 1)).cash;
  }

  GameFiles files = GameWith({"Alice", "Bob", "Carol"});
  InMemoryGame game{{.pacedKeys = true}};
};

TEST_F(MoneyTest, TheReceiverIsPaidAtOnceAndToldWithANotice) {
  // Y agrees to send, 3 picks Bob and 300 is the amount, so 1000 each becomes 700 and 1300.
  Send("Y3\r300\r");
  EXPECT_EQ(CashOnFile(3), Real48(1300));
  EXPECT_EQ(game.session.player.cash, Real48(700));
  EXPECT_EQ(CashOnFile(2), Real48(700)) << "the giver's record is saved with the receiver's";

  const std::string screen = game.TakeScreen();
  EXPECT_TRUE(
      ScreenHasLine(screen, "[ Send Money To Player Number ] [ ? = List ] --==> Bob <==-- "))
      << screen;
  EXPECT_TRUE(ScreenHasLine(screen, "---===> Bob Says Thank You.")) << screen;
  const std::vector<data::MessageRecord> notices = MessagesWith("Bob+");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text.Text(), "Alice Sent You $ 300 ");
}

TEST_F(MoneyTest, AllTheCashMayBeGivenButNoMore) {
  Send("Y4\r1001\r?1000\r");  // more than the cash, then the list request, asked again
  EXPECT_EQ(Occurrences(game.TakeScreen(), "[ Send Carol How Much ] --==> "), 3);
  EXPECT_EQ(game.session.player.cash, Real48(0));
  EXPECT_EQ(CashOnFile(4), Real48(2000));
}

TEST_F(MoneyTest, NothingIsGivenWhenThePlayerGivesUp) {
  // The ways out, at each question: N at the first, then 0, an empty line or Q for the player, and
  // the same three for the amount.
  for (std::string_view keys : {"N", "Y0\r", "Y\r", "YQ", "Y3\r0\r", "Y3\r\r", "Y3\rQ"}) {
    Send(keys);
    EXPECT_EQ(game.session.player.cash, Real48(1000)) << keys;
  }
  EXPECT_EQ(CashOnFile(3), Real48(1000));
  EXPECT_TRUE(MessagesWith("Bob+").empty());
}

TEST_F(MoneyTest, TheOwnNumberANumberAboveTheCountAndTheListRequestAreAskedAgain) {
  // 2 is Alice herself and 5 is above the four records. With the list request and the accepted 4,
  // the question appears four times.
  Send("Y2\r5\r?4\r10\r");
  const std::string screen = game.TakeScreen();
  EXPECT_EQ(Occurrences(screen, "[ Send Money To Player Number ] "), 4);
  EXPECT_TRUE(ScreenHasLine(screen, "[ Send Money To Player Number ] [ ? = List ] --==> List"))
      << screen;
  EXPECT_TRUE(ScreenHasLine(screen, " ---===>  3 Bob")) << "the roster follows the list request";
  EXPECT_EQ(CashOnFile(4), Real48(1010));
}

TEST_F(MoneyTest, TheSentinelCanReceive) {
  // Compared with its earlier cash, as the sentinel's starting sum is not set by this test. It
  // also gets a notice, which an examination does not give it.
  const Real48 before = CashOnFile(1);
  Send("Y1\r50\r");
  EXPECT_EQ(CashOnFile(1), before + Real48(50));
  const std::vector<data::MessageRecord> notices = MessagesWith("Mr. BIG BUCKS+");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text.Text(), "Alice Sent You $ 50 ");
}

// Several gifts fit in one turn; the same text twice is stored once until it has been read.
TEST_F(MoneyTest, SeveralGiftsInOneTurn) {
  Send("Y3\r100\r");
  Send("Y4\r100\r");
  Send("Y3\r25\r");
  EXPECT_EQ(CashOnFile(3), Real48(1125));
  EXPECT_EQ(CashOnFile(4), Real48(1100));
  EXPECT_EQ(game.session.player.cash, Real48(775));
  // Bob's two notices differ in their amounts, so both are kept. Carol's would read the same as
  // his first, "Alice Sent You $ 100 ", and is not stored although it is for someone else; her
  // money arrives all the same.
  EXPECT_EQ(MessagesWith("Bob+").size(), 2u);
  EXPECT_EQ(MessagesWith("Carol+").size(), 0u);
}

// A player in debt cannot give anything, but 0 still ends the question.
TEST_F(MoneyTest, APlayerInDebtCanStillGiveUp) {
  game.session.player.cash = -200;
  // 5 is more than a cash of -200 and is refused, then 0 leaves the dialog without a gift.
  Send("Y3\r5\r0\r");
  EXPECT_EQ(game.session.player.cash, Real48(-200));
  EXPECT_EQ(CashOnFile(3), Real48(1000));
}

}  // namespace
}  // namespace players_test
