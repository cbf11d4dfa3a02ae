#pragma once
// Output held back: while a program holds a lock that others wait for, what it shows the caller
// and the local screen is kept in order and sent once the lock is given back, so that a slow or
// stalled caller never holds up the others.

#include <stdexcept>

#include "door/door.h"

namespace door {

// A key waited for while output is held back: the game lock would be held for as long as the
// caller thinks, up to the inactivity limit, and every other caller with it. A fault of the
// program, never of the caller: the wait refuses at once, loudly.
class KeyWaitWhileHeld : public std::logic_error {
 public:
  KeyWaitWhileHeld() : std::logic_error("a key was waited for while output was held back") {}
};

// From now on every byte, colour and line end for the local screen and the caller is kept.
void HoldOutput(Door& door);
// Sends what was kept, in order, and stops keeping. A caller who has gone meanwhile ends the run
// as any send to him does.
void SendHeldOutput(Door& door);
// Forgets what was kept and stops keeping (the run is ending on the way); never throws.
void DropHeldOutput(Door& door) noexcept;

}  // namespace door
