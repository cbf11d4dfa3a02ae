// The bank: the loan dialog, the installment at every end of turn, the forced sale of company
// shares and the reroll of a player who cannot pay.

#include "game/loans.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/market_entries.h"
#include "game/market_engine.h"
#include "tests/support/game/market_game.h"

namespace {

using testing_support::GameFiles;
using testing_support::MarketGame;
using testing_support::market_cast::kCallerRecord;

// A game whose caller's stored net worth is `netWorth` (the checkpoint before the menu).
MarketGame WithNetWorth(Real48 netWorth) {
  // The lambda edits the stored record before the game begins. The caller's working copy keeps its
  // usual cash of 1000, which is why the tests below add the loan to 1000.
  return MarketGame(
      [netWorth](GameFiles& files) { files.players[kCallerRecord].netWorth = netWorth; });
}

// Counts hits that may overlap, since the search resumes one character after the last hit: "aa" is
// found twice in "aaa". The part must not be empty, or every position would count.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The maximum is 15000 / 15 = 1000, and the installment is the loan plus a tenth spread over 20
// turns: 1100 / 20 = 55. The two Y keys answer the offer and the question after the warning.
TEST(TakeLoan, GrantsALoanWithTwentyInstallments) {
  MarketGame g = WithNetWorth(15000);
  g.Type("YY1000\r");
  g.Run([&] { game::TakeLoan(g.session); });
  EXPECT_EQ(g.Screen(),
            "[ $ 1000 ] [ Loan From Bank ] --==> [Y/N] <==--\r\n"
            "\r\n"
            "---===> If You Dont Have Enough Money To Pay Your \"Turnly\" Installments,\r\n"
            "---===> Stocks Will Be Sold Until You Have Enough Money.\r\n"
            "---===> If This Cash Does Not Sufice, You Will Be Rerolled.\r\n"
            "\r\n"
            "[ $ 1000 ] [ Do You Still Want A Loan ] --==> [Y/N] <==--\r\n"
            "\r\n"
            "[ $ 1000 ] [ Amount Of Loan ] [ $ 1000 Max ] --==> 1000 <==--           \r\n"
            "\r\n"
            "---===> You Have 20 Turns To Pay Loan Back.\r\n"
            "---===> \"Turnly\" Installment is $ 55\r\n"
            "\r\n");
  EXPECT_EQ(g.player.cash, Real48(2000));
  EXPECT_EQ(g.player.loanInstallment, Real48(55));
  EXPECT_EQ(g.player.installmentsLeft, 20);
  // A granted loan uses up the turn; the declined and refused dialogs below leave this flag false.
  EXPECT_TRUE(g.session.turnEnded);
  g.ExpectDrawsUsedUp();
}

// One run of the amount question. The maximum is matched as printed, padding included, so a
// one-digit 0 appears with two spaces before it.
struct AmountCase {
  const char* name;
  Real48 netWorth;
  std::string typed;  // the amount entries, one after the other
  const char* maxField;
  // How often the amount question must appear: one more than the number of rejected entries.
  size_t prompts;
  // The loan paid out, with 0 for none. The expected cash, installment count and end of turn are
  // all derived from it.
  int granted;
  // In whole dollars, cut and not rounded: 300 * 1.1 / 20 = 16.5 gives 16.
  int installment;
};

// Both divisions drop the fraction. 7499 / 15 = 499.93 allows 499, whose installment is 548.9 / 20
// = 27.445, so 27. A net worth of 14 allows 0, and -30000 gives -2000, where only leaving ends the
// question.
TEST(TakeLoan, LendsUpToAFifteenthOfTheNetWorth) {
  const AmountCase cases[] = {
      {"net worth 7499 allows 499", 7499, "499\r", "[ $ 499 Max ] ", 1, 499, 27},
      {"above the maximum is asked again", 7499, "500\r499\r", "[ $ 499 Max ] ", 2, 499, 27},
      {"the list request is asked again", 7499, "?300\r", "[ $ 499 Max ] ", 2, 300, 16},
      {"1000 costs 55 a turn", 15000, "1000\r", "[ $ 1000 Max ] ", 1, 1000, 55},
      {"999 costs 54 a turn (54.945)", 15000, "999\r", "[ $ 1000 Max ] ", 1, 999, 54},
      {"net worth 14 allows nothing but 0", 14, "1\r\r", "[ $  0 Max ] ", 2, 0, 0},
      {"an amount of 0 takes no loan", 15000, "0\r", "[ $ 1000 Max ] ", 1, 0, 0},
      {"Q takes no loan", 15000, "Q", "[ $ 1000 Max ] ", 1, 0, 0},
      // A net worth of -15 or less puts the maximum below 0: leaving still works.
      {"net worth -15: 0 leaves", -15, "0\r", "[ $ -1 Max ] ", 1, 0, 0},
      {"net worth -15: nothing typed leaves", -15, "\r", "[ $ -1 Max ] ", 1, 0, 0},
      {"net worth -30000: Q leaves", -30000, "Q", "[ $ -2000 Max ] ", 1, 0, 0},
      {"net worth -30000: an amount asks again", -30000, "5\r0\r", "[ $ -2000 Max ] ", 2, 0, 0},
  };
  for (const AmountCase& c : cases) {
    SCOPED_TRACE(c.name);
    MarketGame g = WithNetWorth(c.netWorth);
    g.Type("YY" + c.typed);
    g.Run([&] { game::TakeLoan(g.session); });
    const std::string screen = g.Screen();
    // The maximum is part of the text searched for, so a wrong maximum shows up as a wrong count
    // as well.
    EXPECT_EQ(Count(screen, std::string("[ Amount Of Loan ] ") + c.maxField + "--==> "), c.prompts)
        << screen;
    EXPECT_EQ(g.player.cash, Real48(1000 + c.granted));
    EXPECT_EQ(g.player.loanInstallment, Real48(c.installment));
    EXPECT_EQ(g.player.installmentsLeft, c.granted ? 20 : 0);
    EXPECT_EQ(g.session.turnEnded, c.granted > 0);
    EXPECT_EQ(Count(screen, "You Have 20 Turns To Pay Loan Back."), c.granted ? 1u : 0u);
  }
}

// The keys typed and the whole screen they must produce, so that one extra prompt or line fails
// the case.
struct DeclineCase {
  const char* keys;
  const char* screen;
};

// The cases stop at the first question and at the one after the warning. In "xn" the x is ignored
// without a trace on the screen, and the small n counts as N.
TEST(TakeLoan, AnythingButYesEndsTheDialogWithoutALoan) {
  const DeclineCase cases[] = {
      {"N", "[ $ 1000 ] [ Loan From Bank ] --==> [Y/N] <==--\r\n\r\n"},
      {"xn", "[ $ 1000 ] [ Loan From Bank ] --==> [Y/N] <==--\r\n\r\n"},
      {"YN",
       "[ $ 1000 ] [ Loan From Bank ] --==> [Y/N] <==--\r\n"
       "\r\n"
       "---===> If You Dont Have Enough Money To Pay Your \"Turnly\" Installments,\r\n"
       "---===> Stocks Will Be Sold Until You Have Enough Money.\r\n"
       "---===> If This Cash Does Not Sufice, You Will Be Rerolled.\r\n"
       "\r\n"
       "[ $ 1000 ] [ Do You Still Want A Loan ] --==> [Y/N] <==--\r\n"
       "\r\n"},
  };
  for (const DeclineCase& c : cases) {
    SCOPED_TRACE(c.keys);
    MarketGame g = WithNetWorth(15000);
    g.Type(c.keys);
    g.Run([&] { game::TakeLoan(g.session); });
    EXPECT_EQ(g.Screen(), c.screen);
    EXPECT_EQ(g.player.cash, Real48(1000));
    EXPECT_EQ(g.player.installmentsLeft, 0);
    EXPECT_FALSE(g.session.turnEnded);
  }
}

// The counts are the two ends of a running loan: 19 just after the first payment and 1 just before
// the last. No keys are typed, because the refusal comes before any question.
TEST(TakeLoan, RefusesASecondLoanWhileOneRuns) {
  for (int left : {19, 1}) {
    SCOPED_TRACE(left);
    MarketGame g = WithNetWorth(15000);
    g.player.loanInstallment = 55;
    g.player.installmentsLeft = left;
    g.Run([&] { game::TakeLoan(g.session); });
    EXPECT_EQ(g.Screen(), "\r\n---===> Sorry, You Can Not Get A Second Loan.\r\n\r\n");
    EXPECT_EQ(g.player.installmentsLeft, left);
    EXPECT_EQ(g.player.cash, Real48(1000));
    EXPECT_FALSE(g.session.turnEnded);
  }
}

// The review cuts the working copy to 200 but clears this company's holding in the stored records.
// TakeLoan needs the stored net worth, and must not bring the stored holding back with it.
TEST(TakeLoan, KeepsTheHoldingARestructuringHasJustLeftTheCaller) {
  // The stored record and the working copy are separate, so the 300 shares are set in both.
  MarketGame g([](GameFiles& files) {
    files.players[kCallerRecord].holdings[1] = 300;
    files.players[kCallerRecord].netWorth = 15000;
  });
  g.player.holdings[1] = 300;
  g.market.sharesOutstanding[1] = 200;
  g.Run([&] {
    g.Locked([&](const data::LockHeld& held) { game::ReviewCompanies(g.session, held); });
  });
  ASSERT_EQ(g.player.holdings[1], Real48(200));

  g.Type("YY100\r");
  g.Run([&] { game::TakeLoan(g.session); });
  // Copying the whole record over the player would leave 0 here.
  EXPECT_EQ(g.player.holdings[1], Real48(200));
  EXPECT_EQ(g.player.cash, Real48(1100));
  // The buffer holds the stored net worth, the figure the maximum loan comes from.
  EXPECT_EQ(g.session.recordBuffer.netWorth, Real48(15000));
}

// ---------------------------------------------------------------------------------------------
// CollectInstallment

TEST(CollectInstallment, TakesTheInstallmentFromCash) {
  MarketGame g;
  // Cash covers the installment, so nothing is sold: 100 - 55 = 45.
  g.player.cash = 100;
  g.player.loanInstallment = 55;
  g.player.installmentsLeft = 5;
  game::CollectInstallment(g.session);
  EXPECT_EQ(g.Screen(),
            "---===> The Bank Comes To Collect Their $ 55 Insallment.\r\n"
            "---===> You Have  4 Installments Left.\r\n");
  EXPECT_EQ(g.player.cash, Real48(45));
  EXPECT_EQ(g.player.installmentsLeft, 4);
}

// With one installment left the count reaches 0, and that 0 is what keeps the next report from
// collecting.
TEST(CollectInstallment, TheLastInstallmentEndsTheLoan) {
  MarketGame g;
  g.player.loanInstallment = 55;
  g.player.installmentsLeft = 1;
  game::CollectInstallment(g.session);
  EXPECT_EQ(g.Screen(),
            "---===> The Bank Comes To Collect Their $ 55 Insallment.\r\n"
            "---===> That Was Your Last Installment.\r\n");
  EXPECT_EQ(g.player.installmentsLeft, 0);
  EXPECT_EQ(g.player.cash, Real48(945));

  // The next end of turn collects nothing.
  g.Queue({0});
  // The report is where a collection would happen. The only draw is the salary's, so cash goes
  // from 945 to 945 + 500 = 1445.
  g.Locked([&](const data::LockHeld& held) { game::ReportTurn(g.session, held); });
  const std::string screen = g.Screen();
  EXPECT_EQ(screen.find("The Bank Comes"), std::string::npos) << screen;
  EXPECT_EQ(g.player.cash, Real48(1445));
  g.ExpectDrawsUsedUp();
}

// Company 1 is sold first although its shares are worth 0. Company 2 then brings 100, which makes
// 130 and covers the 55, so the sale stops with 75 left and company 3 untouched.
TEST(CollectInstallment, SellsCompanySharesInOrderUntilTheInstallmentIsCovered) {
  MarketGame g;
  data::Market& m = g.market;
  g.player.cash = 30;
  g.player.loanInstallment = 55;
  g.player.installmentsLeft = 10;
  g.player.holdings[1] = 10;  // worth 0
  m.price[1] = 0;
  g.player.holdings[2] = 1;  // worth 100
  m.price[2] = 100;
  g.player.holdings[3] = 5;
  g.player.holdings[18] = 2;
  // Copies taken before the sale. A forced sale changes the player's holdings and cash only, not
  // the shares outstanding or the owners.
  const Entries<Real48> outstanding = m.sharesOutstanding;
  const Entries<std::string> owners = m.ownerName;

  game::CollectInstallment(g.session);

  EXPECT_EQ(g.Screen(),
            "---===> The Bank Comes To Collect Their $ 55 Insallment.\r\n"
            "---===> Your Money Does Not Sufice. Stock Is Automatically Sold.\r\n"
            "---===> You Have  9 Installments Left.\r\n");
  EXPECT_EQ(g.player.cash, Real48(75));
  EXPECT_EQ(g.player.holdings[1], Real48(0));
  EXPECT_EQ(g.player.holdings[2], Real48(0));
  EXPECT_EQ(g.player.holdings[3], Real48(5));
  EXPECT_EQ(g.player.holdings[18], Real48(2));
  EXPECT_EQ(m.sharesOutstanding, outstanding);
  EXPECT_EQ(m.ownerName, owners);
  EXPECT_EQ(g.player.installmentsLeft, 9);
}

// The new cash is 3000 plus the draw; the two cases are the lowest and highest draw of a range of
// 4000.
struct RerollCase {
  uint32_t draw;
  int cash;
};

// Being rerolled replaces the cash, empties the company holdings, gives 10 turns and ends the
// loan. Certificates, bonds and gold survive it.
TEST(CollectInstallment, APlayerWhoCannotPayIsRerolled) {
  for (const RerollCase& c : {RerollCase{0, 3000}, RerollCase{3999, 6999}}) {
    SCOPED_TRACE(c.cash);
    MarketGame g;
    g.player.cash = 10;
    g.player.loanInstallment = 100;
    g.player.installmentsLeft = 12;
    // Cash 10 and company shares worth 80: short of 100. The instruments are never sold.
    g.player.holdings[1] = 2;
    g.market.price[1] = 40;
    // The last company is worth nothing here, yet its holding must be emptied too.
    g.player.holdings[17] = 3;
    g.market.price[17] = 0;
    g.player.holdings[18] = 3;
    g.player.holdings[19] = 1;
    g.player.holdings[20] = 4;
    g.session.turnsLeft = 4;
    g.Queue({c.draw});

    game::CollectInstallment(g.session);

    EXPECT_EQ(g.Screen(),
              "---===> The Bank Comes To Collect Their $ 100 Insallment.\r\n"
              "---===> Your Money Does Not Sufice. Stock Is Automatically Sold.\r\n"
              "---===> Your Money and Stock Does Not Sufice. You Are Now Being ReRolled.\r\n");
    EXPECT_EQ(g.player.cash, Real48(c.cash));
    for (int i = 1; i <= kCompanies; ++i) EXPECT_EQ(g.player.holdings[i], Real48(0)) << i;
    EXPECT_EQ(g.player.holdings[18], Real48(3));
    EXPECT_EQ(g.player.holdings[19], Real48(1));
    EXPECT_EQ(g.player.holdings[20], Real48(4));
    EXPECT_EQ(g.session.turnsLeft, 10);
    // Both loan fields are cleared, so the new start carries no debt from the old one.
    EXPECT_EQ(g.player.loanInstallment, Real48(0));
    EXPECT_EQ(g.player.installmentsLeft, 0);
    EXPECT_EQ(g.TakeDraws(), std::vector<uint32_t>{4000});
    g.ExpectDrawsUsedUp();
  }
}

}  // namespace
