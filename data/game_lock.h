#pragma once
// One program at a time works on a game's data files: the game and the reroll utility hold the
// game directory's lock for their whole run. The lock belongs to the running program, not to the
// file, so a program that crashes or is killed leaves no lock behind.

#include <optional>
#include <utility>

#include "door/door.h"
#include "pc/file_lock.h"
#include "pc/undo_journal.h"

namespace data {

inline constexpr char kGameLockFile[] = "BULV.LCK";

// One change of the game's files, whole or not at all (pc/undo_journal.h): held under the game
// lock, ended before it is let go. Taking the lock undoes a change that was cut short.
using WholeChange = pc::UndoScope;

// Inside a change, writes that each stand on their own, never undone with it (pc/undo_journal.h).
using WritesOnTheirOwn = pc::JournalPause;

// Whether the change open now has written the file `dosName`.
inline bool ChangeWrote(door::Door& door, std::string_view dosName) {
  return pc::WrittenInChange(door.machine, dosName);
}

class GameLock;

// The proof that the game lock is held: only a GameLock makes one, and it lives as long as the
// lock. A function that may run only under the game lock takes it (`const LockHeld&`), so that a
// call made without the lock does not compile. It cannot be copied, moved or kept apart from its
// lock.
class LockHeld {
 public:
  LockHeld(const LockHeld&) = delete;
  LockHeld& operator=(const LockHeld&) = delete;

 private:
  friend class GameLock;
  LockHeld() = default;
};

class GameLock {
 public:
  GameLock(pc::Machine& machine, pc::FileLock lock);
  GameLock(GameLock&& other) noexcept;
  GameLock& operator=(GameLock&& other) noexcept;
  GameLock(const GameLock&) = delete;
  ~GameLock() { LetGo(); }

  // The proof that this lock is held, for the work done under it.
  const LockHeld& Held() const { return held_; }

 private:
  // The lock let go, and the machine's afterGameLockHeld told how long it was held.
  void LetGo() noexcept;

  pc::Machine* machine_;
  std::optional<pc::FileLock> lock_;
  int64_t takenNs_;
  LockHeld held_;
};

// Every change made so far reaches the disk, and the journal of them is emptied: a power cut
// takes none of them back. Inside a change, when it ends.
inline void SettleChanges(door::Door& door, const LockHeld&) { pc::SettleJournal(door.machine); }

// Takes the game directory's lock without waiting; nothing when another node's game or reroll
// holds it (the caller then tells his user that the game is in use and writes nothing).
[[nodiscard]] std::optional<GameLock> LockGame(door::Door& door);

// Takes the lock, waiting while another program holds it: for the short effects of a game that
// several callers play at once, where nobody holds it for long. The wait is bounded: SIGHUP or
// SIGTERM ends it and the visit as a lost carrier does, and a lock held past kMostGameWaitMs ends
// the run with the run-time error report (no effect of a game of several callers lasts that long).
inline constexpr int kMostGameWaitMs = 60'000;
[[nodiscard]] GameLock WaitForGame(door::Door& door);

// Takes the lock, trying for up to `timeoutMs`: nothing when it stayed held (a reroll, the sysop's
// tool, or a visit of a game of one caller at a time holds it).
[[nodiscard]] std::optional<GameLock> LockGameWithin(door::Door& door, int timeoutMs);

}  // namespace data
