// The pieces that the Purchase and Sell dialogs share.

#include "game/trading.h"

#include <string>

#include "door/input.h"
#include "door/output.h"
#include "game/effects.h"
#include "game/market_board.h"
#include "game/prompts.h"

namespace game {
namespace {

using door::NewLine;

// Both dialogs close a quantity with the marker and twelve spaces, and only when it is not 0.
constexpr std::string_view kQuantityClosing = " <==--            ";

// The bracketed name of what is being traded: a company's name, or the instrument's unit.
PromptField QuantityTitle(const data::Session& session, int k) {
  switch (k) {
    case kCertificates:
      return {door::kLightMagenta, "[ $1000 Certificates ] "};
    case kBonds:
      return {door::kLightMagenta, "[ $5000 Bonds ] "};
    case kGold:
      return {door::kLightMagenta, "[ $10000 Blocks of Gold ] "};
    default:
      return {door::kYellow, "[ " + session.market.companyName[k] + " ] "};
  }
}

}  // namespace

bool IsEntry(int k) { return k >= 1 && k <= kEntries; }

int AskEntryNumber(data::Session& session) {
  PrintCashField(session);
  return AskListedNumber(session.door, "[ Company Number ] ", "[ ? = List ] ");
}

void EchoChosenEntry(data::Session& session, int entry) {
  EchoChoice(session.door, EraseTypedNumber(entry), session.market.companyName[entry], " <==--");
  NewLine(session.door);
}

void RefuseEntry(data::Session& session, std::string_view text) {
  ArrowLine(session.door, kWarningArrow, text, door::kWhite);
}

void AskCompanyList(data::Session& session) {
  door::Door& door = session.door;
  int m = 0;
  do {
    EchoChoice(door, "", "\bList ", "<==--");
    NewLine(door);
    m = AskListedNumber(door, "[ List Company (1-20) ] ", "[ ? Full List ] ");
  } while (!(m == door::kListRequest || (m >= 0 && m <= kEntries)));

  if (m == door::kListRequest) {
    EchoChoice(door, "\b", "Full List ", "<==--");
    NewLine(door);
    ShowCompanyBoard(session, kWholeBoard);
  } else if (m >= 1) {
    EchoChosenEntry(session, m);
    ShowCompanyBoard(session, m);
  }
}

int ChooseEntry(data::Session& session, const EntryRefusal& refusal,
                const std::function<bool(int answer)>& accepted) {
  while (true) {
    const int k = AskEntryNumber(session);
    bool rejected = false;
    if (IsEntry(k)) {
      EchoChosenEntry(session, k);
      if (const std::optional<std::string> reason = refusal(k)) {
        RefuseEntry(session, *reason);
        rejected = true;
      }
    }
    if (k == door::kListRequest) {
      AskCompanyList(session);
      rejected = true;
    }
    NewLine(session.door);
    if (!rejected && accepted(k)) return k;
  }
}

Real48 AskQuantity(data::Session& session, int entry, Real48 max) {
  const Real48 q =
      AskAmount(session, {.fields = {QuantityTitle(session, entry),
                                     {door::kGreen, "[ " + door::NumberText(max) + " Max ] "}},
                          .max = max,
                          .closing = kQuantityClosing,
                          .closesNothing = false});
  session.turnEnded = q != Real48(0);
  return q;
}

bool AgreeToNewPrice(data::Session& session, int entry, Real48 q, Real48 price,
                     std::string_view verb) {
  door::Door& door = session.door;
  InfoLine(door, "The Price Of " + session.market.companyName[entry] + " Is Now $ " +
                     door::NumberText(price) + ".");
  const bool yes = AskYesNoWithCash(
      session, std::string(verb) + door::NumberText(q) + " Shares At The New Price ] ");
  NewLine(door);
  return yes;
}

void TradeUntilSettled(data::Session& session, int entry, Real48 q, Real48 price,
                       std::string_view verb, Trade trade) {
  while (true) {
    TradeOutcome outcome = TradeOutcome::kDone;
    Real48 newPrice;
    TryEffect(session, [&](const data::LockHeld& held) {
      outcome = trade(session, entry, q, price, held);
      newPrice = session.market.price[entry];
      return Made(outcome);
    });
    if (outcome == TradeOutcome::kDone) return;
    if (outcome != TradeOutcome::kPriceMoved) {
      session.turnEnded = false;
      return;
    }
    price = newPrice;
    if (!AgreeToNewPrice(session, entry, q, price, verb)) q = 0;
    session.turnEnded = q != Real48(0);
  }
}

}  // namespace game
