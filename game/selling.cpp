// The Sell dialog: pick an entry the caller holds and a quantity up to the whole holding. Company
// shares go at the current price; certificates, bonds and gold are redeemed at their fixed value
// with interest.

#include "game/selling.h"

#include <optional>
#include <string>

#include "door/output.h"
#include "game/effects.h"
#include "game/ownership.h"
#include "game/prompts.h"
#include "game/trading.h"

namespace game {
namespace {

// What one unit of an instrument brings when it is sold, interest included, however long it was
// held.
Real48 RedemptionValue(int k) {
  switch (k) {
    case kCertificates:
      return Real48(1060);
    case kBonds:
      return Real48(5400);
    default:
      return Real48(11000);
  }
}

std::string NothingHeldLine(const data::Session& session, int k) {
  switch (k) {
    case kCertificates:
      return "Sorry You Dont Have Any Certificates Of Deposit...";
    case kBonds:
      return "Sorry You Dont Have Any Bonds...";
    case kGold:
      return "Sorry You Dont Have Any Blocks Of Gold...";
    default:
      return "Sorry You Dont Have Any Stock In " + session.market.companyName[k] + "...";
  }
}

// The entry prompt, asked until the caller names an entry he holds, or 0 to leave. Unlike buying,
// the price is not looked at: shares of a bankrupt company can still be sold.
int ChooseEntryToSell(data::Session& session) {
  return ChooseEntry(
      session,
      [&](int k) -> std::optional<std::string> {
        if (session.player.holdings[k] != Real48(0)) return std::nullopt;
        return NothingHeldLine(session, k);
      },
      [](int k) { return k >= 0 && k <= kEntries; });
}

// The sale of q units of entry k at `price`, checked again on the holding as it stands (another
// caller's restructuring, split or forced sale may have changed it), in the order of the dialog's
// checks: nothing held any more sells nothing and leaves control alone; a quantity above the
// holding is sold as none, and the sale rule runs as after an answer of 0.
TradeOutcome Sell(data::Session& session, int k, Real48 q, Real48 price,
                  const data::LockHeld& held) {
  data::CurrentPlayer& player = session.player;
  if (player.holdings[k] == Real48(0)) {
    RefuseEntry(session, NothingHeldLine(session, k));
    return TradeOutcome::kGone;
  }
  if (q > Real48(0) && k <= kCompanies && session.market.price[k] != price) {
    return TradeOutcome::kPriceMoved;
  }
  TradeOutcome outcome = TradeOutcome::kDone;
  if (q > player.holdings[k]) {
    const std::string held = door::NumberText(player.holdings[k]);
    WarningLine(session.door, "You Now Hold Only " + held + ". Nothing Was Sold.");
    q = 0;
    outcome = TradeOutcome::kCut;
  }
  if (q > Real48(0)) {
    if (k <= kCompanies) {
      player.cash += session.market.price[k] * q;
      player.holdings[k] -= q;
      session.market.sharesOutstanding[k] -= q;
    } else {
      player.holdings[k] -= q;
      player.cash += RedemptionValue(k) * q;
    }
    CountTrade(session, held);
  }
  GiveUpLeadIfBehind(session, k);  // for any entry, also after selling nothing
  return outcome;
}

}  // namespace

void SellShares(data::Session& session) {
  const int k = ChooseEntryToSell(session);
  if (k == 0) return;
  const Real48 price = session.market.price[k];
  const Real48 q = AskQuantity(session, k, session.player.holdings[k]);
  TradeUntilSettled(session, k, q, price, "[ Sell ", Sell);
}

}  // namespace game
