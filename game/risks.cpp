#include "game/risks.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/game_lock.h"
#include "data/market_entries.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
#include "door/random.h"
#include "game/effects.h"
#include "game/market_engine.h"
#include "game/news.h"
#include "game/ownership.h"
#include "game/prompts.h"

namespace game {
namespace {

constexpr uint32_t kEvents = 13;
constexpr int kCoinTossEvent = 3;
constexpr int kTails = 1;
constexpr int kHeads = 2;

// The factors of the market-wide events, as the nearest Real48 values.
Real48 DowRise() { return Real48(1.11); }
Real48 MarginsFall() { return Real48(0.83); }
Real48 SuitLoss() { return Real48(0.92); }
Real48 TaxLeft() { return Real48(0.9); }

int DrawFrom1(door::Door& door, uint32_t n) { return static_cast<int>(door::Random(door, n)) + 1; }

// A company drawn again and again until `qualifies` accepts it. When no company qualifies the draw
// could never end, so nothing is drawn and there is no company.
std::optional<int> DrawCompany(data::Session& session, const std::function<bool(int)>& qualifies) {
  bool any = false;
  for (int i = 1; i <= kCompanies && !any; ++i) any = qualifies(i);
  if (!any) return std::nullopt;
  int c = 0;
  do {
    c = DrawFrom1(session.door, kCompanies);
  } while (!qualifies(c));
  return c;
}

std::optional<int> DrawSolventCompany(data::Session& session) {
  return DrawCompany(session, [&](int c) { return session.market.bankrupt[c] == 0; });
}

// Every price of the seventeen companies multiplied, not rounded.
void ScalePrices(data::Market& m, Real48 factor) {
  for (int i = 1; i <= kCompanies; ++i) m.price[i] = m.price[i] * factor;
}

void SpecialDividend(data::Session& session, const data::LockHeld&) {
  const int x = DrawFrom1(session.door, 20);
  const Real48 dividend = x * 1000;
  InfoLine(session.door, "You Get a Special Dividend of $" + door::NumberText(dividend) + ".");
  session.player.cash += dividend;
}

void GiftFromBoss(data::Session& session, const data::LockHeld&) {
  const std::optional<int> c = DrawSolventCompany(session);
  if (!c) return;
  data::Market& m = session.market;
  InfoLine(session.door, "Your Boss is Proud of You so He Gives You");
  const Real48 shares = 50 * DrawFrom1(session.door, 6);
  InfoLine(session.door, door::NumberText(shares) + " Shares of " + m.companyName[*c] + ".");
  session.player.holdings[*c] += shares;
  m.sharesOutstanding[*c] += shares;
}

// The call is asked for outside the game lock; the toss and its outcome are one effect, on the cash
// as it stands then.
void CoinToss(data::Session& session) {
  door::Door& door = session.door;
  InfoLine(door, "You Must Gamble All Your Money.");
  InfoLine(door, "Double of Nothing on this Coin Toss.");
  PrintArrow(door);
  door::SetColour(door, door::kYellow);
  door::Print(door, "[ <H>eads or <T>ails ] ");
  door::SetColour(door, door::kLightMagenta);
  door::Print(door, "--==> [H/T] <==--");
  char key = 0;
  do {
    key = door::WaitKeyIn(door, "THth");
  } while (key != 'H' && key != 'T');
  const int call = key == 'T' ? kTails : kHeads;

  Effect(session, [&] {
    door::Randomize(door);
    const int toss = DrawFrom1(door, 2);
    door::NewLine(door);
    InfoLine(door, toss == kTails ? "The Coin Lands on Tails." : "The Coin Lands on Heads.");
    PrintArrow(door);
    door::SetColour(door, door::kYellow);  // the outcome's line is left open
    if (toss == call) {
      door::Print(door, "You Double Your Money.");
      session.player.cash = session.player.cash * 2;
    } else {
      door::Print(door, "You Lose All Your Money.");
      session.player.cash = 0;
    }
  });
}

void BadFiscalYear(data::Session& session, const data::LockHeld&) {
  InfoLine(session.door, "Bad Fiscal Year, You Lose Half Your Money.");
  session.player.cash = session.player.cash / 2;
}

void Scandal(data::Session& session, const data::LockHeld&) {
  door::Randomize(session.door);
  const std::optional<int> drawn = DrawSolventCompany(session);
  if (!drawn) return;
  const int c = *drawn;
  data::Market& m = session.market;
  InfoLine(session.door, m.companyName[c] + " Is Ravaged By A Large Scandle.");
  InfoLine(session.door, "You Lose Half Your Stock.");
  Real48& holding = session.player.holdings[c];
  const Real48 before = holding;
  holding = holding / 2;
  m.sharesOutstanding[c] -= before - holding;
  ChangeStakesOf(m, c, session.currentName, [](Real48 stake) { return stake / 2; });
}

void InsiderTrading(data::Session& session, const data::LockHeld& held) {
  door::Door& door = session.door;
  data::Market& m = session.market;
  door::Randomize(door);
  const std::optional<int> drawn = DrawCompany(
      session, [&](int c) { return m.bankrupt[c] == 0 && m.ownerName[c] != session.currentName; });
  if (!drawn) return;
  const int c = *drawn;
  const std::string convicted = m.ownerName[c];
  InfoLine(door, convicted + " Is Convicted of Insider Trading");
  InfoLine(door, "You Get All His Stock in " + m.companyName[c]);

  // The convicted owner's first record loses the whole holding.
  bool found = false;
  data::RewritePlayerRecords(
      door,
      [&](int, data::PlayerRecord& record) {
        if (found || !record.name.Equals(convicted)) return false;
        found = true;
        record.holdings[c] = 0;
        return true;
      },
      held);
  if (convicted != data::kSentinelName) {
    PostNotice(door, convicted, "You Were Convicted Of Insider Trading.", data::kPostAlways, held);
    PostNotice(door, convicted, "You Lost All Your Stock in " + m.companyName[c] + " ",
               data::kPostAlways, held);
  }

  // The caller gets the owner's recorded stake and one share more.
  Real48& holding = session.player.holdings[c];
  holding = m.ownerShares[c] + 1 + holding;
  m.sharesOutstanding[c] += 1;
  TakeLeadFromConvicted(session, c);
}

void DemandLeap(data::Session& session, const data::LockHeld&) {
  data::Market& m = session.market;
  const int c = DrawFrom1(session.door, kCompanies);
  InfoLine(session.door, "Due to The Demand For Stock In " + m.companyName[c] + ",");
  InfoLine(session.door, "The Price Takes A Tremendous Leap.");
  m.price[c] = Int(m.price[c] * 9 / 7);
}

void TreasuryBankruptcy(data::Session& session, const data::LockHeld&) {
  InfoLine(session.door, "Treasury Department Declares Bankrupcy.");
  InfoLine(session.door, "You Lose All Your CDs and Bonds.");
  session.player.holdings[kCertificates] = 0;
  session.player.holdings[kBonds] = 0;
}

void Tax(data::Session& session, const data::LockHeld&) {
  InfoLine(session.door, "Its April 15. Tax Collection is Inevitable.");
  InfoLine(session.door, "You Therefore Lose 10% of All Stock");
  data::Market& m = session.market;
  for (int i = 1; i <= kCompanies; ++i) {
    Real48& holding = session.player.holdings[i];
    const Real48 before = holding;
    holding = holding * 9 / 10;
    m.sharesOutstanding[i] -= before - holding;
    ChangeStakesOf(m, i, session.currentName, [](Real48 stake) { return stake * TaxLeft(); });
  }
}

void ExtraTurns(data::Session& session, const data::LockHeld&) {
  const int k = DrawFrom1(session.door, 4);
  InfoLine(session.door, "You Get " + std::to_string(k) + " Extra Turn(s)!!!");
  session.turnsLeft += k;
}

void DowIncrease(data::Session& session, const data::LockHeld& held) {
  const std::string text = "Large Increase in Dow. All Prices Rise By 11%.";
  InfoLine(session.door, text);
  ScalePrices(session.market, DowRise());
  PostNews(session.door, text, held);
}

// Every holder of the company loses 8%: the caller in the working copy, everybody in BULV.PLY.
void GovernmentSuit(data::Session& session, const data::LockHeld& held) {
  door::Door& door = session.door;
  data::Market& m = session.market;
  const int c = DrawFrom1(door, kCompanies);
  InfoLine(door, "The Goverment Sues " + m.companyName[c]);
  InfoLine(door, "All Stock Holders Take an 8% Loss");
  switch (DrawFrom1(door, 3)) {
    case 1:
      PostNews(door, "The Goverment Sues " + m.companyName[c], held);
      break;
    case 2:
      PostNews(door, "All Stock Holders of " + m.companyName[c] + " Take Big Losses", held);
      break;
    default:
      break;
  }
  m.sharesOutstanding[c] = m.sharesOutstanding[c] * SuitLoss();
  session.player.holdings[c] = session.player.holdings[c] * SuitLoss();
  ChangeStakes(m, c, [](Real48 stake) { return stake * SuitLoss(); });
  // The caller's own record is reduced here too; the next save puts the working copy over it.
  data::RewritePlayerRecords(
      door,
      [c](int, data::PlayerRecord& record) {
        record.holdings[c] = record.holdings[c] * SuitLoss();
        return true;
      },
      held);
}

void MarginsFail(data::Session& session, const data::LockHeld& held) {
  InfoLine(session.door, "Margins Buying Fails, Therefore The Public Becomes Scared.");
  InfoLine(session.door, "All Stock Prices Fall By 17%");
  ScalePrices(session.market, MarginsFall());
  PostNews(session.door, "Margins Buying Fails, All Stock Prices Fall By 17%", held);
}

// Each event but the coin toss is one effect, run under the game lock; the toss asks for the call
// first, outside the lock, and makes its own effect.
using Event = void (*)(data::Session&, const data::LockHeld&);
constexpr Event kEventTable[kEvents + 1] = {
    nullptr,        SpecialDividend, GiftFromBoss,       nullptr, BadFiscalYear, Scandal,
    InsiderTrading, DemandLeap,      TreasuryBankruptcy, Tax,     ExtraTurns,    DowIncrease,
    GovernmentSuit, MarginsFail,
};

// The events after which the caller's holdings may have overtaken or fallen behind a stake.
bool ChangesControl(int event) { return event == 2 || event == 5 || event == 7 || event == 9; }

std::string LimitLine(int maxRisksPerDay) {
  switch (maxRisksPerDay) {
    case 0:
      return "The Sysop Has Made This Option Unavailable...";
    case 1:
      return "You Can Only Take 1 Risk Per Day...";
    default:
      return "You Can Only Take" + door::NumberText(maxRisksPerDay) + " Risks Per Day...";
  }
}

// The daily limit is reached: say so; true when no risk may be taken.
bool LimitReached(data::Session& session) {
  if (session.risksTaken < session.maxRisksPerDay) return false;
  WarningLine(session.door, LimitLine(session.maxRisksPerDay));
  return true;
}

}  // namespace

void TakeRisk(data::Session& session) {
  door::Door& door = session.door;
  session.turnEnded = false;
  if (LimitReached(session)) return;
  if (!AskYesNo(door, "[ Do You Want To Take A Risk ] ")) {
    door::NewLine(door);
    return;
  }
  session.risksTaken += 1;
  door::NewLine(door);
  door::NewLine(door);
  door::Randomize(door);
  const int event = DrawFrom1(door, kEvents);
  if (event == kCoinTossEvent) {
    CoinToss(session);
  } else {
    Effect(session, [&](const data::LockHeld& held) {
      kEventTable[event](session, held);
      if (ChangesControl(event)) RecheckOwnership(session);
      // With several callers the market is written here, before the end of this turn cuts the
      // scaled prices: the other brokers see, and a kill leaves, whole prices. The end of the turn
      // comes to the same prices either way, since its steps are whole.
      if (data::AmongOthers(session)) CutPricesToWholeNumbers(session.market);
    });
  }
  session.turnEnded = true;
  door::NewLine(door);
}

}  // namespace game
