/*
 * Gathers the boards' players and ranks them by net worth. OwnStandings makes this board's list
 * from the game, LeagueBoards joins it with the lists in the league's state, and RankLeague builds
 * the table. Players are pointed at rather than copied, so the own list, the state and the boards
 * vector must stay unchanged while the table is in use.
 */
#include "league/standings.h"

#include <algorithm>

#include "data/player_file.h"
#include "data/session.h"

namespace league {
namespace {

// Richer first; equal worths in board order, then in the board's own order.
bool Before(const RankedPlayer& a, const RankedPlayer& b) {
  if (a.player->netWorth != b.player->netWorth) return a.player->netWorth > b.player->netWorth;
  // Comparing addresses gives list order, because the boards lie in one vector and so do the
  // players of one board.
  if (a.board != b.board) return a.board < b.board;
  return a.player < b.player;
}

}  // namespace

LeagueTable RankLeague(const std::vector<BoardStandings>& boards, size_t topCount,
                       uint16_t callerBoard, std::string_view callerName) {
  LeagueTable table;
  std::vector<RankedPlayer> everyone;
  std::optional<RankedPlayer> caller;
  for (const BoardStandings& board : boards) {
    BoardTotal total{&board, 0, board.players->size()};
    for (const LeaguePlayer& player : *board.players) {
      total.netWorth += player.netWorth;
      everyone.push_back({&player, &board, 0});
      if (board.board == callerBoard && player.name == callerName) caller = everyone.back();
    }
    table.totals.push_back(total);
  }
  table.players = everyone.size();
  const size_t shown = std::min(topCount, everyone.size());
  // Only the shown places are sorted, so the caller's place has to be counted separately below.
  std::partial_sort(everyone.begin(), everyone.begin() + static_cast<ptrdiff_t>(shown),
                    everyone.end(), Before);
  everyone.resize(shown);
  for (size_t k = 0; k < shown; ++k) everyone[k].place = k + 1;
  table.top = std::move(everyone);
  if (caller) {
    // One more than the players before him: with worths 500, 300 and 300 and the caller listed
    // last, he is 3rd, as equal worths do not share a place.
    caller->place = 1;
    for (const BoardStandings& board : boards) {
      for (const LeaguePlayer& player : *board.players) {
        if (Before({&player, &board, 0}, *caller)) ++caller->place;
      }
    }
    table.caller = caller;
  }
  std::stable_sort(
      table.totals.begin(), table.totals.end(),
      [](const BoardTotal& a, const BoardTotal& b) { return a.netWorth > b.netWorth; });
  return table;
}

std::vector<LeaguePlayer> OwnStandings(const data::GameSnapshot& game, int today) {
  std::vector<LeaguePlayer> players;
  for (size_t k = 1; k < game.players.size(); ++k) {
    const data::PlayerRecord& record = game.players[k];
    LeaguePlayer player;
    player.name = record.name.Text();
    player.netWorth = static_cast<int64_t>(
        data::NetWorthAt(record.cash, record.holdings, game.table.price).value());
    const bool playedToday = record.lastPlayedDay == today;
    // Turns left from another day say nothing of today, hence 0; the clamp covers more turns left
    // than a day gives.
    player.turnsToday = static_cast<uint8_t>(
        playedToday ? std::max(0, data::kTurnsPerDay - static_cast<int>(record.turnsLeft)) : 0);
    player.lastPlayedDay = record.lastPlayedDay == data::kNeverPlayedDay ? 0 : record.lastPlayedDay;
    players.push_back(player);
  }
  return players;
}

std::vector<BoardStandings> LeagueBoards(const LeagueState& state, uint16_t myBoard,
                                         const std::string& myName,
                                         const std::vector<LeaguePlayer>& own) {
  std::vector<BoardStandings> boards;
  boards.push_back({myBoard, myName, &own});
  for (const BoardRecord& record : state.boards) {
    // This board's own record is skipped, or its players would count twice.
    if (record.board != myBoard) boards.push_back({record.board, record.name, &record.standings});
  }
  return boards;
}

}  // namespace league
