#pragma once
// What the fuzzers share: a scratch directory of their own for the files they drop, a machine in
// memory (a keyboard typing the fuzzer's keys, a scripted clock, a seeded generator) with the door
// kit state and a session, and the split of one input into several files.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "data/session.h"
#include "door/door.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "pc/random.h"

namespace fuzz {

// Makes a fresh directory under the system's temporary directory the current directory for the
// fuzzer's life; it is removed when the fuzzer ends normally.
void EnterScratchDirectory();

void WriteFile(const std::string& name, std::string_view bytes);
std::string ReadFile(const std::string& name);  // "" when missing
void RemoveFile(const std::string& name);

// A keyboard with the keys typed in advance, each pressed only once the program waits for one (it
// asks twice with nothing shown in between); when they are used up the keyboard ends, which ends a
// local visit as a lost carrier does. The screen is thrown away.
class ScriptedKeys final : public pc::Console {
 public:
  void Write(uint8_t) override { waiting_ = false; }
  void SetForeground(int) override {}
  void SetBackground(int) override {}
  void Clear() override { waiting_ = false; }
  void NewLine() override { waiting_ = false; }
  bool KeyWaiting() override {
    if (keys.empty()) return false;
    const bool pressed = waiting_;
    waiting_ = true;
    return pressed;
  }
  uint8_t ReadKey() override {
    if (keys.empty()) return 0;
    const uint8_t key = keys.front();
    keys.pop_front();
    waiting_ = false;
    return key;
  }
  bool InputEnded() override { return keys.empty(); }
  void SetSilent(bool) override {}

  std::deque<uint8_t> keys;

 private:
  bool waiting_ = false;
};

// A local session of the game in memory, on the given day, its generator seeded with `seed`.
struct Game {
  Game(uint64_t seed, int day);

  ScriptedKeys keyboard;
  pc::ScriptedClock clock;
  pc::Generator random;
  pc::Machine machine;
  door::Door door;
  data::Session session;
};

// One input cut into parts: each part is a little-endian 16-bit length and that many bytes (cut to
// what is left); the rest of the input after `parts` parts is the last part.
std::vector<std::string> SplitInput(const uint8_t* data, size_t size, int parts);
std::string JoinParts(const std::vector<std::string>& parts);  // the inverse, for seed inputs

// The files found wanting (tests/support/game/data_file_checks.h): a fault of the program, so the
// fuzzer stops with the list on standard error.
void AbortOnFaults(const std::vector<std::string>& faults, const char* when);

}  // namespace fuzz
