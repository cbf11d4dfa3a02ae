#pragma once
#include <cstddef>
#include <string_view>

#include "data/session.h"
#include "door/door.h"
#include "real48/real48.h"

namespace game {

void ShowRankings(data::Session& session);

// One line of a ranking, as the rankings show each broker: the arrow, the place, the name (cut to
// 25 characters) and the net worth, stoppable.
void ShowRankedLine(door::Door& door, size_t position, std::string_view name, Real48 worth);

}  // namespace game
