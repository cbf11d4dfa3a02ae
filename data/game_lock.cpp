#include "data/game_lock.h"

namespace data {

std::optional<GameLock> LockGame(door::Door& door) {
  std::optional<pc::FileLock> lock = pc::FileLock::TryLock(door.machine, kGameLockFile);
  if (!lock) return std::nullopt;
  return GameLock(std::move(*lock));
}

}  // namespace data
