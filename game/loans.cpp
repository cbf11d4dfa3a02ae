#include "game/loans.h"

#include <string>
#include <string_view>

#include "data/market_entries.h"
#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
#include "door/random.h"
#include "game/effects.h"
#include "game/prompts.h"

namespace game {
namespace {

constexpr int kLoanWorthDivisor = 15;  // a loan of up to a fifteenth of the net worth
constexpr int kInstallments = 20;
constexpr int kRerollCashBase = 3000;
constexpr uint32_t kRerollCashRange = 4000;

Real48 RepaymentFactor() { return Real48(1.1); }  // 10% interest

// 0 (also "Q" or nothing) always leaves the question: with a net worth of -15 or less the most
// that may be borrowed is below 0, and no amount at all would be taken.
Real48 AskLoanAmount(data::Session& session, Real48 max) {
  return AskAmount(session, {.cashField = true,
                             .fields = {{door::kYellow, "[ Amount Of Loan ] "},
                                        {door::kWhite, "[ $ " + door::NumberText(max) + " Max ] "}},
                             .max = max,
                             .nothingAlwaysTaken = true});
}

Real48 LoanLimit(Real48 netWorth) { return Int(netWorth / kLoanWorthDivisor); }

// The loan of `amount`, unless one runs already or the net worth no longer allows it (false). With
// one caller the worth the limit rests on is the record's as the question read it; with several
// it is the worth at the prices of the moment.
bool GrantLoan(data::Session& session, Real48 amount, Real48 askedLimit) {
  data::CurrentPlayer& p = session.player;
  door::Door& door = session.door;
  if (p.installmentsLeft != 0) return false;
  const Real48 limit = data::AmongOthers(session)
                           ? LoanLimit(data::NetWorthAt(p.cash, p.holdings, session.market.price))
                           : askedLimit;
  if (amount > limit) {
    WarningLine(door, "Your Net Worth Now Allows Only $ " + door::NumberText(limit) +
                          ". No Loan Was Made.");
    return false;
  }
  p.cash += amount;
  session.turnEnded = true;
  p.loanInstallment = Int(amount * RepaymentFactor() / kInstallments);
  p.installmentsLeft = kInstallments;
  door::NewLine(door);
  InfoLine(door, "You Have 20 Turns To Pay Loan Back.");
  InfoLine(door, "\"Turnly\" Installment is $ " + door::NumberText(p.loanInstallment));
  return true;
}

// The loan dialog of a player without a loan.
void OfferLoan(data::Session& session) {
  door::Door& door = session.door;
  if (!AskYesNoWithCash(session, "[ Loan From Bank ] ")) return;

  door::NewLine(door);
  WarningLine(door, "If You Dont Have Enough Money To Pay Your \"Turnly\" Installments,");
  WarningLine(door, "Stocks Will Be Sold Until You Have Enough Money.");
  WarningLine(door, "If This Cash Does Not Sufice, You Will Be Rerolled.");
  door::NewLine(door);
  if (!AskYesNoWithCash(session, "[ Do You Still Want A Loan ] ")) return;

  // The limit rests on the net worth of the checkpoint saved before the menu. Only the stored
  // record is read: putting it over the working copy would undo a restructuring that has just let
  // the caller keep part of a holding (the stored record holds 0 of it).
  UnderGameLock(session, [&] {
    session.recordBuffer = data::ReadPlayerRecord(door, session.currentRecord - 1);
  });
  door::NewLine(door);
  const Real48 max = LoanLimit(session.recordBuffer.netWorth);
  const Real48 amount = AskLoanAmount(session, max);
  if (amount > 0) TryEffect(session, [&] { return GrantLoan(session, amount, max); });
}

// Company shares sold at today's prices, in company order, until the installment is covered.
void SellSharesForInstallment(data::Session& session) {
  data::CurrentPlayer& p = session.player;
  for (int i = 1; i <= kCompanies; ++i) {
    p.cash += p.holdings[i] * session.market.price[i];
    p.holdings[i] = 0;
    if (p.cash >= p.loanInstallment) return;
  }
}

// A fresh start: new cash, no company shares, ten turns, no loan. The instruments stay.
void Reroll(data::Session& session) {
  data::CurrentPlayer& p = session.player;
  WarningLine(session.door, "Your Money and Stock Does Not Sufice. You Are Now Being ReRolled.");
  session.turnsLeft = data::kTurnsPerDay;
  p.cash = static_cast<int>(door::Random(session.door, kRerollCashRange)) + kRerollCashBase;
  for (int i = 1; i <= kCompanies; ++i) p.holdings[i] = 0;
  p.loanInstallment = 0;
  p.installmentsLeft = 0;
}

}  // namespace

void TakeLoan(data::Session& session) {
  door::Door& door = session.door;
  const int& left = session.player.installmentsLeft;
  if (left == 0) OfferLoan(session);
  // Right after a loan is granted (all installments left) the refusal is not shown.
  if (0 < left && left < kInstallments) {
    door::NewLine(door);
    InfoLine(door, "Sorry, You Can Not Get A Second Loan.");
  }
  door::NewLine(door);
}

void CollectInstallment(data::Session& session) {
  door::Door& door = session.door;
  data::CurrentPlayer& p = session.player;
  InfoLine(door, "The Bank Comes To Collect Their $ " + door::NumberText(p.loanInstallment) +
                     " Insallment.");
  if (p.cash < p.loanInstallment) {
    WarningLine(door, "Your Money Does Not Sufice. Stock Is Automatically Sold.");
    SellSharesForInstallment(session);
    if (p.cash < p.loanInstallment) {
      Reroll(session);
      return;
    }
  }
  p.cash -= p.loanInstallment;
  p.installmentsLeft -= 1;
  InfoLine(door, p.installmentsLeft > 0
                     ? "You Have " + door::NumberText(p.installmentsLeft) + " Installments Left."
                     : "That Was Your Last Installment.");
}

}  // namespace game
