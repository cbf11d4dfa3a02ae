#include "ratepin/ratepin.h"

#include <array>
#include <limits>
#include <utility>

#include "pc/com_ports.h"
#include "pc/uart.h"
#include "real48/real48.h"

namespace ratepin {
namespace {

constexpr uint8_t kDtrRtsOut2 = pc::kMcrDtr | pc::kMcrRts | pc::kMcrOut2;

// The line control register's parity bits by the parity letter.
constexpr std::array<std::pair<char, uint8_t>, 5> kParityBits = {{
    {'N', 0},
    {'O', pc::kLcrParityEnable},
    {'E', pc::kLcrParityEnable | pc::kLcrEvenParity},
    {'M', pc::kLcrParityEnable | pc::kLcrStickParity},
    {'S', pc::kLcrParityEnable | pc::kLcrEvenParity | pc::kLcrStickParity},
}};

char UpperCase(char ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

bool InRange(std::optional<int32_t> value, int32_t lowest, int32_t highest) {
  return value && *value >= lowest && *value <= highest;
}

void Discard(pc::Machine& machine, uint16_t base, std::initializer_list<uint8_t> registers) {
  for (uint8_t offset : registers) machine.PortIn(base + offset);
}

// Read-modify-write of the line control register, as the divisor latch bit is switched.
void SetLineControlBits(pc::Machine& machine, uint16_t base, uint8_t set, uint8_t clear) {
  const uint16_t lineControl = base + pc::uart_reg::kLineControl;
  const uint8_t value = machine.PortIn(lineControl);
  machine.PortOut(lineControl, static_cast<uint8_t>((value | set) & ~clear));
}

void WriteLine(pc::Machine& machine, std::string_view text) {
  for (char ch : text) machine.ScreenWrite(static_cast<uint8_t>(ch));
  machine.ScreenNewLine();
}

}  // namespace

std::optional<int32_t> ReadWholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + (ch - '0');
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::optional<LockRequest> ReadParameterLine(const std::vector<std::string>& parameters) {
  if (parameters.size() != kParameterCount) return std::nullopt;
  const std::optional<int32_t> port = ReadWholeNumber(parameters[0]);
  const std::optional<int32_t> speed = ReadWholeNumber(parameters[1]);
  const std::string& parity = parameters[2];
  const std::optional<int32_t> dataBits = ReadWholeNumber(parameters[3]);
  const std::optional<int32_t> stopBits = ReadWholeNumber(parameters[4]);
  // A parity parameter always has a first character on a DOS command line; an empty argument,
  // which only a Linux shell can pass, has none to choose a parity by.
  if (parity.empty()) return std::nullopt;
  if (!InRange(port, kLowestPort, kHighestPort) || !InRange(speed, kLowestSpeed, kHighestSpeed) ||
      !InRange(dataBits, kFewestDataBits, kMostDataBits) || !InRange(stopBits, 1, 2)) {
    return std::nullopt;
  }
  return LockRequest{.port = *port,
                     .speed = *speed,
                     .parityLetter = UpperCase(parity.front()),
                     .dataBits = *dataBits,
                     .stopBits = *stopBits};
}

uint16_t PortBase(int port) { return pc::ComPortWiringOf(port).base; }

uint8_t LineControlValue(const LockRequest& request) {
  uint8_t value = static_cast<uint8_t>(request.dataBits - kFewestDataBits);
  if (request.stopBits == 2) value |= pc::kLcrTwoStopBits;
  for (const auto& [letter, bits] : kParityBits) {
    if (letter == request.parityLetter) value |= bits;
  }
  return value;
}

uint16_t Divisor(int32_t speed) {
  const Real48 divisor = Real48(2304) / (Real48(speed) / Real48(50));
  return static_cast<uint16_t>(Round(divisor));
}

void ProgramUart(pc::Machine& machine, uint16_t base, uint8_t lineControl, uint16_t divisor) {
  using namespace pc::uart_reg;
  machine.DisableInterrupts();
  Discard(machine, base, {kLineStatus, kData});
  machine.PortOut(base + kLineControl, lineControl);
  SetLineControlBits(machine, base, pc::kLcrDivisorLatch, 0);
  machine.PortOut(base + kDivisorLow, static_cast<uint8_t>(divisor & 0xFF));
  machine.PortOut(base + kDivisorHigh, static_cast<uint8_t>(divisor >> 8));
  SetLineControlBits(machine, base, 0, pc::kLcrDivisorLatch);
  Discard(machine, base, {kModemStatus, kLineStatus, kData, kInterruptId});
  machine.PortOut(base + kModemControl, kDtrRtsOut2);
  Discard(
      machine, base,
      {kModemStatus, kLineStatus, kData, kInterruptId, kInterruptId, kModemStatus, kLineStatus});
  machine.EnableInterrupts();
}

void RunRatepin(pc::Machine& machine, const std::vector<std::string>& parameters) {
  const std::optional<LockRequest> request = ReadParameterLine(parameters);
  if (request) {
    ProgramUart(machine, PortBase(request->port), LineControlValue(*request),
                Divisor(request->speed));
    machine.ScreenNewLine();
    WriteLine(machine, "COM " + parameters[0] + " now locked at " + parameters[1] + " " +
                           parameters[2] + " " + parameters[3] + " " + parameters[4] + ".");
  } else {
    machine.ScreenNewLine();
    WriteLine(machine, kInvalidLineMessage);
  }
  machine.ScreenNewLine();
  machine.Exit(0);
}

}  // namespace ratepin
