// The Purchase dialog: pick an entry, pick a quantity up to what the cash and the holding limit allow,
// pay at the current price; a company purchase can make the caller its current owner.

#include "game/buying.h"

#include <optional>
#include <string>

#include "door/output.h"
#include "game/ownership.h"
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

}  // namespace

void BuyShares(data::Session& session) {
  const int k = ChooseEntryToBuy(session);
  if (k == 0) {
    door::NewLine(session.door);
    return;
  }
  const Real48 q = AskQuantity(session, k, MaximumQuantity(session, k));
  if (q > Real48(0)) {
    session.player.cash -= session.market.price[k] * q;
    session.player.holdings[k] += q;
    session.market.sharesOutstanding[k] += q;
  }
  if (k <= kCompanies) TakeLeadIfAhead(session, k);  // also after buying nothing
}

}  // namespace game
