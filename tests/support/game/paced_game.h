#pragma once
// A local game in memory at a keyboard that types as a person does: each key is pressed only once
// the program waits for one. The local counterpart of InMemoryGame for dialogs that run listings
// before their questions.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/session.h"
#include "door/door.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "pc/random.h"
#include "tests/support/machine/scratch_directory.h"

namespace testing_support {

// The sysop's screen and keyboard, with keys typed in advance but pressed only once the program
// waits for one: it asks the keyboard twice with nothing shown in between. A listing that asks
// after every byte it shows (and drops the keys pressed meanwhile) so does not eat the answers to
// the questions after it. With `spacesAtOnce`, a space is pressed at once instead: that is how a
// listing is cut short.
class PacedConsole final : public pc::Console {
 public:
  void Write(uint8_t ch) override {
    screen.push_back(static_cast<char>(ch));
    waiting_ = false;
  }
  void SetForeground(int) override {}
  void SetBackground(int) override {}
  void Clear() override {
    screen += "<CLS>";
    waiting_ = false;
  }
  void NewLine() override {
    screen += "\r\n";
    waiting_ = false;
  }
  bool KeyWaiting() override {
    if (keys.empty()) return false;
    const bool pressed = waiting_ || (spacesAtOnce && keys.front() == ' ');
    waiting_ = true;
    return pressed;
  }
  uint8_t ReadKey() override {
    if (keys.empty()) return 0;
    const uint8_t key = keys.front();
    keys.pop_front();
    return key;
  }
  bool InputEnded() override { return keys.empty() && keyboardEnds; }
  void SetSilent(bool) override {}

  std::string screen;          // every byte written (line ends as "\r\n", a clear as "<CLS>")
  std::deque<uint8_t> keys;    // the keys typed in advance
  bool keyboardEnds = true;    // once `keys` is used up, the keyboard counts as ended
  bool spacesAtOnce = false;

 private:
  bool waiting_ = false;  // the program asked for a key and nothing was shown since
};

// A local game in memory: a machine at the keyboard above, a scripted clock and random source, the
// door kit state and a session, in a scratch directory. No serial line is ever plugged in.
class PacedGame {
 public:
  PacedGame();
  PacedGame(const PacedGame&) = delete;
  PacedGame& operator=(const PacedGame&) = delete;

  ScratchDirectory dir;
  PacedConsole console;
  pc::ScriptedClock clock;
  pc::ScriptedRandom random;
  pc::Machine machine;
  door::Door door;
  data::Session session;

  void TypeKeys(std::string_view keys);  // typed in advance, pressed as the program asks
  std::string TakeScreen();              // what the screen got since the last call
  std::string TakeSent() { return ""; }  // a local game sends nothing to a caller
  // Runs `body`; when the program ends inside it (pc::ProgramExit), returns the exit code.
  std::optional<int> Run(const std::function<void()>& body);
};

}  // namespace testing_support
