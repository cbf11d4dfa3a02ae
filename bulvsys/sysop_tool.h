#pragma once
// bulvsys, the sysop's tool at a shell: the players and messages of a game directory listed and
// mended without a hex editor, and the score bulletin written on demand. Every change takes the
// game lock first (so it refuses while a visit or a reroll runs) and writes the files as the game
// writes them: whole records, a failed write taken back.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/game_lock.h"
#include "door/door.h"

namespace bulvsys {

// Exit statuses.
constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;    // the game is in use, no such player, declined, no game here
constexpr int kExitUsage = 2;      // a command line that does not parse
constexpr int kExitFileError = 3;  // a file that cannot be read or written (reported in one line)

// One run: where it works and where it talks.
struct Tool {
  door::Door& door;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  std::optional<data::GameLock> lock;

  // "bulvsys: " and the text, on the error stream.
  void Complain(std::string_view text);
  // Takes the game lock for a change; when a visit or a reroll holds it, says so and gives false.
  bool TakeGameLock();
};

// What a command is given: its operands and the options that came with them.
struct Invocation {
  std::vector<std::string> operands;
  bool yes = false;                       // --yes: no question before a removal
  std::optional<std::string> removeIdle;  // --remove-idle DAYS, as typed (the daily event's)
};

// One command of the tool: a row of its table (see sysop_tool.cpp).
struct Command {
  std::string_view name;
  std::string_view operands;  // for the usage text: "NAME", "[N]", ""
  size_t fewestOperands;
  size_t mostOperands;
  std::string_view summary;
  int (*run)(Tool& tool, const Invocation& invocation);
};

// The commands, in the order the help text lists them.
const std::vector<Command>& Commands();

// The whole program after --help and --version: the options (-d DIR, --yes), the command, its run.
// Returns the exit status.
int RunBulvsys(door::Door& door, const std::vector<std::string>& args, std::istream& in,
               std::ostream& out, std::ostream& err);

// What `bulvsys --help` and `bulvsys --version` print.
std::string HelpText();
inline constexpr std::string_view kVersionText = "bulvsys (Bullvane for Linux) 3.30\n";

// The commands, each in its own file.
int ListPlayers(Tool& tool, const Invocation& invocation);
int ShowPlayer(Tool& tool, const Invocation& invocation);
int RestoreTurns(Tool& tool, const Invocation& invocation);
int RemovePlayer(Tool& tool, const Invocation& invocation);
int ListMessages(Tool& tool, const Invocation& invocation);
int PurgeMessages(Tool& tool, const Invocation& invocation);
int WriteBulletinNow(Tool& tool, const Invocation& invocation);
int ShowOrSetNodes(Tool& tool, const Invocation& invocation);
int RunDailyEvent(Tool& tool, const Invocation& invocation);
int RunLeagueCommand(Tool& tool, const Invocation& invocation);

// For the commands: the record of the player named exactly `name` (the first, as the game finds a
// caller), or nothing after saying so (with the names that differ only in letter case).
std::optional<int> FindPlayerRecord(Tool& tool, std::string_view name);
// A name or message text from the files as the terminal shows it.
std::string Shown(std::string_view cp437);

}  // namespace bulvsys
