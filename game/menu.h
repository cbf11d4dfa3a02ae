#pragma once
// The command prompt, the options menu and the information screen.

#include <string_view>

#include "data/session.h"

namespace game {

void ReadCommand(data::Session& session);  // sets session.command
void ShowMenu(data::Session& session);
// The word the prompt echoes for a command ("Purchase"); empty for a number without a key.
std::string_view CommandWord(int command);
void ShowInformation(data::Session& session);

}  // namespace game
