#pragma once
#include "data/session.h"

namespace game {

void ForceSale(data::Session& session);  // command F

}  // namespace game
