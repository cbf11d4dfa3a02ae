#pragma once
// What is plugged into a COM port on the Linux side: a tty device (a modem on a serial port, a USB
// adapter, a pseudo-terminal), the program's standard input and output, or an inherited descriptor.
// The UART model never sees a descriptor; the host loop moves bytes and modem lines through this
// five-call interface.

#include <poll.h>

#include <cstddef>
#include <cstdint>

namespace pc {

// The modem status inputs of a UART, as the far side drives them.
struct ModemLines {
  bool cts = false;
  bool dsr = false;
  bool ri = false;
  bool dcd = false;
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

  // For the host's idle wait only: a descriptor to poll for input, or -1.
  virtual int PollDescriptor() const { return -1; }

  // Housekeeping of an endpoint that queues in user space, called by the host loop at most once
  // per service interval: take in what the far side sent (as much as fits), hand queued output on,
  // look at the modem lines. Read, Write and Status then cost no system call.
  virtual void Service() {}
  // The descriptors the idle wait watches and for what (POLLIN while received bytes fit, POLLOUT
  // while output waits); fills at most `capacity` entries and returns how many. The default
  // watches PollDescriptor for input.
  virtual int WatchDescriptors(pollfd* fds, int capacity) const {
    const int fd = PollDescriptor();
    if (fd < 0 || capacity < 1) return 0;
    fds[0] = pollfd{fd, POLLIN, 0};
    return 1;
  }
  // What Read, Write and Status answer changes only in Service and in the calls that change the
  // line (SetModemControl, SetLineSettings, Drain): the host need not ask again in between.
  virtual bool ChangesOnlyWhenServiced() const { return false; }
  // Waits up to `timeoutMs` for queued output to reach the far side (none when it is gone).
  virtual void Drain(int timeoutMs) { (void)timeoutMs; }
  // The endpoint is the program's own standard input and output: the local console stays silent.
  virtual bool UsesStandardStreams() const { return false; }
};

}  // namespace pc
