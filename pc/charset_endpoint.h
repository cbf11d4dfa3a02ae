#pragma once
// A caller's line in the character set the sysop chose (pc/line_charset.h): the endpoint that
// BULV_COMn names, with the game's CP437 bytes sent as UTF-8 and typed UTF-8 taken as CP437, or,
// under `auto`, the terminal asked first which of the two it shows. The line below keeps its own
// ways (its queues, its telnet, its wait before the exit); this one only translates.

#include <memory>

#include "pc/line.h"
#include "pc/line_charset.h"

namespace pc {

// `line` as the setting wants it: unchanged for kCp437 (the program's own bytes, as ever);
// translated for kUtf8; for kAuto, the probe is put to the terminal now, before the program's
// first byte, waiting up to CharsetProbe::kAnswerWaitMs for the answer. A line that is nullptr
// stays nullptr.
std::unique_ptr<Line> WithLineCharset(std::unique_ptr<Line> line, CharsetSetting setting);

// The character set a line opened by WithLineCharset speaks: kCp437 for any other line.
LineCharset CharsetOf(const Line& line);

}  // namespace pc
