// A small door for the end-to-end tests of the door kit: started from a BBS command line, it greets
// its caller, then runs one-key commands until the caller leaves:
//   K  read one key and show its code          N  read a number (up to 8 digits)
//   T  read a line of text                     S  show TEST.DOC
//   L  a stoppable listing of 5000 lines       Q  return to the BBS

#include <string>
#include <vector>

#include "door/door.h"
#include "door/exits.h"
#include "door/input.h"
#include "door/output.h"
#include "door/startup.h"
#include "door/viewer.h"
#include "pc/machine.h"

namespace {

void RunDoor(door::Door& door, const std::vector<std::string>& args) {
  door::StartDoor(door, args);
  door::PrintLine(door, "Hello " + door.caller.CallerName);
  door::PrintLine(door, std::string("Remote ") + (door.caller.Remote ? "yes" : "no") + " port " +
                            std::to_string(door.caller.PortNumber));
  door::PrintLine(door, "Directory " + door.machine.GetCurrentDirectory());
  while (true) {
    door::Print(door, "Command? ");
    const char command = door::WaitKeyIn(door, "KNTSLQ");
    door::NewLine(door);
    switch (command) {
      case 'K':
        door::PrintLine(door, "Key " + std::to_string(door::GetKey(door)));
        break;
      case 'N': {
        const Real48 number = door::ReadNumber(door, 8);
        door::NewLine(door);
        door::PrintLine(door, "Number " + door::NumberText(number));
        break;
      }
      case 'T':
        door::PrintLine(door, "Text [" + door::ReadText(door, 70, 0) + "]");
        break;
      case 'S':
        door::ShowTextFile(door, "TEST.DOC");
        break;
      case 'L':
        door.OutputStopped = false;
        for (int i = 1; i <= 5000; ++i)
          door::PrintLineStoppable(door, "Listing line " + std::to_string(i));
        door.OutputStopped = false;
        door::PrintLine(door, "Listing done");
        break;
      case 'Q':
        door::ReturnToBbs(door, "Test Board");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  pc::MachineSetup setup;
  setup.handleSignals = true;
  pc::Machine machine(setup);
  door::Door door(machine);
  try {
    RunDoor(door, std::vector<std::string>(argv + 1, argv + argc));
  } catch (const pc::ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}
