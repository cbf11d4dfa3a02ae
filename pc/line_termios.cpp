#include "pc/line_termios.h"

#include <array>

#include "pc/descriptor.h"

namespace pc {
namespace {

struct StandardRate {
  uint32_t bitsPerSecond;
  speed_t code;
};
constexpr std::array<StandardRate, 17> kStandardRates = {{
    {50, B50},
    {75, B75},
    {110, B110},
    {134, B134},
    {150, B150},
    {200, B200},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
}};

constexpr std::array<tcflag_t, 4> kWordLength = {CS5, CS6, CS7, CS8};

tcflag_t ParityFlags(Parity parity) {
  switch (parity) {
    case Parity::kNone:
      return 0;
    case Parity::kOdd:
      return PARENB | PARODD;
    case Parity::kEven:
      return PARENB;
    case Parity::kMark:
      return PARENB | CMSPAR | PARODD;  // stick parity, bit always 1
    case Parity::kSpace:
      return PARENB | CMSPAR;  // stick parity, bit always 0
  }
  return 0;
}

}  // namespace

TermiosLine MapLineSettings(const LineSettings& settings) {
  TermiosLine line;
  line.cflagClear = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | HUPCL;
  const int dataBits = settings.dataBits < 5 ? 5 : settings.dataBits > 8 ? 8 : settings.dataBits;
  line.cflagSet = kWordLength[static_cast<size_t>(dataBits - 5)] | ParityFlags(settings.parity);
  // Two stop bits; with 5 data bits the UART sends one and a half, which termios can only give
  // as 2.
  if (settings.twoStopBits) line.cflagSet |= CSTOPB;
  if (settings.divisor != 0) {
    line.setSpeed = true;
    line.bitsPerSecond = (kUartClockBitsPerSecond + settings.divisor / 2) / settings.divisor;
    for (const StandardRate& rate : kStandardRates) {
      if (rate.bitsPerSecond == line.bitsPerSecond) line.standardSpeed = rate.code;
    }
  }
  return line;
}

bool ApplyLineSettings(int fd, const LineSettings& settings) {
  const TermiosLine line = MapLineSettings(settings);
  termios current{};
  if (tcgetattr(fd, &current) != 0) return false;
  current.c_cflag = (current.c_cflag & ~line.cflagClear) | line.cflagSet;
  if (line.setSpeed && line.standardSpeed != 0) {
    cfsetispeed(&current, line.standardSpeed);
    cfsetospeed(&current, line.standardSpeed);
  }
  if (RetryOnInterrupt([&] { return tcsetattr(fd, TCSANOW, &current); }) != 0) return false;
  if (line.setSpeed && line.standardSpeed == 0) return SetCustomBitRate(fd, line.bitsPerSecond);
  return true;
}

}  // namespace pc
