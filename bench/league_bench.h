#pragma once
// The league inside this process: receiving the packets of 100 boards of 99 players each, sending
// this board's packet to them, and ranking the league's 9 900 players for the standings screen.

#include <vector>

#include "bench/bench_support.h"

namespace bench {

std::vector<Figure> LeagueFigures();

}  // namespace bench
