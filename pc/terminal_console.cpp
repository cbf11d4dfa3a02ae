#include "pc/terminal_console.h"

#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pc/descriptor.h"
#include "pc/monotonic_clock.h"
#include "pc/signals.h"

namespace pc {
namespace {

constexpr size_t kScreenBufferBytes = 4096;  // written out at once beyond this
constexpr int kScreenColumns = 80;
constexpr int kTabColumns = 8;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kDelete = 0x7F;
constexpr int kKeyWaitSliceMs = 200;

// PC colour number (0..7) -> ANSI colour number: the PC counts blue, green, cyan, red; ANSI
// counts red, green, yellow, blue.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The ANSI colour digit of a PC colour (its low three bits).
char AnsiDigit(int colour) {
  return static_cast<char>('0' + kAnsiColour[static_cast<size_t>(colour & 7)]);
}

bool LocaleIsUtf8(const std::string& name) {
  locale_t locale = newlocale(LC_CTYPE_MASK, name.c_str(), static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  const char* codeset = nl_langinfo_l(CODESET, locale);
  const bool utf8 =
      codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  freelocale(locale);
  return utf8;
}

// The UTF-8 form of every CP437 byte, through iconv. False when iconv does not know CP437.
bool BuildGlyphs(std::array<std::string, 256>& glyphs) {
  iconv_t converter = iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  bool ok = true;
  for (size_t byte = 0; byte < glyphs.size() && ok; ++byte) {
    char in = static_cast<char>(byte);
    char out[8];
    char* inPtr = &in;
    char* outPtr = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      ok = false;
    } else {
      glyphs[byte].assign(out, outPtr);
    }
  }
  iconv_close(converter);
  return ok;
}

}  // namespace

TerminalConsole::TerminalConsole(TerminalSetup setup) : setup_(std::move(setup)) {
  rawMode_.emplace(setup_.inputFd);
  screen_.Borrow(setup_.outputFd, O_WRONLY);
  utf8_ = LocaleIsUtf8(setup_.locale) && BuildGlyphs(glyphs_);
}

TerminalConsole::~TerminalConsole() {
  if (!silent_ && (foreground_ >= 0 || background_ >= 0)) Emit("\x1b[0m", 4);
  Flush();
}

void TerminalConsole::Emit(const char* bytes, size_t n) {
  if (silent_) return;
  pending_.append(bytes, n);
  if (pending_.size() >= kScreenBufferBytes) Flush();
}

// Where the cursor goes: printable characters take a column each and wrap after the 80th; control
// bytes take none (the terminal acts on them, or shows nothing).
void TerminalConsole::FollowColumn(uint8_t ch) {
  if (ch >= 0x20 && ch != kDelete) {
    if (column_ >= kScreenColumns) {
      Emit("\r\n", 2);
      column_ = 0;
    }
    ++column_;
  } else if (ch == kCarriageReturn) {
    column_ = 0;
  } else if (ch == kBackspace) {
    if (column_ > 0) --column_;
  } else if (ch == kTab) {
    column_ = std::min(kScreenColumns, (column_ / kTabColumns + 1) * kTabColumns);
  }
}

void TerminalConsole::Write(uint8_t ch) {
  if (silent_) return;
  FollowColumn(ch);
  if (utf8_) {
    const std::string& glyph = glyphs_[ch];
    Emit(glyph.data(), glyph.size());
  } else {
    const char byte = static_cast<char>(ch);
    Emit(&byte, 1);
  }
}

void TerminalConsole::SetForeground(int colour) {
  colour &= 0x0F;
  if (colour == foreground_ || silent_) return;
  foreground_ = colour;
  // ESC [ 1;3n m (bright) or ESC [ 22;3n m, put together by hand: a board changes colour some
  // hundred times, and a formatted print of each would cost more than its bytes.
  char sequence[8] = {'\x1b', '['};
  size_t n = 2;
  if (colour >= 8) {
    sequence[n++] = '1';
  } else {
    sequence[n++] = '2';
    sequence[n++] = '2';
  }
  sequence[n++] = ';';
  sequence[n++] = '3';
  sequence[n++] = AnsiDigit(colour);
  sequence[n++] = 'm';
  Emit(sequence, n);
}

void TerminalConsole::SetBackground(int colour) {
  colour &= 0x07;
  if (colour == background_ || silent_) return;
  background_ = colour;
  const char sequence[] = {'\x1b', '[', '4', AnsiDigit(colour), 'm'};
  Emit(sequence, sizeof sequence);
}

void TerminalConsole::Clear() {
  Emit("\x1b[2J\x1b[H", 7);
  column_ = 0;
}

void TerminalConsole::NewLine() {
  Emit("\r\n", 2);
  column_ = 0;
  Flush();  // line by line, as a terminal shows text
}

void TerminalConsole::Flush() {
  size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = screen_.Write(reinterpret_cast<const uint8_t*>(pending_.data()) + done,
                                    pending_.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      pace_.Wrote(static_cast<size_t>(n), MonotonicNs());
      continue;
    }
    if (n < 0 && errno == EAGAIN && WaitForRoom()) continue;
    break;  // the screen is gone (EPIPE, EIO), or it is full and may not hold the program up
  }
  pending_.clear();
}

// The screen's reader has not taken what it was given. In a remote visit the screen is the sysop's
// view and never holds the caller up; in a local visit it is the player's own and keeps every
// byte, but not past SIGHUP or SIGTERM: the run is ending.
bool TerminalConsole::WaitForRoom() {
  if (remoteVisit_ || SignalsReceived() != 0) return false;
  pollfd out{screen_.fd(), POLLOUT, 0};
  WaitForDescriptors(&out, 1, -1);
  return SignalsReceived() == 0;
}

void TerminalConsole::AwaitDelivery(int64_t deadlineNs) {
  pc::AwaitDelivery(screen_.fd(), pace_, deadlineNs);
}

void TerminalConsole::SetSilent(bool silent) {
  if (silent && !silent_) Flush();
  silent_ = silent;
}

bool TerminalConsole::TakeInput(int timeoutMs) {
  if (silent_ || inputEnded_ || !keyboardInUse_) return false;
  pollfd in{setup_.inputFd, POLLIN, 0};
  const int ready = poll(&in, 1, timeoutMs);
  const bool arrived = ready > 0;
  if (arrived) {
    uint8_t buffer[256];
    const ssize_t n = RetryOnInterrupt([&] { return read(setup_.inputFd, buffer, sizeof buffer); });
    if (n > 0) {
      decoder_.Feed(buffer, static_cast<size_t>(n), MonotonicMs(), keys_);
      pace_.Answered(MonotonicNs());
    } else if (n == 0 || errno != EAGAIN) {
      inputEnded_ = true;  // end of file, EIO, a hung-up terminal: the keyboard has ended for good
    }
  }
  if (inputEnded_) {
    decoder_.Expire(INT64_MAX / 2, keys_);
  } else {
    decoder_.Expire(MonotonicMs(), keys_);
  }
  return arrived;
}

bool TerminalConsole::Service() { return TakeInput(0); }

bool TerminalConsole::KeyWaiting() {
  UseKeyboard();
  return !silent_ && !keys_.empty();
}

void TerminalConsole::UseKeyboard() {
  if (keyboardInUse_) return;
  keyboardInUse_ = true;
  TakeInput(0);
}

uint8_t TerminalConsole::ReadKey() {
  UseKeyboard();
  while (keys_.empty()) {
    Flush();
    if (silent_ || inputEnded_ || SignalsReceived() != 0) return 0;
    const int expiry = decoder_.MsUntilExpiry(MonotonicMs());
    TakeInput(expiry >= 0 ? expiry : kKeyWaitSliceMs);
  }
  const uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

bool TerminalConsole::InputEnded() {
  UseKeyboard();
  return !silent_ && inputEnded_ && keys_.empty() && !decoder_.Pending();
}

int TerminalConsole::PollDescriptor() const {
  return silent_ || inputEnded_ || !keyboardInUse_ ? -1 : setup_.inputFd;
}

int TerminalConsole::WakeAfterMs() const { return decoder_.MsUntilExpiry(MonotonicMs()); }

}  // namespace pc
