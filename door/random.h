#pragma once
// The run time's random numbers, as the game and the reroll utility draw them.

#include <cstdint>

#include "door/door.h"

namespace door {

inline uint32_t Random(Door& door, uint32_t n) { return door.machine.Random(n); }
inline void Randomize(Door& door) { door.machine.Randomize(); }

}  // namespace door
