#include "game/market_engine.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "data/company_control.h"
#include "data/company_table.h"
#include "data/game_config.h"
#include "data/market_entries.h"
#include "data/player_file.h"
#include "door/output.h"
#include "door/random.h"
#include "game/loans.h"
#include "game/news.h"
#include "game/ownership.h"
#include "game/prompts.h"

namespace game {
namespace {

constexpr uint32_t kRandomBankruptcyOdds = 50;  // one end of turn in fifty ...
constexpr uint32_t kRandomBankruptcyDraw = 37;  // ... namely when this number comes up
constexpr int kSplitAbovePrice = 749;
constexpr int kYieldDivisor = 30;  // an owner earns a thirtieth of the market value per turn
constexpr uint32_t kSalaryRange = 300;
constexpr int kSalaryBase = 500;

// Random(n) of a configured 16-bit number; a negative configuration draws like 0.
uint32_t DrawBelow(door::Door& door, int16_t n) {
  return door::Random(door, n > 0 ? static_cast<uint32_t>(n) : 0);
}

// Prices, holdings, cash and the caller's recorded stakes become whole numbers.
void CutToWholeNumbers(data::Session& session) {
  data::Market& m = session.market;
  data::CurrentPlayer& p = session.player;
  CutPricesToWholeNumbers(m);
  for (int i = 1; i <= kEntries; ++i) {
    p.holdings[i] = Int(p.holdings[i]);
    RecordHoldingAsStakes(session, i);
  }
  p.cash = Int(p.cash);
  p.loanInstallment = Int(p.loanInstallment);
}

// The caller loses his holding of company i, which leaves the shares outstanding with it.
void LoseHolding(data::Session& session, int i) {
  data::Market& m = session.market;
  m.sharesOutstanding[i] -= session.player.holdings[i];
  session.player.holdings[i] = 0;
}

// Companies whose price fell below 1 collapse, once per session.
void CollapseCompanies(data::Session& session) {
  data::Market& m = session.market;
  for (int i = 1; i <= kCompanies; ++i) {
    if (m.price[i] < 1 && m.collapsed[i] == 0) {
      LoseHolding(session, i);
      m.price[i] = 0;
      m.collapsed[i] = 1;
      m.bankrupt[i] = 1;
      m.bankruptList.push_back(i);
    }
  }
}

// Now and then a company goes bankrupt for no reason at all, even one that already has.
void RandomBankruptcy(data::Session& session) {
  data::Market& m = session.market;
  if (door::Random(session.door, kRandomBankruptcyOdds) != kRandomBankruptcyDraw) return;
  const int j = static_cast<int>(door::Random(session.door, kCompanies)) + 1;
  m.price[j] = 0;
  LoseHolding(session, j);
  m.bankruptList.push_back(j);
  m.bankrupt[j] = 1;
}

void MarkSplitsDue(data::Market& m) {
  for (int i = 1; i <= kCompanies; ++i) m.splitDue[i] = m.price[i] > kSplitAbovePrice ? 1 : 0;
}

Real48 OwnershipYield(const data::Session& session) {
  const data::Market& m = session.market;
  Real48 yield = 0;
  for (int i = 1; i <= kCompanies; ++i) {
    if (m.ownerName[i] == session.currentName) {
      yield += m.sharesOutstanding[i] * m.price[i] / kYieldDivisor;
    }
  }
  return yield;
}

void ReportBankruptcies(data::Session& session) {
  for (int j : session.market.bankruptList) {
    door::NewLine(session.door);
    WarningLine(session.door, session.market.companyName[j] + " Has Gone Bankrupt");
  }
}

// Half the price, every stake and every stored holding doubled, and so the holding limit.
void SplitCompany(data::Session& session, int i, const data::LockHeld& held) {
  data::Market& m = session.market;
  door::Door& door = session.door;
  const std::string news = "The Price Of " + m.companyName[i] + " Has Split";
  door::NewLine(door);
  WarningLine(door, news);
  WarningLine(door, "Therefore All Stocks Are Doubled");
  PostNews(door, news, held);

  // Half of a whole price, halves rounded up (away from zero: the price is above 749).
  m.price[i] = Int(m.price[i] / 2 + Real48(0.5));
  DoubleStakes(m, i);
  m.sharesOutstanding[i] *= 2;
  session.player.holdings[i] *= 2;

  // The caller's own record is doubled here too; the next save puts the working copy over it.
  data::RewritePlayerRecords(
      door,
      [i](int, data::PlayerRecord& record) {
        record.holdings[i] *= 2;
        return true;
      },
      held);

  data::GameConfig config = data::ReadGameConfig(door);
  config.holdingLimit[i] *= 2;
  data::WriteGameConfig(door, config, held);
  m.holdingLimit[i] *= 2;
}

// Every stored holding of company i becomes 0; the caller's working copy is left alone.
void ClearStoredHoldings(door::Door& door, int i, const data::LockHeld& held) {
  data::RewritePlayerRecords(
      door,
      [i](int, data::PlayerRecord& record) {
        if (record.holdings[i] == 0) return false;
        record.holdings[i] = 0;
        return true;
      },
      held);
}

// A company whose shares outstanding went negative is wiped out.
void WipeCompany(data::Session& session, int i, const data::LockHeld& held) {
  data::Market& m = session.market;
  data::ClearControl(m, i);
  m.sharesOutstanding[i] = 0;
  ClearStoredHoldings(session.door, i, held);
  PostNews(session.door, m.companyName[i] + " Has Gone Bankrupt", held);
}

// The caller holds more than the company has outstanding: he keeps what there is, and every other
// holder loses his whole holding.
void RestructureCompany(data::Session& session, int i, const data::LockHeld& held) {
  data::Market& m = session.market;
  door::Door& door = session.door;
  Real48& holding = session.player.holdings[i];
  const Real48 lost = holding - m.sharesOutstanding[i];
  holding = m.sharesOutstanding[i];

  door::NewLine(door);
  WarningLine(door, m.companyName[i] + " Is Restructuring Their Stocks.");
  door::SetColour(door, door::kLightRed);
  door::PrintLine(door, "Therefore You Lose " + door::NumberText(lost) + " Stocks.");
  door::NewLine(door);

  ClearStoredHoldings(door, i, held);
  PostNews(door, m.companyName[i] + " Is Restructuring Their Stocks", held);
}

}  // namespace

void CutPricesToWholeNumbers(data::Market& market) {
  for (int i = 1; i <= kEntries; ++i) market.price[i] = Int(market.price[i]);
}

void MovePrices(data::Session& session) {
  data::Market& m = session.market;
  for (int i = 1; i <= kCompanies; ++i) {
    if (m.bankrupt[i]) {
      m.price[i] = 0;
      continue;
    }
    const Real48 step = static_cast<int>(DrawBelow(session.door, m.maxStep[i]));
    const int roll = static_cast<int>(DrawBelow(session.door, m.oddsRange[i])) + 1;
    if (roll <= m.riseOdds[i]) {
      m.price[i] += step;
    } else {
      m.price[i] -= step;
    }
  }
}

void SettleTurn(data::Session& session) {
  CutToWholeNumbers(session);
  // The whole list is kept, however many companies fall at once, so every bankruptcy is reported.
  session.market.bankruptList.clear();
  CollapseCompanies(session);
  RandomBankruptcy(session);
  MarkSplitsDue(session.market);
  RecheckOwnership(session);
}

void ReportTurn(data::Session& session, const data::LockHeld& held) {
  door::Door& door = session.door;
  data::CurrentPlayer& p = session.player;
  door::NewLine(door);

  const Real48 yield = OwnershipYield(session);
  InfoLine(door, "Company Ownership Yields $" + door::NumberText(yield) + ".");

  const Real48 salary = static_cast<int>(door::Random(door, kSalaryRange)) + kSalaryBase;
  InfoLine(door, "You Earn $" + door::NumberText(salary));

  p.cash += salary;
  p.cash += yield;
  if (p.installmentsLeft != 0) CollectInstallment(session);

  ArrowLine(door, kInformationArrow, "You Now Have $" + door::NumberText(p.cash) + ".",
            door::kGreen);

  ReportBankruptcies(session);
  for (int i = 1; i <= kCompanies; ++i) {
    if (session.market.splitDue[i]) SplitCompany(session, i, held);
  }
}

void ReviewCompanies(data::Session& session, const data::LockHeld& held) {
  data::Market& m = session.market;
  for (int i = 1; i <= kCompanies; ++i) {
    if (m.sharesOutstanding[i] < 0) WipeCompany(session, i, held);
  }
  for (int i = 1; i <= kCompanies; ++i) {
    if (m.sharesOutstanding[i] == 0) data::ClearControl(m, i);
  }
  for (int i = 1; i <= kCompanies; ++i) {
    if (session.player.holdings[i] > m.sharesOutstanding[i]) RestructureCompany(session, i, held);
  }
  for (int i = 1; i <= kCompanies; ++i) {
    if (m.holdingLimit[i] != 0 && m.sharesOutstanding[i] > m.holdingLimit[i]) {
      m.sharesOutstanding[i] = m.holdingLimit[i];
    }
  }
}

}  // namespace game
