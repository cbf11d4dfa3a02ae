#include "game/effects.h"

#include <optional>

#include "data/company_table.h"
#include "data/game_lock.h"
#include "data/player_file.h"
#include "data/shared_session.h"
#include "door/held_output.h"

namespace game {
namespace {

// The game lock held for one effect or one look, and the caller's output held back meanwhile. When
// the run ends on the way (a file error), the output is dropped: it told of what did not happen.
class HeldGame {
 public:
  explicit HeldGame(data::Session& session) : session_(session) {
    door::HoldOutput(session.door);
    lock_.emplace(data::WaitForGame(session.door));
    session.gameHeld = true;
  }
  ~HeldGame() {
    session_.gameHeld = false;
    lock_.reset();
    if (!released_) door::DropHeldOutput(session_.door);
  }
  HeldGame(const HeldGame&) = delete;
  HeldGame& operator=(const HeldGame&) = delete;

  // The lock given back, then what was held sent to the caller.
  void Release() {
    session_.gameHeld = false;
    lock_.reset();
    released_ = true;
    door::SendHeldOutput(session_.door);
  }

 private:
  data::Session& session_;
  std::optional<data::GameLock> lock_;
  bool released_ = false;
};

void ReadWorld(data::Session& session) {
  data::ReloadMarket(session);
  session.shared = data::ReadSharedSession(session.door);
  for (int i = 1; i <= kCompanies; ++i) {
    session.market.collapsed[i] = session.shared.collapsed[i];
    session.market.bankrupt[i] = session.shared.bankrupt[i];
  }
  data::ReloadCallerHoldings(session);
}

void WriteWorld(data::Session& session, const data::SharedSession& asRead) {
  for (int i = 1; i <= kCompanies; ++i) {
    session.shared.collapsed[i] = session.market.collapsed[i] != 0 ? 1 : 0;
    session.shared.bankrupt[i] = session.market.bankrupt[i];
  }
  data::StoreCallerAndMarket(session);
  if (session.shared != asRead) data::WriteSharedSession(session.door, session.shared);
}

}  // namespace

void Effect(data::Session& session, const std::function<void()>& change) {
  TryEffect(session, [&] {
    change();
    return true;
  });
}

bool TryEffect(data::Session& session, const std::function<bool()>& change) {
  if (!data::SeveralCallers(session) || session.gameHeld) return change();
  HeldGame held(session);
  ReadWorld(session);
  const data::SharedSession asRead = session.shared;
  const bool made = change();
  if (made) WriteWorld(session, asRead);
  held.Release();
  return made;
}

void UnderGameLock(data::Session& session, const std::function<void()>& work) {
  if (!data::SeveralCallers(session) || session.gameHeld) {
    work();
    return;
  }
  HeldGame held(session);
  work();
  held.Release();
}

void SeeWorldNow(data::Session& session) {
  if (!data::SeveralCallers(session) || session.gameHeld) return;
  HeldGame held(session);
  ReadWorld(session);
  held.Release();
}

void CountTrade(data::Session& session) {
  if (!data::SeveralCallers(session)) return;
  session.shared.trades += 1;
  session.tradesSeen += 1;
}

}  // namespace game
