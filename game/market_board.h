#pragma once
// The market board: an 80-column table of the 17 companies and the three instruments.

#include "data/session.h"

namespace game {

constexpr int kWholeBoard = 100;

// selection: kWholeBoard, or one entry 1..20.
void ShowCompanyBoard(data::Session& session, int selection);

}  // namespace game
