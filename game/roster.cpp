// The roster of the other players by number, for the dialogs that ask for one.

#include "game/roster.h"

#include <string>

#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
#include "game/effects.h"
#include "game/prompts.h"

namespace game {
namespace {

constexpr char kRosterHeading[] = "         ##           Name        ";
constexpr char kRosterRule[] = "----------------------------------";

}  // namespace

void ShowPlayerList(data::Session& session) {
  door::Door& door = session.door;
  std::vector<data::PlayerRecord> records;
  UnderGameLock(session, [&] { records = data::ReadAllPlayerRecords(door); });
  door::NewLine(door);
  const door::StoppableListing listing(door);

  door::SetColour(door, door::kLightCyan);
  door::PrintLineStoppable(door, kRosterHeading);
  door::SetColour(door, door::kLightMagenta);
  door::PrintLineStoppable(door, kRosterRule);

  // Every record is read and named, also after a space has cut the listing short.
  session.playerNames.clear();
  for (size_t i = 0; i < records.size(); ++i) {
    const data::PlayerRecord& record = records[i];
    session.playerNames.push_back(record.name.Text());
    if (record.name.Equals(door.caller.CallerName)) continue;
    door::PrintStoppable(door, " ");
    door::SetColour(door, kInformationArrow);
    door::PrintStoppable(door, kArrow);
    door::SetColour(door, door::kGreen);
    door::PrintStoppable(door, door::NumberText(static_cast<int>(i) + 1) + " ");
    door::SetColour(door, door::kYellow);
    door::PrintStoppable(door, door::StorableText(record.name.Text()));
    door::NewLineStoppable(door);
  }
  session.playerCount = static_cast<int>(records.size());

  door::SetColour(door, door::kLightMagenta);
  door::PrintLineStoppable(door, kRosterRule);
}

}  // namespace game
