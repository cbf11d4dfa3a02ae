// Terminal input: one key from the local keyboard or the caller's modem, with the inactivity limit,
// the caller's time on the board and the carrier watched on every pass of every wait; the warnings
// before the limits; the prompts built on it; the DOS clock.

#include "door/input.h"

#include <algorithm>

#include "door/exits.h"
#include "door/held_output.h"
#include "door/output.h"
#include "door/serial.h"

namespace door {
namespace {

constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kDelete = 0x7F;
constexpr uint8_t kBackquote = 0x60;
constexpr std::string_view kErase = "\x08 \x08";
constexpr int kPressSpaceWidth = 13;  // "[PRESS SPACE]"

uint8_t UpperCase(uint8_t key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

// The time of day in seconds, as DOS gives it: hours, minutes, seconds and hundredths.
Real48 SecondsOfDay(const pc::DosTime& t) {
  return Real48(t.hours * 3600 + t.minutes * 60 + t.seconds) + Real48(t.hundredths) / Real48(100);
}

// A warning line put before the caller in the middle of whatever his screen's current line shows.
void WarnCaller(Door& door, std::string_view text) {
  ShowInTheMiddle(door, [&] {
    SetColour(door, kLightRed);
    Print(door, kArrow);
    SetColour(door, kYellow);
    Print(door, text);
    NewLine(door);
  });
}

// The last of the time-left warnings whose moment has come, once: a caller who comes with less than
// a minute left hears of the minute only.
void WarnOfTheTimeLeft(Door& door, int64_t leftMs) {
  size_t due = door.clocks.timeWarningsGiven;
  while (due < kTimeLeftWarnings.size() && leftMs <= kTimeLeftWarnings[due].leftMs) ++due;
  if (due == door.clocks.timeWarningsGiven) return;
  door.clocks.timeWarningsGiven = due;
  WarnCaller(door, kTimeLeftWarnings[due - 1].text);
}

// The limits a key wait watches on every pass: no key for too long, the caller's time on the board,
// and the warnings before each, which are shown only in a pass that brought no key.
void WatchTheClocks(Door& door, int64_t nowMs, bool keyCame) {
  const int64_t idleMs = nowMs - door.clocks.lastKeyMs;
  if (idleMs > kInactivityLimitMs) {
    door.visitLog.ending = Ending::kInactivity;
    FatalExit(door, kInactivityMessage, true);
  }
  if (door.clocks.visitEndsMs && nowMs >= *door.clocks.visitEndsMs) EndForTimeUp(door);
  if (keyCame) return;
  if (idleMs >= kInactivityWarningMs && !door.clocks.inactivityWarned) {
    door.clocks.inactivityWarned = true;
    WarnCaller(door, kInactivityWarning);
  }
  if (door.clocks.visitEndsMs && !door.clocks.timeWarningsHeld) {
    WarnOfTheTimeLeft(door, *door.clocks.visitEndsMs - nowMs);
  }
}

// The caller is gone: carrier lost, the BBS closed his terminal (a hang-up signal), or, at the
// sysop's keyboard, the keyboard itself has ended and no key can come any more.
bool CallerGone(Door& door, uint8_t key) {
  if (CarrierLost(door) || door.machine.HangupSignalled()) return true;
  return !door.caller.Remote && key == 0 && door.machine.KeyboardEnded();
}

// How often a key wait calls its whileWaiting when no bell tells it when.
constexpr int64_t kWhileWaitingEveryMs = 1000;

// Whether the key wait's hook is due: when its bell rang, where the bell can be heard; else once a
// second.
bool WhileWaitingDue(Door& door, int64_t nowMs) {
  const WhileWaiting& hook = door.whileWaiting;
  if (!hook.bell.empty() && door.machine.ListenForBell(hook.bell)) return door.machine.BellRang();
  return nowMs - hook.lastShownMs >= kWhileWaitingEveryMs;
}

// How long, from `nowMs`, nothing but a key, a hang-up or the hook's bell can give the key wait
// work: until the next of its limits and warnings, or of the hook's turns when no bell rings it.
int64_t QuietForMs(const Door& door, int64_t nowMs) {
  const CallerClocks& clocks = door.clocks;
  // The inactivity limit ends the visit once it has been passed.
  int64_t nextMs = clocks.lastKeyMs + kInactivityLimitMs + 1;
  if (!clocks.inactivityWarned) nextMs = std::min(nextMs, clocks.lastKeyMs + kInactivityWarningMs);
  if (clocks.visitEndsMs) {
    nextMs = std::min(nextMs, *clocks.visitEndsMs);
    if (clocks.timeWarningsGiven < kTimeLeftWarnings.size()) {
      nextMs = std::min(nextMs,
                        *clocks.visitEndsMs - kTimeLeftWarnings[clocks.timeWarningsGiven].leftMs);
    }
  }
  const WhileWaiting& hook = door.whileWaiting;
  if (hook.show && (hook.bell.empty() || !door.machine.ListenForBell(hook.bell))) {
    nextMs = std::min(nextMs, hook.lastShownMs + kWhileWaitingEveryMs);
  }
  return std::max<int64_t>(nextMs - nowMs, 0);
}

}  // namespace

void ShowInTheMiddle(Door& door, const std::function<void()>& show) {
  const ScreenLine interrupted = door.screenLine;
  if (!interrupted.cells.empty()) NewLine(door);
  show();
  ShowLineAgain(door, interrupted);
}

bool StorableInText(uint8_t byte) { return byte >= 0x20 && byte != kDelete; }

std::string AsciiLowered(std::string_view text) {
  std::string lowered(text);
  for (char& ch : lowered) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return lowered;
}

std::string StorableText(std::string_view text) {
  std::string kept;
  for (const char ch : text) {
    if (StorableInText(static_cast<uint8_t>(ch))) kept += ch;
  }
  return kept;
}

Real48 TimeOfDaySeconds(Door& door) { return SecondsOfDay(door.machine.GetTime()); }

int DayOfMonth(Door& door) { return door.machine.GetDate().day; }

void RestartInactivityClock(Door& door) {
  door.clocks.LastKeyTime = TimeOfDaySeconds(door);
  door.clocks.lastKeyMs = door.machine.MonotonicMs();
  door.clocks.inactivityWarned = false;
}

uint8_t GetKey(Door& door) {
  if (door.held.holding) throw KeyWaitWhileHeld();
  pc::Machine& machine = door.machine;
  uint8_t key = 0;
  int64_t nowMs = 0;
  do {
    // What comes while this pass looks elsewhere voids its offer to sleep at the end.
    const uint64_t mark = machine.ActivityMark();
    if (machine.KeyPressed()) {
      key = machine.ReadKey();
      // An extended key comes as 0 and its scan code: the key is the scan code.
      if (key == 0 && machine.KeyPressed()) key = machine.ReadKey();
    }
    if (key == 0 && door.caller.Remote) key = SerialReadByte(door);
    nowMs = machine.MonotonicMs();
    WatchTheClocks(door, nowMs, key != 0);
    if (key == 0 && door.whileWaiting.show && WhileWaitingDue(door, nowMs)) {
      door.whileWaiting.lastShownMs = nowMs;
      door.whileWaiting.show();
    }
    if (CallerGone(door, key)) {
      door.visitLog.ending = Ending::kHangUp;
      FatalExit(door, kKeyWaitHangupMessage, true);
    }
    if (key == 0) machine.MayWaitFor(QuietForMs(door, nowMs), mark);
  } while (key == 0);
  door.clocks.LastKeyTime = TimeOfDaySeconds(door);
  door.clocks.lastKeyMs = nowMs;
  door.clocks.inactivityWarned = false;
  return key;
}

uint8_t GetTextKey(Door& door) {
  uint8_t key = 0;
  do {
    key = GetKey(door);
  } while (key == 0 || key == kBackquote);
  return key;
}

char WaitKeyIn(Door& door, std::string_view accepted) {
  while (true) {
    const char key = static_cast<char>(UpperCase(GetKey(door)));
    if (accepted.find(key) != std::string_view::npos) return key;
  }
}

void PressSpace(Door& door) {
  if (door.AnsiEnabled) {
    SetColour(door, kYellow);
    Print(door, "[");
    SetColour(door, kWhiteOnBlue);
    Print(door, "PRESS SPACE");
    SetColour(door, kYellow);
    Print(door, "]");
    SetColour(door, kWhite);
    WaitKeyIn(door, " ");
    for (int i = 0; i < kPressSpaceWidth; ++i) Print(door, kErase);
  } else {
    Print(door, "[PRESS SPACE]");
    WaitKeyIn(door, " ");
  }
}

Real48 ReadNumber(Door& door, int maxDigits) {
  SetColour(door, kLightMagenta);
  std::string buffer;
  char key = 0;
  while (true) {
    key = WaitKeyIn(door, "?0123456789Q\r\b");
    if (key == kBackspace) {
      if (!buffer.empty()) {
        buffer.pop_back();
        Print(door, kErase);
      }
      continue;
    }
    buffer += key;
    if (key != kCarriageReturn) Print(door, std::string_view(&key, 1));
    const bool digit = key >= '0' && key <= '9';
    if (!digit || static_cast<int>(buffer.size()) >= maxDigits) break;
  }
  if (key == kCarriageReturn) buffer.pop_back();

  if (key == 'Q') {
    NewLine(door);
    return Real48(0);
  }
  if (key == '?') return Real48(kListRequest);
  if (buffer.empty()) {
    NewLine(door);
    return Real48(0);
  }
  Real48 value(0);
  Real48 power(1);
  for (auto digit = buffer.rbegin(); digit != buffer.rend(); ++digit) {
    value = value + Real48(*digit - '0') * power;
    power = power * Real48(10);
  }
  return value;
}

std::string ReadText(Door& door, int maxLen, int colourNumber) {
  std::string buffer;
  uint8_t key = 0;
  do {
    key = GetTextKey(door);
    if (key == kBackspace) {
      if (!buffer.empty()) {
        buffer.pop_back();
        Print(door, kErase);
      }
      continue;
    }
    if (key != kCarriageReturn && !StorableInText(key)) continue;
    buffer += static_cast<char>(key);
    SetColour(door, colourNumber);
    const char echo = static_cast<char>(key);
    Print(door, std::string_view(&echo, 1));
  } while (static_cast<int>(buffer.size()) != maxLen && key != kCarriageReturn);
  if (!buffer.empty() && buffer.back() == static_cast<char>(kCarriageReturn)) buffer.pop_back();
  PrintLine(door, "");
  return buffer;
}

}  // namespace door
