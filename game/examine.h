#pragma once
#include "data/session.h"

namespace game {

// Command E: for a fee of one eighteenth of his cash the caller sees another player's statistics,
// and that player is told who looked.
void Examine(data::Session& session);

// The dialog of command E: the fee question, the roster and the player's number; an examination
// leaves the examined player's record in the record buffer and ends the turn.
void ExamineBroker(data::Session& session);

}  // namespace game
