#pragma once
// BULVSEEN.DAT, what the sysop's nightly event (bulvsys daily) last saw of each player: his
// record's day of last play, turns and net worth, and the calendar day on which it judges he last
// played. A player record keeps only the day of the month of his last visit; this file gives it a
// month and a year, so that a player idle for longer than a month is known to be. One 53-byte
// record per player, written whole and renamed into place.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/hall_of_fame.h"
#include "door/door.h"
#include "real48/real48.h"

namespace data {

inline constexpr char kSeenPlayersFile[] = "BULVSEEN.DAT";
constexpr size_t kSeenPlayerSize = 53;
constexpr size_t kMostSeenPlayers = 100;

struct SeenPlayer {
  std::string name;  // up to 40 characters, as the player file holds it
  int lastPlayedDay = 0;
  int turnsLeft = 0;
  Real48 netWorth;
  CalendarDay played;  // the day he last played, as far as the nightly event could tell
  bool operator==(const SeenPlayer&) const = default;
};

std::string EncodeSeenPlayers(const std::vector<SeenPlayer>& players);
// Nothing when the bytes are not whole records of known days, or too many of them.
[[nodiscard]] std::optional<std::vector<SeenPlayer>> DecodeSeenPlayers(std::string_view bytes);

// The file as it stands (none seen when it is missing); nothing, with `*problem` saying why, when
// it cannot be read or is damaged.
[[nodiscard]] std::optional<std::vector<SeenPlayer>> ReadSeenPlayers(door::Door& door,
                                                                     std::string* problem);
// Writes the file anew, whole: an empty text, or what went wrong in one line.
[[nodiscard]] std::string WriteSeenPlayers(door::Door& door,
                                           const std::vector<SeenPlayer>& players);

}  // namespace data
