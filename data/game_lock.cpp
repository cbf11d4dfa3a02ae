#include "data/game_lock.h"

namespace data {

std::optional<GameLock> LockGame(door::Door& door) {
  std::optional<pc::FileLock> lock = pc::FileLock::TryLock(door.machine, kGameLockFile);
  if (!lock) return std::nullopt;
  return GameLock(std::move(*lock));
}

GameLock WaitForGame(door::Door& door) {
  return GameLock(pc::FileLock::Lock(door.machine, kGameLockFile));
}

std::optional<GameLock> LockGameWithin(door::Door& door, int timeoutMs) {
  std::optional<pc::FileLock> lock =
      pc::FileLock::LockWithin(door.machine, kGameLockFile, timeoutMs);
  if (!lock) return std::nullopt;
  return GameLock(std::move(*lock));
}

}  // namespace data
