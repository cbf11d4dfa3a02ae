#pragma once
// Turns what a Linux terminal sends for a key into what the PC's keyboard gives: arrow, editing and
// function keys arrive as escape sequences and leave as 0 followed by the PC scan code; Backspace
// (DEL on Linux) becomes the PC's 8. A lone ESC stays ESC once no sequence follows it in time.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace pc {

constexpr int kEscapeTimeoutMs =
    50;  // a sequence's bytes arrive together; a typed ESC stands alone

// PC scan codes of the extended keys.
namespace scan {
constexpr uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66,
                  kF9 = 67, kF10 = 68, kF11 = 133, kF12 = 134;
constexpr uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                  kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
constexpr uint8_t kCtrl2 = 3;  // Ctrl-2 / Ctrl-@: the NUL character
}  // namespace scan

class KeyDecoder {
 public:
  // Takes bytes that arrived at `nowMs`; finished keys are appended to `keys`.
  void Feed(const uint8_t* bytes, size_t n, int64_t nowMs, std::deque<uint8_t>& keys);
  // A sequence still unfinished kEscapeTimeoutMs after its ESC is handed on as plain bytes.
  void Expire(int64_t nowMs, std::deque<uint8_t>& keys);
  bool Pending() const { return !sequence_.empty(); }
  // Milliseconds until Expire would hand a pending sequence on (-1 when none is pending).
  int MsUntilExpiry(int64_t nowMs) const;

 private:
  void FeedByte(uint8_t byte, std::deque<uint8_t>& keys);
  void Finish(std::deque<uint8_t>& keys);

  std::string sequence_;  // starts with ESC while a sequence is coming in
  int64_t escapeAtMs_ = 0;
};

}  // namespace pc
