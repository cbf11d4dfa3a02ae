#include "pc/uart.h"

#include <array>

namespace pc {
namespace {

// The sources of a UART interrupt, highest priority first: IIR names the first that is pending.
struct InterruptSource {
  uint8_t enableBit;
  uint8_t iir;
};
constexpr std::array<InterruptSource, 4> kPriority = {{
    {kIerLineStatus, kIirLineStatus},
    {kIerReceivedData, kIirReceivedData},
    {kIerTransmitEmpty, kIirTransmitEmpty},
    {kIerModemStatus, kIirModemStatus},
}};

uint8_t LinesToMsr(const ModemLines& lines) {
  return (lines.cts ? kMsrCts : 0) | (lines.dsr ? kMsrDsr : 0) | (lines.ri ? kMsrRi : 0) |
         (lines.dcd ? kMsrDcd : 0);
}

}  // namespace

Uart::Uart() = default;

uint8_t Uart::PendingSource() const {
  for (const InterruptSource& source : kPriority) {
    if (!(ier_ & source.enableBit)) continue;
    bool active = false;
    switch (source.iir) {
      case kIirLineStatus:
        active = (lsr_ & kLsrErrors) != 0;
        break;
      case kIirReceivedData:
        active = (lsr_ & kLsrDataReady) != 0;
        break;
      case kIirTransmitEmpty:
        active = transmitInterrupt_;
        break;
      case kIirModemStatus:
        active = msrDeltas_ != 0;
        break;
    }
    if (active) return source.iir;
  }
  return kIirNonePending;
}

uint8_t Uart::ReadOther(uint8_t offset) {
  const bool latch = (lcr_ & kLcrDivisorLatch) != 0;
  switch (offset) {
    case uart_reg::kData:
      if (latch) return static_cast<uint8_t>(divisor_ & 0xFF);
      lsr_ &= static_cast<uint8_t>(~kLsrDataReady);
      return rbr_;
    case uart_reg::kInterruptEnable:
      if (latch) return static_cast<uint8_t>(divisor_ >> 8);
      return ier_;
    case uart_reg::kInterruptId: {
      const uint8_t iir = PendingSource();
      if (iir == kIirTransmitEmpty) transmitInterrupt_ = false;
      return iir;
    }
    case uart_reg::kLineControl:
      return lcr_;
    case uart_reg::kModemControl:
      return mcr_;
    case uart_reg::kScratch:
      return scratch_;
  }
  return 0xFF;
}

void Uart::WriteOther(uint8_t offset, uint8_t value) {
  const bool latch = (lcr_ & kLcrDivisorLatch) != 0;
  switch (offset) {
    case uart_reg::kData:
      if (latch) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
        formatChanged_ = true;
        return;
      }
      thr_ = value;
      transmitInterrupt_ = false;
      lsr_ &= static_cast<uint8_t>(~(kLsrTransmitEmpty | kLsrTransmitterIdle));
      if (mcr_ & kMcrLoop) {
        // Loopback: the byte goes straight back into the receiver.
        if (lsr_ & kLsrDataReady) lsr_ |= kLsrOverrun;
        rbr_ = value;
        lsr_ |= kLsrDataReady;
        TransmitTaken();
      }
      return;
    case uart_reg::kInterruptEnable: {
      if (latch) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
        formatChanged_ = true;
        return;
      }
      const uint8_t before = ier_;
      ier_ = value & kIerWritable;
      // The 8250 raises the transmit interrupt at once when it is enabled with THR empty.
      if (!(before & kIerTransmitEmpty) && (ier_ & kIerTransmitEmpty) &&
          (lsr_ & kLsrTransmitEmpty)) {
        transmitInterrupt_ = true;
      }
      return;
    }
    case uart_reg::kInterruptId:
      return;  // read only on the 8250/16450
    case uart_reg::kLineControl: {
      if ((value & kLcrFormatMask) != (lcr_ & kLcrFormatMask)) formatChanged_ = true;
      const bool latchCleared = latch && !(value & kLcrDivisorLatch);
      lcr_ = value;
      if (latchCleared && formatChanged_) {
        formatChanged_ = false;
        settingsPending_ = true;
      }
      return;
    }
    case uart_reg::kModemControl:
      mcr_ = value & kMcrWritable;
      if (mcr_ & kMcrLoop) {
        LoopbackInputs();
      } else {
        SetModemInputs(external_);
      }
      return;
    case uart_reg::kLineStatus:
    case uart_reg::kModemStatus:
      return;  // status registers follow the line; writes do not change them
    case uart_reg::kScratch:
      scratch_ = value;
      return;
  }
}

void Uart::Receive(uint8_t byte) {
  if (lsr_ & kLsrDataReady) lsr_ |= kLsrOverrun;
  rbr_ = byte;
  lsr_ |= kLsrDataReady;
}

void Uart::SetModemInputs(const ModemLines& lines, bool initial) {
  external_ = lines;
  if (mcr_ & kMcrLoop) return;
  const uint8_t now = LinesToMsr(lines);
  if (initial) {
    msrLines_ = now;
    return;
  }
  const uint8_t changed = now ^ msrLines_;
  if (changed & kMsrCts) msrDeltas_ |= kMsrDeltaCts;
  if (changed & kMsrDsr) msrDeltas_ |= kMsrDeltaDsr;
  if ((msrLines_ & kMsrRi) && !(now & kMsrRi)) msrDeltas_ |= kMsrTrailingRi;
  if (changed & kMsrDcd) msrDeltas_ |= kMsrDeltaDcd;
  msrLines_ = now;
}

void Uart::LoopbackInputs() {
  // In loopback the modem outputs drive the modem inputs: RTS->CTS, DTR->DSR, OUT1->RI, OUT2->DCD.
  const ModemLines looped{.cts = (mcr_ & kMcrRts) != 0,
                          .dsr = (mcr_ & kMcrDtr) != 0,
                          .ri = (mcr_ & kMcrOut1) != 0,
                          .dcd = (mcr_ & kMcrOut2) != 0};
  const ModemLines outside = external_;
  mcr_ &= static_cast<uint8_t>(~kMcrLoop);
  SetModemInputs(looped);
  mcr_ |= kMcrLoop;
  external_ = outside;
}

LineSettings Uart::Settings() const {
  LineSettings settings;
  settings.divisor = divisor_;
  settings.dataBits = 5 + (lcr_ & kLcrWordLengthMask);
  settings.twoStopBits = (lcr_ & kLcrTwoStopBits) != 0;
  if (!(lcr_ & kLcrParityEnable)) {
    settings.parity = Parity::kNone;
  } else if (lcr_ & kLcrStickParity) {
    // Stick parity: the parity bit is always 1 with odd selected, always 0 with even.
    settings.parity = (lcr_ & kLcrEvenParity) ? Parity::kSpace : Parity::kMark;
  } else {
    settings.parity = (lcr_ & kLcrEvenParity) ? Parity::kEven : Parity::kOdd;
  }
  return settings;
}

std::optional<LineSettings> Uart::TakeSettingsChange() {
  if (!settingsPending_) return std::nullopt;
  settingsPending_ = false;
  return Settings();
}

}  // namespace pc
