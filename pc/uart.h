#pragma once
// An 8250/16450 UART as the PC sees it through eight I/O ports: registers only, no host effects.
// The host loop feeds received bytes and the modem inputs in, takes transmitted bytes and line
// settings out, and reads the interrupt output that goes to the 8259.

#include <cstdint>
#include <optional>

#include "pc/line.h"

namespace pc {

// Register offsets from the base address.
namespace uart_reg {
constexpr uint8_t kData = 0;             // RBR (read) / THR (write); divisor low byte with DLAB
constexpr uint8_t kInterruptEnable = 1;  // IER; divisor high byte with DLAB
constexpr uint8_t kInterruptId = 2;      // IIR (read only)
constexpr uint8_t kLineControl = 3;      // LCR
constexpr uint8_t kModemControl = 4;     // MCR
constexpr uint8_t kLineStatus = 5;       // LSR
constexpr uint8_t kModemStatus = 6;      // MSR
constexpr uint8_t kScratch = 7;          // SCR (16450)
constexpr uint8_t kPortCount = 8;
constexpr uint8_t kDivisorLow = 0;   // with DLAB set
constexpr uint8_t kDivisorHigh = 1;  // with DLAB set
}  // namespace uart_reg

// IER bits.
constexpr uint8_t kIerReceivedData = 0x01;
constexpr uint8_t kIerTransmitEmpty = 0x02;
constexpr uint8_t kIerLineStatus = 0x04;
constexpr uint8_t kIerModemStatus = 0x08;
constexpr uint8_t kIerWritable = 0x0F;

// IIR values: bit 0 clear while an interrupt is pending, bits 1..2 name the source.
constexpr uint8_t kIirNonePending = 0x01;
constexpr uint8_t kIirLineStatus = 0x06;
constexpr uint8_t kIirReceivedData = 0x04;
constexpr uint8_t kIirTransmitEmpty = 0x02;
constexpr uint8_t kIirModemStatus = 0x00;

// LCR bits.
constexpr uint8_t kLcrWordLengthMask = 0x03;  // data bits - 5
constexpr uint8_t kLcrTwoStopBits = 0x04;     // 1.5 with 5 data bits
constexpr uint8_t kLcrParityEnable = 0x08;
constexpr uint8_t kLcrEvenParity = 0x10;
constexpr uint8_t kLcrStickParity = 0x20;
constexpr uint8_t kLcrBreak = 0x40;
constexpr uint8_t kLcrDivisorLatch = 0x80;  // DLAB
constexpr uint8_t kLcrFormatMask = 0x3F;    // the bits that make up the line format

// MCR bits.
constexpr uint8_t kMcrDtr = 0x01;
constexpr uint8_t kMcrRts = 0x02;
constexpr uint8_t kMcrOut1 = 0x04;
constexpr uint8_t kMcrOut2 = 0x08;  // gates the interrupt output to the 8259 on a PC
constexpr uint8_t kMcrLoop = 0x10;
constexpr uint8_t kMcrWritable = 0x1F;

// LSR bits.
constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrOverrun = 0x02;
constexpr uint8_t kLsrParityError = 0x04;
constexpr uint8_t kLsrFramingError = 0x08;
constexpr uint8_t kLsrBreak = 0x10;
constexpr uint8_t kLsrTransmitEmpty = 0x20;    // THRE
constexpr uint8_t kLsrTransmitterIdle = 0x40;  // TEMT
constexpr uint8_t kLsrErrors = kLsrOverrun | kLsrParityError | kLsrFramingError | kLsrBreak;

// MSR bits: deltas in the low nibble (cleared by reading the register), lines in the high nibble.
constexpr uint8_t kMsrDeltaCts = 0x01;
constexpr uint8_t kMsrDeltaDsr = 0x02;
constexpr uint8_t kMsrTrailingRi = 0x04;  // RI went from on to off
constexpr uint8_t kMsrDeltaDcd = 0x08;
constexpr uint8_t kMsrCts = 0x10;
constexpr uint8_t kMsrDsr = 0x20;
constexpr uint8_t kMsrRi = 0x40;
constexpr uint8_t kMsrDcd = 0x80;
constexpr uint8_t kMsrDeltas = 0x0F;

class Uart {
 public:
  Uart();

  // The CPU side: one of the eight ports (offset 0..7 from the base). The door reads the status
  // registers around every byte it sends, so those two are read inline.
  uint8_t Read(uint8_t offset);
  // A byte written to THR (every byte the door sends) is taken inline as well.
  void Write(uint8_t offset, uint8_t value);

  // The host side: the receiver takes a byte only while it holds none (the host never overruns it).
  bool ReceiverFull() const { return (lsr_ & kLsrDataReady) != 0; }
  void Receive(uint8_t byte);
  // A byte written to THR that the line has not accepted yet.
  bool TransmitPending() const { return (lsr_ & kLsrTransmitEmpty) == 0; }
  uint8_t PendingTransmit() const { return thr_; }
  // The line accepted the pending byte: THRE set again.
  void TransmitTaken() {
    lsr_ |= kLsrTransmitEmpty | kLsrTransmitterIdle;
    if (ier_ & kIerTransmitEmpty) transmitInterrupt_ = true;
  }
  // The modem inputs; a change sets the delta bits as the 8250 does. `initial` sets the lines
  // without deltas (the state found when the port is first used).
  void SetModemInputs(const ModemLines& lines, bool initial = false);

  // The interrupt output as the PC wires it: a pending source while OUT2 is on. Asked on every
  // call into the machine, so it is worked out here rather than through PendingSource.
  bool InterruptRequest() const {
    if (!(mcr_ & kMcrOut2)) return false;
    return ((ier_ & kIerLineStatus) && (lsr_ & kLsrErrors)) ||
           ((ier_ & kIerReceivedData) && (lsr_ & kLsrDataReady)) ||
           ((ier_ & kIerTransmitEmpty) && transmitInterrupt_) ||
           ((ier_ & kIerModemStatus) && msrDeltas_ != 0);
  }
  uint8_t PendingSource() const;  // an IIR value

  uint8_t modemControl() const { return mcr_; }
  bool dtr() const { return (mcr_ & kMcrDtr) != 0; }
  bool rts() const { return (mcr_ & kMcrRts) != 0; }
  // The line format as LCR and the divisor latch describe it now.
  LineSettings Settings() const;
  // New line settings: the format or divisor changed and DLAB has been cleared since.
  std::optional<LineSettings> TakeSettingsChange();

 private:
  uint8_t ModemStatus() const { return msrLines_ | msrDeltas_; }
  uint8_t ReadOther(uint8_t offset);  // every register but the two status registers
  // Every write but a byte to THR outside the divisor latch and loopback.
  void WriteOther(uint8_t offset, uint8_t value);
  void LoopbackInputs();

  uint8_t rbr_ = 0;
  uint8_t thr_ = 0;
  uint8_t ier_ = 0;
  uint8_t lcr_ = 0;
  uint8_t mcr_ = 0;
  uint8_t lsr_ = kLsrTransmitEmpty | kLsrTransmitterIdle;
  uint8_t msrLines_ = 0;   // the high nibble: the lines as the UART sees them
  uint8_t msrDeltas_ = 0;  // the low nibble
  uint8_t scratch_ = 0;
  uint16_t divisor_ = 0;
  ModemLines external_;             // what the far side drives (kept while loopback hides it)
  bool transmitInterrupt_ = false;  // THRE interrupt latched until IIR is read or THR written
  bool formatChanged_ = false;
  bool settingsPending_ = false;
};

inline uint8_t Uart::Read(uint8_t offset) {
  if (offset == uart_reg::kLineStatus) {
    const uint8_t value = lsr_;
    lsr_ &= static_cast<uint8_t>(~kLsrErrors);
    return value;
  }
  if (offset == uart_reg::kModemStatus) {
    const uint8_t value = ModemStatus();
    msrDeltas_ = 0;
    return value;
  }
  return ReadOther(offset);
}

inline void Uart::Write(uint8_t offset, uint8_t value) {
  if (offset != uart_reg::kData || (lcr_ & kLcrDivisorLatch) || (mcr_ & kMcrLoop)) {
    return WriteOther(offset, value);
  }
  thr_ = value;
  transmitInterrupt_ = false;
  lsr_ &= static_cast<uint8_t>(~(kLsrTransmitEmpty | kLsrTransmitterIdle));
}

}  // namespace pc
