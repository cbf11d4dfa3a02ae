// The roster of the other players by number, and command E: for a fee of one eighteenth of his cash
// the player sees another player's statistics, and that player is told who looked.

#include "game/roster.h"

#include <string>

#include "data/message_file.h"
#include "data/player_file.h"
#include "door/input.h"
#include "door/output.h"
#include "game/prompts.h"

namespace game {
namespace {

constexpr char kRosterHeading[] = "         ##           Name        ";
constexpr char kRosterRule[] = "----------------------------------";
constexpr int kFeeDivisor = 18;
constexpr int kPlayerNumberDigits = 2;

int ReadPlayerNumber(door::Door& door) {
  return Trunc(door::ReadNumber(door, kPlayerNumberDigits));
}

}  // namespace

void ShowPlayerList(data::Session& session) {
  door::Door& door = session.door;
  const std::vector<data::PlayerRecord> records = data::ReadAllPlayerRecords(door);
  door::NewLine(door);
  door.OutputStopped = false;

  door::SetColour(door, 1);
  door::PrintLineStoppable(door, kRosterHeading);
  door::SetColour(door, 3);
  door::PrintLineStoppable(door, kRosterRule);

  // Every record is read and named, also after a space has cut the listing short.
  session.playerNames.clear();
  for (size_t i = 0; i < records.size(); ++i) {
    const data::PlayerRecord& record = records[i];
    session.playerNames.push_back(record.name.Text());
    if (record.name.Equals(door.caller.CallerName)) continue;
    door::PrintStoppable(door, " ");
    door::SetColour(door, 3);
    door::PrintStoppable(door, "---===> ");
    door::SetColour(door, 5);
    door::PrintStoppable(door, door::NumberText(static_cast<int>(i) + 1) + " ");
    door::SetColour(door, 2);
    door::PrintStoppable(door, record.name.Text());
    door::NewLineStoppable(door);
  }
  session.playerCount = static_cast<int>(records.size());

  door::SetColour(door, 3);
  door::PrintLineStoppable(door, kRosterRule);
  door.OutputStopped = false;
}

void ExamineBroker(data::Session& session) {
  door::Door& door = session.door;
  data::LoadPlayerNames(session);
  const int count = data::CountPlayerRecords(door);

  if (count > 1) {
    const Real48 fee = session.player.cash / Real48(kFeeDivisor);
    const bool wanted =
        AskYesNoWithCash(session, "To Examine It Will Cost [ $ " + door::NumberText(fee) + " ] ");
    door::NewLine(door);

    if (wanted) {
      ShowPlayerList(session);
      int n = 0;
      do {
        door::NewLine(door);
        door::SetColour(door, 2);
        door::Print(door, "[ Examine Player Number ] ");
        door::SetColour(door, 3);
        door::Print(door, "--==> ");
        n = ReadPlayerNumber(door);
      } while (n == session.currentRecord || n < 0 || n > count ||
               n > session.playerNames.size());

      if (n != 0) {
        const std::string& examined = session.playerNames[n];
        if (examined != data::kSentinelName) {
          data::PostMessage(door, examined + "+", door.caller.CallerName + " Examined Your Stats.",
                            data::kPostReuse);
        }
        session.turnEnded = true;
        session.player.cash -= fee;
        session.recordBuffer = data::ReadPlayerRecord(door, n - 1);
        door::NewLine(door);
      }
    }
  } else if (count == 1) {
    door::SetColour(door, 3);
    door::Print(door, "---===> ");
    door::SetColour(door, 2);
    door::Print(door, "Option Unavailable. You Are The Only Player ");
    door::SetColour(door, 3);
    door::Print(door, "<===--- ");
    session.turnEnded = false;
  }
  door::NewLine(door);
}

}  // namespace game
