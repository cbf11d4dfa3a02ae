#pragma once
// A refusal told to the sysop as well as to the caller: one plain line on standard error, where
// that is not the caller's line (pc::Machine::NoteForSysop decides), naming what was refused and
// the path that was tried, so that the BBS's log says why the door sent a caller back:
//
//   bulv: refused: drop file not found: /bbs/node1/CHAIN.TXT

#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"

namespace door {

// "refused: " and `what`, for the sysop.
void TellSysopOfRefusal(Door& door, std::string_view what);

// The Linux path from the root of a DOS file name (as found, in any letter case).
std::string FullPath(Door& door, std::string_view dosName);

// The command line's parameters as typed, separated by spaces.
std::string CommandLineText(const std::vector<std::string>& args);

}  // namespace door
