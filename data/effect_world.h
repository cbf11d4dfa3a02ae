#pragma once
// What an effect of a game of several callers reads again under the game lock before its change,
// and writes back after it: the market (the company table, the holding limits, the shared
// session's flags of fallen companies) and the caller's cash and holdings. Everything else an
// effect may touch (another player's record, the message file, the notes) it reads itself under
// the same lock. Named here, in one place, so that a new effect knows what it may take as read.

#include <functional>

#include "data/game_lock.h"
#include "data/player_file.h"
#include "data/session.h"
#include "data/shared_session.h"

namespace data {

// The market, the shared session and the caller's cash and holdings as the files hold them now.
void ReadWorldAgain(Session& session, const LockHeld& held);

// The market and the caller's record written back, and the shared session when it differs from
// `asRead` (what ReadWorldAgain gave).
void WriteWorldBack(Session& session, const SharedSession& asRead, const LockHeld& held);

// Another player's record (0-based `record`) changed: read again from the file under the lock, so
// that what another visit wrote to it meanwhile stays, `change` made on it, and written back in
// place with one write. `change` may find on the record as it stands that the change cannot be
// made: it returns false then, and nothing is written. True when the record was written.
bool ChangePlayerRecord(door::Door& door, int record,
                        const std::function<bool(PlayerRecord& value)>& change,
                        const LockHeld& held);

}  // namespace data
