// Terminal input: one key from the local keyboard or the caller's modem, with the inactivity limit
// and the carrier watched on every pass of every wait; the prompts built on it; the DOS clock.

#include "door/input.h"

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

// Whether more than the inactivity limit has passed since the last key, counted across midnight.
// The clock is read on every pass of a key wait; the sum is worked out only when the time shown
// has moved on since the last pass.
class InactivityWatch {
 public:
  bool LimitPassed(Door& door) {
    const pc::DosTime now = door.machine.GetTime();
    if (known_ && SameTime(now, last_)) return passed_;
    known_ = true;
    last_ = now;
    const Real48 seconds = SecondsOfDay(now);
    Real48 elapsed = seconds - door.LastKeyTime;
    if (seconds < door.LastKeyTime) elapsed = elapsed + Real48(kSecondsPerDay);
    passed_ = elapsed > Real48(kInactivityLimitSeconds);
    return passed_;
  }

 private:
  static bool SameTime(const pc::DosTime& a, const pc::DosTime& b) {
    return a.hundredths == b.hundredths && a.seconds == b.seconds && a.minutes == b.minutes &&
           a.hours == b.hours;
  }
  bool known_ = false;
  bool passed_ = false;
  pc::DosTime last_;
};

// The caller is gone: carrier lost, the BBS closed his terminal (a hang-up signal), or, at the
// sysop's keyboard, the keyboard itself has ended and no key can come any more.
bool CallerGone(Door& door, uint8_t key) {
  if (CarrierLost(door) || door.machine.HangupSignalled()) return true;
  return !door.caller.Remote && key == 0 && door.machine.KeyboardEnded();
}

// A byte a typed text may keep: control bytes would drive the terminals of the callers who read it.
bool StorableInText(uint8_t key) { return key >= 0x20 && key != kDelete; }

}  // namespace

Real48 TimeOfDaySeconds(Door& door) { return SecondsOfDay(door.machine.GetTime()); }

int DayOfMonth(Door& door) { return door.machine.GetDate().day; }

uint8_t GetKey(Door& door) {
  pc::Machine& machine = door.machine;
  InactivityWatch inactivity;
  uint8_t key = 0;
  do {
    if (machine.KeyPressed()) {
      key = machine.ReadKey();
      // An extended key comes as 0 and its scan code: the key is the scan code.
      if (key == 0 && machine.KeyPressed()) key = machine.ReadKey();
    }
    if (key == 0 && door.caller.Remote) key = SerialReadByte(door);
    if (inactivity.LimitPassed(door)) {
      door.ending = Ending::kInactivity;
      FatalExit(door, kInactivityMessage, true);
    }
    if (CallerGone(door, key)) {
      door.ending = Ending::kHangUp;
      FatalExit(door, kKeyWaitHangupMessage, true);
    }
  } while (key == 0);
  door.LastKeyTime = TimeOfDaySeconds(door);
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
