#pragma once
// Figures of the real game program, build/bulv, played by the benchmark as a caller would.

#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace bench {

// CPU while a caller sits at the command prompt: bulv remote on a pty and local on the console,
// and the door kit's test door in GetKey, side by side over the same windows.
std::vector<Figure> IdleFigures(const std::string& self);
// The whole market board to a remote caller: CPU and bytes.
std::vector<Figure> BoardFigures();
// Start-up, the messages screen, a ten-turn visit end to end, the revaluation and rankings.
std::vector<Figure> VisitFigures();
// The messages screen of bulv on message files of 1 000, 10 000 and 100 000 records.
std::vector<Figure> MessagesScreenFigures();

}  // namespace bench
