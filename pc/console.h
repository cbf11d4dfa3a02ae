#pragma once
// The PC's text screen and keyboard. On Linux the screen is standard output (ANSI colours, CP437
// shown as UTF-8 under a UTF-8 locale) and the keyboard is standard input (raw mode while the
// program runs, arrow and function keys handed on as the PC's extended keys).

#include <cstdint>
#include <deque>
#include <string>

namespace pc {

// PC text colours 0..15 (0 black .. 7 light grey, 8..15 their bright forms); backgrounds 0..7.
class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(uint8_t ch) = 0;  // one CP437 byte in the current colours
  virtual void SetForeground(int colour) = 0;
  virtual void SetBackground(int colour) = 0;
  virtual void Clear() = 0;    // clears the screen, cursor to the top left
  virtual void NewLine() = 0;  // a line end
  virtual bool KeyWaiting() = 0;
  // The next key; an extended key (arrow, function key) comes as 0, then its scan code.
  virtual uint8_t ReadKey() = 0;
  // The keyboard has ended for good (end of file, hang-up of the terminal).
  virtual bool InputEnded() = 0;
  // While a caller's port is open on standard input and output, the local screen is dropped and the
  // local keyboard is silent.
  virtual void SetSilent(bool silent) = 0;
  // A caller is on a COM port (a remote visit): the local screen only shows the sysop the visit
  // and must never hold the caller up, so what it cannot write at once is dropped. In a local
  // visit the screen is the player's own and keeps every byte.
  virtual void SetRemoteVisit(bool /*remote*/) {}
  virtual void Flush() {}
  // Before an orderly exit: waits until `deadlineNs` (monotonic) at most for what the screen was
  // given to reach its reader (pc/delivery.h).
  virtual void AwaitDelivery(int64_t /*deadlineNs*/) {}
  virtual int PollDescriptor() const { return -1; }
  // Housekeeping called by the host loop at most once per service interval: take in what the
  // keyboard sent, so that KeyWaiting costs no system call. True when something came in.
  virtual bool Service() { return false; }
  // A key sequence is half in (a lone ESC so far): the host looks again within this many
  // milliseconds. -1 when nothing waits.
  virtual int WakeAfterMs() const { return -1; }
};

// The real screen and keyboard: standard output and standard input.
class TerminalConsole;  // pc/terminal_console.h

// No screen and no keyboard: for a program that the sysop runs at a shell and that writes its own
// lines on standard output (the run-time error report still reaches standard error).
class NoConsole final : public Console {
 public:
  void Write(uint8_t) override {}
  void SetForeground(int) override {}
  void SetBackground(int) override {}
  void Clear() override {}
  void NewLine() override {}
  bool KeyWaiting() override { return false; }
  uint8_t ReadKey() override { return 0; }
  bool InputEnded() override { return true; }
  void SetSilent(bool) override {}
};

// A screen and keyboard in memory, for tests: `screen` collects every byte written (line ends as
// "\r\n", a clear as "<CLS>"), `keys` is what the keyboard will deliver.
class MemoryConsole final : public Console {
 public:
  void Write(uint8_t ch) override;
  void SetForeground(int colour) override { foreground = colour; }
  void SetBackground(int colour) override { background = colour; }
  void Clear() override;
  void NewLine() override;
  bool KeyWaiting() override;
  uint8_t ReadKey() override;
  bool InputEnded() override { return keys.empty() && keyboardEnds; }
  void SetSilent(bool s) override { silent = s; }

  std::string screen;
  std::deque<uint8_t> keys;
  bool keyboardEnds = false;  // once `keys` is used up, the keyboard counts as ended
  bool silent = false;
  int foreground = 7;
  int background = 0;
};

}  // namespace pc
