/*
 * Draws the standings as two texts side by side, one with colour codes and one without, and puts
 * each in its own file. DrawLeagueBulletin does no file work; WriteLeagueBulletin stamps the
 * drawing with the door's clock and stores both results. Rows keep the order and places of the
 * table handed in, whose player and board pointers must still be valid while it is drawn.
 */
#include "league/league_bulletin.h"

#include <cstdio>

#include "league/exchange.h"
#include "pc/plain_file.h"
#include "pc/run_time_error.h"

namespace league {
namespace {

constexpr char kAnsiTitle[] = "\x1b[1;33m";
constexpr char kAnsiHeading[] = "\x1b[1;36m";
constexpr char kAnsiLine[] = "\x1b[0;37m";
constexpr char kAnsiReset[] = "\x1b[0m";

// Names are padded and also cut, to 30 and 24 bytes, so a long one cannot push the worth out of
// its column.
std::string Row(size_t place, const std::string& name, const std::string& board, int64_t worth) {
  char line[128];
  std::snprintf(line, sizeof line, "%4zu. %-30.30s %-24.24s %16lld", place, name.c_str(),
                board.c_str(), static_cast<long long>(worth));
  return line;
}

std::string TotalRow(const BoardTotal& total) {
  char line[128];
  std::snprintf(line, sizeof line, "      %-30.30s %3zu %-7s    %16lld",
                total.board->boardName.c_str(), total.players,
                total.players == 1 ? "player" : "players", static_cast<long long>(total.netWorth));
  return line;
}

}  // namespace

LeagueBulletin DrawLeagueBulletin(const std::string& leagueName, const LeagueTable& table,
                                  const std::string& stamp) {
  LeagueBulletin bulletin;
  // Adds the line to both texts at once, so they cannot drift apart in content.
  const auto both = [&](const char* colour, const std::string& text) {
    bulletin.ansi += std::string(colour) + text + "\r\n";
    bulletin.ascii += text + "\r\n";
  };
  both(kAnsiTitle, "League Standings of " + leagueName + "  (" + stamp + ")");
  both(kAnsiTitle, "");
  both(kAnsiHeading, "Place Player                         Board                  Net Worth");
  for (const RankedPlayer& ranked : table.top) {
    both(kAnsiLine,
         Row(ranked.place, ranked.player->name, ranked.board->boardName, ranked.player->netWorth));
  }
  both(kAnsiLine, "");
  both(kAnsiHeading, "Boards");
  for (const BoardTotal& total : table.totals) both(kAnsiLine, TotalRow(total));
  bulletin.ansi += kAnsiReset;
  return bulletin;
}

std::string WriteLeagueBulletin(door::Door& door, const std::string& leagueName,
                                const LeagueTable& table) {
  const LeagueBulletin bulletin = DrawLeagueBulletin(leagueName, table, ClockStamp(door));
  // A failure ends the loop, so when the ANSI file cannot be written the ASCII one is left as it
  // was.
  for (const auto& [name, bytes] : {std::pair{kAnsiLeagueBulletin, &bulletin.ansi},
                                    std::pair{kAsciiLeagueBulletin, &bulletin.ascii}}) {
    const int error = pc::ReplaceWholeFile(door.machine, name, *bytes);
    if (error != 0) return std::string(name) + ": " + pc::FileErrorReason(error);
  }
  return {};
}

}  // namespace league
