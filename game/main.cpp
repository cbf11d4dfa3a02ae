// bulv: the game program. The BBS starts it with its switches; every way out is a pc::ProgramExit.

#include <string>
#include <vector>

#include "data/session.h"
#include "door/door.h"
#include "game/program_texts.h"
#include "game/session_driver.h"
#include "game/visit_close.h"
#include "pc/machine.h"
#include "pc/standard_options.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (pc::AnswerStandardOption(args, game::kHelpText, game::kVersionText)) return 0;
  pc::MachineSetup setup;
  setup.handleSignals = true;  // SIGPIPE ignored; SIGHUP and SIGTERM end the visit like a hang-up
  pc::Machine machine(setup);
  door::Door door(machine);
  data::Session session(door);
  int code = 0;
  try {
    game::RunGame(session, args);
  } catch (const pc::ProgramExit& exit) {
    code = exit.code;
  }
  try {
    game::CloseVisit(session, code);
  } catch (const pc::ProgramExit&) {
    // The game lock could not be taken again: the visit is over all the same.
  }
  return code;
}
