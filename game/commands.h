#pragma once
// The command table: the number ReadCommand sets, and what the turn loop runs for it.

#include "data/session.h"
#include "game/command_numbers.h"

namespace game {

struct Command {
  int number;
  void (*run)(data::Session& session);
};

// Runs command `number` (as set by ReadCommand); a number without a table entry does nothing.
void RunCommand(data::Session& session, int number);

}  // namespace game
