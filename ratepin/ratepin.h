#pragma once
// The baud-lock utility: sets a COM port's UART to a fixed speed and line format from a parameter
// line "port speed parity databits stopbits" and reports the port as locked. It writes only to the
// UART and the local screen, and ends with exit code 0 whether the line was valid or not.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/com_ports.h"
#include "pc/machine.h"

namespace ratepin {

inline constexpr int kParameterCount = 5;
inline constexpr int kLowestPort = 1;
inline constexpr int kHighestPort = pc::kComPortCount;
inline constexpr int32_t kLowestSpeed = 50;
inline constexpr int32_t kHighestSpeed = 115200;
inline constexpr int kFewestDataBits = 5;
inline constexpr int kMostDataBits = 8;

inline constexpr std::string_view kInvalidLineMessage =
    "RATEPIN Parameter line invalid please read RATEPIN.DOC.";

// What `ratepin --help` and `ratepin --version` print.
inline constexpr std::string_view kVersionText = "ratepin (Bullvane for Linux) 3.30\n";
inline constexpr std::string_view kHelpText =
    "Usage: ratepin PORT SPEED PARITY DATABITS STOPBITS\n"
    "Pins a COM port's UART to one speed and line format, e.g. ratepin 1 19200 N 8 1.\n"
    "\n"
    "  PORT      1 to 4 (the Linux device named by BULV_COMn, /dev/ttyS<n-1> when unset)\n"
    "  SPEED     50 to 115200 bits per second\n"
    "  PARITY    N none, O odd, E even, M mark, S space (the first letter counts)\n"
    "  DATABITS  5 to 8\n"
    "  STOPBITS  1 or 2\n"
    "\n"
    "Exit status: always 0, so that a start-up script never stops on it.\n"
    "See ratepin(8) and RATEPIN.DOC with the samples.\n";

// A parameter line that passed every check. `parityLetter` is the first character of the parity
// parameter in upper case; a letter other than N, O, E, M, S means no parity.
struct LockRequest {
  int port = 1;
  int32_t speed = 0;
  char parityLetter = 'N';
  int dataBits = 8;
  int stopBits = 1;
};

// A whole decimal number: one or more digits 0-9 and nothing else (leading zeros are fine; no sign,
// no blanks). Empty when the text is not such a number or exceeds the 32-bit range.
std::optional<int32_t> ReadWholeNumber(std::string_view text);

// The checks of the parameter line; empty when the line is invalid.
std::optional<LockRequest> ReadParameterLine(const std::vector<std::string>& parameters);

// The UART's I/O base address of COM 1..4, as the PC wires it (pc/com_ports.h).
uint16_t PortBase(int port);

// The line control register value: word length, stop bits and parity.
uint8_t LineControlValue(const LockRequest& request);

// The divisor latch value for a speed of 50..115200: 115200 / speed to the nearest whole number,
// halves away from zero, worked out in Real48 as 2304 / (speed / 50).
uint16_t Divisor(int32_t speed);

// Programs the UART at `base` with interrupts disabled from the first register access to the last.
void ProgramUart(pc::Machine& machine, uint16_t base, uint8_t lineControl, uint16_t divisor);

// The whole program: checks the line, programs the port when it is valid, writes the report and
// leaves through machine.Exit(0).
[[noreturn]] void RunRatepin(pc::Machine& machine, const std::vector<std::string>& parameters);

}  // namespace ratepin
