#pragma once
// BULVLEAG.CFG, the league's settings in the game directory: a plain text of `key = value` lines,
// `#` or `;` beginning a comment line, blank lines ignored. Every key is needed once:
//
//   league_name   = Bullvane Nights      the league's name, 1 to 30 characters
//   league_number = 7                    1 to 65535, the same on every member board
//   board_number  = 2                    this board's number in the league, 1 to 255
//   board_name    = The Ledge            this board's name, 1 to 30 characters
//   address       = 21:1/102             this board's FTN address (zone:net/node[.point])
//   outbound      = /var/spool/binkd/out the mailer's outbound of the zone (an absolute path)
//   inbound       = /var/spool/binkd/in  the mailer's secure inbound (an absolute path)
//   coordinator   = 1                    the coordinator's board number
//
// A faulty file is named with its line; a game without the file has no league.

#include <cstdint>
#include <optional>
#include <string>

#include "door/door.h"

namespace league {

inline constexpr char kLeagueConfigFile[] = "BULVLEAG.CFG";

struct FtnAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
  bool operator==(const FtnAddress&) const = default;
};

// "21:1/102" or "21:1/102.3"; nothing for anything else.
std::optional<FtnAddress> ParseFtnAddress(std::string_view text);
std::string FormatFtnAddress(const FtnAddress& address);

struct LeagueConfig {
  std::string leagueName;
  uint16_t leagueNumber = 0;
  uint16_t boardNumber = 0;
  std::string boardName;
  FtnAddress address;
  std::string outbound;
  std::string inbound;
  uint16_t coordinator = 0;
};

struct ConfigReading {
  bool present = false;                // the file is there
  std::optional<LeagueConfig> config;  // read and good
  std::string fault;  // why not: "BULVLEAG.CFG line 4: board_number must be 1 to 255"
};

// Reads the file from the game directory (the machine's current directory).
ConfigReading ReadLeagueConfig(door::Door& door);
// The same from the text of the file.
ConfigReading ParseLeagueConfig(std::string_view text);

}  // namespace league
