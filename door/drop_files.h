#pragma once
// The caller's drop file, as each BBS package writes it: LASTUSER.BBS of OPUS, CHAIN.TXT of WWIV,
// CALLINFO.BBS of WILDCAT. One reader per format and one row per format in the table of the
// command-line switches: another package is one more reader and one more row.

#include <string>
#include <string_view>

#include "pc/machine.h"

namespace door {

// What a drop file tells the door about its caller.
struct DropFileCaller {
  std::string name;     // the player's name in the game, up to 25 characters
  bool remote = false;  // on the serial port; false: a local session at the sysop's keyboard
};

// Reads the drop file `dosName`; a file that cannot be read, or a number line that holds no number,
// ends the run with the run-time error report.
using DropFileReader = DropFileCaller (*)(pc::Machine& machine, std::string_view dosName);

struct DropFileFormat {
  std::string_view switchText;    // the command-line switch that names the package ("/W")
  std::string_view fileName;      // the drop file's name in the package's directory
  std::string_view notFoundLine;  // the local screen's line when the file is missing
  DropFileReader read;
};

// The format that the normalised switch `switchText` names; nullptr when none does.
const DropFileFormat* DropFileForSwitch(std::string_view switchText);

// LASTUSER.BBS: a binary user record starting with the NUL-terminated name; always local.
DropFileCaller ReadLastUserBbs(pc::Machine& machine, std::string_view dosName);
// CHAIN.TXT: nineteen lines of numbers and texts; line 2 is the name, line 15 is 1 for remote.
DropFileCaller ReadChainTxt(pc::Machine& machine, std::string_view dosName);
// CALLINFO.BBS: the name on line 1, "REMOTE" on line 28 for a caller on the modem.
DropFileCaller ReadCallInfoBbs(pc::Machine& machine, std::string_view dosName);

}  // namespace door
