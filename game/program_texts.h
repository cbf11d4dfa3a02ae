#pragma once
// What `bulv --help` and `bulv --version` print. A BBS never passes either; the switches it does
// pass keep their meaning.

#include <string_view>

namespace game {

inline constexpr std::string_view kVersionText = "bulv (Bullvane for Linux) 3.30\n";
inline constexpr std::string_view kHelpText =
    "Usage: bulv SWITCH PORT [DIRECTORY]\n"
    "The Bullvane stock-market door: the BBS starts it for one caller, in the game directory.\n"
    "\n"
    "  SWITCH     the BBS's drop file: /W CHAIN.TXT (WWIV), /C CALLINFO.BBS (WILDCAT),\n"
    "             /D DOOR.SYS, /3 DOOR32.SYS, /I DORINFO1.DEF, /O LASTUSER.BBS (OPUS)\n"
    "  PORT       the caller's COM port, 1 to 4, or any port for a local session\n"
    "  DIRECTORY  where the BBS wrote the drop file (else the game directory)\n"
    "\n"
    "COM n is the Linux device or endpoint named by BULV_COMn (/dev/ttyS<n-1> when unset);\n"
    "BULV_COM1=stdio plays a caller on standard input and output.\n"
    "\n"
    "Exit status: 0 on every orderly end, a hang-up and a refusal included; the run-time\n"
    "error's number when a file cannot be read or written.\n"
    "See bulv(6), bulv-door(8), bulvrr(8), bulvsys(8), and SWITCH.DOC with the samples.\n";

}  // namespace game
