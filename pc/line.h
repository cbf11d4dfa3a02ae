#pragma once
// What is plugged into a COM port on the Linux side: a tty device (a modem on a serial port, a USB
// adapter, a pseudo-terminal), the program's standard input and output, or an inherited descriptor.
// The UART model never sees a descriptor; the host loop moves bytes and modem lines through this
// five-call interface. A line whose calls only touch queues in user space also has the host-side
// calls of pc/queued_endpoint.h, which the host loop uses to move those queues to and from Linux.

#include <cstddef>
#include <cstdint>

namespace pc {

// The modem status inputs of a UART, as the far side drives them.
struct ModemLines {
  bool cts = false;
  bool dsr = false;
  bool ri = false;
  bool dcd = false;
  bool operator==(const ModemLines&) const = default;
};

enum class Parity { kNone, kOdd, kEven, kMark, kSpace };

// A line format as the UART's line control register and divisor latch describe it.
struct LineSettings {
  uint16_t divisor = 0;  // bits per second = 115200 / divisor; 0 = the latch was never written
  int dataBits = 8;      // 5..8
  Parity parity = Parity::kNone;
  bool twoStopBits = false;  // with 5 data bits the UART sends one and a half
};

class Line {
 public:
  virtual ~Line() = default;
  // Takes up to `capacity` received bytes; returns how many (0 when none are waiting).
  virtual size_t Read(uint8_t* buffer, size_t capacity) = 0;
  // Offers bytes to the far side; returns how many it accepted (0 when it cannot take more now).
  virtual size_t Write(const uint8_t* bytes, size_t count) = 0;
  // The modem status lines as they are now; a vanished far side shows as dcd false.
  virtual ModemLines Status() = 0;
  virtual void SetModemControl(bool dtr, bool rts) = 0;
  virtual void SetLineSettings(const LineSettings& settings) = 0;
};

}  // namespace pc
