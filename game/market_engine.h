#pragma once
// The market engine: what happens to the market by itself at the end of every turn, and the review of
// the companies before every command.

#include "data/session.h"

namespace game {

void MovePrices(data::Session& session);
void SettleTurn(data::Session& session);
void ReportTurn(data::Session& session);
void ReviewCompanies(data::Session& session);

// The end-of-turn rule for companies 1..17: a caller whose holding has grown past the leader's
// recorded stake becomes the leader; a leading caller whose holding has fallen below the runner-up's
// stake steps down to runner-up. Also run after the risk events that change holdings.
void RecheckOwnership(data::Session& session);

}  // namespace game
