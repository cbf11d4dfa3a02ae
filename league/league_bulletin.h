#pragma once
// The league bulletin: BULVLEAG.ANS (ANSI colours) and BULVLEAG.ASC (plain ASCII) in the game
// directory, for the BBS's bulletin menu, written after every receive: the league's name and the
// date, its twenty richest players with their boards, and every board's total.

#include <string>

#include "door/door.h"
#include "league/standings.h"

namespace league {

inline constexpr char kAnsiLeagueBulletin[] = "BULVLEAG.ANS";
inline constexpr char kAsciiLeagueBulletin[] = "BULVLEAG.ASC";
constexpr size_t kBulletinPlaces = 20;

struct LeagueBulletin {
  std::string ansi;
  std::string ascii;
};

LeagueBulletin DrawLeagueBulletin(const std::string& leagueName, const LeagueTable& table,
                                  const std::string& stamp);

// Both files written; an empty text, or the one line that says what could not be written.
std::string WriteLeagueBulletin(door::Door& door, const std::string& leagueName,
                                const LeagueTable& table);

}  // namespace league
