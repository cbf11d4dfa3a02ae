#include "bulvsys/sysop_tool.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "data/company_table.h"
#include "data/game_config.h"
#include "data/message_file.h"
#include "data/player_file.h"
#include "data/seats.h"
#include "data/whole_game.h"
#include "door/input.h"
#include "door/startup.h"
#include "pc/cp437.h"

namespace bulvsys {
namespace {

constexpr std::string_view kProgram = "bulvsys";

// Every command the tool knows: a new one is a row here and a function beside the others.
const std::vector<Command> kCommands = {
    {"list", "", 0, 0, "the players: number, name, cash, net worth, last day, turns today",
     ListPlayers},
    {"show", "NAME", 1, 1, "one player's record in full", ShowPlayer},
    {"turns", "NAME", 1, 1, "gives a player his ten turns back for today", RestoreTurns},
    {"remove", "NAME", 1, 1, "removes a player from the game (asks first unless --yes)",
     RemovePlayer},
    {"messages", "", 0, 0, "the message file, record by record", ListMessages},
    {"purge", "", 0, 0, "frees every record of the message file (its size stays)", PurgeMessages},
    {"bulletin", "", 0, 0, "writes the score bulletin, BULVSCOR.ANS and BULVSCOR.ASC, now",
     WriteBulletinNow},
    {"nodes", "[N]", 0, 1,
     "how many callers may play at once, and who plays now; N (1 to 99) sets it", ShowOrSetNodes},
    {"daily", "", 0, 0, "the nightly event: the bulletins, the visit log, idle players out",
     RunDailyEvent},
    {"league", "COMMAND ...", 1, 5,
     "the league of boards: keys, create, add, remove, join, send, receive, status",
     RunLeagueCommand},
};

constexpr const char* kDataFiles[] = {data::kGameConfigFile, data::kCompanyTableFile,
                                      data::kPlayerFile, data::kMessageFile};

struct CommandLine {
  std::string directory;
  std::string command;
  Invocation invocation;
  std::string problem;      // not empty: the line does not parse
  std::string_view answer;  // --help or --version among the options: its text is all there is
};

CommandLine Parse(const std::vector<std::string>& args) {
  CommandLine line;
  bool optionsEnded = false;
  std::vector<std::string> words;
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "-d") {
      if (k + 1 == args.size()) {
        line.problem = "-d wants a directory";
        return line;
      }
      line.directory = args[++k];
    } else if (!optionsEnded && (arg == "--yes" || arg == "-y")) {
      line.invocation.yes = true;
    } else if (!optionsEnded && (arg == "--help" || arg == "--version")) {
      if (line.answer.empty()) line.answer = arg == "--help" ? "help" : "version";
    } else if (!optionsEnded && arg == "--remove-idle") {
      if (k + 1 == args.size()) {
        line.problem = "--remove-idle wants a number of days";
        return line;
      }
      line.invocation.removeIdle = args[++k];
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      line.problem = "unknown option " + arg;
      return line;
    } else {
      words.push_back(arg);
    }
  }
  if (words.empty() && line.answer.empty()) {
    line.problem = "no command given";
    return line;
  }
  if (!words.empty()) {
    line.command = words.front();
    line.invocation.operands.assign(words.begin() + 1, words.end());
  }
  return line;
}

const Command* Find(std::string_view name) {
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

int UsageError(Tool& tool, std::string_view problem) {
  tool.Complain(problem);
  tool.err << "Try '" << kProgram << " --help'.\n";
  return kExitUsage;
}

// The directory holds a game: its four data files are there.
bool GameIsHere(Tool& tool, const std::string& where) {
  for (const char* name : kDataFiles) {
    if (door::FileExists(tool.door, name)) continue;
    tool.Complain("no game in " + where + ": " + name + " is missing (bulvrr makes a new game)");
    return false;
  }
  return true;
}

}  // namespace

void Tool::Complain(std::string_view text) { err << kProgram << ": " << text << "\n"; }

bool Tool::TakeGameLock() {
  data::WholeGame whole = data::TakeWholeGame(door);
  lock = std::move(whole.lock);
  if (lock) return true;
  if (whole.inUse == data::InUse::kSeatsHeld) {
    Complain(
        "the game is in use (callers are playing: their seats are held); try again when "
        "they have left");
    return false;
  }
  Complain("the game is in use (a visit or a reroll holds BULV.LCK); try again when it has ended");
  return false;
}

const std::vector<Command>& Commands() { return kCommands; }

std::string HelpText() {
  std::string text =
      "Usage: bulvsys [-d DIR] COMMAND [NAME | N] [--yes] [--remove-idle DAYS]\n"
      "The sysop's tool for a Bullvane game directory: the current one, or DIR.\n"
      "\n"
      "Commands:\n";
  for (const Command& command : kCommands) {
    std::string synopsis = "  " + std::string(command.name);
    if (!command.operands.empty()) synopsis += " " + std::string(command.operands);
    synopsis.resize(std::max<size_t>(synopsis.size() + 1, 17), ' ');
    text += synopsis + std::string(command.summary) + "\n";
  }
  text +=
      "\n"
      "Options:\n"
      "  -d DIR         work in the game directory DIR\n"
      "  -y, --yes      remove without asking\n"
      "  --remove-idle DAYS\n"
      "                 daily: remove the players who have not played for DAYS days (0: none);\n"
      "                 without it, the line remove-idle = DAYS of BULVSYS.CFG, if any\n"
      "  --help         this text; --version, the version\n"
      "\n"
      "A NAME is the player's name exactly, letter case included; quote it when it holds spaces.\n"
      "Every change takes the game lock: it refuses while a visit or a reroll runs.\n"
      "Exit status: 0 done; 1 refused (the game in use, no such player, a removal declined, no\n"
      "game in the directory); 2 a command line that does not parse; 3 a file that cannot be read\n"
      "or written.\n"
      "See bulvsys(8).\n";
  return text;
}

int RunBulvsys(door::Door& door, const std::vector<std::string>& args, std::istream& in,
               std::ostream& out, std::ostream& err) {
  Tool tool{door, in, out, err, std::nullopt};
  const CommandLine line = Parse(args);
  if (!line.problem.empty()) return UsageError(tool, line.problem);
  if (!line.answer.empty()) {
    out << (line.answer == "help" ? HelpText() : std::string(kVersionText));
    return 0;
  }
  const Command* command = Find(line.command);
  if (!command) return UsageError(tool, "unknown command " + line.command);
  if (line.invocation.removeIdle && command->run != RunDailyEvent) {
    return UsageError(tool, "--remove-idle goes with the daily command only");
  }
  const size_t operands = line.invocation.operands.size();
  if (operands < command->fewestOperands || operands > command->mostOperands) {
    std::string usage = std::string(command->name);
    if (!command->operands.empty()) usage += " " + std::string(command->operands);
    return UsageError(tool, "usage: " + std::string(kProgram) + " " + usage);
  }

  std::string where = "the current directory";
  if (!line.directory.empty()) {
    where = line.directory;
    if (!door.machine.ChangeDirectory(line.directory)) {
      tool.Complain("cannot enter the directory " + line.directory);
      return kExitRefused;
    }
  }
  try {
    if (!GameIsHere(tool, where)) return kExitRefused;
    return command->run(tool, line.invocation);
  } catch (const pc::ProgramExit& exit) {
    // The run-time error report has named the file and the error on standard error.
    return exit.code == 0 ? kExitDone : kExitFileError;
  }
}

std::optional<int> FindPlayerRecord(Tool& tool, std::string_view name) {
  const std::vector<data::PlayerRecord> records = data::ReadAllPlayerRecords(tool.door);
  std::vector<std::string> alike;
  for (size_t k = 0; k < records.size(); ++k) {
    if (records[k].name.Equals(name)) return static_cast<int>(k);
    if (door::AsciiLowered(records[k].name.Text()) == door::AsciiLowered(name))
      alike.push_back(records[k].name.Text());
  }
  std::string text = "no player named \"" + Shown(name) + "\"";
  if (!alike.empty()) {
    text += "; names differ in letter case:";
    for (const std::string& other : alike) text += " \"" + Shown(other) + "\"";
  }
  tool.Complain(text);
  return std::nullopt;
}

std::string Shown(std::string_view cp437) { return pc::Cp437ToUtf8(cp437); }

}  // namespace bulvsys
