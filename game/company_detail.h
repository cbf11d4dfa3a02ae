#pragma once
#include "data/session.h"

namespace game {

// Command V: one entry's row of the board, or the whole board for "?".
void CompanyDetail(data::Session& session);

}  // namespace game
