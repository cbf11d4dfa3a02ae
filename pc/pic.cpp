#include "pc/pic.h"

namespace pc {

uint8_t Pic::Read(uint16_t port) {
  if (port == kPicMaskPort) return imr_;
  return readIsr_ ? isr_ : irr_;
}

void Pic::Write(uint16_t port, uint8_t value) {
  if (port == kPicMaskPort) {
    imr_ = value;
    return;
  }
  if (value & kPicInitialize) return;
  if ((value & 0x18) == kPicOcw3) {
    if ((value & 0x03) == kPicReadIrr) readIsr_ = false;
    if ((value & 0x03) == kPicReadIsr) readIsr_ = true;
    return;
  }
  if ((value & 0xE0) == kPicSpecificEoi) {
    isr_ &= static_cast<uint8_t>(~(1u << (value & 0x07)));
  } else if ((value & 0xE0) == kPicEndOfInterrupt) {
    // Non-specific: ends the highest-priority interrupt in service.
    for (int irq = 0; irq < kPicIrqCount; ++irq) {
      if (isr_ & (1u << irq)) {
        isr_ &= static_cast<uint8_t>(~(1u << irq));
        break;
      }
    }
  }
}

void Pic::SetRequest(int irq, bool level) {
  const uint8_t bit = static_cast<uint8_t>(1u << irq);
  irr_ = level ? (irr_ | bit) : (irr_ & ~bit);
}

int Pic::PendingIrq(uint8_t skip) const {
  for (int irq = 0; irq < kPicIrqCount; ++irq) {
    const uint8_t bit = static_cast<uint8_t>(1u << irq);
    if (isr_ & bit) return -1;  // this one and everything below it waits for its EOI
    if ((irr_ & bit) && !(imr_ & bit) && !(skip & bit)) return irq;
  }
  return -1;
}

void Pic::Acknowledge(int irq) { isr_ |= static_cast<uint8_t>(1u << irq); }

}  // namespace pc
