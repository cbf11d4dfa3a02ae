#pragma once
#include "data/session.h"

namespace game {

void PersonalSettings(data::Session& session);  // command C

}  // namespace game
