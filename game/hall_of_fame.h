#pragma once
// Command A, the hall of fame: the games that rerolls have ended, the newest first, each with the
// day it ended, its days and players, and its top ten as the rankings show brokers. A key of the
// command prompt, and a line of the options menu, only while the hall holds a game.

#include "data/session.h"

namespace game {

// Whether the game directory's hall of fame holds a game: read once a visit.
bool HallOfFameShown(data::Session& session);

void ShowHallOfFame(data::Session& session);

}  // namespace game
