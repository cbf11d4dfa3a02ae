#pragma once
// PostMessage and the messages screen on BULV.MSG files of growing size, inside this process, each
// beside one plain read of the same file.

#include <vector>

#include "bench/bench_support.h"

namespace bench {

std::vector<Figure> MessageFileFigures();

}  // namespace bench
