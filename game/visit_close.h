#pragma once
// What the game leaves for the sysop once a run is over, whichever way it ended: the visit log's
// closing line and, after a visit that was played, the score bulletin.

#include "data/session.h"

namespace game {

// `exitCode` is the program's: non-zero after the run-time error report. Neither the log nor the
// bulletin can end the run or change its exit code; a failure is one line for the sysop.
void CloseVisit(data::Session& session, int exitCode);

}  // namespace game
