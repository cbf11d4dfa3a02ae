#pragma once
// The hall of fame as the game keeps it when a game ends, and its bulletin for the BBS's bulletin
// menu: BULVFAME.ANS (ANSI colours and CP437 box characters) and BULVFAME.ASC (plain ASCII), one
// screen framed like the score bulletin: the last game's top ten with its dates, days and players
// on the left, the champions of the games before it, newest first, on the right.

#include <string>

#include "bulletin/canvas.h"
#include "data/game_snapshot.h"
#include "data/hall_of_fame.h"
#include "door/door.h"
#include "pc/clock.h"

namespace bulletin {

inline constexpr char kAnsiHallBulletin[] = "BULVFAME.ANS";
inline constexpr char kAsciiHallBulletin[] = "BULVFAME.ASC";

// The final standings of `game` ending on `ended`, begun on `hall.currentGameBegan`: its top ten
// as the rankings order them, the founding shareholder among them, and the players who joined.
data::HallGame FinalStandings(const data::GameSnapshot& game, const data::HallOfFame& hall,
                              const data::CalendarDay& ended);

// Both bulletins of `hall` (which holds a game) for the board `board`, as of the date and time
// given. Lines end with CR LF.
Bulletin DrawHallBulletin(const data::HallOfFame& hall, std::string_view board,
                          const pc::DosDate& date, const pc::DosTime& time);

// Reads the hall and the board's name and writes both bulletins, dated by the machine's clock,
// when the hall holds a game. An empty text when they were written or there is no game in the
// hall, else what went wrong in one line.
[[nodiscard]] std::string WriteHallBulletin(door::Door& door);

}  // namespace bulletin
