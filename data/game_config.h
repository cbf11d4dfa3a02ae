#pragma once
// BULV.CFG, the game's binary configuration (one 1025-byte record), and its conversion from the
// sysop's text configuration BULVTXT.CFG.

#include <cstdint>

#include "data/game_lock.h"
#include "data/market_entries.h"
#include "door/door.h"
#include "real48/real48.h"
#include "real48/short_string.h"

namespace data {

constexpr int kGameConfigSize = 1025;
inline constexpr char kGameConfigFile[] = "BULV.CFG";
inline constexpr char kTextConfigFile[] = "BULVTXT.CFG";

struct GameConfig {
  ShortString<7> reservedText;
  ShortString<80> bbsName;
  Companies<ShortString<42>> companyName;
  Companies<int16_t> riseOdds;
  Companies<int16_t> oddsRange;
  Companies<int16_t> maxStep;
  Companies<Real48> holdingLimit;  // 0 = no limit
  uint8_t maxRisksPerDay = 0;      // 0..9
};

GameConfig DecodeGameConfig(const uint8_t* bytes);  // kGameConfigSize bytes
void EncodeGameConfig(const GameConfig& config, uint8_t* bytes);

// Record 0 of BULV.CFG; a missing or short file ends the run with the run-time error report.
GameConfig ReadGameConfig(door::Door& door);
// Rewrites record 0 of the existing BULV.CFG in place (a split's holding limit), under the game
// lock.
void WriteGameConfig(door::Door& door, const GameConfig& config, const LockHeld& held);

// Reads BULVTXT.CFG from the current directory and creates BULV.CFG from it, with the
// `maxRisksPerDay` the caller has set in `config`. On an error in the text it reports the error on
// the screen and ends the program with exit code 0, writing nothing.
void ConvertTextConfig(door::Door& door, GameConfig& config);

}  // namespace data
