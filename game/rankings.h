#pragma once
#include "data/session.h"

namespace game {

void ShowRankings(data::Session& session);

}  // namespace game
