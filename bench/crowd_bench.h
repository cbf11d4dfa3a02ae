#pragma once
// The crowded game: sixteen scripted callers in one game of several callers at once, each giving
// his next key as soon as the door has answered the last; beside them, one caller alone in a game
// of one caller at a time, on the same script.

#include <vector>

#include "bench/bench_support.h"

namespace bench {

// How long the game lock is held (per command: all its effects together; and per effect), and the
// time from a key to the door's next wait for a key (its answer), crowded and alone.
std::vector<Figure> CrowdFigures();

}  // namespace bench
