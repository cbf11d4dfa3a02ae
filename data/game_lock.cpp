#include "data/game_lock.h"

#include "door/exits.h"
#include "pc/monotonic_clock.h"
#include "pc/undo_journal.h"

namespace data {

GameLock::GameLock(pc::Machine& machine, pc::FileLock lock)
    : machine_(&machine), lock_(std::move(lock)), takenNs_(pc::MonotonicNs()) {
  // A change that a kill or a power cut cut short is undone before anything reads the files.
  pc::UndoLeftBehind(machine);
}

GameLock::GameLock(GameLock&& other) noexcept
    : machine_(other.machine_), lock_(std::move(other.lock_)), takenNs_(other.takenNs_) {
  other.lock_.reset();
}

GameLock& GameLock::operator=(GameLock&& other) noexcept {
  if (this == &other) return *this;
  LetGo();
  machine_ = other.machine_;
  lock_ = std::move(other.lock_);
  other.lock_.reset();
  takenNs_ = other.takenNs_;
  return *this;
}

void GameLock::LetGo() noexcept {
  if (!lock_) return;
  const int64_t heldNs = pc::MonotonicNs() - takenNs_;
  lock_.reset();
  const auto& told = machine_->setup().afterGameLockHeld;
  if (told) told(heldNs);
}

std::optional<GameLock> LockGame(door::Door& door) {
  std::optional<pc::FileLock> lock = pc::FileLock::TryLock(door.machine, kGameLockFile);
  if (!lock) return std::nullopt;
  return GameLock(door.machine, std::move(*lock));
}

GameLock WaitForGame(door::Door& door) {
  pc::LockWait why = pc::LockWait::kTaken;
  std::optional<pc::FileLock> lock =
      pc::FileLock::LockWithin(door.machine, kGameLockFile, kMostGameWaitMs, &why);
  if (lock) return GameLock(door.machine, std::move(*lock));
  if (why == pc::LockWait::kSignalled) {
    // The BBS hung up or wants the door gone: the effect is not made, the visit ends as on a lost
    // carrier.
    door::EndForHangUpWhileSending(door);
  }
  door.machine.RunTimeError(pc::kAccessDenied, kGameLockFile, pc::kLockHeldTooLong);
}

std::optional<GameLock> LockGameWithin(door::Door& door, int timeoutMs) {
  std::optional<pc::FileLock> lock =
      pc::FileLock::LockWithin(door.machine, kGameLockFile, timeoutMs);
  if (!lock) return std::nullopt;
  return GameLock(door.machine, std::move(*lock));
}

}  // namespace data
