#pragma once
#include "data/session.h"

namespace game {

// The Purchase dialog (command P).
void BuyShares(data::Session& session);

}  // namespace game
