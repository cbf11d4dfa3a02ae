#pragma once
// The local screen and keyboard on a Linux terminal: standard output and standard input. PC colours
// become ANSI colour sequences; CP437 text is shown as UTF-8 when the locale's character set is
// UTF-8 and passes unchanged otherwise; the keyboard is in raw mode while the console lives and its
// arrow and function keys come as the PC's extended keys.
//
// The screen is the PC's 80 columns wide whatever the terminal's width: the character after the
// 80th of a line starts the next line, as the PC screen wrapped, so the game's full 80-column lines
// (the market board's have no line end of their own) stack up in a wider terminal too. A line end
// right after a full line ends that line only, as an 80-column terminal's own wrap does, so a wider
// terminal shows exactly what an 80-column one shows.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "pc/channel.h"
#include "pc/console.h"
#include "pc/delivery.h"
#include "pc/key_decoder.h"
#include "pc/terminal_mode.h"

namespace pc {

struct TerminalSetup {
  int inputFd = 0;
  int outputFd = 1;
  // The locale whose character set decides between UTF-8 and raw CP437; "" is the environment's.
  std::string locale;
};

class TerminalConsole final : public Console {
 public:
  explicit TerminalConsole(TerminalSetup setup = {});
  ~TerminalConsole() override;  // flushes, resets the colours, gives the terminal its settings back
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void Write(uint8_t ch) override;
  void SetForeground(int colour) override;
  void SetBackground(int colour) override;
  void Clear() override;
  void NewLine() override;
  bool KeyWaiting() override;
  uint8_t ReadKey() override;  // waits for a key; 0 when the keyboard has ended or is silent
  bool InputEnded() override;
  void SetSilent(bool silent) override;
  void SetRemoteVisit(bool remote) override { remoteVisit_ = remote; }
  void Flush() override;
  void AwaitDelivery(int64_t deadlineNs) override;
  int PollDescriptor() const override;
  bool Service() override;
  int WakeAfterMs() const override;

  bool showsUtf8() const { return utf8_; }

 private:
  void Emit(const char* bytes, size_t n);
  bool WaitForRoom();
  void FollowColumn(uint8_t ch);
  bool TakeInput(int timeoutMs);  // true when bytes came in or the input ended
  void UseKeyboard();

  TerminalSetup setup_;
  std::optional<RawMode> rawMode_;
  Channel screen_;  // standard output, written without blocking
  bool utf8_ = false;
  std::array<std::string, 256> glyphs_;  // CP437 byte -> UTF-8, when utf8_
  std::string pending_;                  // screen output not yet written
  OutputPace pace_;                      // what was written, for the wait before an exit
  int column_ = 0;                       // characters on the screen line so far, 0..80
  int foreground_ = -1;                  // -1: the terminal's own, not set yet
  int background_ = -1;
  bool silent_ = false;
  bool remoteVisit_ = false;
  bool inputEnded_ = false;
  // Standard input is read only once the program asks the keyboard: until then it may yet become
  // the caller's line (stdio), and what the caller types ahead must wait for the port.
  bool keyboardInUse_ = false;
  KeyDecoder decoder_;
  std::deque<uint8_t> keys_;
};

}  // namespace pc
