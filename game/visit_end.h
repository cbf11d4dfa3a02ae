#pragma once
// The end of a visit: the messages offered, the board and the rankings, the closing save and the
// way back to the BBS.

#include "data/session.h"

namespace game {

// From "Game Over" to the closing screen; ends the program.
[[noreturn]] void EndSession(data::Session& session);

}  // namespace game
