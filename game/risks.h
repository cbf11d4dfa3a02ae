#pragma once
#include "data/session.h"

namespace game {

void TakeRisk(data::Session& session);  // command T

}  // namespace game
