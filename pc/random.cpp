#include "pc/random.h"

namespace pc {
namespace {

uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// A day has fewer microseconds than this: the reseed count goes above them.
constexpr int kMicrosecondsOfDayBits = 37;
static_assert(86'400'000'000LL < (1LL << kMicrosecondsOfDayBits));

}  // namespace

uint64_t ReseedValue(int64_t microsecondsOfDay, uint64_t reseedsBefore) {
  return static_cast<uint64_t>(microsecondsOfDay) ^ (reseedsBefore << kMicrosecondsOfDayBits);
}

void Generator::Seed(uint64_t seed) {
  // xoshiro256** must not start from all zeros; SplitMix64 spreads any seed over the state.
  for (uint64_t& word : state_) word = SplitMix64(seed);
}

uint32_t Generator::Next(uint32_t n) {
  if (n <= 1) return 0;
  // Lemire's multiply-and-reject: every value of 0..n-1 equally likely.
  const uint64_t threshold = (0x100000000ull - n) % n;
  for (;;) {
    // xoshiro256**
    const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);

    const uint64_t product = (result >> 32) * n;
    if ((product & 0xFFFFFFFFull) >= threshold) return static_cast<uint32_t>(product >> 32);
  }
}

void ScriptedRandom::Queue(std::initializer_list<uint32_t> values) {
  for (uint32_t value : values) queued.push_back(value);
}

void ScriptedRandom::Queue(uint32_t value) { queued.push_back(value); }

void ScriptedRandom::Seed(uint64_t) { history.push_back(Draw{.reseed = true}); }

uint32_t ScriptedRandom::Next(uint32_t n) {
  if (queued.empty()) {
    const Draw draw{.range = n, .value = 0};
    history.push_back(draw);
    faults.push_back(draw);
    return 0;
  }
  const uint32_t value = queued.front();
  queued.pop_front();
  const Draw draw{.range = n, .value = value};
  history.push_back(draw);
  if (value >= n) {
    faults.push_back(draw);
    return 0;
  }
  return value;
}

}  // namespace pc
