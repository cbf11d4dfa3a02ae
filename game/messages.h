#pragma once
#include "data/session.h"

namespace game {

void ShowMessages(data::Session& session);  // at the start of every visit
void SendMessage(data::Session& session);   // from the end-of-visit prompt

}  // namespace game
