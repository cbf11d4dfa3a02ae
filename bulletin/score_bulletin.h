#pragma once
// The score bulletin: BULVSCOR.ANS (ANSI colours and CP437 box characters) and BULVSCOR.ASC (plain
// ASCII) in the game directory, for the BBS's bulletin menu. One screen of 80 columns by 24 rows:
// the board's name and the date, the brokers ranked by net worth as the game's own rankings order
// them, and beside them the market's companies with their prices and owners. Both files are drawn
// from the data files and written beside themselves and renamed into place, so a BBS showing one
// never shows half of it.

#include <string>
#include <vector>

#include "bulletin/canvas.h"
#include "data/game_snapshot.h"
#include "data/standings.h"
#include "door/door.h"
#include "pc/clock.h"
#include "real48/real48.h"

namespace bulletin {

inline constexpr char kAnsiBulletin[] = "BULVSCOR.ANS";
inline constexpr char kAsciiBulletin[] = "BULVSCOR.ASC";

using data::Standing;

// Every record of the player file, the founding shareholder included, with its net worth at the
// market's prices: richest first, equal worths in record order, as the rankings list them.
std::vector<Standing> RankPlayers(const data::GameSnapshot& game);

// Both bulletins of `game` as of the date and time given. Lines end with CR LF.
Bulletin DrawBulletin(const data::GameSnapshot& game, const pc::DosDate& date,
                      const pc::DosTime& time);

// Reads the data files and writes both bulletins, dated by the machine's clock. An empty text when
// both were written, else what went wrong in one line (the files left as they were, or the ANSI
// bulletin new and the ASCII one old when only the second write failed).
[[nodiscard]] std::string WriteBulletin(door::Door& door);

}  // namespace bulletin
