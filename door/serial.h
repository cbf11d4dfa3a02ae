#pragma once
// The serial port driver: the caller's UART programmed through the port bus, interrupt-driven
// reception into the receive ring, polled transmission with CTS flow control, carrier watch and
// DTR. The door's ways out are in door/exits.h.

#include <cstdint>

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
}  // namespace door
