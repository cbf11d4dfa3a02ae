// Company control in the game: the rules that move names between the leader's and the runner-up's
// places (with the moves of data/company_control.h), and the changes of their recorded stakes.

#include "game/ownership.h"

#include <string>

#include "data/company_control.h"
#include "data/company_table.h"
#include "data/market_entries.h"

namespace game {

void TakeLeadIfAhead(data::Session& session, int company) {
  data::Market& m = session.market;
  const Real48 held = session.player.holdings[company];
  if (held > m.ownerShares[company]) {
    data::Displace(m, company, session.currentName, held, m.ownerShares[company]);
  }
}

void GiveUpLeadIfBehind(data::Session& session, int company) {
  data::Market& m = session.market;
  const Real48 held = session.player.holdings[company];
  if (m.ownerName[company] == session.currentName && m.runnerUpShares[company] > held) {
    data::HandLeadToRunnerUp(m, company, session.currentName, held);
  }
}

void RecheckOwnership(data::Session& session) {
  for (int i = 1; i <= kCompanies; ++i) {
    TakeLeadIfAhead(session, i);
    GiveUpLeadIfBehind(session, i);
  }
}

void MajorityCheck(data::Session& session) {
  data::Market& m = session.market;
  for (int i = 1; i <= kCompanies; ++i) {
    const Real48 held = session.player.holdings[i];
    if (held > m.sharesOutstanding[i] / Real48(2)) {
      data::Displace(m, i, session.currentName, held, m.ownerShares[i] / Real48(2));
    }
  }
}

void TakeLeadFromConvicted(data::Session& session, int company) {
  data::Displace(session.market, company, session.currentName, session.player.holdings[company],
                 Real48(0));
}

void ChangeStakesOf(data::Market& market, int entry, std::string_view name,
                    const StakeChange& change) {
  Real48& ownerStake = market.ownerShares[entry];
  Real48& runnerUpStake = market.runnerUpShares[entry];
  if (market.ownerName[entry] == name) ownerStake = change(ownerStake);
  if (market.runnerUpName[entry] == name) runnerUpStake = change(runnerUpStake);
  ownerStake = Int(ownerStake);
  runnerUpStake = Int(runnerUpStake);
}

void RecordHoldingAsStakes(data::Session& session, int entry) {
  const Real48 held = session.player.holdings[entry];
  ChangeStakesOf(session.market, entry, session.currentName, [held](Real48) { return held; });
}

void ChangeStakes(data::Market& market, int company, const StakeChange& change) {
  market.ownerShares[company] = Int(change(market.ownerShares[company]));
  market.runnerUpShares[company] = Int(change(market.runnerUpShares[company]));
}

void DoubleStakes(data::Market& market, int company) {
  market.runnerUpShares[company] *= 2;
  market.ownerShares[company] *= 2;
}

}  // namespace game
