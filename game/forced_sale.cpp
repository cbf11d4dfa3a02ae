// Command F: the player makes another player sell him up to a third of his shares of one company at
// the market price plus 5 %, all of which goes to the seller. The seller's record is rewritten at
// once and he is told by two notices.

#include "game/forced_sale.h"

#include <string>

#include "data/effect_world.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
#include "game/effects.h"
#include "game/market_board.h"
#include "game/news.h"
#include "game/ownership.h"
#include "game/prompts.h"
#include "game/roster.h"
#include "game/trading.h"

namespace game {
namespace {

const Real48 kPremium = 1.05;       // the 5 % extra dividend paid to the seller
constexpr int kShareOfHolding = 3;  // at most a third of the seller's holding

struct Sale {
  int sellerNumber = 0;  // player number, record sellerNumber - 1
  data::PlayerRecord seller;
  int company = 0;
  Real48 available;
  Real48 maximum;
};

// The seller's number, or 0 when the player gives up.
int ChooseSeller(data::Session& session) {
  door::Door& door = session.door;
  int n = 0;
  bool firstPass = true;
  do {
    if (!firstPass) {
      door::NewLine(door);
      door::NewLine(door);
    }
    firstPass = false;
    UnderGameLock(session, [&] { data::LoadPlayerNames(session); });
    n = AskListedNumber(door, "[ Force Sale On Player # ] ", "[ ? = List ] ");
    if (n == door::kListRequest) {
      EchoChoice(door, "\b", "List", " <==--   ");
      ShowPlayerList(session);
    }
  } while (AsksPlayerAgain(session, n));
  return n;
}

// The list request at the company question: a second question that shows the whole board or one
// company's row; the company question is asked again afterwards in every case.
void ShowCompanyList(data::Session& session) {
  door::Door& door = session.door;
  EchoChoice(door, "", "\bList", " <==--  ");
  door::NewLine(door);

  PrintCashField(session);
  const int k = AskListedNumber(door, "[ Company # ] ", "[ ? = Full List ] ");
  if (k == door::kListRequest) {
    // Unlike the other echoes this one ends without a line end: the board clears the screen.
    door::Print(door, "\b");
    door::SetColour(door, door::kWhite);
    door::Print(door, "Full List ");
    door::SetColour(door, door::kLightMagenta);
    door::Print(door, "<==--");
    door::ClearScreen(door);
    ShowCompanyBoard(session, kWholeBoard);
  } else if (k >= 1 && k <= kCompanies) {
    door::Print(door, EraseTypedNumber(k));
    door::SetColour(door, door::kWhite);
    door::PrintLine(door, session.market.companyName[k]);
    door::NewLine(door);
    ShowCompanyBoard(session, k);
  }
}

// A company 1..17 of which the seller holds shares, or 0 when the player gives up.
int ChooseCompany(data::Session& session, const data::PlayerRecord& seller) {
  door::Door& door = session.door;
  enum State { kNoCompany, kSellerHasNone, kSellerHolds };
  int c = 0;
  State state = kNoCompany;
  do {
    door::NewLine(door);
    state = kNoCompany;
    PrintCashField(session);
    c = AskListedNumber(door, "[ Company Number ] ", "[ ? = List ] ");
    if (c == door::kListRequest) ShowCompanyList(session);
    if (c >= 1 && c <= kCompanies) {
      state = seller.holdings[c] != Real48(0) ? kSellerHolds : kSellerHasNone;
    }
    if (state == kSellerHasNone) {
      door::NewLine(door);
      door::NewLine(door);
      ArrowLine(door, kInformationArrow,
                seller.name.Text() + " Has No Stock in " + session.market.companyName[c],
                door::kWhite);
    }
    if (state != kSellerHolds) door::NewLine(door);
  } while (c != 0 && state != kSellerHolds);
  return c;
}

// What the seller must give up at most, and what the player may take at most, of the sale's
// company at today's price.
void WorkOutLimits(const data::Session& session, Sale& sale) {
  const int c = sale.company;
  const Real48 salePrice = session.market.price[c] * kPremium;
  sale.available = Int(sale.seller.holdings[c] / Real48(kShareOfHolding));
  // A bankrupt company's shares cost nothing: the player may take all that are available.
  sale.maximum = salePrice == Real48(0) ? sale.available : Int(session.player.cash / salePrice);
  if (sale.maximum > sale.available) sale.maximum = sale.available;
}

void ShowOffer(data::Session& session, Sale& sale) {
  door::Door& door = session.door;
  const int c = sale.company;
  EchoChoice(door, EraseTypedNumber(c), session.market.companyName[c], " <==--      ");
  WorkOutLimits(session, sale);

  const std::string sellerName = sale.seller.name.Text();
  door::NewLine(door);
  InfoLine(door, "Force Sale Of " + sellerName + "s");
  InfoLine(door, "Stock In " + session.market.companyName[c]);
  InfoLine(door, "At a 5% Extra Dividend to " + sellerName);
}

// The quantity, at most the maximum; 0 (also "Q" or an empty entry) gives up, whatever the maximum.
Real48 ChooseQuantity(data::Session& session, const Sale& sale) {
  return AskAmount(
      session,
      {.lineEndFirst = true,
       .cashField = true,
       .fields = {{door::kYellow, "[ " + door::NumberText(sale.available) + " Are Available ] "},
                  {door::kLightCyan, "[ " + door::NumberText(sale.maximum) + " Max ] "}},
       .max = sale.maximum,
       .nothingAlwaysTaken = true});
}

// The sale made on the seller's record (which the caller writes), the caller's working copy and the
// market; returns the payment.
Real48 CarryOut(data::Session& session, Sale& sale, Real48 q) {
  data::Market& market = session.market;
  data::PlayerRecord& seller = sale.seller;
  const int c = sale.company;
  const std::string sellerName = seller.name.Text();

  session.turnEnded = true;
  seller.holdings[c] -= q;
  session.player.holdings[c] += q;
  ChangeStakesOf(market, c, sellerName, [q](Real48 stake) { return stake - q; });

  const Real48 payment = q * market.price[c] * kPremium;
  session.player.cash -= payment;
  seller.cash += payment;
  return payment;
}

// The seller told of the sale in two notices.
void TellTheSeller(data::Session& session, const Sale& sale, Real48 q, Real48 payment,
                   const data::LockHeld& held) {
  const data::Market& market = session.market;
  const int c = sale.company;
  const std::string sellerName = sale.seller.name.Text();
  if (sale.sellerNumber != 1) {  // the sentinel reads no notices
    PostNotice(
        session.door, sellerName,
        session.door.caller.CallerName + " Forced The Sale of " + door::NumberText(q) + " Shares",
        data::kPostAppend, held);
    PostNotice(session.door, sellerName,
               "In " + market.companyName[c] + ". You Gained $ " + door::NumberText(payment),
               data::kPostAppend, held);
  }
}

// The sale of q shares at `price`, checked again on the seller's record and the market as they
// stand (the seller may have sold, been restructured or split meanwhile), in the order of the
// dialog's checks; a sale that could no longer be asked for is not made.
TradeOutcome CheckAndCarryOut(data::Session& session, Sale& sale, Real48 q, Real48 price,
                              Real48& payment) {
  const int c = sale.company;
  if (sale.seller.holdings[c] == Real48(0)) {
    ArrowLine(session.door, kInformationArrow,
              sale.seller.name.Text() + " Has No Stock in " + session.market.companyName[c],
              door::kWhite);
    return TradeOutcome::kGone;
  }
  if (session.market.price[c] != price) return TradeOutcome::kPriceMoved;
  WorkOutLimits(session, sale);
  if (q > sale.maximum) {
    WarningLine(session.door, "You Can Now Force Only " + door::NumberText(sale.maximum) +
                                  ". Nothing Was Bought.");
    return TradeOutcome::kGone;
  }
  payment = CarryOut(session, sale, q);
  return TradeOutcome::kDone;
}

TradeOutcome Force(data::Session& session, Sale& sale, Real48 q, Real48 price,
                   const data::LockHeld& held) {
  TradeOutcome outcome = TradeOutcome::kDone;
  Real48 payment;
  data::ChangePlayerRecord(
      session.door, sale.sellerNumber - 1,
      [&](data::PlayerRecord& seller) {
        sale.seller = seller;
        outcome = CheckAndCarryOut(session, sale, q, price, payment);
        seller = sale.seller;
        return outcome == TradeOutcome::kDone;
      },
      held);
  if (outcome != TradeOutcome::kDone) return outcome;
  TellTheSeller(session, sale, q, payment, held);
  CountTrade(session, held);
  return TradeOutcome::kDone;
}

}  // namespace

void ForceSale(data::Session& session) {
  door::Door& door = session.door;
  Sale sale;
  sale.sellerNumber = ChooseSeller(session);
  if (sale.sellerNumber == 0) return;

  UnderGameLock(session,
                [&] { sale.seller = data::ReadPlayerRecord(door, sale.sellerNumber - 1); });
  EchoChosenName(door, sale.sellerNumber, session.playerNames[sale.sellerNumber]);

  sale.company = ChooseCompany(session, sale.seller);
  if (sale.company == 0) return;

  ShowOffer(session, sale);
  Real48 q = ChooseQuantity(session, sale);
  Real48 price = session.market.price[sale.company];
  while (q != Real48(0)) {
    TradeOutcome outcome = TradeOutcome::kDone;
    TryEffect(session, [&](const data::LockHeld& held) {
      outcome = Force(session, sale, q, price, held);
      price = session.market.price[sale.company];
      return Made(outcome);
    });
    if (outcome != TradeOutcome::kPriceMoved) return;
    if (!AgreeToNewPrice(session, sale.company, q, price, "[ Buy ")) return;
  }
}

}  // namespace game
