#pragma once
#include "data/session.h"

namespace game {

void ShowPlayerList(data::Session& session);
void ExamineBroker(data::Session& session);  // command E

}  // namespace game
