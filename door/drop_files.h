#pragma once
// The caller's drop file, as each BBS package writes it: LASTUSER.BBS of OPUS, CHAIN.TXT of WWIV,
// CALLINFO.BBS of WILDCAT, DOOR.SYS of GAP (the 31-line and the 52-line form), DOOR32.SYS and
// DORINFOn.DEF of RBBS, which today's packages write. One reader per format and one row per format
// in the table of the command-line switches: another package is one more reader and one more row.

#include <optional>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace door {

// What a drop file tells the door about its caller.
struct DropFileCaller {
  std::string name;         // the player's name in the game, up to 25 characters, no control bytes
  bool remote = false;      // on the serial port; false: a local session at the sysop's keyboard
  int timeLeftSeconds = 0;  // the caller's time left on the board; 0: the file gives none usable
  int node = 0;             // the BBS's node; 0: the file does not say
  // DOOR32.SYS of a telnet caller: the descriptor of the socket the BBS says it handed down.
  std::optional<int> socketHandle;
};

// Reads the drop file `dosName`. A file that cannot be read, that ends before the line that holds
// the caller's name, or whose number line holds no number, ends the run with the run-time error
// report.
using DropFileReader = DropFileCaller (*)(pc::Machine& machine, std::string_view dosName);
// The name of the package's drop file in the directory `dosDirectory` ("" for the current one),
// for a package whose file name varies with the node.
using DropFileNamer = std::string (*)(pc::Machine& machine, std::string_view dosDirectory);

struct DropFileFormat {
  std::string_view switchText;    // the command-line switch that names the package ("/W")
  std::string_view fileName;      // the drop file's name (the usual one, where the name varies)
  std::string_view notFoundLine;  // the local screen's line when the file is missing
  DropFileReader read;
  DropFileNamer nameIn = nullptr;  // nullptr: the name is always `fileName`
};

// The variables in which BBS packages tell a door its node, in the order they are asked: WWIV 5's
// instance, Synchronet's node number.
inline constexpr std::string_view kNodeVariables[] = {"WWIV_INSTANCE", "SBBSNNUM"};
// The node the environment names, for a drop file that names none; 0 when no variable holds a
// node number (1 to 9999).
int NodeFromEnvironment();

// The format that the normalised switch `switchText` names; nullptr when none does.
const DropFileFormat* DropFileForSwitch(std::string_view switchText);
// The name of `format`'s drop file in `dosDirectory` ("" for the current directory).
std::string DropFileNameIn(pc::Machine& machine, const DropFileFormat& format,
                           std::string_view dosDirectory);

// LASTUSER.BBS: a binary user record starting with the NUL-terminated name; always local.
DropFileCaller ReadLastUserBbs(pc::Machine& machine, std::string_view dosName);
// CHAIN.TXT: nineteen lines of numbers and texts; line 2 is the name, line 15 is 1 for remote,
// line 16 the seconds left.
DropFileCaller ReadChainTxt(pc::Machine& machine, std::string_view dosName);
// CALLINFO.BBS: the name on line 1, the minutes left on line 5, "REMOTE" on line 28 for a caller
// on the modem.
DropFileCaller ReadCallInfoBbs(pc::Machine& machine, std::string_view dosName);
// DOOR.SYS: "COM0:" (local) or "COMn:" on line 1, the node on line 4, the name on line 10 (the
// alias on line 36 of the 52-line form), the seconds left on line 18 (the minutes on line 19).
DropFileCaller ReadDoorSys(pc::Machine& machine, std::string_view dosName);
// DOOR32.SYS: the comm type on line 1 (0 local, 1 serial, 2 telnet) and its handle on line 2,
// the alias on line 7, the minutes left on line 9, the node on line 11.
DropFileCaller ReadDoor32Sys(pc::Machine& machine, std::string_view dosName);
// DORINFOn.DEF: "COM0" (local) or "COMn" on line 4, the name on lines 7 and 8, the minutes left
// on line 12; the node is the file name's n.
DropFileCaller ReadDorInfoDef(pc::Machine& machine, std::string_view dosName);
// Which DORINFOn.DEF of `dosDirectory` to read: DORINFO1.DEF, or the one with the lowest n; the
// name DORINFO1.DEF when the directory holds none.
std::string DorInfoNameIn(pc::Machine& machine, std::string_view dosDirectory);

}  // namespace door
