#pragma once
// A door kit on a machine in memory: a memory console (or one of the test's own), a scripted clock,
// a scripted line on one COM port, and the trace of every port access; and the bytes the door
// kit's tests build by hand.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/door.h"
#include "door/input.h"
#include "door/serial.h"
#include "pc/clock.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "tests/support/machine/program_run.h"
#include "tests/support/machine/scripted_line.h"

namespace testing_support {

inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

constexpr char kEsc = '\x1b';

struct RigOptions {
  int com = 0;                     // the COM port that holds the scripted line; 0: none
  pc::Console* console = nullptr;  // nullptr: the rig's memory console
  bool trace = false;
};

class DoorRig {
 public:
  explicit DoorRig(RigOptions options = {}) : com_(options.com) {
    if (com_ != 0) pendingLine_ = std::make_unique<ScriptedLine>();
    line = pendingLine_.get();
    pc::MachineSetup setup;
    setup.clock = &clock;
    setup.console = options.console ? options.console : &console;
    setup.trace = options.trace ? &trace : nullptr;
    setup.serviceIntervalUs = 0;
    setup.openLine = [this](int com) -> std::unique_ptr<pc::Line> {
      if (com != com_ || !pendingLine_) return nullptr;
      return std::move(pendingLine_);
    };
    // An endpoint the door plugged in by name is noted, and the scripted line stands for it.
    setup.openNamedLine = [this](int com, std::string_view name) -> std::unique_ptr<pc::Line> {
      pluggedEndpoints.emplace_back(com, std::string(name));
      if (com != com_ || !pendingLine_) return nullptr;
      return std::move(pendingLine_);
    };
    machine = std::make_unique<pc::Machine>(setup);
    door = std::make_unique<door::Door>(*machine);
    door::RestartInactivityClock(*door);  // as StartDoor leaves it
  }

  // Makes the session remote on `port` (the rig's COM port by default) and opens it.
  void OpenRemote(int port = 0) {
    door->caller.Remote = true;
    door->caller.PortNumber = port == 0 ? com_ : port;
    door::SerialOpen(*door);
  }

  // The caller types `bytes`; they reach the ring as the machine delivers their interrupts.
  void CallerTypes(std::string_view bytes) {
    for (char ch : bytes) line->incoming.push_back(static_cast<uint8_t>(ch));
  }

  // Lets the machine deliver every byte that waits at the line (one interrupt per call).
  void DeliverAll() {
    for (int i = 0; i < 4 * door::kRingSize && !line->incoming.empty(); ++i) machine->PortIn(0x80);
    for (int i = 0; i < 4; ++i) machine->PortIn(0x80);
  }

  void Keys(std::string_view keys) {
    for (char ch : keys) console.keys.push_back(static_cast<uint8_t>(ch));
  }

  // Runs `body`; the exit code when the program ended inside it.
  std::optional<int> Run(const std::function<void()>& body) { return RunUntilExit(body); }

  std::string TakeSent() { return std::exchange(line->sent, std::string()); }
  std::string TakeScreen() { return std::exchange(console.screen, std::string()); }

  pc::MemoryConsole console;
  pc::ScriptedClock clock;
  std::vector<pc::BusEvent> trace;
  ScriptedLine* line = nullptr;  // the machine owns it once the port is used
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<door::Door> door;
  std::vector<std::pair<int, std::string>> pluggedEndpoints;  // opened by name: COM port, name
  bool LineWasOpened() const { return line != nullptr && pendingLine_ == nullptr; }

 private:
  int com_;
  std::unique_ptr<ScriptedLine> pendingLine_;
};

}  // namespace testing_support
