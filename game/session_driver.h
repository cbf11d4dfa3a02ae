#pragma once
// The game program's spine: start-up, logging in (game/log_in.h), the turn loop with its checkpoint
// before every command and the majority check after it, and the end of the visit
// (game/visit_end.h).

#include <string>
#include <vector>

#include "data/session.h"

namespace game {

// The whole visit, from the BBS's command line to the return to the board. Never returns: every way
// out ends the program (pc::ProgramExit).
[[noreturn]] void RunGame(data::Session& session, const std::vector<std::string>& args);

void CheckDataFiles(data::Session& session);

}  // namespace game
