// The serial port driver. Every register access goes through the machine's port bus in the order
// the PC's UART and interrupt controller expect; a local session touches no port, vector or mask.

#include "door/serial.h"

#include <cstdio>
#include <optional>
#include <string>

#include "door/exits.h"
#include "door/input.h"
#include "door/sysop_note.h"
#include "pc/com_ports.h"
#include "pc/pic.h"
#include "pc/uart.h"

namespace door {
namespace {

// What the driver writes to the UART's registers.
constexpr uint8_t kInterruptsWhileOpening =
    pc::kIerReceivedData | pc::kIerLineStatus | pc::kIerModemStatus;
constexpr uint8_t kModemControlOpen = pc::kMcrDtr | pc::kMcrRts | pc::kMcrOut2;
// Written to the modem status register, which is read only: the UART ignores it.
constexpr uint8_t kModemStatusWrittenOnOpen = 0x80;

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kSpace = 0x20;

uint16_t NextPosition(uint16_t position) { return position == kRingSize ? 1 : position + 1; }

uint8_t VectorOf(const Door& door) {
  return static_cast<uint8_t>(door.port.irq + pc::kPicVectorBase);
}

uint8_t ReadRegister(Door& door, uint8_t offset) {
  return door.machine.PortIn(static_cast<uint16_t>(door.port.base + offset));
}

void WriteRegister(Door& door, uint8_t offset, uint8_t value) {
  door.machine.PortOut(static_cast<uint16_t>(door.port.base + offset), value);
}

// The transmit holding register is empty and the modem lets us send (CTS).
bool PortReady(Door& door) {
  const uint8_t lineStatus = ReadRegister(door, pc::uart_reg::kLineStatus);
  const uint8_t modemStatus = ReadRegister(door, pc::uart_reg::kModemStatus);
  const bool transmitEmpty = (lineStatus & pc::kLsrTransmitEmpty) != 0;
  const bool clearToSend = (modemStatus & pc::kMsrCts) != 0;
  return transmitEmpty && clearToSend;
}

// The BBS closed the caller's terminal or wants the door gone: treated like a lost carrier, but
// only once a send has nothing better to do than wait.
bool HangupSignalled(Door& door) { return door.machine.HangupSignalled(); }

// A send wait that began at `sinceMs` (monotonic) has lasted as long as the inactivity limit: the
// caller stays connected but reads nothing, and would hold the game (and every other node) for
// ever. The visit ends as on a lost carrier.
void EndIfStalled(Door& door, int64_t sinceMs) {
  if (door.machine.MonotonicMs() - sinceMs < kInactivityLimitMs) return;
  door.visitLog.ending = Ending::kStalled;
  FatalExit(door, kSendHangupMessage, false);
}

// Waits until the port is ready; false when the carrier went (or a hang-up signal came) first.
bool WaitUntilReady(Door& door) {
  if (PortReady(door)) return true;
  const int64_t sinceMs = door.machine.MonotonicMs();
  while (true) {
    if (PortReady(door)) return true;
    if (CarrierLost(door) || HangupSignalled(door)) return false;
    EndIfStalled(door, sinceMs);
  }
}

// A port digit above 4 passes the command line but has no UART: tell the sysop which port it was
// and leave without touching any hardware.
[[noreturn]] void NoSuchPort(Door& door) {
  const std::string message = "COM" + std::to_string(door.caller.PortNumber) +
                              " Has No Serial Port: Please Use COM1 To COM4...";
  for (char ch : message) door.machine.ScreenWrite(static_cast<uint8_t>(ch));
  door.machine.ScreenNewLine();
  NoteRefusal(door, Refusal::kNoSerialPort);
  TellSysopOfRefusal(door, "COM" + std::to_string(door.caller.PortNumber) +
                               " has no serial port (COM1 to COM4 are supported)");
  LeaveDoor(door, 0);
}

}  // namespace

void SerialOpen(Door& door) {
  if (!door.caller.Remote) return;
  if (door.caller.PortNumber < 1 || door.caller.PortNumber > pc::kComPortCount) {
    NoSuchPort(door);
  }
  pc::Machine& machine = door.machine;

  door.OutputStopped = false;
  door.port.ring = ReceiveRing{};

  const pc::ComPortWiring& wiring = pc::ComPortWiringOf(door.caller.PortNumber);
  door.port.base = wiring.base;
  door.port.irq = wiring.irq;

  machine.DisableInterrupts();
  WriteRegister(door, pc::uart_reg::kInterruptEnable, kInterruptsWhileOpening);
  ReadRegister(door, pc::uart_reg::kModemControl);
  ReadRegister(door, pc::uart_reg::kLineStatus);
  ReadRegister(door, pc::uart_reg::kData);
  ReadRegister(door, pc::uart_reg::kInterruptId);

  door.port.savedVector = machine.GetVector(VectorOf(door));
  machine.SetVector(VectorOf(door), [&door] { SerialReceiveHandler(door); });
  door.port.open = true;

  const uint8_t mask = machine.PortIn(pc::kPicMaskPort);
  machine.PortOut(pc::kPicMaskPort, static_cast<uint8_t>(mask & ~(1u << door.port.irq)));
  machine.PortIn(pc::kPicMaskPort);

  ReadRegister(door, pc::uart_reg::kLineControl);
  machine.EnableInterrupts();

  WriteRegister(door, pc::uart_reg::kInterruptEnable, pc::kIerReceivedData);
  WriteRegister(door, pc::uart_reg::kModemControl, kModemControlOpen);
  WriteRegister(door, pc::uart_reg::kModemStatus, kModemStatusWrittenOnOpen);
}

void SerialReceiveHandler(Door& door) {
  pc::Machine& machine = door.machine;
  machine.EnableInterrupts();
  ReceiveRing& ring = door.port.ring;
  if (ring.count < kRingSize) {
    ring.bytes[ring.head] = ReadRegister(door, pc::uart_reg::kData);
    ring.head = NextPosition(ring.head);
    ++ring.count;
  }
  // A byte that finds the ring full stays in the UART; its request stands, so it is taken at a
  // later interrupt once SerialReadByte has made room.
  machine.DisableInterrupts();
  machine.PortOut(pc::kPicCommandPort, pc::kPicEndOfInterrupt);
}

uint8_t SerialReadByte(Door& door) {
  ReceiveRing& ring = door.port.ring;
  if (!door.caller.Remote || ring.count == 0) return 0;
  const uint8_t b = ring.bytes[ring.tail];
  ring.tail = NextPosition(ring.tail);
  // The handler increases the count: decrease it with interrupts off so no increase is lost.
  pc::Machine& machine = door.machine;
  const bool interruptsWereEnabled = machine.InterruptsEnabled();
  machine.DisableInterrupts();
  --ring.count;
  if (interruptsWereEnabled) machine.EnableInterrupts();
  return b;
}

bool CarrierLost(Door& door) {
  if (!door.caller.Remote) return false;
  return (ReadRegister(door, pc::uart_reg::kModemStatus) & pc::kMsrDcd) == 0;
}

bool SerialSendByte(Door& door, uint8_t b) {
  if (!door.caller.Remote) return true;
  const bool ready = WaitUntilReady(door);
  if (ready) WriteRegister(door, pc::uart_reg::kData, b);
  return ready && !CarrierLost(door) && !HangupSignalled(door);
}

bool SerialSendStoppable(Door& door, uint8_t b) {
  if (door.OutputStopped || !door.caller.Remote) return true;
  bool ready = false;
  bool spaceSeen = false;
  // When the wait began: read only once the port has been found busy, since a port that is ready
  // at once (nearly every byte) has not waited at all.
  std::optional<int64_t> sinceMs;
  while (true) {
    ready = PortReady(door);
    if (!door.OutputStopped) {
      const uint8_t typed = SerialReadByte(door);
      if (typed == kSpace) {
        door.OutputStopped = true;
        spaceSeen = true;
        door.machine.ScreenNewLine();
        SerialSendByte(door, kCarriageReturn);
        SerialSendByte(door, kLineFeed);
      }
    }
    if (CarrierLost(door) || HangupSignalled(door) || ready || door.OutputStopped) break;
    if (!sinceMs) sinceMs = door.machine.MonotonicMs();
    EndIfStalled(door, *sinceMs);
  }
  // The CR LF just sent occupy the transmitter: b waits for it again rather than overwrite the LF.
  if (ready && spaceSeen) ready = WaitUntilReady(door);
  if (ready) WriteRegister(door, pc::uart_reg::kData, b);
  return !CarrierLost(door) && !HangupSignalled(door);
}

void SetDtr(Door& door, bool on) {
  if (!door.caller.Remote || !door.port.open) return;
  const uint8_t control = ReadRegister(door, pc::uart_reg::kModemControl);
  WriteRegister(door, pc::uart_reg::kModemControl,
                on ? static_cast<uint8_t>(control | pc::kMcrDtr)
                   : static_cast<uint8_t>(control & ~pc::kMcrDtr));
}

void SerialRestoreVector(Door& door) {
  if (!door.caller.Remote || !door.port.open) return;
  door.machine.SetVector(VectorOf(door), door.port.savedVector);
}

}  // namespace door
