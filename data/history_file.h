#pragma once
// BULVCOMP.HST, the sysop's company histories: a plain text file, shown section by section.

#include <string>
#include <vector>

#include "door/door.h"

namespace data {

inline constexpr char kHistoryFile[] = "BULVCOMP.HST";
constexpr size_t kHistoryLineChars = 80;

// Every line of the file, each cut to its first 80 characters; at least one line (an empty file
// gives one empty line). The file must exist (the caller checks with FileExists first).
std::vector<std::string> ReadHistoryLines(door::Door& door);

}  // namespace data
