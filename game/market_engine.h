#pragma once
// The market engine: what happens to the market by itself at the end of every turn, and the review
// of the companies before every command.

#include "data/session.h"

namespace game {

void MovePrices(data::Session& session);
void SettleTurn(data::Session& session);
void ReportTurn(data::Session& session);
void ReviewCompanies(data::Session& session);

// The companies' prices cut to whole numbers, as the end of every turn leaves them.
void CutPricesToWholeNumbers(data::Market& market);

}  // namespace game
