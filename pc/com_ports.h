#pragma once
// How the PC wires its serial ports: the I/O base address of each COM port's UART and the 8259
// request line its interrupt output drives. COM1 and COM3 share IRQ 4, COM2 and COM4 share IRQ 3.

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

struct ComPortWiring {
  uint16_t base;  // the UART's first register
  int irq;        // 0..7 on the 8259
};

constexpr int kComPortCount = 4;
constexpr std::array<ComPortWiring, kComPortCount> kComPorts = {{
    {0x3F8, 4},
    {0x2F8, 3},
    {0x3E8, 4},
    {0x2E8, 3},
}};

// The place of COM `com`, 1..kComPortCount, in a table kept per port.
constexpr size_t ComPortIndex(int com) { return static_cast<size_t>(com - 1); }

// COM `com`, 1..kComPortCount.
constexpr const ComPortWiring& ComPortWiringOf(int com) { return kComPorts[ComPortIndex(com)]; }

}  // namespace pc
