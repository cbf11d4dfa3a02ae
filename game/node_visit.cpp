#include "game/node_visit.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/game_lock.h"
#include "data/player_file.h"
#include "data/seats.h"
#include "data/shared_session.h"
#include "door/exits.h"
#include "door/input.h"
#include "door/output.h"
#include "door/serial.h"
#include "door/sysop_note.h"
#include "game/effects.h"
#include "game/prompts.h"
#include "visitlog/visit_log.h"

namespace game {
namespace {

// How long a visit waits for the game lock to take its seat: effects hold it for a moment only, so
// a lock still held after this belongs to a reroll, the sysop's tool or a visit of a game of one
// caller at a time.
constexpr int kSeatWaitMs = 5000;

constexpr std::string_view kArriving = "Arriving";

[[noreturn]] void RefuseNameInPlay(data::Session& session, int node) {
  door::Door& door = session.door;
  door::NewLine(door);
  WarningLine(door, "You Are Already Playing On Node " + std::to_string(node) + " Right Now.");
  WarningLine(door, "Please Try Again Later...");
  door::NewLine(door);
  door::NoteRefusal(door, door::Refusal::kPlayingElsewhere);
  door::TellSysopOfRefusal(door, "the caller of the drop file " +
                                     door::FullPath(door, door.visitLog.dropFileName) +
                                     " is playing on node " + std::to_string(node));
  door::LeaveDoor(door, 0);
}

std::string TradesLine(uint32_t trades) {
  return "Other Brokers Made " + std::to_string(trades) + (trades == 1 ? " Trade" : " Trades") +
         " Since Your Last Command.";
}

void ShowNote(door::Door& door, const data::Note& note) {
  WarningLine(door,
              "A Note From " + note.fromName + " On Node " + std::to_string(note.fromNode) + ":");
  InfoLine(door, note.text);
}

// The notes for this visit taken out of the shared values (which the effect writes back).
std::vector<data::Note> TakeNotes(data::Session& session) {
  std::vector<data::Note> mine;
  std::vector<data::Note>& all = session.shared.notes;
  for (const data::Note& note : all) {
    if (note.toVisit == session.presence.visit) mine.push_back(note);
  }
  std::erase_if(all,
                [&](const data::Note& note) { return note.toVisit == session.presence.visit; });
  return mine;
}

bool NodeHeld(int node, const std::vector<data::Presence>& present) {
  return std::any_of(present.begin(), present.end(),
                     [node](const data::Presence& other) { return other.node == node; });
}

}  // namespace

int NodeOfVisit(int givenNode, int seat, const std::vector<data::Presence>& present) {
  if (givenNode > 0 && !NodeHeld(givenNode, present)) return givenNode;
  if (!NodeHeld(seat, present)) return seat;
  int free = 1;
  while (NodeHeld(free, present)) ++free;
  return free;
}

void RefuseGameInUse(data::Session& session, InUse why) {
  door::Door& door = session.door;
  data::ShowGameInUse(door);
  door::NoteRefusal(door, door::Refusal::kInUse);
  std::string reason;
  switch (why) {
    case InUse::kLocked:
      reason = door::FullPath(door, data::kGameLockFile) + " is locked";
      break;
    case InUse::kSeatsTaken:
      reason = "every seat of the game is taken (" + std::to_string(session.callersAtOnce) +
               " callers at once)";
      break;
    case InUse::kSeatsHeld:
      reason = "callers of a game of several hold seats";
      break;
  }
  door::TellSysopOfRefusal(door, "the game is in use on another node: " + reason);
  door::LeaveDoor(door, 0);
}

void TakeSeat(data::Session& session) {
  door::Door& door = session.door;
  // A refusal before the seat is taken names the node the BBS gave.
  door.visitLog.loggedNode = door.caller.node;
  std::optional<data::GameLock> lock = data::LockGameWithin(door, kSeatWaitMs);
  if (!lock) RefuseGameInUse(session, InUse::kLocked);

  const data::LockHeld& held = lock->Held();
  const std::vector<data::Presence> present =
      data::PresentCallers(door, session.callersAtOnce, held);
  for (const data::Presence& other : present) {
    if (other.name != door.caller.CallerName) continue;
    lock.reset();
    RefuseNameInPlay(session, other.node);
  }
  session.seat = data::TakeFreeSeat(door, session.callersAtOnce, held);
  if (!session.seat) {
    lock.reset();
    RefuseGameInUse(session, InUse::kSeatsTaken);
  }

  data::SharedSession shared = data::ReadSharedSession(door, held);
  if (present.empty()) {
    // Nobody else plays: what the last session's visits shared is over.
    shared.collapsed = {};
    shared.bankrupt = {};
  }
  std::erase_if(shared.notes, [&](const data::Note& note) {
    return std::none_of(present.begin(), present.end(),
                        [&](const data::Presence& p) { return p.visit == note.toVisit; });
  });
  shared.visitsBegun += 1;

  const int seat = session.seat->number();
  const int node = NodeOfVisit(door.caller.node, seat, present);
  session.presence = {seat,
                      node,
                      shared.visitsBegun,
                      data::ThisProcessId(),
                      data::SecondsSince1980(door),
                      door.caller.CallerName,
                      std::string(kArriving)};
  session.seat->Show(door, session.presence);
  data::WriteSharedSession(door, shared, held);
  session.shared = shared;
  session.tradesSeen = shared.trades;
  door.visitLog.loggedNode = session.presence.node;
  lock.reset();  // the log is written without holding the game
  if (door.caller.node > 0 && node != door.caller.node) {
    visitlog::LogEvent(door, "node-taken",
                       visitlog::LogField("node", std::to_string(node)) +
                           visitlog::LogField("drop-node", std::to_string(door.caller.node)) +
                           visitlog::LogQuoted("name", door.caller.CallerName));
  }
}

void ShowDoing(data::Session& session, std::string_view doing, const data::LockHeld& held) {
  if (!session.seat) return;
  if (!session.seat->StillThere(session.door)) {
    // The seat's file was deleted or replaced while the caller played: nobody would see him, and
    // his name could come in on another node. He sits down again, on a seat the others see.
    std::optional<data::Seat> again = data::TakeFreeSeat(session.door, session.callersAtOnce, held);
    if (again) {
      session.seat = std::move(again);
      session.presence.seat = session.seat->number();
    }
  }
  session.presence.doing = std::string(doing.substr(0, data::kDoingChars));
  session.seat->Show(session.door, session.presence);
}

void TellOfOtherBrokers(data::Session& session, const data::LockHeld&) {
  if (!data::AmongOthers(session)) return;
  const uint32_t others = session.shared.trades - session.tradesSeen;
  session.tradesSeen = session.shared.trades;
  if (others > 0) InfoLine(session.door, TradesLine(others));
  for (const data::Note& note : TakeNotes(session)) ShowNote(session.door, note);
}

bool NoteWaiting(data::Session& session) {
  return data::AmongOthers(session) && data::NoteWaitingFor(session.door, session.presence.visit);
}

void DeliverNotes(data::Session& session) {
  std::vector<data::Note> notes;
  UnderGameLock(session, [&](const data::LockHeld& held) {
    session.shared = data::ReadSharedSession(session.door, held);
    notes = TakeNotes(session);
    if (!notes.empty()) data::WriteSharedSession(session.door, session.shared, held);
  });
  if (notes.empty()) return;
  door::ShowInTheMiddle(session.door, [&] {
    for (const data::Note& note : notes) ShowNote(session.door, note);
  });
}

bool OtherVisitsInProgress(data::Session& session, const data::LockHeld& held) {
  for (const data::Presence& p : data::PresentCallers(session.door, session.callersAtOnce, held)) {
    if (p.seat != session.presence.seat && p.doing != kLeaving) return true;
  }
  return false;
}

void CloseSharedSession(data::Session& session, const data::LockHeld& held) {
  if (OtherVisitsInProgress(session, held)) return;
  data::Market& m = session.market;
  data::RestartFallenPrices(m);
  for (int i = 1; i <= kCompanies; ++i) {
    m.collapsed[i] = 0;
    m.bankrupt[i] = 0;
  }
}

}  // namespace game
