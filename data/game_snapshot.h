#pragma once
// The game as its files hold it, read whole without ending the run: what the score bulletin is
// drawn from after a visit, where a damaged or missing file must not end the visit.

#include <optional>
#include <string>
#include <vector>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/player_file.h"
#include "door/door.h"

namespace data {

struct GameSnapshot {
  GameConfig config;
  CompanyTable table;
  std::vector<PlayerRecord> players;  // players[0] is the sentinel
};

// Reads BULV.CFG, BULV.CMP and BULV.PLY. Nothing when one of them cannot be read or does not hold
// whole records, and `*problem` says which and why ("BULV.PLY: No such file or directory").
std::optional<GameSnapshot> ReadGameSnapshot(door::Door& door, std::string* problem);

}  // namespace data
