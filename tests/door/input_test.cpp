// Terminal input: keys, prompts, number and line entry, the inactivity limit and the carrier watch.

#include "door/input.h"
#include "door/exits.h"

#include <gtest/gtest.h>

#include <functional>

#include "door/held_output.h"
#include "door/output.h"
#include "door/startup.h"
#include "tests/support/door/door_rig.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/machine/scratch_directory.h"

namespace door_test {
namespace {

using namespace ::door;
using testing_support::ChainLines;
using testing_support::DoorRig;
using testing_support::kEsc;
using testing_support::Lines;
using testing_support::TempDirectory;

std::string Remaining(const pc::MemoryConsole& console) {
  return std::string(console.keys.begin(), console.keys.end());
}

TEST(Input, ReadNumberKeySequences) {
  struct Case {
    int maxDigits;
    std::string keys;
    double value;
    std::string screen;
    std::string remaining;
  };
  const std::vector<Case> cases = {
      {2, "12\r", 12, "12", "\r"},  // the digit limit ends the entry without CR
      {2, "5\r", 5, "5", ""},
      {2, "\r", 0, "\r\n", ""},
      {2, "1Q", 0, "1Q\r\n", ""},
      {2, "1q", 0, "1Q\r\n", ""},
      {2, "?", -2, "?", ""},
      {2, "1?", -2, "1?", ""},
      {2, "7\b3\r", 3, "7\b \b3", ""},
      {2, "\b\b5\r", 5, "5", ""},
      {2, "x-5 \r", 5, "5", ""},  // keys outside the set are ignored
      {8, "12345678\r", 12345678, "12345678", "\r"},
      {8, "00000042\r", 42, "00000042", "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    DoorRig rig;
    rig.Keys(c.keys);
    EXPECT_EQ(ReadNumber(*rig.door, c.maxDigits), Real48(c.value));
    EXPECT_EQ(rig.console.screen, c.screen);
    EXPECT_EQ(Remaining(rig.console), c.remaining);
  }
}

TEST(Input, ReadNumberEchoesInColourThree) {
  DoorRig rig({.com = 1});
  rig.OpenRemote();
  rig.door->AnsiEnabled = true;
  rig.Keys("4\r");
  EXPECT_EQ(ReadNumber(*rig.door, 2), Real48(4));
  EXPECT_EQ(rig.TakeSent(), std::string(1, kEsc) + "[1;35;40m4");
}

TEST(Input, ReadTextKeySequences) {
  const std::string seventy(70, 'm');
  struct Case {
    const char* name;
    std::string keys;
    std::string text;
    std::string screen;
    std::string remaining;
  };
  const std::vector<Case> cases = {
      {"a line", "Hello there\r", "Hello there", "Hello there\r\r\n", ""},
      {"backspace at the start", "\bab\r", "ab", "ab\r\r\n", ""},
      {"backspaces", "ab\b\bc\r", "c", "ab\b \b\b \bc\r\r\n", ""},
      {"ends after 70", seventy + "xy\r", seventy, seventy + "\r\n", "xy\r"},
      {"empty line", "\r", "", "\r\r\n", ""},
      {"backquote dropped", "`a`\r", "a", "a\r\r\n", ""},
      {"ESC sequence kept out", "a\x1b[2Jb\r", "a[2Jb", "a[2Jb\r\r\n", ""},
      {"TAB, DEL and LF kept out", "a\tb\x7f\nc\r", "abc", "abc\r\r\n", ""},
      {"colour code and CP437 kept",
       "\x96"
       "02hi\xE1\r",
       "\x96"
       "02hi\xE1",
       "02hi\xE1\r\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRig rig;
    rig.door->AnsiEnabled = false;
    rig.Keys(c.keys);
    EXPECT_EQ(ReadText(*rig.door, 70, 0), c.text);
    EXPECT_EQ(rig.console.screen, c.screen);
    EXPECT_EQ(Remaining(rig.console), c.remaining);
  }
}

TEST(Input, ReadTextControlBytesFromTheCallerAreNotEchoed) {
  DoorRig rig({.com = 1});
  rig.OpenRemote();
  rig.door->AnsiEnabled = false;
  rig.CallerTypes("o\x1b[31mk\x07\r");
  EXPECT_EQ(ReadText(*rig.door, 70, 0), "o[31mk");
  EXPECT_EQ(rig.TakeSent(), "o[31mk\r\r\n");
}

TEST(Input, WaitKeyInUpperCasesAndIgnoresOtherKeys) {
  DoorRig rig;
  rig.Keys("xq1yNn");
  EXPECT_EQ(WaitKeyIn(*rig.door, "YNyn"), 'Y');
  EXPECT_EQ(WaitKeyIn(*rig.door, "YNyn"), 'N');
  EXPECT_EQ(WaitKeyIn(*rig.door, "YNyn"), 'N');
  EXPECT_TRUE(rig.console.keys.empty());
}

TEST(Input, PressSpace) {
  const std::string erase13 = [] {
    std::string s;
    for (int i = 0; i < 13; ++i) s += "\b \b";
    return s;
  }();
  const std::string esc(1, kEsc);
  for (bool ansi : {true, false}) {
    SCOPED_TRACE(ansi);
    DoorRig rig({.com = 1});
    rig.OpenRemote();
    rig.door->AnsiEnabled = ansi;
    rig.Keys("ab ");
    PressSpace(*rig.door);
    EXPECT_TRUE(rig.console.keys.empty());
    if (ansi) {
      EXPECT_EQ(rig.TakeScreen(), "[PRESS SPACE]" + erase13);
      EXPECT_EQ(rig.TakeSent(), esc + "[1;33;40m[" + esc + "[0;1;40m" + esc + "[44mPRESS SPACE" +
                                    esc + "[33;40m]" + esc + "[0;1;40m" + erase13);
    } else {
      EXPECT_EQ(rig.TakeScreen(), "[PRESS SPACE]");
      EXPECT_EQ(rig.TakeSent(), "[PRESS SPACE]");
    }
  }
}

TEST(Input, GetKeyTakesTheLocalKeyFirstAndBothSides) {
  DoorRig rig({.com = 1});
  rig.OpenRemote();
  rig.CallerTypes("r");
  rig.DeliverAll();
  rig.Keys("l");
  rig.console.keys.push_back(0);  // an extended key: 0, then its scan code
  rig.console.keys.push_back(72);
  EXPECT_EQ(GetKey(*rig.door), 'l');
  EXPECT_EQ(GetKey(*rig.door), 72);
  EXPECT_EQ(GetKey(*rig.door), 'r');
}

// A key sets the time of day of the last key and restarts the inactivity clock; a key that is
// waiting when the wait begins brings no warning, however long the caller took.
TEST(Input, GetKeySetsLastKeyTime) {
  DoorRig rig;
  rig.clock.SetTime(10, 0, 0);
  RestartInactivityClock(*rig.door);
  rig.clock.AdvanceMs(90'500);
  rig.Keys("k");
  GetKey(*rig.door);
  EXPECT_EQ(rig.door->clocks.LastKeyTime, TimeOfDaySeconds(*rig.door));
  EXPECT_EQ(rig.door->clocks.LastKeyTime, Real48(36090.5));
  EXPECT_EQ(rig.door->clocks.lastKeyMs, rig.clock.MonotonicMs());
  EXPECT_EQ(rig.console.screen, "");
}

TEST(Input, ClockReadings) {
  DoorRig rig;
  rig.clock.SetTime(13, 45, 30, 25);
  rig.clock.SetDate(2027, 3, 17);
  EXPECT_EQ(TimeOfDaySeconds(*rig.door), Real48(49530.25));
  EXPECT_EQ(DayOfMonth(*rig.door), 17);
  rig.clock.SetTime(0, 0, 0, 0);
  EXPECT_EQ(TimeOfDaySeconds(*rig.door), Real48(0));
}

// A keyboard on which time passes: every look at it moves the scripted clock on by `tickMs`, and
// each key comes once its wait (since the previous key) has passed. A door that never gives up
// fails the test instead of hanging it.
class TimedKeyboard final : public pc::Console {
 public:
  explicit TimedKeyboard(int64_t tickMs) : tickMs_(tickMs) {}
  void KeyAfter(int64_t waitMs, uint8_t key) { keys_.push_back({waitMs, key}); }
  pc::ScriptedClock* clock = nullptr;

  void Write(uint8_t ch) override { screen += static_cast<char>(ch); }
  void SetForeground(int) override {}
  void SetBackground(int) override {}
  void Clear() override { screen += "<CLS>"; }
  void NewLine() override { screen += "\r\n"; }
  bool KeyWaiting() override {
    if (++looks_ > kMaxLooks) throw std::runtime_error("the door waits for ever");
    clock->AdvanceMs(tickMs_);
    sinceLastKeyMs_ += tickMs_;
    return !keys_.empty() && sinceLastKeyMs_ >= keys_.front().first;
  }
  uint8_t ReadKey() override {
    const uint8_t key = keys_.front().second;
    keys_.pop_front();
    sinceLastKeyMs_ = 0;
    return key;
  }
  bool InputEnded() override { return false; }
  void SetSilent(bool) override {}

  std::string screen;
  size_t KeysLeft() const { return keys_.size(); }

 private:
  static constexpr int kMaxLooks = 200000;
  int64_t tickMs_;
  int64_t sinceLastKeyMs_ = 0;
  int looks_ = 0;
  std::deque<std::pair<int64_t, uint8_t>> keys_;
};

// The warning line that a wait of 90 seconds without a key brings, as the local screen shows it.
std::string InactivityWarningShown() {
  return std::string(kArrow) + std::string(door::kInactivityWarning) + "\r\n";
}

std::string Times(int count, const std::string& text) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

TEST(Input, InactivityLimit) {
  struct Case {
    const char* name;
    bool remote;
    pc::DosTime start;
    int64_t tickMs;
    std::vector<int64_t> keyWaitsMs;  // a key after each wait; then the door is left waiting
    pc::DosTime timedOutAt;           // when the limit ends the wait
    int warnings;                     // waits that reached 90 seconds
  };
  const std::vector<Case> cases = {
      {"no key", false, {12, 0, 0, 0}, 1000, {}, {12, 2, 1, 0}, 1},
      {"no key from a caller", true, {12, 0, 0, 0}, 1000, {}, {12, 2, 1, 0}, 1},
      {"strictly over 120.0", false, {12, 0, 0, 0}, 10, {}, {12, 2, 0, 1}, 1},
      {"a key at 120.0 is in time", false, {12, 0, 0, 0}, 10, {120000}, {12, 4, 0, 1}, 2},
      {"a key every 119 s", true, {12, 0, 0, 0}, 1000, {119000, 119000, 119000}, {12, 7, 58, 0}, 4},
      {"keys across midnight", false, {23, 58, 30, 0}, 1000, {60000, 60000}, {0, 2, 31, 0}, 1},
      {"waiting across midnight", true, {23, 59, 30, 0}, 500, {}, {0, 1, 30, 50}, 1},
      {"a key at 89 s brings no warning", false, {12, 0, 0, 0}, 1000, {89000}, {12, 3, 30, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimedKeyboard keyboard(c.tickMs);
    for (int64_t wait : c.keyWaitsMs) keyboard.KeyAfter(wait, 'k');
    DoorRig rig({.com = 1, .console = &keyboard});
    keyboard.clock = &rig.clock;
    if (c.remote) rig.OpenRemote();
    Door& door = *rig.door;
    rig.clock.SetTime(c.start.hours, c.start.minutes, c.start.seconds, c.start.hundredths);
    RestartInactivityClock(door);

    int keysTaken = 0;
    const auto code = rig.Run([&] {
      while (true) {
        EXPECT_EQ(GetKey(door), 'k');
        ++keysTaken;
      }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(keysTaken, static_cast<int>(c.keyWaitsMs.size()));
    const pc::DosTime t = rig.clock.TimeOfDay();
    EXPECT_EQ(std::vector<int>({t.hours, t.minutes, t.seconds, t.hundredths}),
              std::vector<int>({c.timedOutAt.hours, c.timedOutAt.minutes, c.timedOutAt.seconds,
                                c.timedOutAt.hundredths}));
    EXPECT_EQ(keyboard.screen, Times(c.warnings, InactivityWarningShown()) + "<CLS>" +
                                   std::string(door::kInactivityMessage));
    if (c.remote) {
      EXPECT_EQ(rig.line->sent, Times(c.warnings, InactivityWarningShown()) + "\r\x0c" +
                                    std::string(door::kInactivityMessage));
      EXPECT_FALSE(rig.line->dtr);
    }
    EXPECT_EQ(door.visitLog.ending, Ending::kInactivity);
  }
}

// The warning comes in the middle of a prompt: the line is ended, the warning follows in the
// game's colours, and the prompt comes back in its colours with what the caller had typed, the
// cursor where it was and the echo's colour in effect; the next key goes on from there.
TEST(Input, InactivityWarningShowsThePromptAgain) {
  TimedKeyboard keyboard(1000);
  DoorRig rig({.com = 1, .console = &keyboard});
  keyboard.clock = &rig.clock;
  rig.OpenRemote();
  Door& door = *rig.door;
  door.AnsiEnabled = true;
  RestartInactivityClock(door);
  SetColour(door, kYellow);
  Print(door, "How Many");
  SetColour(door, kLightMagenta);
  Print(door, " --==> ");
  keyboard.KeyAfter(0, '4');
  keyboard.KeyAfter(0, '2');
  keyboard.KeyAfter(0, '7');
  keyboard.KeyAfter(0, '\b');
  keyboard.KeyAfter(100000, '5');  // after the warning
  keyboard.KeyAfter(0, '\r');
  rig.TakeSent();

  EXPECT_EQ(ReadNumber(door, 8), Real48(425));
  const std::string esc(1, kEsc);
  const std::string white = esc + "[0;1;40m";
  EXPECT_EQ(rig.TakeSent(),
            esc + "[35;40m" +
                "427\b \b"  // the typing
                "\r\n" +
                white + esc + "[31;40m" + std::string(kArrow) +  // the warning
                esc + "[33;40m" + std::string(door::kInactivityWarning) + "\r\n" + white + esc +
                "[33;40m" + "How Many" + esc + "[35;40m" + " --==> 42" +  // the prompt
                "5");
  EXPECT_EQ(keyboard.screen,
            "How Many --==> 427\b \b\r\n" + InactivityWarningShown() + "How Many --==> 425");
}

// A key wait calls its whileWaiting about once a second while no key comes; what it shows in the
// middle of the line leaves the prompt and the typing as they were.
TEST(Input, WhileWaitingIsCalledAboutOnceASecondAndShowsItsLinesInTheMiddle) {
  TimedKeyboard keyboard(10);
  DoorRig rig({.console = &keyboard});
  keyboard.clock = &rig.clock;
  Door& door = *rig.door;
  RestartInactivityClock(door);
  Print(door, "Choose --==> ");
  int calls = 0;
  door.whileWaiting.show = [&] {
    if (++calls != 3) return;
    ShowInTheMiddle(door, [&] { PrintLine(door, "---===> A Note"); });
  };
  keyboard.KeyAfter(0, '1');
  keyboard.KeyAfter(4500, '2');  // four and a half seconds later
  keyboard.KeyAfter(0, '\r');
  EXPECT_EQ(ReadNumber(door, 8), Real48(12));
  EXPECT_GE(calls, 4);
  EXPECT_LE(calls, 5);
  EXPECT_EQ(keyboard.screen, "Choose --==> 1\r\n---===> A Note\r\nChoose --==> 12");
}

// The limit is measured on the monotonic clock: a step of the time of day (NTP setting it back,
// daylight saving putting it forward) neither ends the visit nor brings the warning early.
TEST(Input, AClockStepDoesNotCountAsInactivity) {
  for (int64_t stepMs : {-2000LL, 2000LL, -3600'000LL, 3600'000LL}) {
    SCOPED_TRACE(stepMs);
    TimedKeyboard keyboard(500);
    DoorRig rig({.com = 1, .console = &keyboard});
    keyboard.clock = &rig.clock;
    Door& door = *rig.door;
    rig.clock.SetTime(2, 0, 0);
    RestartInactivityClock(door);
    keyboard.KeyAfter(1000, 'a');
    keyboard.KeyAfter(30000, 'b');
    std::string keys;
    const auto code = rig.Run([&] {
      keys += static_cast<char>(GetKey(door));
      rig.clock.StepTimeOfDayMs(stepMs);  // just after the key
      keys += static_cast<char>(GetKey(door));
    });
    EXPECT_EQ(code, std::nullopt) << keyboard.screen;
    EXPECT_EQ(keys, "ab");
    EXPECT_EQ(keyboard.screen, "");
  }
}

// The caller's time on the board, from the drop file: a warning when two minutes and when one
// minute are left, each in the key wait then under way (the prompt shown again after it), and the
// end of the visit when the time is up: its own message on both screens, the visit's end recorded
// as a time-up, exit code 0, and the line left up for the BBS, which takes the caller back.
TEST(Input, TheCallersTimeOnTheBoard) {
  TempDirectory dir;
  dir.Write("CHAIN.TXT", Lines(ChainLines({{16, "150"}})));
  TimedKeyboard keyboard(1000);
  for (int i = 0; i < 10; ++i) keyboard.KeyAfter(20000, 'k');  // no inactivity
  DoorRig rig({.com = 1, .console = &keyboard});
  keyboard.clock = &rig.clock;
  Door& door = *rig.door;
  StartDoor(door, {"/W", "1"});
  door.AnsiEnabled = false;
  int keysTaken = 0;
  const auto code = rig.Run([&] {
    while (true) {
      Print(door, "Command --==> ");
      PrintLine(door, std::string(1, static_cast<char>(GetKey(door))));
      ++keysTaken;
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(keysTaken, 7);
  EXPECT_EQ(door.visitLog.ending, Ending::kTimeUp);
  const std::string prompt = "Command --==> ";
  const std::string key = "k\r\n";
  const auto warning = [&](size_t which) {
    return "\r\n" + std::string(kArrow) + std::string(door::kTimeLeftWarnings[which].text) + "\r\n";
  };
  const std::string expected = prompt + key + prompt + warning(0) + prompt + key + prompt + key +
                               prompt + key + prompt + warning(1) + prompt + key + prompt + key +
                               prompt + key + prompt;
  EXPECT_EQ(keyboard.screen, expected + "<CLS>" + std::string(door::kTimeUpMessage));
  EXPECT_EQ(rig.line->sent, expected + "\r\x0c" + std::string(door::kTimeUpMessage));
  EXPECT_TRUE(rig.line->dtr);
}

// The time-up message comes on a cleared screen, cleared as every screen of the game is: the form
// feed and the ANSI clear for a caller with colours, the form feed alone (never an escape) for one
// without.
TEST(Input, TheTimeUpMessageComesOnAClearedScreen) {
  for (const bool ansi : {true, false}) {
    SCOPED_TRACE(ansi ? "ANSI" : "no ANSI");
    TempDirectory dir;
    dir.Write("CHAIN.TXT", Lines(ChainLines({{16, "45"}})));
    TimedKeyboard keyboard(1000);
    keyboard.KeyAfter(80000, 'k');
    DoorRig rig({.com = 1, .console = &keyboard});
    keyboard.clock = &rig.clock;
    StartDoor(*rig.door, {"/W", "1"});
    rig.door->AnsiEnabled = ansi;
    const auto code = rig.Run([&] { GetKey(*rig.door); });
    EXPECT_EQ(code, 0);
    const std::string clear = ansi ? "\x0c\x1b[2J\x1b[H" : "\x0c";
    EXPECT_TRUE(rig.line->sent.ends_with(clear + std::string(door::kTimeUpMessage)))
        << rig.line->sent;
    if (!ansi) {
      EXPECT_EQ(rig.line->sent.find('\x1b'), std::string::npos) << rig.line->sent;
    }
    EXPECT_TRUE(keyboard.screen.ends_with("<CLS>" + std::string(door::kTimeUpMessage)));
  }
}

// A caller who comes with less than a minute left is warned once, at the first key wait; one who
// comes with no time usable has no bound.
TEST(Input, TimeLeftWarningsForAShortTime) {
  TempDirectory dir;
  for (const auto& [seconds, warnings] : std::vector<std::pair<std::string, std::string>>{
           {"45", std::string(door::kTimeLeftWarnings[1].text)}, {"0", ""}, {"-5", ""}}) {
    SCOPED_TRACE(seconds);
    dir.Write("CHAIN.TXT", Lines(ChainLines({{15, "0"}, {16, seconds}})));
    TimedKeyboard keyboard(1000);
    keyboard.KeyAfter(80000, 'k');
    DoorRig rig({.console = &keyboard});
    keyboard.clock = &rig.clock;
    StartDoor(*rig.door, {"/W", "1"});
    rig.door->AnsiEnabled = false;
    const auto code = rig.Run([&] { GetKey(*rig.door); });
    if (warnings.empty()) {
      EXPECT_EQ(code, std::nullopt);
      EXPECT_EQ(keyboard.screen, "");
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(keyboard.screen,
                std::string(kArrow) + warnings + "\r\n<CLS>" + std::string(door::kTimeUpMessage));
    }
  }
}

TEST(Input, LostCarrierWhileWaitingForAKey) {
  for (bool keyWaiting : {false, true}) {
    SCOPED_TRACE(keyWaiting);
    DoorRig rig({.com = 2});
    rig.OpenRemote();
    if (keyWaiting) rig.Keys("k");  // the carrier is checked also in the pass that got a key
    rig.line->lines.dcd = false;
    const auto code = rig.Run([&] { GetKey(*rig.door); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(rig.console.screen, "<CLS>" + std::string(door::kKeyWaitHangupMessage));
    EXPECT_FALSE(rig.line->dtr);
  }
}

TEST(Input, EndedLocalKeyboardEndsTheVisitAfterItsLastKey) {
  DoorRig rig;
  rig.Keys("ab");
  rig.console.keyboardEnds = true;
  std::string keys;
  const auto code = rig.Run([&] {
    while (true) keys += static_cast<char>(GetKey(*rig.door));
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(keys, "ab");
  EXPECT_EQ(rig.console.screen, "<CLS>" + std::string(door::kKeyWaitHangupMessage));
}

TEST(Input, EndedLocalKeyboardDoesNotEndARemoteVisit) {
  DoorRig rig({.com = 1});
  rig.OpenRemote();
  rig.console.keyboardEnds = true;
  rig.CallerTypes("z");
  EXPECT_EQ(GetKey(*rig.door), 'z');
}

// A key wait while output is held back (while the game lock is held) would hold every other caller
// up for as long as this one thinks: every kind of wait refuses at once, though the key is there,
// and waits again as usual once the output has been sent.
TEST(Input, NoKeyIsWaitedForWhileOutputIsHeldBack) {
  struct Wait {
    const char* what;
    std::function<void(Door&)> wait;
  };
  const Wait waits[] = {
      {"a key", [](Door& door) { GetKey(door); }},
      {"a text key", [](Door& door) { GetTextKey(door); }},
      {"a hot key", [](Door& door) { WaitKeyIn(door, "Y"); }},
      {"the pause", [](Door& door) { PressSpace(door); }},
      {"a number", [](Door& door) { (void)ReadNumber(door, 2); }},
      {"a line", [](Door& door) { (void)ReadText(door, 10, kWhite); }},
  };
  for (const Wait& w : waits) {
    SCOPED_TRACE(w.what);
    DoorRig rig;
    rig.Keys("Y 1\r");
    HoldOutput(*rig.door);
    EXPECT_THROW(w.wait(*rig.door), KeyWaitWhileHeld);
    EXPECT_EQ(Remaining(rig.console), "Y 1\r") << "no key taken";
    SendHeldOutput(*rig.door);
  }
  DoorRig rig;
  rig.Keys("Y");
  HoldOutput(*rig.door);
  EXPECT_THROW(GetKey(*rig.door), KeyWaitWhileHeld);
  SendHeldOutput(*rig.door);
  EXPECT_EQ(GetKey(*rig.door), 'Y');
}

}  // namespace
}  // namespace door_test
