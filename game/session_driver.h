#pragma once
// The game program's spine: start-up, log-in (creating a first-time caller), the once-a-day rule,
// the turn loop with its checkpoint before every command and the majority check after it, and the
// end of the visit.

#include <string>
#include <vector>

#include "data/session.h"

namespace game {

// The whole visit, from the BBS's command line to the return to the board. Never returns: every way
// out ends the program (pc::ProgramExit).
[[noreturn]] void RunGame(data::Session& session, const std::vector<std::string>& args);

void CheckDataFiles(data::Session& session);
void CreatePlayer(data::Session& session);
void CheckPlayedToday(data::Session& session);

}  // namespace game
