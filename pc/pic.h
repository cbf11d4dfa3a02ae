#pragma once
// The PC's 8259 interrupt controller, as the door programs it: the mask register at 0x21, the
// request and in-service registers, and the end-of-interrupt command at 0x20. Registers only.
// Request lines are level inputs: a line stays requested while its device holds it up.

#include <cstdint>

namespace pc {

constexpr uint16_t kPicCommandPort = 0x20;
constexpr uint16_t kPicMaskPort = 0x21;
constexpr uint8_t kPicIrqCount = 8;
constexpr uint8_t kPicVectorBase = 8;  // IRQ n uses vector n + 8

// Command bytes written to port 0x20.
constexpr uint8_t kPicInitialize = 0x10;      // ICW1 (bit 4): not modelled, ignored
constexpr uint8_t kPicOcw3 = 0x08;            // OCW3 when bits 4..3 are 01
constexpr uint8_t kPicReadIrr = 0x02;         // OCW3: port 0x20 reads IRR ...
constexpr uint8_t kPicReadIsr = 0x03;         // ... or ISR
constexpr uint8_t kPicEndOfInterrupt = 0x20;  // OCW2 non-specific EOI
constexpr uint8_t kPicSpecificEoi = 0x60;     // OCW2 specific EOI, IRQ in bits 0..2

class Pic {
 public:
  uint8_t Read(uint16_t port);
  void Write(uint16_t port, uint8_t value);

  // The host side: the level of request line `irq`.
  void SetRequest(int irq, bool level);
  // The IRQ the CPU would take now: requested, not masked, and no request of the same or a higher
  // priority in service (IRQ 0 is the highest). Requests in `skip` count as absent. -1 when none.
  int PendingIrq(uint8_t skip = 0) const;
  void Acknowledge(int irq);  // the CPU takes the interrupt: the IRQ goes in service

  uint8_t mask() const { return imr_; }
  uint8_t inService() const { return isr_; }
  uint8_t requests() const { return irr_; }

 private:
  // As the BIOS leaves it: timer, keyboard, cascade and floppy open, the serial lines masked.
  uint8_t imr_ = 0xB8;
  uint8_t irr_ = 0;
  uint8_t isr_ = 0;
  bool readIsr_ = false;
};

}  // namespace pc
