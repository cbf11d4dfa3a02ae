#pragma once
#include "data/session.h"

namespace game {

// The six-line summary of session.recordBuffer (the record last read or written).
void ShowStatistics(data::Session& session);

}  // namespace game
