#include "tests/support/game/in_memory_game.h"

#include <utility>

#include "door/input.h"
#include "door/serial.h"
#include "tests/support/machine/program_run.h"
#include "tests/support/machine/scripted_line.h"

namespace testing_support {

struct InMemoryGame::RemoteSide {
  ScriptedLine* line = nullptr;  // owned by the machine once it has opened COM1
};

namespace {

pc::MachineSetup SetupFor(const GameSetup& game, pc::Console& console, pc::ScriptedClock& clock,
                          pc::ScriptedRandom& random, ScriptedLine** remoteLine) {
  pc::MachineSetup setup;
  setup.beforeFileWrite = game.beforeFileWrite;
  setup.console = &console;
  setup.clock = &clock;
  setup.random = &random;
  // Nothing but the scripted line is ever plugged in: a test never opens a real serial port.
  setup.openLine = [remoteLine](int com) -> std::unique_ptr<pc::Line> {
    if (com != 1 || remoteLine == nullptr) return nullptr;
    auto line = std::make_unique<ScriptedLine>();
    *remoteLine = line.get();
    return line;
  };
  return setup;
}

}  // namespace

InMemoryGame::InMemoryGame(GameSetup setup)
    : remote_(setup.remote ? std::make_unique<RemoteSide>() : nullptr),
      machine(SetupFor(setup, setup.pacedKeys ? static_cast<pc::Console&>(keyboard) : console,
                       clock, random, remote_ ? &remote_->line : nullptr)),
      door(machine),
      session(door) {
  console.keyboardEnds = setup.pacedKeys;
  door::RestartInactivityClock(door);  // the inactivity clock starts now, as at start-up
  if (remote_ != nullptr) {
    door.caller.Remote = true;
    door.caller.PortNumber = 1;
    door::SerialOpen(door);
  }
}

InMemoryGame::~InMemoryGame() = default;

void InMemoryGame::TypeKeys(std::string_view keys) {
  for (char c : keys) {
    const auto b = static_cast<uint8_t>(c);
    if (remote_ != nullptr && remote_->line != nullptr) {
      remote_->line->incoming.push_back(b);
    } else {
      console.keys.push_back(b);
    }
  }
}

std::string InMemoryGame::TakeScreen() { return std::exchange(console.screen, std::string()); }

std::string InMemoryGame::TakeSent() {
  if (remote_ == nullptr || remote_->line == nullptr) return "";
  return std::exchange(remote_->line->sent, std::string());
}

std::optional<int> InMemoryGame::Run(const std::function<void()>& body) {
  return RunUntilExit(body);
}

}  // namespace testing_support
