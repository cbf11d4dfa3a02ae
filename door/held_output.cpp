// Output held back while the game lock is held, and sent in order once it is given back.

#include "door/held_output.h"

#include <vector>

#include "door/exits.h"
#include "door/serial.h"

namespace door {

void HoldOutput(Door& door) { door.held.holding = true; }

void SendHeldOutput(Door& door) {
  door.held.holding = false;
  std::vector<HeldOutput::Piece> pieces;
  pieces.swap(door.held.pieces);
  pc::Machine& machine = door.machine;
  for (const HeldOutput::Piece& piece : pieces) {
    switch (piece.kind) {
      case HeldOutput::Kind::kScreenByte:
        machine.ScreenWrite(static_cast<uint8_t>(piece.value));
        break;
      case HeldOutput::Kind::kScreenNewLine:
        machine.ScreenNewLine();
        break;
      case HeldOutput::Kind::kScreenClear:
        machine.ScreenClear();
        break;
      case HeldOutput::Kind::kScreenForeground:
        machine.ScreenSetForeground(piece.value);
        break;
      case HeldOutput::Kind::kScreenBackground:
        machine.ScreenSetBackground(piece.value);
        break;
      case HeldOutput::Kind::kCallerByte:
        if (!SerialSendByte(door, static_cast<uint8_t>(piece.value)))
          EndForHangUpWhileSending(door);
        break;
    }
  }
}

void DropHeldOutput(Door& door) noexcept {
  door.held.holding = false;
  door.held.pieces.clear();
}

}  // namespace door
