// bulv: the game program. The BBS starts it with its switches; every way out is a pc::ProgramExit.

#include <string>
#include <vector>

#include "data/session.h"
#include "door/door.h"
#include "game/session_driver.h"
#include "pc/machine.h"

int main(int argc, char** argv) {
  pc::MachineSetup setup;
  setup.handleSignals = true;  // SIGPIPE ignored; SIGHUP and SIGTERM end the visit like a hang-up
  pc::Machine machine(setup);
  door::Door door(machine);
  data::Session session(door);
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    game::RunGame(session, args);
  } catch (const pc::ProgramExit& exit) {
    return exit.code;
  }
}
