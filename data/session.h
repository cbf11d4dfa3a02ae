#pragma once
// The values of one visit: the market, the caller's working copy, and the session values that the
// game's commands share. One instance lives for the run of the game program.

#include <cstdint>
#include <optional>
#include <string>

#include "data/company_table.h"
#include "data/game_lock.h"
#include "data/market_entries.h"
#include "data/player_file.h"
#include "data/seats.h"
#include "data/shared_session.h"
#include "door/door.h"

namespace data {

constexpr int kTurnsPerDay = 10;

// How a visit shares the game with the visits on other nodes: decided once, when it starts, from
// the sysop's setting (game/session_driver.cpp); the seam of the effects (game/effects.h) is what
// reads it.
enum class Sharing : uint8_t {
  kWholeGame,    // one caller at a time: the visit holds the game lock from its start to its end
  kAmongOthers,  // several at once: a seat for the whole visit, the game lock for each effect
};

struct GameShare {
  Sharing how = Sharing::kWholeGame;
  std::optional<GameLock> wholeGame;  // Sharing::kWholeGame: held for the whole visit
  const LockHeld* held = nullptr;     // the game lock the work under way holds, if any
};

struct Session {
  explicit Session(door::Door& d) : door(d) {}

  door::Door& door;
  Market market;
  CurrentPlayer player;
  // The one record buffer of BULV.PLY: the record last read or written by LoadPlayer, SaveGame or a
  // command that reads another player's record (what ShowStatistics shows).
  PlayerRecord recordBuffer;

  std::string bbsName;    // the board's name, cut to 50 characters
  int currentRecord = 0;  // 1-based number of the caller's record (file record currentRecord - 1)
  std::string currentName;
  int command = 0;
  bool turnEnded = false;
  bool sessionOver = false;
  int turnsLeft = 0;
  int today = 0;  // day of the month
  int risksTaken = 0;
  int maxRisksPerDay = 0;
  int lookupResult = kPlayerFound;
  OneBasedList<std::string> playerNames;  // playerNames[j] = name of record j - 1
  int playerCount = 0;                    // records in BULV.PLY, the sentinel included

  // For the visit log: the turns counted in this visit, and the caller's net worth as his record
  // last held it (kept by LoadPlayer and SaveGame, so a visit cut short logs what was saved).
  int turnsPlayed = 0;
  Real48 savedNetWorth;

  // Whether the hall of fame holds a game (command A), once read; rerolls, the only writer of the
  // hall, never run during a visit.
  std::optional<bool> hallOfFameShown;

  int callersAtOnce = 1;  // the sysop's BULVNODE.CFG: how many callers may play at once
  GameShare share;

  // Sharing::kAmongOthers; with one caller these stay as they are.
  std::optional<Seat> seat;  // held for the whole visit
  Presence presence;         // what the seat says of this visit
  SharedSession shared;      // as the last effect read (and wrote) it
  uint32_t tradesSeen = 0;   // the trade count as of the caller's last command prompt

  // A league is set up (BULVLEAG.CFG read without a fault at the start of the visit).
  bool leagueSetUp = false;
};

// Whether the visit shares the game with visits on other nodes (as decided when it started).
inline bool AmongOthers(const Session& session) {
  return session.share.how == Sharing::kAmongOthers;
}

}  // namespace data
