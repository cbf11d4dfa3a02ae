#pragma once
// How the line format that a program sets in a UART (the baud-lock utility does) reaches a real
// tty: the pure mapping from LineSettings to termios flags and speed, and its application to a
// device. The setting is left in place when the program ends (HUPCL off), which is what a lock is
// for.

#include <termios.h>

#include <cstdint>

#include "pc/line.h"

namespace pc {

constexpr uint32_t kUartClockBitsPerSecond = 115200;  // the bit rate of divisor 1

struct TermiosLine {
  tcflag_t cflagClear = 0;     // c_cflag bits replaced: word length, parity, stop bits, HUPCL
  tcflag_t cflagSet = 0;       // c_cflag bits set
  bool setSpeed = false;       // false when the divisor latch was never written
  uint32_t bitsPerSecond = 0;  // 115200 / divisor, to the nearest whole number
  speed_t standardSpeed = 0;   // the B-constant of that rate, or 0 when none fits (termios2 BOTHER)
};

TermiosLine MapLineSettings(const LineSettings& settings);

// Applies the settings to the tty on `fd`. False (errno set) when the device refuses them.
bool ApplyLineSettings(int fd, const LineSettings& settings);

// Sets a bit rate that has no B-constant through termios2 (BOTHER). False (errno set) on failure.
bool SetCustomBitRate(int fd, uint32_t bitsPerSecond);
// The bit rate the tty on `fd` runs at (termios2), 0 when it cannot be read.
uint32_t ReadBitRate(int fd);

}  // namespace pc
