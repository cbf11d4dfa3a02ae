#pragma once
// BULVNODE.CFG, the sysop's setting of how many callers may play the game at once: one line holding
// a number from 1 to 99, spaces around it allowed, ended by CR LF or LF. A game without the file,
// or with an empty one, lets one caller in at a time, as a game always has.

#include <string>
#include <string_view>

#include "door/door.h"

namespace data {

inline constexpr char kNodeSettingFile[] = "BULVNODE.CFG";
constexpr int kMostCallersAtOnce = 99;

struct NodeSetting {
  int callers = 1;
  // Not empty: the file was there but could not be read or did not hold such a number, and so
  // counts as 1. Says what was wrong, for the sysop.
  std::string problem;
};

// The setting as the text of the file gives it.
[[nodiscard]] NodeSetting ParseNodeSetting(std::string_view text);

// The setting of the game directory; never ends the run.
[[nodiscard]] NodeSetting ReadNodeSetting(door::Door& door);

// The file's text for `callers` (1..99): the number and a line end.
std::string NodeSettingText(int callers);

// Writes the setting anew (whole, replacing the old file); 0, or the reason (pc::FileErrorReason
// puts it in words).
int WriteNodeSetting(door::Door& door, int callers);

}  // namespace data
