#pragma once
#include "data/session.h"

namespace game {

void SendMoney(data::Session& session);  // command M

}  // namespace game
