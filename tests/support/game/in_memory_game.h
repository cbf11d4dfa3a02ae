#pragma once
// A whole game in memory for tests: a machine with a memory console, a scripted clock and random
// source, the door kit state and a session, in a scratch directory.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/session.h"
#include "door/door.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "pc/random.h"
#include "tests/support/machine/paced_keys.h"
#include "tests/support/machine/scratch_directory.h"

namespace testing_support {

struct GameSetup {
  // COM1 holds a scripted line (tests/support/machine/scripted_line.h), which the door kit has
  // opened: the session is remote.
  bool remote = false;
  // The keys typed at the local keyboard are pressed as a person types them (PacedKeys), not all
  // at once; the keyboard then ends when they are used up. For dialogs that run listings before
  // their questions.
  bool pacedKeys = false;
  // Called before every write of a file (pc::MachineSetup::beforeFileWrite): a test cuts a change
  // short there.
  std::function<void(std::string_view dosName, int64_t offset, std::span<const uint8_t> bytes)>
      beforeFileWrite = {};
};

// The inactivity clock (door::RestartInactivityClock) starts at the scripted time of construction.
class InMemoryGame {
  struct RemoteSide;
  // Declared before the machine, which hands COM1's scripted line to it when the port opens.
  std::unique_ptr<RemoteSide> remote_;

 public:
  explicit InMemoryGame(GameSetup setup = {});
  ~InMemoryGame();
  InMemoryGame(const InMemoryGame&) = delete;
  InMemoryGame& operator=(const InMemoryGame&) = delete;

  ScratchDirectory dir;
  pc::MemoryConsole console;    // the sysop's screen and keyboard
  PacedKeys keyboard{console};  // the machine's console with paced keys
  pc::ScriptedClock clock;
  pc::ScriptedRandom random;
  pc::Machine machine;
  door::Door door;
  data::Session session;

  void TypeKeys(std::string_view keys);  // on the local keyboard (or from the caller when remote)
  std::string TakeScreen();              // what the local screen got since the last call
  std::string TakeSent();                // what the remote caller got since the last call
  // Runs `body`; when the program ends inside it (pc::ProgramExit), returns the exit code.
  std::optional<int> Run(const std::function<void()>& body);
};

}  // namespace testing_support
