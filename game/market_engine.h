#pragma once
// The market engine: what happens to the market by itself at the end of every turn, and the review
// of the companies before every command.

#include "data/game_lock.h"
#include "data/session.h"

namespace game {

void MovePrices(data::Session& session);
void SettleTurn(data::Session& session);
// Both change other players' records, so they run under the game lock.
void ReportTurn(data::Session& session, const data::LockHeld& held);
void ReviewCompanies(data::Session& session, const data::LockHeld& held);

// The companies' prices cut to whole numbers, as the end of every turn leaves them.
void CutPricesToWholeNumbers(data::Market& market);

}  // namespace game
