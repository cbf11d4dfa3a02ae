#pragma once
// Command B, "Brokers Online", while several callers may play at once: every caller in the game
// now, one line each (node, name, minutes in the game, what he is doing), then a note to one of
// them.

#include "data/session.h"

namespace game {

void ShowBrokersOnline(data::Session& session);

}  // namespace game
