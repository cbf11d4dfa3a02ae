#pragma once
// The run time's random numbers: Random(n) uniform over 0..n-1, seeded from the time of day.

#include <cstdint>
#include <deque>
#include <vector>

namespace pc {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void Seed(uint64_t seed) = 0;
  // A uniform whole number 0..n-1; called only with n >= 1.
  virtual uint32_t Next(uint32_t n) = 0;
};

// The seed of the run time's reseed from the time of day. Reseeds can follow each other within one
// tick of the clock (a risk event draws itself, then its company): the count of reseeds before it
// makes each one's seed its own, so no two reseeds of a run start the same sequence.
uint64_t ReseedValue(int64_t microsecondsOfDay, uint64_t reseedsBefore);

// The generator the programs use.
class Generator final : public RandomSource {
 public:
  void Seed(uint64_t seed) override;
  uint32_t Next(uint32_t n) override;

 private:
  uint64_t state_[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull, 1};
};

// Draws a test scripts one by one. Each Next(n) takes the next queued value (which must be below n)
// and records n; Seed records a reseed. A draw with nothing queued, or a value not below n, is
// recorded as a fault and answers 0, so a test can check `faults` is empty.
class ScriptedRandom final : public RandomSource {
 public:
  struct Draw {
    bool reseed = false;
    uint32_t range = 0;  // n of Random(n); 0 for a reseed
    uint32_t value = 0;
  };
  void Queue(std::initializer_list<uint32_t> values);
  void Queue(uint32_t value);

  void Seed(uint64_t seed) override;
  uint32_t Next(uint32_t n) override;

  std::deque<uint32_t> queued;
  std::vector<Draw> history;
  std::vector<Draw> faults;
};

}  // namespace pc
