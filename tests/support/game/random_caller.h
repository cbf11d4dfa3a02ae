#pragma once
// A caller at the local keyboard who presses random but valid keys: the menu's command letters,
// digits for numbers, Y and N, the space bar, Enter and some letters for texts. A key is pressed
// only once the program waits for one (it asks the keyboard twice with nothing shown in between),
// so listings do not swallow the answers meant for the questions after them. After `budget` keys
// the caller hangs up: the keyboard ends, which ends a local visit as a lost carrier does. A caller
// who trades often types whole trades now and then.

#include <cstdint>
#include <random>
#include <string>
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

// Now and then a whole trade in place of a key: a purchase or a sale of a few shares of a company,
// a gift of a few dollars or a forced sale of a few shares of another player (numbers 2 to 5), as
// the dialogs ask for them. Typed at the command prompt it is made; anywhere else its keys are as
// random as any.
inline std::string RandomTrade(std::mt19937_64& pick) {
  auto number = [&pick](int low, int high) {
    return std::to_string(std::uniform_int_distribution<int>(low, high)(pick));
  };
  const std::string company = number(1, 17) + "\r";
  const std::string player = number(2, 5) + "\r";
  switch (std::uniform_int_distribution<int>(0, 3)(pick)) {
    case 0:
      return "P" + company + number(1, 30) + "\r";
    case 1:
      return "S" + company + number(1, 30) + "\r";
    case 2:
      return "MY" + player + number(1, 2000) + "\r";
    default:
      return "F" + player + company + number(1, 30) + "\r";
  }
}

class RandomCaller final : public pc::Console {
 public:
  // `keysPerTrade` not 0: one key in that many begins a whole trade (RandomTrade).
  RandomCaller(uint64_t seed, long budget, bool amongBrokers = false, int keysPerTrade = 0)
      : pick_(seed), budget_(budget), amongBrokers_(amongBrokers), keysPerTrade_(keysPerTrade) {}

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
  uint8_t NextKey() {
    if (keysPerTrade_ > 0 && trade_.empty() &&
        std::uniform_int_distribution<int>(0, keysPerTrade_ - 1)(pick_) == 0) {
      trade_ = RandomTrade(pick_);
    }
    if (trade_.empty()) return RandomKey(pick_, amongBrokers_);
    const uint8_t key = static_cast<uint8_t>(trade_.front());
    trade_.erase(trade_.begin());
    return key;
  }

  std::mt19937_64 pick_;
  long budget_;
  bool amongBrokers_;
  int keysPerTrade_;
  std::string trade_;  // the rest of a trade being typed
  long pressed_ = 0;
  bool waiting_ = false;
};

}  // namespace testing_support
