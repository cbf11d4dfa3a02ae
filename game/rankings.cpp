// The standings at the end of a visit: every record of BULV.PLY, the founding shareholder included,
// richest first, and the name of the leader, the Stock Master.

#include "game/rankings.h"

#include <string>
#include <utility>
#include <vector>

#include "data/player_file.h"
#include "data/standings.h"
#include "door/output.h"
#include "game/effects.h"
#include "game/prompts.h"

namespace game {
namespace {

constexpr size_t kNameColumn = 28;  // the "$" starts 28 columns after a name's first character
constexpr int kWorthPowers = 10;    // net worths up to 10^10 line up
constexpr char kRule[] = "----------------------------------------------------------------";

using data::Standing;

// The ranking shows a progress dot for each pass of its sort but the last.
void RankWithProgressDots(door::Door& door, std::vector<Standing>& table) {
  for (size_t i = 0; i + 1 < table.size(); ++i) ProgressDot(door);
  data::RankByWorth(table);
}

void ShowStanding(door::Door& door, size_t position, const Standing& standing) {
  std::string arrow = std::string(kArrow) + "  ";
  if (position < 10) arrow += ' ';
  if (position < 100) arrow += ' ';
  door::SetColour(door, door::kLightMagenta);
  door::PrintStoppable(door, arrow);
  door::SetColour(door, door::kLightCyan);
  door::PrintStoppable(door, std::to_string(position) + "  ");
  door::SetColour(door, door::kYellow);
  door::PrintStoppable(door, standing.name);
  if (standing.name.size() < kNameColumn) {
    door::PrintStoppable(door, std::string(kNameColumn - standing.name.size(), ' '));
  }

  // One space for each power of ten from 10 to 10^10 above the worth, compared unrounded.
  std::string dollar = "$";
  Real48 threshold = 1;
  for (int k = 1; k <= kWorthPowers; ++k) {
    threshold *= Real48(10);
    if (threshold > standing.worth) dollar += ' ';
  }
  door::SetColour(door, door::kGreen);
  door::PrintStoppable(door, dollar);
  door::SetColour(door, door::kGreen);
  door::PrintLineStoppable(door, door::NumberText(standing.worth));
}

}  // namespace

void ShowRankedLine(door::Door& door, size_t position, std::string_view name, Real48 worth) {
  ShowStanding(door, position,
               data::Standing{std::string(name.substr(0, data::kRankedNameChars)), worth});
}

void ShowRankings(data::Session& session) {
  door::Door& door = session.door;
  const door::StoppableListing listing(door);

  std::vector<data::PlayerRecord> records;
  UnderGameLock(session, [&] { records = data::ReadAllPlayerRecords(door); });
  std::vector<Standing> table;
  for (const data::PlayerRecord& record : records) {
    table.push_back({data::RankedName(record), record.netWorth});
    ProgressDot(door);
  }
  RankWithProgressDots(door, table);

  door::ClearScreen(door);
  door::SetColour(door, door::kLightCyan);
  door::PrintLineStoppable(door, "                   Name                  Current Net Worth");
  door::SetColour(door, door::kLightMagenta);
  door::PrintLineStoppable(door, kRule);
  for (size_t p = 1; p <= table.size(); ++p) ShowStanding(door, p, table[p - 1]);

  door::SetColour(door, door::kLightMagenta);
  door::PrintLineStoppable(door, kRule);
  if (!table.empty()) {
    door::SetColour(door, door::kLightCyan);
    door::PrintLineStoppable(door,
                             "The Current Bullvane Stock Master is " + table.front().name + ".");
  }
}

}  // namespace game
