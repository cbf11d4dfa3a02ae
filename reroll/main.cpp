// bulvrr: the sysop's reroll utility, started with the same switches and drop file as the game.

#include <string>
#include <vector>

#include "door/door.h"
#include "pc/machine.h"
#include "reroll/reroll.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    pc::MachineSetup setup;
    setup.handleSignals = true;  // SIGPIPE ignored; SIGHUP and SIGTERM end the run as a hang-up
    pc::Machine machine(setup);
    door::Door door(machine);
    reroll::RerollMain(door, args);
  } catch (const pc::ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}
