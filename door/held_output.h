#pragma once
// Output held back: while a program holds a lock that others wait for, what it shows the caller
// and the local screen is kept in order and sent once the lock is given back, so that a slow or
// stalled caller never holds up the others.

#include "door/door.h"

namespace door {

// From now on every byte, colour and line end for the local screen and the caller is kept.
void HoldOutput(Door& door);
// Sends what was kept, in order, and stops keeping. A caller who has gone meanwhile ends the run
// as any send to him does.
void SendHeldOutput(Door& door);
// Forgets what was kept and stops keeping (the run is ending on the way); never throws.
void DropHeldOutput(Door& door) noexcept;

}  // namespace door
