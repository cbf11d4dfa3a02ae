#pragma once
// The door kit's state: one struct for the whole run, passed by reference to every operation of the
// kit. It knows the caller and the terminal, not the game.

#include <array>
#include <cstdint>
#include <string>

#include "real48/real48.h"
#include "pc/machine.h"

namespace door {

constexpr int kRingSize = 1024;

// Bytes received from the caller's modem, filled by the receive interrupt handler. Positions run
// 1..kRingSize (index 0 is unused) and advance from kRingSize back to 1.
struct ReceiveRing {
  std::array<uint8_t, kRingSize + 1> bytes{};
  uint16_t head = 1;   // next position to write (handler only)
  uint16_t tail = 1;   // next position to read (SerialReadByte only)
  uint16_t count = 0;  // unread bytes; the handler increases it, SerialReadByte decreases it
};

// Who is calling, from the BBS's drop file and command line.
struct CallerInfo {
  std::string CallerName;  // up to 25 characters: the player's name in the game
  bool Remote = false;     // on the serial port; off = a local session at the sysop's keyboard
  int PortNumber = 0;      // 1..9 as typed; 1..4 have a UART
};

struct Door {
  explicit Door(pc::Machine& m) : machine(m) {}

  pc::Machine& machine;
  CallerInfo caller;

  bool AnsiEnabled = false;       // colour sequences are sent and local colours applied
  bool LineFeedsEnabled = false;  // ExtraLineFeed produces a blank line
  bool OutputStopped = false;     // a stoppable listing was cut short with a space
  bool brightState = false;       // the last foreground sequence left the caller's terminal bold

  ReceiveRing ring;
  uint16_t base = 0;              // UART base address of the open port
  int irq = 0;                    // its interrupt request line
  bool portOpen = false;          // SerialOpen installed the handler
  pc::InterruptHandler savedVector;  // what the port's vector held before SerialOpen

  Real48 LastKeyTime;  // time of day (seconds) of the last key taken
};

}  // namespace door
