#pragma once
// A caller at the local keyboard who presses random but valid keys: the menu's command letters,
// digits for numbers, Y and N, the space bar, Enter and some letters for texts. A key is pressed
// only once the program waits for one (it asks the keyboard twice with nothing shown in between),
// so listings do not swallow the answers meant for the questions after them. After `budget` keys
// the caller hangs up: the keyboard ends, which ends a local visit as a lost carrier does.

#include <cstdint>
#include <random>
#include <string_view>

#include "pc/console.h"

namespace testing_support {

// Keys by how often a player presses them: moves that end a turn and answers to questions most,
// quitting least, so that visits go through many turns and commands. `amongBrokers`: the game has
// several callers at once, and its command B (Brokers Online) is pressed too.
inline uint8_t RandomKey(std::mt19937_64& pick, bool amongBrokers = false) {
  struct Group {
    int weight;
    std::string_view keys;
  };
  const Group kGroups[] = {
      {30, amongBrokers ? "PSVWLYHEFMCIO?TB" : "PSVWLYHEFMCIO?T"},  // commands
      {4, "Q"},
      {25, "0123456789"},
      {14, "YNyn"},
      {10, " "},
      {8, "\r"},
      {3, "\b"},
      {6, "abcdeABCDE .+"},
  };
  int total = 0;
  for (const Group& g : kGroups) total += g.weight;
  int roll = std::uniform_int_distribution<int>(0, total - 1)(pick);
  for (const Group& g : kGroups) {
    if (roll < g.weight) {
      const size_t at = std::uniform_int_distribution<size_t>(0, g.keys.size() - 1)(pick);
      return static_cast<uint8_t>(g.keys[at]);
    }
    roll -= g.weight;
  }
  return ' ';
}

class RandomCaller final : public pc::Console {
 public:
  RandomCaller(uint64_t seed, long budget, bool amongBrokers = false)
      : pick_(seed), budget_(budget), amongBrokers_(amongBrokers) {}

  void Write(uint8_t) override { waiting_ = false; }
  void SetForeground(int) override {}
  void SetBackground(int) override {}
  void Clear() override { waiting_ = false; }
  void NewLine() override { waiting_ = false; }
  bool KeyWaiting() override {
    if (HungUp()) return false;
    const bool pressed = waiting_;
    waiting_ = true;
    return pressed;
  }
  uint8_t ReadKey() override {
    if (HungUp()) return 0;
    ++pressed_;
    waiting_ = false;
    return NextKey();
  }
  bool InputEnded() override { return HungUp(); }
  void SetSilent(bool) override {}

  bool HungUp() const { return pressed_ >= budget_; }
  long pressed() const { return pressed_; }

 private:
  uint8_t NextKey() { return RandomKey(pick_, amongBrokers_); }

  std::mt19937_64 pick_;
  long budget_;
  bool amongBrokers_;
  long pressed_ = 0;
  bool waiting_ = false;
};

}  // namespace testing_support
