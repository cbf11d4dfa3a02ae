#pragma once
// The reroll utility: a fresh game from the sysop's BULVTXT.CFG.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/game_snapshot.h"
#include "door/door.h"

namespace reroll {

// What `bulvrr --help` and `bulvrr --version` print.
inline constexpr std::string_view kVersionText = "bulvrr (Bullvane for Linux) 3.30\n";
inline constexpr std::string_view kHelpText =
    "Usage: bulvrr SWITCH PORT [DIRECTORY]\n"
    "Starts a new game of Bullvane in the current directory from the sysop's BULVTXT.CFG: every\n"
    "player, holding and message of the old game is lost. It asks before it begins.\n"
    "\n"
    "  SWITCH     the drop file: /W CHAIN.TXT, /C CALLINFO.BBS, /D DOOR.SYS, /3 DOOR32.SYS,\n"
    "             /I DORINFO1.DEF, /O LASTUSER.BBS\n"
    "  PORT       the COM port of the session, as for bulv (a local session at the console)\n"
    "  DIRECTORY  where the drop file is (else the current directory)\n"
    "\n"
    "Exit status: 0 on every orderly end, an aborted or refused reroll included; the run-time\n"
    "error's number when a file cannot be read or written.\n"
    "See bulvrr(8), bulv(6) and BULVCFG.DOC with the samples.\n";

// The ending game's final standings kept in the hall of fame (when there was a game with players)
// with its bulletins, and today noted as the day the new game begins. A hall that cannot be read or
// written is told of on the screen and to the sysop; the reroll goes on.
void KeepInHallOfFame(door::Door& door, const std::optional<data::GameSnapshot>& ending);
[[noreturn]] void RerollMain(door::Door& door, const std::vector<std::string>& args);
data::CompanyTable RerollCompanies(door::Door& door);
void RerollPlayers(door::Door& door, const data::CompanyTable& table);
void RerollMessages(door::Door& door);

}  // namespace reroll
