// What a remote caller with ANSI colour receives from the end-of-turn report, the review, the bank
// and the risk command: every information line, warning and prompt in its colours. "{n}" stands for
// the sequence of colour number n; every line end is followed by white ("{0}").

#include <gtest/gtest.h>

#include <string>

#include "game/loans.h"
#include "game/market_engine.h"
#include "game/risks.h"
#include "tests/support/game/market_game.h"

namespace {

using testing_support::GameFiles;
using testing_support::MarketGame;
using testing_support::market_cast::kCallerRecord;

// Every game in these tests is opened as a remote one, so that Coloured() has colour sequences to
// show; the sibling tests read the plain text through Screen() instead.
constexpr bool kRemote = true;

// The numbers push one player through every branch of the collection: cash 0 plus a salary of 500
// plus one share at 75 makes 575, which is 25 short of the 600 due, so he is rerolled.
TEST(Colours, TheEndOfTurnReport) {
  MarketGame g({}, kRemote);
  g.player.cash = 0;
  g.player.loanInstallment = 600;
  g.player.installmentsLeft = 2;
  g.player.holdings[1] = 1;  // sold for the installment at 75
  // Anything below 1 makes the settlement collapse the company, and 800 lies above the split mark
  // of 749. The report then has one bankruptcy and one split to colour.
  g.market.price[2] = -3;
  g.market.price[3] = 800;
  // The order matters: the settlement takes the first number, the salary the second and the reroll
  // the third.
  g.Queue({0, 0, 0});  // no random bankruptcy; salary 500; reroll cash 3000
  g.Run([&] {
    // The settlement has to run first, because the report only prints the bankruptcies and splits
    // that the settlement has marked.
    game::SettleTurn(g.session);
    g.Locked([&](const data::LockHeld& held) { game::ReportTurn(g.session, held); });
  });
  EXPECT_EQ(g.Coloured(),
            "\r\n{0}"
            "{3}---===> {2}Company Ownership Yields $ 0.\r\n{0}"
            "{3}---===> {2}You Earn $500\r\n{0}"
            "{3}---===> {2}The Bank Comes To Collect Their $ 600 Insallment.\r\n{0}"
            "{6}---===> {2}Your Money Does Not Sufice. Stock Is Automatically Sold.\r\n{0}"
            "{6}---===> {2}Your Money and Stock Does Not Sufice. You Are Now Being ReRolled.\r\n{0}"
            "{3}---===> {5}You Now Have $3000.\r\n{0}"
            "\r\n{0}"
            "{6}---===> {2}Company 2 Has Gone Bankrupt\r\n{0}"
            "\r\n{0}"
            "{6}---===> {2}The Price Of Company 3 Has Split\r\n{0}"
            "{6}---===> {2}Therefore All Stocks Are Doubled\r\n{0}");
  g.ExpectDrawsUsedUp();
}

// The installment of 55 is paid from the starting cash of 1000, so no sale lines come between. The
// review then finds 300 shares held against 200 outstanding and takes 100.
TEST(Colours, TheLastInstallmentAndTheRestructuring) {
  MarketGame g({}, kRemote);
  g.player.loanInstallment = 55;
  g.player.installmentsLeft = 1;
  g.player.holdings[1] = 300;
  g.market.sharesOutstanding[1] = 200;
  g.Run([&] {
    game::CollectInstallment(g.session);
    g.Locked([&](const data::LockHeld& held) { game::ReviewCompanies(g.session, held); });
  });
  EXPECT_EQ(g.Coloured(),
            "{3}---===> {2}The Bank Comes To Collect Their $ 55 Insallment.\r\n{0}"
            "{3}---===> {2}That Was Your Last Installment.\r\n{0}"
            "\r\n{0}"
            "{6}---===> {2}Company 1 Is Restructuring Their Stocks.\r\n{0}"
            "{6}Therefore You Lose 100 Stocks.\r\n{0}"
            "\r\n{0}");
}

// A stored net worth of 1500 allows a loan of 100, a fifteenth. The installment is 100 * 1.1 / 20
// = 5.5, cut to 5.
TEST(Colours, TheLoanDialog) {
  MarketGame g([](GameFiles& files) { files.players[kCallerRecord].netWorth = 1500; }, kRemote);
  g.Type("YY100\r");
  g.Run([&] { game::TakeLoan(g.session); });
  EXPECT_EQ(
      g.Coloured(),
      "{5}[ $ 1000 ] {2}[ Loan From Bank ] {3}--==> [Y/N] <==--\r\n{0}"
      "\r\n{0}"
      "{6}---===> {2}If You Dont Have Enough Money To Pay Your \"Turnly\" Installments,\r\n{0}"
      "{6}---===> {2}Stocks Will Be Sold Until You Have Enough Money.\r\n{0}"
      "{6}---===> {2}If This Cash Does Not Sufice, You Will Be Rerolled.\r\n{0}"
      "\r\n{0}"
      "{5}[ $ 1000 ] {2}[ Do You Still Want A Loan ] {3}--==> [Y/N] <==--\r\n{0}"
      "\r\n{0}"
      "{5}[ $ 1000 ] {2}[ Amount Of Loan ] {0}[ $ 100 Max ] {3}--==> {3}100{3} <==--           "
      "\r\n{0}"
      "\r\n{0}"
      "{3}---===> {2}You Have 20 Turns To Pay Loan Back.\r\n{0}"
      "{3}---===> {2}\"Turnly\" Installment is $  5\r\n{0}"
      "\r\n{0}");

  // Right after the loan is granted the command shows no refusal; one turn later it does.
  g.Run([&] { game::TakeLoan(g.session); });
  EXPECT_EQ(g.Coloured(), "\r\n{0}");
  // The grant set the count to 20, so 19 looks like a loan with one installment paid.
  g.player.installmentsLeft = 19;
  g.Run([&] { game::TakeLoan(g.session); });
  EXPECT_EQ(g.Coloured(),
            "\r\n{0}{3}---===> {2}Sorry, You Can Not Get A Second Loan.\r\n{0}\r\n{0}");
}

// One risk of two is already used, so the first call may still play and the second must refuse.
TEST(Colours, TheRiskCommand) {
  MarketGame g({}, kRemote);
  g.session.maxRisksPerDay = 2;
  g.session.risksTaken = 1;
  g.Queue({2, 1});  // the coin toss; heads
  g.Type("YH");
  g.Run([&] { game::TakeRisk(g.session); });
  EXPECT_EQ(g.Coloured(),
            "{2}[ Do You Want To Take A Risk ] {3}--==> [Y/N] <==--\r\n{0}"
            "\r\n{0}"
            "{3}---===> {2}You Must Gamble All Your Money.\r\n{0}"
            "{3}---===> {2}Double of Nothing on this Coin Toss.\r\n{0}"
            "{3}---===> {2}[ <H>eads or <T>ails ] {3}--==> [H/T] <==--\r\n{0}"
            "{3}---===> {2}The Coin Lands on Heads.\r\n{0}"
            "{3}---===> {2}You Double Your Money.\r\n{0}");
  // No key and no draw is queued here: the refusal has to come before the question and before the
  // coin toss.
  g.Run([&] { game::TakeRisk(g.session); });
  EXPECT_EQ(g.Coloured(), "{6}---===> {2}You Can Only Take 2 Risks Per Day...\r\n{0}");
  g.ExpectDrawsUsedUp();
}

}  // namespace
