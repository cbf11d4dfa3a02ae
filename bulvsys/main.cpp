// bulvsys: the sysop's tool for a game directory, run at a shell ("bulvsys list", "bulvsys -d DIR
// remove NAME"). It draws no screen: its lines go to standard output, its complaints to standard
// error.

#include <iostream>
#include <string>
#include <vector>

#include "bulvsys/sysop_tool.h"
#include "door/door.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "pc/standard_options.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (pc::AnswerStandardOption(args, bulvsys::HelpText(), bulvsys::kVersionText)) return 0;
  pc::NoConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  pc::Machine machine(setup);
  door::Door door(machine);
  return bulvsys::RunBulvsys(door, args, std::cin, std::cout, std::cerr);
}
