#pragma once
// Terminal input: keys from the local keyboard and the caller's modem, with the inactivity limit and
// the carrier watch on every wait; hot-key prompts, the pause prompt, number and line entry; the clock.

#include <cstdint>
#include <string>
#include <string_view>

#include "real48/real48.h"
#include "door/door.h"

namespace door {

constexpr double kInactivityLimitSeconds = 120.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr int kListRequest = -2;  // what ReadNumber gives for "?": the caller asks for the list

uint8_t GetKey(Door& door);      // never 0
uint8_t GetTextKey(Door& door);  // never 0 and never the backquote
char WaitKeyIn(Door& door, std::string_view accepted);  // upper-cased key found in `accepted`
void PressSpace(Door& door);
Real48 ReadNumber(Door& door, int maxDigits);  // 0 for "Q" or empty, kListRequest for "?"
std::string ReadText(Door& door, int maxLen, int colourNumber);
Real48 TimeOfDaySeconds(Door& door);
int DayOfMonth(Door& door);

}  // namespace door
