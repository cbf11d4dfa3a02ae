#pragma once
// The command prompt, the options menu and the information screen.

#include "data/session.h"

namespace game {

void ReadCommand(data::Session& session);  // sets session.command
void ShowMenu(data::Session& session);
void ShowInformation(data::Session& session);

}  // namespace game
