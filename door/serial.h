#pragma once
// The serial port driver: the caller's UART programmed through the port bus, interrupt-driven
// reception into the receive ring, polled transmission with CTS flow control, carrier watch, DTR,
// and the door's ways out.

#include <cstdint>
#include <string_view>

#include "door/door.h"

namespace door {

void SerialOpen(Door& door);
void SerialReceiveHandler(Door& door);  // installed in the port's vector by SerialOpen
uint8_t SerialReadByte(Door& door);     // the oldest unread byte, 0 when none (or local)
bool CarrierLost(Door& door);
bool SerialSendByte(Door& door, uint8_t b);
bool SerialSendStoppable(Door& door, uint8_t b);
void SetDtr(Door& door, bool on);
void SerialRestoreVector(Door& door);
// The door kit's one way out: the port given back (its interrupt vector restored when it is open;
// DTR stays as it is), then the run ends with `exitCode`.
[[noreturn]] void LeaveDoor(Door& door, int exitCode);
// The message on the local screen (and to the caller when `tellCaller`), DTR dropped, LeaveDoor(0).
[[noreturn]] void FatalExit(Door& door, std::string_view message, bool tellCaller);

// The messages every hang-up and timeout path ends with.
inline constexpr std::string_view kSendHangupMessage =
    "Remote hangup detected while playing Bullvane. BBS now resetting.";
inline constexpr std::string_view kInactivityMessage =
    "Bullvane inactive for 120 seconds. Now disconnecting.";
inline constexpr std::string_view kKeyWaitHangupMessage =
    "Remote user hangup detected while playing Bullvane. BBS now reseting.";

}  // namespace door
