#pragma once
// The league's standings: every member board's players, this board's as its game has them now and
// the others' from their newest packets, ranked by net worth (equal worths by board, then as each
// board listed them), and each board's total.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/game_snapshot.h"
#include "league/league_state.h"
#include "league/packet.h"

namespace league {

struct BoardStandings {
  uint16_t board = 0;
  std::string boardName;
  const std::vector<LeaguePlayer>* players = nullptr;
};

struct RankedPlayer {
  const LeaguePlayer* player = nullptr;
  const BoardStandings* board = nullptr;
  size_t place = 0;  // 1 for the richest
};

struct BoardTotal {
  const BoardStandings* board = nullptr;
  int64_t netWorth = 0;
  size_t players = 0;
};

struct LeagueTable {
  std::vector<RankedPlayer> top;       // the first `topCount` places
  std::optional<RankedPlayer> caller;  // the caller's own place, when he is in the league
  std::vector<BoardTotal> totals;      // richest board first
  size_t players = 0;
};

// The table of `boards`, the top `topCount` places and the place of `callerName` on `callerBoard`.
// The pointers point into `boards`, which must outlive the table.
LeagueTable RankLeague(const std::vector<BoardStandings>& boards, size_t topCount,
                       uint16_t callerBoard, std::string_view callerName);

// This board's players as a packet carries them: every player of the game but the founding
// shareholder, net worth at the market's prices, turns played today by the machine's day.
std::vector<LeaguePlayer> OwnStandings(const data::GameSnapshot& game, int today);

// The boards of the league as `state` holds them, with this board's own players first.
std::vector<BoardStandings> LeagueBoards(const LeagueState& state, uint16_t myBoard,
                                         const std::string& myName,
                                         const std::vector<LeaguePlayer>& own);

}  // namespace league
