// The Purchase dialog: pick an entry, pick a quantity up to what the cash and the holding limit
// allow, pay at the current price; a company purchase can make the caller its current owner.

#include "game/buying.h"

#include <optional>
#include <string>

#include "door/output.h"
#include "game/effects.h"
#include "game/ownership.h"
#include "game/prompts.h"
#include "game/trading.h"

namespace game {
namespace {

bool AtHoldingLimit(const data::Session& session, int k) {
  const Real48 limit = session.market.holdingLimit[k];
  return limit != Real48(0) && session.player.holdings[k] >= limit;
}

// The entry prompt, asked until the caller names an entry he may buy, or 0 to leave. An entry held
// up to its limit is refused; a bankrupt company (price 0) and numbers past the last entry are
// refused without a word.
int ChooseEntryToBuy(data::Session& session) {
  return ChooseEntry(
      session,
      [&](int k) -> std::optional<std::string> {
        if (!AtHoldingLimit(session, k)) return std::nullopt;
        return "Sorry... No Shares Available In " + session.market.companyName[k];
      },
      [&](int k) { return k == 0 || (IsEntry(k) && session.market.price[k] != Real48(0)); });
}

Real48 MaximumQuantity(const data::Session& session, int k) {
  Real48 max = Int(session.player.cash / session.market.price[k]);
  const Real48 limit = session.market.holdingLimit[k];
  const Real48 held = session.player.holdings[k];
  if (k <= kCompanies && limit != Real48(0) && max + held > limit) max = limit - held;
  // The dialog only opens with cash of at least one price; should cash ever be negative, the only
  // answer left is none, rather than a prompt that no answer can leave.
  if (max < Real48(0)) max = Real48(0);
  return max;
}

// The purchase of q units of entry k at `price`, checked again on the market as it stands. Its
// checks come in the order of the dialog's: an entry that could no longer be chosen buys nothing
// and leaves control alone; a quantity that could no longer be given is bought as none, and the
// purchase rule runs as after an answer of 0.
TradeOutcome Buy(data::Session& session, int k, Real48 q, Real48 price,
                 const data::LockHeld& held) {
  data::Market& m = session.market;
  if (m.price[k] == Real48(0)) {
    WarningLine(session.door, m.companyName[k] + " Has Gone Bankrupt. Nothing Was Bought.");
    return TradeOutcome::kGone;
  }
  if (AtHoldingLimit(session, k)) {
    RefuseEntry(session, "Sorry... No Shares Available In " + m.companyName[k]);
    return TradeOutcome::kGone;
  }
  if (q > Real48(0) && m.price[k] != price) return TradeOutcome::kPriceMoved;
  TradeOutcome outcome = TradeOutcome::kDone;
  if (q > MaximumQuantity(session, k)) {
    const Real48 max = MaximumQuantity(session, k);
    WarningLine(session.door,
                "You Can Now Buy Only " + door::NumberText(max) + ". Nothing Was Bought.");
    q = 0;
    outcome = TradeOutcome::kCut;
  }
  if (q > Real48(0)) {
    session.player.cash -= m.price[k] * q;
    session.player.holdings[k] += q;
    m.sharesOutstanding[k] += q;
    CountTrade(session, held);
  }
  if (k <= kCompanies) TakeLeadIfAhead(session, k);  // also after buying nothing
  return outcome;
}

}  // namespace

void BuyShares(data::Session& session) {
  const int k = ChooseEntryToBuy(session);
  if (k == 0) {
    door::NewLine(session.door);
    return;
  }
  const Real48 price = session.market.price[k];
  const Real48 q = AskQuantity(session, k, MaximumQuantity(session, k));
  TradeUntilSettled(session, k, q, price, "[ Buy ", Buy);
}

}  // namespace game
