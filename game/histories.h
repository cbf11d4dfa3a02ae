#pragma once
#include "data/session.h"

namespace game {

void ShowCompanyHistories(data::Session& session);  // command H

}  // namespace game
