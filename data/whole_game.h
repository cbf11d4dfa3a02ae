#pragma once
// Taking the whole game for one program: a visit of a game of one caller at a time, the reroll
// and the sysop's changes each need every other program out of the game directory: the game lock
// free, and no seat of a game of several callers held. Also the screen a caller (or the sysop at
// the reroll) sees when the game is in use.

#include <optional>

#include "data/game_lock.h"
#include "door/door.h"

namespace data {

// Why the game is in use.
enum class InUse {
  kLocked,      // the game lock is held: a visit of one caller at a time, a reroll, bulvsys
  kSeatsTaken,  // every seat of a game of several callers is taken
  kSeatsHeld,   // callers of a game of several hold seats
};

struct WholeGame {
  std::optional<GameLock> lock;  // held: nobody else is in the game while it is
  InUse inUse = InUse::kLocked;  // why not, when there is no lock
};

// The game lock, taken without waiting, and kept only when no seat is held: a held seat means a
// visit of a game of several callers is playing, whatever the other files say.
[[nodiscard]] WholeGame TakeWholeGame(door::Door& door);

// "Bullvane Is In Use On Another Node Right Now." and "Please Try Again Later...", as warning
// lines between blank lines.
void ShowGameInUse(door::Door& door);

}  // namespace data
