#include "tests/support/game/paced_game.h"

#include <memory>
#include <utility>

#include "tests/support/machine/program_run.h"

namespace testing_support {
namespace {

pc::MachineSetup SetupFor(PacedConsole& console, pc::ScriptedClock& clock,
                          pc::ScriptedRandom& random) {
  pc::MachineSetup setup;
  setup.console = &console;
  setup.clock = &clock;
  setup.random = &random;
  setup.openLine = [](int) -> std::unique_ptr<pc::Line> { return nullptr; };
  return setup;
}

}  // namespace

PacedGame::PacedGame() : machine(SetupFor(console, clock, random)), door(machine), session(door) {}

void PacedGame::TypeKeys(std::string_view keys) {
  console.keys.insert(console.keys.end(), keys.begin(), keys.end());
}

std::string PacedGame::TakeScreen() { return std::exchange(console.screen, std::string()); }

std::optional<int> PacedGame::Run(const std::function<void()>& body) { return RunUntilExit(body); }

}  // namespace testing_support
