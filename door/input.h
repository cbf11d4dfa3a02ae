#pragma once
// Terminal input: keys from the local keyboard and the caller's modem, with the inactivity limit,
// the caller's time on the board and the carrier watched on every wait; hot-key prompts, the pause
// prompt, number and line entry; the clock.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "door/door.h"
#include "real48/real48.h"

namespace door {

constexpr int kInactivityLimitSeconds = 120;  // no key for longer than this ends the visit
constexpr int64_t kInactivityLimitMs = kInactivityLimitSeconds * 1000LL;
constexpr int64_t kInactivityWarningMs = kInactivityLimitMs - 30'000;  // the caller is warned then
constexpr int kListRequest = -2;  // what ReadNumber gives for "?": the caller asks for the list

// The caller's time on the board: a warning line when each of these is left (at the key wait
// then under way, or the next one), and the end of the visit when nothing is left.
struct TimeLeftWarning {
  int64_t leftMs;
  std::string_view text;
};
inline constexpr std::array<TimeLeftWarning, 2> kTimeLeftWarnings = {{
    {120'000, "You Have Less Than 2 Minutes Left On The BBS."},
    {60'000, "You Have Less Than 1 Minute Left On The BBS."},
}};
inline constexpr std::string_view kInactivityWarning =
    "No Key For 90 Seconds: Press A Key Within 30 Seconds Or Be Disconnected.";

uint8_t GetKey(Door& door);                             // never 0
uint8_t GetTextKey(Door& door);                         // never 0 and never the backquote
char WaitKeyIn(Door& door, std::string_view accepted);  // upper-cased key found in `accepted`
void PressSpace(Door& door);
[[nodiscard]] Real48 ReadNumber(Door& door,
                                int maxDigits);  // 0 for "Q" or empty, kListRequest for "?"
[[nodiscard]] std::string ReadText(Door& door, int maxLen, int colourNumber);
Real48 TimeOfDaySeconds(Door& door);
int DayOfMonth(Door& door);
// The inactivity limit counts from now, as after a key (LastKeyTime too).
void RestartInactivityClock(Door& door);
// A byte that a text typed or read from outside may keep: control bytes (below a space, and DEL)
// would drive the terminals of the callers who are shown it; CP437's high bytes are letters.
bool StorableInText(uint8_t byte);
// `text` with only the bytes StorableInText keeps: for texts read from a file that another program
// (or an earlier build) wrote, before a caller is shown them.
std::string StorableText(std::string_view text);
// `text` with its ASCII capitals made small (CP437's high bytes kept): names and board names
// compared whatever their letter case.
std::string AsciiLowered(std::string_view text);
// Lines put before the caller in the middle of whatever his screen's current line shows (a prompt
// and what he has typed of his answer): that line is ended, `show` shows whole lines, and the line
// comes back as it was. For what a key wait's whileWaiting shows, and its warnings.
void ShowInTheMiddle(Door& door, const std::function<void()>& show);

}  // namespace door
