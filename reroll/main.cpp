// bulvrr: the sysop's reroll utility, started with the same switches and drop file as the game.

#include <string>
#include <vector>

#include "door/door.h"
#include "pc/machine.h"
#include "pc/standard_options.h"
#include "reroll/reroll.h"
#include "visitlog/visit_log.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (pc::AnswerStandardOption(args, reroll::kHelpText, reroll::kVersionText)) return 0;
  pc::MachineSetup setup;
  setup.handleSignals = true;  // SIGPIPE ignored; SIGHUP and SIGTERM end the run as a hang-up
  pc::Machine machine(setup);
  door::Door door(machine);
  int code = 0;
  try {
    reroll::RerollMain(door, args);
  } catch (const pc::ProgramExit& exit) {
    code = exit.code;
  }
  visitlog::LogReroll(door, code);
  return code;
}
