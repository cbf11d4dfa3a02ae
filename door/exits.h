#pragma once
// Every way a run of the door ends: the plain exit, the fatal exit of a hang-up or an idle caller,
// the end when the caller's time on the board is used up, and the closing screen back to the BBS.

#include <string_view>

#include "door/door.h"

namespace door {

// The messages every hang-up and timeout path ends with.
inline constexpr std::string_view kSendHangupMessage =
    "Remote hangup detected while playing Bullvane. BBS now resetting.";
inline constexpr std::string_view kInactivityMessage =
    "Bullvane inactive for 120 seconds. Now disconnecting.";
inline constexpr std::string_view kKeyWaitHangupMessage =
    "Remote user hangup detected while playing Bullvane. BBS now reseting.";
inline constexpr std::string_view kTimeUpMessage =
    "Your time on the BBS is used up. Bullvane now returning you to the BBS.";

// The door kit's one way out: the port given back (its interrupt vector restored when it is open;
// DTR stays as it is), then the run ends with `exitCode`.
[[noreturn]] void LeaveDoor(Door& door, int exitCode);
// The message on the local screen (and to the caller when `tellCaller`), DTR dropped, LeaveDoor(0).
[[noreturn]] void FatalExit(Door& door, std::string_view message, bool tellCaller);
// A send to the caller failed: he has hung up.
[[noreturn]] void EndForHangUpWhileSending(Door& door);
// The caller's time on the board is used up: the visit ends as on a lost carrier (what the last
// checkpoint saved stays), but the line is left up, since the BBS takes the caller back.
[[noreturn]] void EndForTimeUp(Door& door);
// The closing screen, the port given back (DTR stays up), exit code 0. `bbsName` is the board's
// name from the game configuration (at most 50 characters).
[[noreturn]] void ReturnToBbs(Door& door, std::string_view bbsName);

}  // namespace door
