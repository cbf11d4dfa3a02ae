#pragma once
#include "data/session.h"

namespace game {

// The Sell dialog (command S).
void SellShares(data::Session& session);

}  // namespace game
