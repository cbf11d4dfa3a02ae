#include "game/effects.h"

#include <optional>
#include <string_view>

#include "data/effect_world.h"
#include "data/game_lock.h"
#include "data/player_file.h"
#include "data/shared_session.h"
#include "door/held_output.h"
#include "game/node_visit.h"

namespace game {
namespace {

// The game lock held for one effect or one look, and the caller's output held back meanwhile. When
// the run ends on the way (a file error), the output is dropped: it told of what did not happen.
class HeldGame {
 public:
  explicit HeldGame(data::Session& session) : session_(session) {
    door::HoldOutput(session.door);
    lock_.emplace(data::WaitForGame(session.door));
    session.share.held = &lock_->Held();
    change_.emplace(session.door.machine);
  }
  ~HeldGame() {
    session_.share.held = nullptr;
    change_.reset();
    lock_.reset();
    if (!released_) door::DropHeldOutput(session_.door);
  }
  HeldGame(const HeldGame&) = delete;
  HeldGame& operator=(const HeldGame&) = delete;

  const data::LockHeld& Held() const { return lock_->Held(); }

  // The lock given back, then what was held sent to the caller.
  void Release() {
    session_.share.held = nullptr;
    change_.reset();
    lock_.reset();
    released_ = true;
    door::SendHeldOutput(session_.door);
  }

 private:
  data::Session& session_;
  std::optional<data::GameLock> lock_;
  // What the work writes is whole or undone (ended before the lock is let go).
  std::optional<data::WholeChange> change_;
  bool released_ = false;
};

// With one caller the work runs in place under the visit's own lock. A session that did not begin
// as a visit (a command driven on its own) holds none: the lock is taken for the work.
template <typename Result>
Result InPlace(data::Session& session,
               const std::function<Result(const data::LockHeld& held)>& work) {
  if (session.share.held) {
    const data::WholeChange change(session.door.machine);
    return work(*session.share.held);
  }
  const data::GameLock lock = data::WaitForGame(session.door);
  session.share.held = &lock.Held();
  const data::WholeChange change(session.door.machine);
  struct Forget {
    data::Session& session;
    ~Forget() { session.share.held = nullptr; }
  } forget{session};
  return work(lock.Held());
}

}  // namespace

void Effect(data::Session& session, const Change& change) {
  TryEffect(session, [&](const data::LockHeld& held) {
    change(held);
    return true;
  });
}

void Effect(data::Session& session, const std::function<void()>& change) {
  Effect(session, [&](const data::LockHeld&) { change(); });
}

// With one caller the working copies wait for the next checkpoint; an effect that wrote another
// player's record (a gift, a forced sale, the government's suit) saves the caller and the market
// in the same change, so that a kill before that checkpoint cannot keep one side of it (a gift
// received and not sent).
bool OneCallersEffect(data::Session& session, const TriedChange& change) {
  return InPlace<bool>(session, [&](const data::LockHeld& held) {
    const bool made = change(held);
    if (data::ChangeWrote(session.door, data::kPlayerFile) && session.currentRecord > 0) {
      data::StoreCallerAndMarket(session, held);
    }
    return made;
  });
}

bool TryEffect(data::Session& session, const TriedChange& change) {
  if (!data::AmongOthers(session)) return OneCallersEffect(session, change);
  if (session.share.held) return InPlace<bool>(session, change);
  HeldGame held(session);
  data::ReadWorldAgain(session, held.Held());
  const data::SharedSession asRead = session.shared;
  const bool made = change(held.Held());
  if (made) data::WriteWorldBack(session, asRead, held.Held());
  held.Release();
  return made;
}

bool TryEffect(data::Session& session, const std::function<bool()>& change) {
  return TryEffect(session, [&](const data::LockHeld&) { return change(); });
}

void UnderGameLock(data::Session& session, const Change& work) {
  if (!data::AmongOthers(session) || session.share.held) return InPlace<void>(session, work);
  HeldGame held(session);
  work(held.Held());
  held.Release();
}

void UnderGameLock(data::Session& session, const std::function<void()>& work) {
  UnderGameLock(session, [&](const data::LockHeld&) { work(); });
}

void SeeWorldNow(data::Session& session) {
  if (!data::AmongOthers(session) || session.share.held) return;
  HeldGame held(session);
  data::ReadWorldAgain(session, held.Held());
  held.Release();
}

void Checkpoint(data::Session& session) {
  if (data::AmongOthers(session)) return;
  UnderGameLock(session, [&](const data::LockHeld& held) {
    data::SaveGame(session, data::SaveMode::kNormal, held);
    data::LoadPlayer(session);
  });
}

void SaveBeforeLeaving(data::Session& session) {
  if (!data::AmongOthers(session)) {
    return UnderGameLock(session, [&](const data::LockHeld& held) {
      data::SaveGame(session, data::SaveMode::kNormal, held);
    });
  }
  Effect(session, [&](const data::LockHeld& held) { ShowDoing(session, kLeaving, held); });
}

// The visit's changes reach the disk as it closes: a power cut after the visit takes none of
// them back.
void ClosingSave(data::Session& session) {
  if (!data::AmongOthers(session)) {
    return UnderGameLock(session, [&](const data::LockHeld& held) {
      data::SaveGame(session, data::SaveMode::kClosing, held);
      data::SettleChanges(session.door, held);
    });
  }
  Effect(session, [&](const data::LockHeld& held) {
    CloseSharedSession(session, held);
    data::SettleChanges(session.door, held);
  });
}

void CountTrade(data::Session& session, const data::LockHeld&) {
  if (!data::AmongOthers(session)) return;
  session.shared.trades += 1;
  session.tradesSeen += 1;
}

}  // namespace game
