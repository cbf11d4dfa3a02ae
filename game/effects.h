#pragma once
// Where what a command changes takes effect. With one caller at a time the visit holds the game
// lock from its start to its end, its working copies are the world, and a change is simply made.
// With several callers at once the files are the world: a change is an effect, made under the game
// lock on the market and the caller's record as the files hold them at that moment (read again for
// it), with its conditions checked again there, and written back before the lock goes. The lock is
// held only while an effect is made, never while a caller is asked for a key; what the effect
// shows the caller is held back until the lock is given back.
//
// Commands are written once, against this seam: the question asked, then the effect, which checks
// again what the question took for granted. With one caller those checks always pass, and every
// byte shown and written is what it always was.

#include <functional>

#include "data/session.h"

namespace game {

// Runs `change` as one effect: with several callers, the market (the company table, the holding
// limits, the shared session flags) and the caller's cash and holdings read again under the game
// lock, `change` made on them, the market and the caller's record written back.
void Effect(data::Session& session, const std::function<void()>& change);

// The same for a change that may find, on the files as they stand, that it cannot be made (the
// price moved since the question, a condition of the question no longer holds): `change` returns
// false then, and with several callers nothing is written. True when the change was made.
bool TryEffect(data::Session& session, const std::function<bool()>& change);

// Runs `work` under the game lock (with several callers): a look at the files, or a change of
// files that an effect's reading again does not cover (the message file, a new record, the
// notes). With one caller it runs as it stands.
void UnderGameLock(data::Session& session, const std::function<void()>& work);

// The market and the caller's cash and holdings as the files hold them now, for a screen about to
// be drawn (several callers); nothing with one caller, whose working copies are the world.
void SeeWorldNow(data::Session& session);

// Counts a trade (a purchase, a sale or a forced sale) made by this caller, so that the others are
// told of it at their next prompt. Inside an effect; nothing with one caller.
void CountTrade(data::Session& session);

}  // namespace game
