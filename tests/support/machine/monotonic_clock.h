#pragma once
// The test's own sense of time for deadlines: milliseconds on the monotonic clock, which neither a
// change of the wall clock nor faketime in a child process moves.

#include <time.h>

#include <cstdint>

namespace testing_support {

inline int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000;
}

}  // namespace testing_support
