#pragma once
// Logging in: the caller's name checked, his record found or made for a first-time caller, and the
// once-a-day rule.

#include "data/session.h"

namespace game {

// A name that stands for somebody else (the founding shareholder, the board, another player's
// notices, nobody) sends the caller back to the BBS.
void CheckCallerName(data::Session& session);
// The caller's record found, or made for a first-time caller, and loaded; true for a first-time
// caller.
bool LogIn(data::Session& session);
void CreatePlayer(data::Session& session);
// A caller who has used his turns today goes back to the BBS; on a new day his turns are restored.
void CheckPlayedToday(data::Session& session);

}  // namespace game
