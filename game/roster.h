#pragma once
#include "data/session.h"

namespace game {

// The other players by number, the caller left out; fills the session's playerNames and
// playerCount from every record.
void ShowPlayerList(data::Session& session);

}  // namespace game
