#pragma once
// Where what a command changes takes effect. With one caller at a time the visit holds the game
// lock from its start to its end, its working copies are the world, and a change is simply made.
// With several callers at once the files are the world: a change is an effect, made under the game
// lock on what data/effect_world.h names (the market and the caller's record as the files hold
// them at that moment, read again for it), with its conditions checked again there, and written
// back before the lock goes. The lock is held only while an effect is made, never while a caller
// is asked for a key (the key wait refuses to run while output is held back); what the effect
// shows the caller is held back until the lock is given back.
//
// Commands are written once, against this seam: the question asked, then the effect, which checks
// again what the question took for granted. With one caller those checks always pass, and every
// byte shown and written is what it always was. Work that may run only under the game lock takes
// its proof, `const data::LockHeld&`, which the seam hands to the change.
//
// How the visit shares the game is decided once, when it starts (data::Session::share); this
// seam is what tells the two apart.

#include <functional>

#include "data/game_lock.h"
#include "data/session.h"

namespace game {

using Change = std::function<void(const data::LockHeld& held)>;
using TriedChange = std::function<bool(const data::LockHeld& held)>;

// Runs `change` as one effect: with several callers, what data/effect_world.h names read again
// under the game lock, `change` made on it, the market and the caller's record written back.
void Effect(data::Session& session, const Change& change);
void Effect(data::Session& session, const std::function<void()>& change);

// The same for a change that may find, on the files as they stand, that it cannot be made (the
// price moved since the question, a condition of the question no longer holds): `change` returns
// false then, and with several callers nothing is written. True when the change was made.
bool TryEffect(data::Session& session, const TriedChange& change);
bool TryEffect(data::Session& session, const std::function<bool()>& change);

// Runs `work` under the game lock: a look at the files, or a change of files that an effect's
// reading again does not cover (the message file, a new record, the notes). With one caller it
// runs under the visit's own lock.
void UnderGameLock(data::Session& session, const Change& work);
void UnderGameLock(data::Session& session, const std::function<void()>& work);

// The market and the caller's cash and holdings as the files hold them now, for a screen about to
// be drawn (several callers); nothing with one caller, whose working copies are the world.
void SeeWorldNow(data::Session& session);

// The checkpoint before every command: with one caller the working copies (the market and the
// caller's record) written to the files and the record read back; with several nothing, since
// every effect wrote its change as it was made.
void Checkpoint(data::Session& session);

// The save after the closing messages: with one caller the working copies written; with several
// the seat says the caller is leaving.
void SaveBeforeLeaving(data::Session& session);

// The closing save restarts the prices of fallen companies: with one caller in the working copies
// as they are written; with several only the last visit in progress to close does, for all of
// them.
void ClosingSave(data::Session& session);

// Counts a trade (a purchase, a sale or a forced sale) made by this caller, so that the others are
// told of it at their next prompt. Nothing with one caller.
void CountTrade(data::Session& session, const data::LockHeld& held);

}  // namespace game
