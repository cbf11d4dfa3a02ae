#pragma once
// A keyboard that types as a person does, in front of a memory console: the keys typed in advance
// (the console's `keys`) are pressed only once the program waits for one, that is when it asks the
// keyboard twice with nothing shown in between. A listing that asks after every byte it shows (and
// drops the keys pressed meanwhile) so does not eat the answers to the questions after it. With
// `spacesAtOnce`, a space is pressed at once instead: that is how a listing is cut short.
// Everything else is the memory console's.

#include <cstdint>

#include "pc/console.h"

namespace testing_support {

class PacedKeys final : public pc::Console {
 public:
  explicit PacedKeys(pc::MemoryConsole& console) : console_(console) {}

  void Write(uint8_t ch) override {
    console_.Write(ch);
    waiting_ = false;
  }
  void SetForeground(int colour) override { console_.SetForeground(colour); }
  void SetBackground(int colour) override { console_.SetBackground(colour); }
  void Clear() override {
    console_.Clear();
    waiting_ = false;
  }
  void NewLine() override {
    console_.NewLine();
    waiting_ = false;
  }
  bool KeyWaiting() override {
    if (!console_.KeyWaiting()) return false;
    const bool pressed = waiting_ || (spacesAtOnce && console_.keys.front() == ' ');
    waiting_ = true;
    return pressed;
  }
  uint8_t ReadKey() override { return console_.ReadKey(); }
  bool InputEnded() override { return console_.InputEnded(); }
  void SetSilent(bool silent) override { console_.SetSilent(silent); }

  bool spacesAtOnce = false;

 private:
  pc::MemoryConsole& console_;
  bool waiting_ = false;  // the program asked for a key and nothing was shown since
};

}  // namespace testing_support
