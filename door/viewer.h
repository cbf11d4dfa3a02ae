#pragma once
// The text file viewer and the normal way back to the BBS.

#include <string_view>

#include "door/door.h"

namespace door {

void ShowTextFile(Door& door, std::string_view name);
// The closing screen, the port given back (DTR stays up), exit code 0. `bbsName` is the board's
// name from the game configuration (at most 50 characters).
[[noreturn]] void ReturnToBbs(Door& door, std::string_view bbsName);

}  // namespace door
