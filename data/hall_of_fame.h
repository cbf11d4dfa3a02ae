#pragma once
// BULVFAME.DAT, the hall of fame: the final standings of the last 50 games, kept by the reroll
// before it makes a new game, and the day the game in play began (so that its days can be counted
// when it ends). A 16-byte header, then one 483-byte record per game, oldest first. The file is
// written whole and renamed into place; a game directory without it has no hall, and nothing of
// the hall shows anywhere.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "pc/clock.h"
#include "real48/real48.h"

namespace data {

inline constexpr char kHallOfFameFile[] = "BULVFAME.DAT";
constexpr size_t kHallGamesKept = 50;
constexpr size_t kHallPlaces = 10;  // the top ten of each game
constexpr size_t kHallNameChars = 40;

constexpr size_t kHallHeaderSize = 16;
constexpr size_t kHallGameSize = 483;
constexpr size_t kHallFileMostBytes = kHallHeaderSize + kHallGamesKept * kHallGameSize;

// A day of the calendar; year 0 when it is not known.
struct CalendarDay {
  int year = 0;
  int month = 0;
  int day = 0;
  bool Known() const { return year != 0; }
  bool operator==(const CalendarDay&) const = default;
};

CalendarDay DayOf(const pc::DosDate& date);
// Whether `day` is a day of the calendar from 1980 on.
bool IsCalendarDay(const CalendarDay& day);
// Days from `from` to `to` (negative when `to` comes first); both must be known.
int DaysBetween(const CalendarDay& from, const CalendarDay& to);

struct HallPlace {
  std::string name;  // up to 40 characters
  Real48 worth;
  bool operator==(const HallPlace&) const = default;
};

struct HallGame {
  CalendarDay ended;
  CalendarDay began;   // not known for a game begun before the hall was kept
  int daysPlayed = 0;  // from the day it began to the day it ended, at least 1; 0: not known
  int players = 0;     // the players who had joined, the founding shareholder not counted
  std::vector<HallPlace> places;  // at most kHallPlaces, richest first
  bool operator==(const HallGame&) const = default;
};

struct HallOfFame {
  CalendarDay currentGameBegan;  // not known before the first reroll that kept the hall
  std::vector<HallGame> games;   // oldest first, at most kHallGamesKept
  bool operator==(const HallOfFame&) const = default;
};

std::string EncodeHallOfFame(const HallOfFame& hall);
// Nothing when the bytes are no hall of fame (a wrong signature, a size that is not a header and
// whole game records, more games than are kept, a field out of its range).
[[nodiscard]] std::optional<HallOfFame> DecodeHallOfFame(std::string_view bytes);

// The hall as the game directory holds it: an empty hall when the file is missing; nothing, with
// `*problem` saying why, when it cannot be read or is damaged.
[[nodiscard]] std::optional<HallOfFame> ReadHallOfFame(door::Door& door, std::string* problem);
// Whether the game directory's hall holds at least one game (a damaged hall holds none).
[[nodiscard]] bool HallHoldsAGame(door::Door& door);
// Writes the hall anew, whole: an empty text, or what went wrong in one line.
[[nodiscard]] std::string WriteHallOfFame(door::Door& door, const HallOfFame& hall);

// `game` kept as the newest, the oldest let go past kHallGamesKept. A game whose standings equal
// the newest one's (a reroll run again after it was cut short) is not kept twice.
void KeepGame(HallOfFame& hall, HallGame game);

}  // namespace data
