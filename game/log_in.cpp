// Logging in: the caller's name checked, his record found or made for a first-time caller, and the
// once-a-day rule.

#include "game/log_in.h"

#include <string>
#include <vector>

#include "data/message_file.h"
#include "data/player_file.h"
#include "door/exits.h"
#include "door/input.h"
#include "door/output.h"
#include "door/random.h"
#include "door/startup.h"
#include "door/sysop_note.h"
#include "door/viewer.h"
#include "game/effects.h"
#include "game/prompts.h"

namespace game {
namespace {

using door::NewLine;
using door::PrintLine;
using door::SetColour;

constexpr int kNoRisksThisSession = 10;  // above any daily risk limit (0..9)
constexpr int kStartingCashDraw = 3000;
constexpr double kStartingCashFloor = 4000.0;
constexpr int kRichestShareDivisor = 30;

// A name that stands for somebody else: the founding shareholder, the whole board (the news and
// the messages to all), another player's notices ("Bob+"), or nobody (an empty name, whose
// messages would be stored as free records).
// Spaces around a name do not make it another: "Mr. BIG BUCKS " is the founding shareholder and a
// name of spaces is nobody.
std::string_view Unpadded(std::string_view name) {
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

bool NameIsRefused(const std::string& name) {
  const std::string_view unpadded = Unpadded(name);
  return unpadded == data::kSentinelName || unpadded.empty() || data::IsAddressingName(unpadded);
}

[[noreturn]] void RefuseName(data::Session& session) {
  door::Door& door = session.door;
  door::ClearScreen(door);
  PrintLine(door, "Dont Cheat, It is Not Nice...");
  const bool sentinel = Unpadded(door.caller.CallerName) == data::kSentinelName;
  door::NoteRefusal(door, sentinel ? door::Refusal::kSentinelName : door::Refusal::kReservedName);
  const std::string whose = sentinel ? "the founding shareholder's" : "a reserved";
  door::TellSysopOfRefusal(
      door, whose + " name in the drop file " + door::FullPath(door, door.visitLog.dropFileName));
  door::ReturnToBbs(door, session.bbsName);
}

// A first-time caller's starting cash: a thirtieth of the richest player's net worth (the sentinel
// not counted), raised by 4000 when that is below 4000; 4000 when there is nobody to compare with.
Real48 StartingCashBase(const std::vector<data::PlayerRecord>& records) {
  Real48 best(kStartingCashFloor);
  for (size_t k = 1; k < records.size(); ++k) {
    if (k == 1 || records[k].netWorth > best) best = records[k].netWorth;
  }
  if (best != Real48(kStartingCashFloor)) {
    best = Int(best / Real48(kRichestShareDivisor));
    if (best < Real48(kStartingCashFloor)) best = best + Real48(kStartingCashFloor);
  }
  return best;
}

// A first-time caller's record: his name, his starting cash (the base and a random part), the
// day's turns and his two terminal settings.
data::PlayerRecord NewPlayerRecord(door::Door& door, Real48 cashBase, bool ansi, bool lineFeeds) {
  data::PlayerRecord record;
  record.name.Assign(door.caller.CallerName);
  door::Randomize(door);
  record.cash = cashBase + Real48(static_cast<int>(door::Random(door, kStartingCashDraw)));
  record.netWorth = record.cash;
  record.lastPlayedDay = data::kNeverPlayedDay;
  record.spareByte = data::kNeverPlayedDay;
  record.turnsLeft = data::kTurnsPerDay;
  record.ansiColour = ansi ? 1 : 0;
  record.lineFeeds = lineFeeds ? 1 : 0;
  return record;
}

[[noreturn]] void RefuseAtCapacity(data::Session& session) {
  door::Door& door = session.door;
  PrintLine(door, "Sorry Game is Running At Capacity...");
  NewLine(door);
  SetColour(door, door::kLightCyan);
  PrintLine(door, "Now Returning You To " + session.bbsName + "...");
  door::NoteRefusal(door, door::Refusal::kAtCapacity);
  door::TellSysopOfRefusal(door, "a new player, and the player file " +
                                     door::FullPath(door, data::kPlayerFile) + " is full");
  door::ReturnToBbs(door, session.bbsName);
}

}  // namespace

void CheckCallerName(data::Session& session) {
  if (NameIsRefused(session.door.caller.CallerName)) RefuseName(session);
}

// The caller's record found, or made for a first-time caller, and loaded; true for a first-time
// caller.
bool LogIn(data::Session& session) {
  UnderGameLock(session, [&] { data::FindPlayer(session); });
  const bool newPlayer = session.lookupResult == data::kPlayerNotFound;
  if (newPlayer) CreatePlayer(session);
  UnderGameLock(session, [&] { data::LoadPlayer(session); });
  // A caller who left with turns unused may not come back for fresh risks: the stored count
  // decides, before the day's allowance is restored.
  if (session.turnsLeft >= 1 && session.turnsLeft < data::kTurnsPerDay) {
    session.risksTaken = kNoRisksThisSession;
  }
  return newPlayer;
}

void CreatePlayer(data::Session& session) {
  door::Door& door = session.door;
  std::vector<data::PlayerRecord> records;
  UnderGameLock(session, [&] { records = data::ReadAllPlayerRecords(door); });
  Real48 best = StartingCashBase(records);
  door.AnsiEnabled = false;
  door.LineFeedsEnabled = false;
  if (static_cast<int>(records.size()) >= data::kMaxPlayerRecords) RefuseAtCapacity(session);

  door::ClearScreen(door);
  PrintLine(door, "Welcome, " + door.caller.CallerName + " To Bullvane");
  NewLine(door);
  // Asked without colours: they stay off until the answer.
  door.AnsiEnabled = AskYesNoAfterArrow(door, "Do You Want Ansi Colors [Y/N]");
  NewLine(door);
  const bool lineFeeds = AskYesNoAfterArrow(door, "Do You Need Line Feeds [Y/N]");

  // Appended to the file as it stands now: another first-time caller may have been added since
  // the questions, and the richest player's worth may have moved.
  bool full = false;
  UnderGameLock(session, [&](const data::LockHeld& held) {
    records = data::ReadAllPlayerRecords(door);
    full = static_cast<int>(records.size()) >= data::kMaxPlayerRecords;
    if (full) return;
    best = StartingCashBase(records);
    const data::PlayerRecord record = NewPlayerRecord(door, best, door.AnsiEnabled, lineFeeds);
    const int position = static_cast<int>(records.size());
    data::WritePlayerRecord(door, position, record, held);
    session.currentRecord = position + 1;
  });
  if (full) RefuseAtCapacity(session);
}

void CheckPlayedToday(data::Session& session) {
  door::Door& door = session.door;
  const int lastPlayedDay = session.recordBuffer.lastPlayedDay;
  if (session.turnsLeft == 0 && lastPlayedDay == session.today) {
    door::ClearScreen(door);
    SetColour(door, door::kLightCyan);
    PrintLine(door, "Sorry, You Have Already Played Once Today");
    door::NoteRefusal(door, door::Refusal::kPlayedToday);
    door::TellSysopOfRefusal(door, "the caller of the drop file " +
                                       door::FullPath(door, door.visitLog.dropFileName) +
                                       " has played his turns today");
    door::ReturnToBbs(door, session.bbsName);
  }
  if (lastPlayedDay != session.today) session.turnsLeft = data::kTurnsPerDay;
}

}  // namespace game
