#pragma once
// The reroll utility: a fresh game from the sysop's BULVTXT.CFG.

#include <string>
#include <vector>

#include "data/company_table.h"
#include "data/game_config.h"
#include "door/door.h"

namespace reroll {

[[noreturn]] void RerollMain(door::Door& door, const std::vector<std::string>& args);
data::CompanyTable RerollCompanies(door::Door& door);
void RerollPlayers(door::Door& door, const data::CompanyTable& table);
void RerollMessages(door::Door& door);

}  // namespace reroll
