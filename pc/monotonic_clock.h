#pragma once
// The host's monotonic clock (CLOCK_MONOTONIC): what service intervals, idle waits, drain deadlines
// and key-sequence timeouts are measured in. It is never set back; the DOS clock (pc/clock.h) is
// the program's time of day.

#include <cstdint>

namespace pc {

int64_t MonotonicNs();
inline int64_t MonotonicMs() { return MonotonicNs() / 1'000'000; }

}  // namespace pc
