#pragma once
// Raw mode for terminals: bytes pass both ways unchanged (no echo, no CR/LF translation, Ctrl-C and
// Ctrl-S are plain bytes). Only the processing flags change; speed, word length, parity and stop
// bits stay as found.

#include <termios.h>

#include <cstddef>
#include <optional>

namespace pc {

// Clears the processing flags of `settings` (the pure part, for tests).
void MakeRaw(termios& settings);

// Puts the terminal on `fd` in raw mode while it lives. The settings found come back when the last
// RawMode of the same terminal ends, at exit(), and when std::terminate runs, so a program that
// leaves in any way gives its terminal back as it found it. Nothing happens when `fd` is no
// terminal.
class RawMode {
 public:
  explicit RawMode(int fd);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  bool active() const { return slot_.has_value(); }

 private:
  std::optional<size_t> slot_;  // its entry in the table of saved settings
  unsigned generation_ = 0;
};

// Gives every terminal in raw mode its settings back at once (the RawMode objects stay harmless).
void RestoreTerminals();

}  // namespace pc
