#pragma once
#include "data/session.h"

namespace game {

void TakeLoan(data::Session& session);            // command L
void CollectInstallment(data::Session& session);  // from the end-of-turn report

}  // namespace game
