#include "game/visit_close.h"

#include "bulletin/score_bulletin.h"
#include "data/game_lock.h"
#include "visitlog/visit_log.h"

namespace game {
namespace {

constexpr int kBulletinWaitMs = 5000;

// A visit that was played may have changed the standings. A refused visit wrote nothing, and after
// the run-time error report the files may not be readable.
bool VisitWasPlayed(const door::Door& door, int exitCode) {
  if (!door.visitLog.visitBegun || exitCode != 0) return false;
  switch (door.visitLog.ending) {
    case door::Ending::kQuit:
    case door::Ending::kLastTurn:
    case door::Ending::kHangUp:
    case door::Ending::kInactivity:
    case door::Ending::kTimeUp:
    case door::Ending::kStalled:
      return true;
    default:
      return false;
  }
}

}  // namespace

void CloseVisit(data::Session& session, int exitCode) {
  door::Door& door = session.door;
  visitlog::LogVisitEnd(door, exitCode, {session.turnsPlayed, session.savedNetWorth});
  if (!VisitWasPlayed(door, exitCode)) return;
  // The visit gave the game lock back as it left: taken again, the bulletin is drawn from files
  // that no other node is changing. A node that took the game meanwhile writes it at its own end.
  // With several callers at once the lock is only held for a moment at a time: it is waited for.
  const std::optional<data::GameLock> lock = data::AmongOthers(session)
                                                 ? data::LockGameWithin(door, kBulletinWaitMs)
                                                 : data::LockGame(door);
  if (!lock) return;
  const std::string problem = bulletin::WriteBulletin(door);
  if (!problem.empty()) door.machine.NoteForSysop("cannot write the score bulletin: " + problem);
}

}  // namespace game
