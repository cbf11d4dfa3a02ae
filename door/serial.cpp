// The serial port driver. Every register access goes through the machine's port bus in the order the
// PC's UART and interrupt controller expect; a local session touches no port, vector or mask.

#include "door/serial.h"

#include <array>
#include <cstdio>
#include <string>

namespace door {
namespace {

// Port tables, by port number 1..4.
constexpr std::array<uint16_t, 5> kBaseByPort = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::array<int, 5> kIrqByPort = {0, 4, 3, 4, 3};
constexpr int kFirstIrqVector = 8;  // IRQ n interrupts through vector n + 8

// UART registers, as offsets from the base address (divisor latch access bit clear).
constexpr uint16_t kReceiveBuffer = 0;  // read: receive buffer; write: transmit holding register
constexpr uint16_t kTransmitHolding = 0;
constexpr uint16_t kInterruptEnable = 1;
constexpr uint16_t kInterruptId = 2;
constexpr uint16_t kLineControl = 3;
constexpr uint16_t kModemControl = 4;
constexpr uint16_t kLineStatus = 5;
constexpr uint16_t kModemStatus = 6;

constexpr uint8_t kLineStatusTransmitEmpty = 0x20;
constexpr uint8_t kModemStatusCts = 0x10;
constexpr uint8_t kModemStatusDcd = 0x80;
constexpr uint8_t kModemControlDtr = 0x01;
constexpr uint8_t kModemControlDtrRtsOut2 = 0x0B;
constexpr uint8_t kInterruptEnableWhileOpening = 0x0D;
constexpr uint8_t kInterruptEnableReceivedData = 0x01;
constexpr uint8_t kModemStatusWriteOnOpen = 0x80;

// The 8259 interrupt controller.
constexpr uint16_t kPicCommand = 0x20;
constexpr uint16_t kPicMask = 0x21;
constexpr uint8_t kEndOfInterrupt = 0x20;

constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kSpace = 0x20;

uint16_t NextPosition(uint16_t position) { return position == kRingSize ? 1 : position + 1; }

uint8_t VectorOf(const Door& door) { return static_cast<uint8_t>(door.irq + kFirstIrqVector); }

uint8_t ReadRegister(Door& door, uint16_t offset) {
  return door.machine.PortIn(static_cast<uint16_t>(door.base + offset));
}

void WriteRegister(Door& door, uint16_t offset, uint8_t value) {
  door.machine.PortOut(static_cast<uint16_t>(door.base + offset), value);
}

// The transmit holding register is empty and the modem lets us send (CTS).
bool PortReady(Door& door) {
  const bool transmitEmpty = (ReadRegister(door, kLineStatus) & kLineStatusTransmitEmpty) != 0;
  const bool clearToSend = (ReadRegister(door, kModemStatus) & kModemStatusCts) != 0;
  return transmitEmpty && clearToSend;
}

// The BBS closed the caller's terminal or wants the door gone: treated like a lost carrier, but only
// once a send has nothing better to do than wait.
bool HangupSignalled(Door& door) { return door.machine.HangupSignalled(); }

// Waits until the port is ready; false when the carrier went (or a hang-up signal came) first.
bool WaitUntilReady(Door& door) {
  while (true) {
    if (PortReady(door)) return true;
    if (CarrierLost(door) || HangupSignalled(door)) return false;
  }
}

// A port digit above 4 passes the command line but has no UART: tell the sysop which port it was
// and leave without touching any hardware.
[[noreturn]] void NoSuchPort(Door& door) {
  const std::string message = "COM" + std::to_string(door.caller.PortNumber) +
                              " Has No Serial Port: Please Use COM1 To COM4...";
  for (char ch : message) door.machine.ScreenWrite(static_cast<uint8_t>(ch));
  door.machine.ScreenNewLine();
  std::fprintf(stderr, "Bullvane: COM%d has no serial port (COM1 to COM4 are supported)\n",
               door.caller.PortNumber);
  std::fflush(stderr);
  door.machine.Exit(0);
}

}  // namespace

void SerialOpen(Door& door) {
  if (!door.caller.Remote) return;
  if (door.caller.PortNumber < 1 || door.caller.PortNumber >= static_cast<int>(kBaseByPort.size())) {
    NoSuchPort(door);
  }
  pc::Machine& machine = door.machine;

  door.OutputStopped = false;
  door.ring = ReceiveRing{};

  door.base = kBaseByPort[door.caller.PortNumber];
  door.irq = kIrqByPort[door.caller.PortNumber];

  machine.DisableInterrupts();
  WriteRegister(door, kInterruptEnable, kInterruptEnableWhileOpening);
  ReadRegister(door, kModemControl);
  ReadRegister(door, kLineStatus);
  ReadRegister(door, kReceiveBuffer);
  ReadRegister(door, kInterruptId);

  door.savedVector = machine.GetVector(VectorOf(door));
  machine.SetVector(VectorOf(door), [&door] { SerialReceiveHandler(door); });
  door.portOpen = true;

  const uint8_t mask = machine.PortIn(kPicMask);
  machine.PortOut(kPicMask, static_cast<uint8_t>(mask & ~(1u << door.irq)));
  machine.PortIn(kPicMask);

  ReadRegister(door, kLineControl);
  machine.EnableInterrupts();

  WriteRegister(door, kInterruptEnable, kInterruptEnableReceivedData);
  WriteRegister(door, kModemControl, kModemControlDtrRtsOut2);
  WriteRegister(door, kModemStatus, kModemStatusWriteOnOpen);
}

void SerialReceiveHandler(Door& door) {
  pc::Machine& machine = door.machine;
  machine.EnableInterrupts();
  ReceiveRing& ring = door.ring;
  if (ring.count < kRingSize) {
    ring.bytes[ring.head] = ReadRegister(door, kReceiveBuffer);
    ring.head = NextPosition(ring.head);
    ++ring.count;
  }
  // A byte that finds the ring full stays in the UART; its request stands, so it is taken at a later
  // interrupt once SerialReadByte has made room.
  machine.DisableInterrupts();
  machine.PortOut(kPicCommand, kEndOfInterrupt);
}

uint8_t SerialReadByte(Door& door) {
  ReceiveRing& ring = door.ring;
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
  return (ReadRegister(door, kModemStatus) & kModemStatusDcd) == 0;
}

bool SerialSendByte(Door& door, uint8_t b) {
  if (!door.caller.Remote) return true;
  const bool ready = WaitUntilReady(door);
  if (ready) WriteRegister(door, kTransmitHolding, b);
  return ready && !CarrierLost(door) && !HangupSignalled(door);
}

bool SerialSendStoppable(Door& door, uint8_t b) {
  if (door.OutputStopped || !door.caller.Remote) return true;
  bool ready = false;
  bool spaceSeen = false;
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
  }
  // The CR LF just sent occupy the transmitter: b waits for it again rather than overwrite the LF.
  if (ready && spaceSeen) ready = WaitUntilReady(door);
  if (ready) WriteRegister(door, kTransmitHolding, b);
  return !CarrierLost(door) && !HangupSignalled(door);
}

void SetDtr(Door& door, bool on) {
  if (!door.caller.Remote || !door.portOpen) return;
  const uint8_t control = ReadRegister(door, kModemControl);
  WriteRegister(door, kModemControl,
                on ? static_cast<uint8_t>(control | kModemControlDtr)
                   : static_cast<uint8_t>(control & ~kModemControlDtr));
}

void SerialRestoreVector(Door& door) {
  if (!door.caller.Remote || !door.portOpen) return;
  door.machine.SetVector(VectorOf(door), door.savedVector);
}

void FatalExit(Door& door, std::string_view message, bool tellCaller) {
  pc::Machine& machine = door.machine;
  machine.ScreenClear();
  for (char ch : message) machine.ScreenWrite(static_cast<uint8_t>(ch));
  if (tellCaller) {
    SerialSendByte(door, kFormFeed);
    for (char ch : message) SerialSendByte(door, static_cast<uint8_t>(ch));
  }
  SetDtr(door, false);
  SerialRestoreVector(door);
  machine.Exit(0);
}

}  // namespace door
