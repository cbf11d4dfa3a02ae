#pragma once
// The text file viewer.

#include <string_view>

#include "door/door.h"

namespace door {

void ShowTextFile(Door& door, std::string_view name);
}  // namespace door
