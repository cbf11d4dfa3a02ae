// The machine with scripted lines: the port bus, the vectors and the rules of interrupt delivery.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/uart.h"
#include "tests/support/machine/child.h"
#include "tests/support/machine/scripted_line.h"

namespace {

using pc::BusEvent;
using testing_support::ScriptedLine;
using Kind = BusEvent::Kind;

constexpr uint16_t kCom1 = 0x3F8;
constexpr uint16_t kCom2 = 0x2F8;

// A machine whose COM ports hold scripted lines, serviced on every call.
struct Rig {
  explicit Rig(std::vector<int> coms = {1}, bool withTrace = false) {
    pc::MachineSetup setup;
    setup.clock = &clock;
    setup.console = &console;
    setup.serviceIntervalUs = 0;
    if (withTrace) setup.trace = &trace;
    for (int com : coms) pending[com] = std::make_unique<ScriptedLine>();
    for (int com : coms) lines[com] = pending[com].get();
    setup.openLine = [this](int com) -> std::unique_ptr<pc::Line> {
      ++opens[com];
      return std::move(pending[com]);
    };
    machine = std::make_unique<pc::Machine>(setup);
  }

  // Programs the UART at `base` and the 8259 for receive interrupts on `irq`, with `handler`.
  void OpenPort(uint16_t base, int irq, std::function<void()> handler) {
    machine->DisableInterrupts();
    machine->SetVector(static_cast<uint8_t>(irq + 8), std::move(handler));
    machine->PortOut(0x21, machine->PortIn(0x21) & ~(1 << irq));
    machine->PortOut(base + 1, pc::kIerReceivedData);
    machine->PortOut(base + 4, 0x0B);
    machine->EnableInterrupts();
  }

  // The handler a door installs: take the byte, end the interrupt.
  std::function<void()> Receiver(uint16_t base, std::string& into) {
    return [this, base, &into] {
      into.push_back(static_cast<char>(machine->PortIn(base)));
      machine->PortOut(0x20, 0x20);
    };
  }

  void Type(int com, std::string_view bytes) {
    for (char c : bytes) lines[com]->incoming.push_back(static_cast<uint8_t>(c));
  }

  pc::ScriptedClock clock;
  pc::MemoryConsole console;
  std::vector<BusEvent> trace;
  std::unique_ptr<ScriptedLine> pending[5];
  ScriptedLine* lines[5] = {};
  int opens[5] = {};
  std::unique_ptr<pc::Machine> machine;
};

TEST(MachineBus, UnknownPortsReadFFAndIgnoreWrites) {
  Rig rig;
  for (uint16_t port : {0x80, 0x378, 0x3F7, 0x400, 0x22}) {
    rig.machine->PortOut(port, 0x12);
    EXPECT_EQ(rig.machine->PortIn(port), 0xFF) << port;
  }
  EXPECT_EQ(rig.opens[1], 0);
}

TEST(MachineBus, ComPortsSitAtTheirBasesAndOpenTheirEndpointOnFirstUse) {
  Rig rig({1, 2, 3, 4});
  const uint16_t bases[] = {0, 0x3F8, 0x2F8, 0x3E8, 0x2E8};
  for (int com = 1; com <= 4; ++com) {
    EXPECT_EQ(rig.opens[com], 0);
    rig.machine->PortOut(bases[com] + 7, static_cast<uint8_t>(0x40 + com));
    EXPECT_EQ(rig.opens[com], 1);
    EXPECT_EQ(rig.machine->PortIn(bases[com] + 7), 0x40 + com);
  }
  EXPECT_EQ(rig.opens[1], 1) << "opened once";
}

TEST(MachineBus, MachineThatNeverTouchesAPortOpensNothing) {
  Rig rig({1});
  rig.machine->KeyPressed();
  rig.machine->GetTime();
  rig.machine->EnableInterrupts();
  rig.machine->PortIn(0x21);
  EXPECT_EQ(rig.opens[1], 0);
}

TEST(MachineBus, TraceRecordsEveryAccessVectorAndFlagChange) {
  Rig rig({1}, /*withTrace=*/true);
  rig.machine->DisableInterrupts();
  rig.machine->GetVector(0x0C);
  rig.machine->SetVector(0x0C, [] {});
  rig.machine->PortOut(0x3F9, 0x01);
  rig.machine->PortIn(0x3FD);
  rig.machine->EnableInterrupts();
  const std::vector<BusEvent> expected = {
      {Kind::kDisableInterrupts, 0, 0}, {Kind::kGetVector, 0x0C, 0},
      {Kind::kSetVector, 0x0C, 0},      {Kind::kOut, 0x3F9, 0x01},
      {Kind::kIn, 0x3FD, 0x60},         {Kind::kEnableInterrupts, 0, 0},
  };
  EXPECT_EQ(rig.trace, expected);
}

TEST(MachineBus, VectorsHoldWhatWasSet) {
  Rig rig;
  EXPECT_FALSE(rig.machine->GetVector(0x0C));
  int calls = 0;
  rig.machine->SetVector(0x0C, [&calls] { ++calls; });
  rig.machine->GetVector(0x0C)();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(rig.machine->InterruptsEnabled()) << "a DOS program starts with interrupts on";
}

TEST(MachineDelivery, HandlerRunsInsideThePortReadWhenAByteArrives) {
  Rig rig({1}, /*withTrace=*/true);
  std::string received;
  rig.OpenPort(kCom1, 4, rig.Receiver(kCom1, received));
  rig.trace.clear();
  rig.Type(1, "A");
  rig.machine->PortIn(0x3FE);
  EXPECT_EQ(received, "A");
  const std::vector<BusEvent> expected = {
      {Kind::kIn, 0x3FE, 0xB0}, {Kind::kIn, 0x3F8, 'A'}, {Kind::kOut, 0x20, 0x20}};
  EXPECT_EQ(rig.trace, expected);
}

TEST(MachineDelivery, InterruptFlagIsClearedInTheHandlerAndRestoredAfter) {
  Rig rig;
  bool flagInHandler = true;
  bool nested = false;
  int depth = 0;
  rig.OpenPort(kCom1, 4, [&] {
    flagInHandler = rig.machine->InterruptsEnabled();
    ++depth;
    rig.machine->EnableInterrupts();  // the door's handler does this first
    nested = nested || depth > 1;
    rig.machine->PortIn(kCom1);
    rig.machine->DisableInterrupts();
    rig.machine->PortOut(0x20, 0x20);
    --depth;
  });
  rig.Type(1, "AB");
  rig.machine->PortIn(0x3FD);
  rig.machine->PortIn(0x3FD);
  EXPECT_FALSE(flagInHandler);
  EXPECT_FALSE(nested) << "no delivery inside a handler";
  EXPECT_TRUE(rig.machine->InterruptsEnabled()) << "the flag as before the interrupt";
  EXPECT_TRUE(rig.lines[1]->incoming.empty());
}

TEST(MachineDelivery, AtMostOncePerIrqPerCall) {
  Rig rig;
  std::string received;
  rig.OpenPort(kCom1, 4, rig.Receiver(kCom1, received));
  received.clear();
  rig.Type(1, "abc");
  rig.machine->PortIn(0x80);
  EXPECT_EQ(received, "a");
  rig.machine->GetTime();     // a clock read is a delivery point too
  rig.machine->KeyPressed();  // and a keyboard poll
  EXPECT_EQ(received, "abc");
}

TEST(MachineDelivery, NothingIsDeliveredWhileBlocked) {
  struct Case {
    const char* why;
    std::function<void(pc::Machine&)> block;
    std::function<void(pc::Machine&)> unblock;
  };
  const Case cases[] = {
      {"interrupt flag clear", [](pc::Machine& m) { m.DisableInterrupts(); },
       [](pc::Machine& m) { m.EnableInterrupts(); }},
      {"IRQ masked", [](pc::Machine& m) { m.PortOut(0x21, m.PortIn(0x21) | 0x10); },
       [](pc::Machine& m) { m.PortOut(0x21, static_cast<uint8_t>(m.PortIn(0x21) & ~0x10)); }},
      {"OUT2 off", [](pc::Machine& m) { m.PortOut(0x3FC, 0x03); },
       [](pc::Machine& m) { m.PortOut(0x3FC, 0x0B); }},
      {"receive interrupt disabled", [](pc::Machine& m) { m.PortOut(0x3F9, 0x00); },
       [](pc::Machine& m) { m.PortOut(0x3F9, 0x01); }},
  };
  for (const Case& c : cases) {
    Rig rig;
    std::string received;
    rig.OpenPort(kCom1, 4, rig.Receiver(kCom1, received));
    c.block(*rig.machine);
    rig.Type(1, "Z");
    for (int i = 0; i < 5; ++i) rig.machine->PortIn(0x80);
    EXPECT_EQ(received, "") << c.why;
    c.unblock(*rig.machine);
    rig.machine->PortIn(0x80);
    EXPECT_EQ(received, "Z") << c.why;
  }
}

TEST(MachineDelivery, InServiceWaitsForTheEndOfInterrupt) {
  Rig rig;
  std::string received;
  bool sendEoi = false;
  rig.OpenPort(kCom1, 4, [&] {
    received.push_back(static_cast<char>(rig.machine->PortIn(kCom1)));
    if (sendEoi) rig.machine->PortOut(0x20, 0x20);
  });
  rig.Type(1, "12");
  for (int i = 0; i < 5; ++i) rig.machine->PortIn(0x80);
  EXPECT_EQ(received, "1") << "no end of interrupt: IRQ 4 stays in service";
  sendEoi = true;
  rig.machine->PortOut(0x20, 0x20);
  rig.machine->PortIn(0x80);
  EXPECT_EQ(received, "12");
}

TEST(MachineDelivery, ByteLeftUnreadStaysAndIsDeliveredAgain) {
  Rig rig;
  std::string received;
  int calls = 0;
  bool full = true;  // the door's ring is full: its handler leaves the byte in the UART
  rig.OpenPort(kCom1, 4, [&] {
    ++calls;
    if (!full) received.push_back(static_cast<char>(rig.machine->PortIn(kCom1)));
    rig.machine->PortOut(0x20, 0x20);
  });
  rig.Type(1, "xy");
  rig.machine->PortIn(0x80);
  rig.machine->PortIn(0x80);
  EXPECT_EQ(calls, 2) << "the request stands: delivered at every call";
  EXPECT_EQ(rig.lines[1]->incoming.size(), 1u) << "the next byte waits at the endpoint";
  full = false;
  for (int i = 0; i < 3; ++i) rig.machine->PortIn(0x80);
  EXPECT_EQ(received, "xy");
}

TEST(MachineDelivery, BothSharedAndSeparateIrqsAreServed) {
  Rig rig({1, 2, 3});
  std::string one, two, three;
  rig.OpenPort(kCom1, 4, rig.Receiver(kCom1, one));
  rig.OpenPort(kCom2, 3, rig.Receiver(kCom2, two));
  rig.Type(1, "a");
  rig.Type(2, "b");
  rig.machine->PortIn(0x80);
  EXPECT_EQ(one, "a");
  EXPECT_EQ(two, "b") << "IRQ 3 and IRQ 4 in the same call";
  // COM3 shares IRQ 4 with COM1: its request reaches the same vector.
  rig.machine->PortOut(0x3E9, pc::kIerReceivedData);
  rig.machine->PortOut(0x3EC, 0x0B);
  rig.machine->SetVector(0x0C, [&] {
    if (rig.machine->PortIn(0x3ED) & pc::kLsrDataReady)
      three.push_back(static_cast<char>(rig.machine->PortIn(0x3E8)));
    rig.machine->PortOut(0x20, 0x20);
  });
  rig.Type(3, "c");
  rig.machine->PortIn(0x80);
  EXPECT_EQ(three, "c");
}

TEST(MachineTransmit, ThreStaysClearWhileTheLineAcceptsNothing) {
  Rig rig;
  ScriptedLine& line = *[&] {
    rig.machine->PortIn(0x3FD);  // opens COM1
    return rig.lines[1];
  }();
  line.acceptLimit = 0;
  rig.machine->PortOut(kCom1, 'h');
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rig.machine->PortIn(0x3FD) & pc::kLsrTransmitEmpty, 0);
  }
  EXPECT_EQ(line.sent, "");
  line.acceptLimit = 1;
  EXPECT_EQ(rig.machine->PortIn(0x3FD) & pc::kLsrTransmitEmpty, pc::kLsrTransmitEmpty);
  EXPECT_EQ(line.sent, "h");
}

TEST(MachineTransmit, ThreIsSetAgainAtOnceWhenTheLineTakesTheByte) {
  Rig rig;
  for (char c : std::string("hello")) {
    ASSERT_NE(rig.machine->PortIn(0x3FD) & pc::kLsrTransmitEmpty, 0);
    rig.machine->PortOut(kCom1, static_cast<uint8_t>(c));
  }
  EXPECT_EQ(rig.lines[1]->sent, "hello");
}

TEST(MachineModem, CarrierAndCtsFollowTheLine) {
  Rig rig;
  EXPECT_EQ(rig.machine->PortIn(0x3FE), 0xB0);
  rig.lines[1]->lines.dcd = false;
  EXPECT_EQ(rig.machine->PortIn(0x3FE), 0x30 | pc::kMsrDeltaDcd);
  EXPECT_EQ(rig.machine->PortIn(0x3FE), 0x30);
}

TEST(MachineModem, DtrAndRtsReachTheLineOnlyWhenTheyChange) {
  Rig rig;
  rig.machine->PortOut(0x3FC, 0x0B);
  EXPECT_TRUE(rig.lines[1]->dtr);
  EXPECT_TRUE(rig.lines[1]->rts);
  rig.machine->PortOut(0x3FC, 0x0A);
  EXPECT_FALSE(rig.lines[1]->dtr);
  EXPECT_TRUE(rig.lines[1]->rts);
}

TEST(MachineModem, NoEndpointMeansNoCarrierAndNoCts) {
  pc::MemoryConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  setup.serviceIntervalUs = 0;
  setup.openLine = [](int) { return std::unique_ptr<pc::Line>(); };
  pc::Machine machine(setup);
  EXPECT_EQ(machine.PortIn(0x3FE) & (pc::kMsrDcd | pc::kMsrCts), 0);
  machine.PortOut(0x3F8, 'x');
  EXPECT_NE(machine.PortIn(0x3FD) & pc::kLsrTransmitEmpty, 0) << "nothing waits for nobody";
}

TEST(MachineLineSettings, TheBaudLockSequenceReachesTheLineOnce) {
  Rig rig;
  rig.machine->DisableInterrupts();
  rig.machine->PortIn(0x3FD);
  rig.machine->PortIn(0x3F8);
  rig.machine->PortOut(0x3FB, 0x1A);
  rig.machine->PortOut(0x3FB, rig.machine->PortIn(0x3FB) | 0x80);
  rig.machine->PortOut(0x3F8, 48);
  rig.machine->PortOut(0x3F9, 0);
  EXPECT_EQ(rig.lines[1]->settingsChanges, 0);
  rig.machine->PortOut(0x3FB, rig.machine->PortIn(0x3FB) & 0x7F);
  EXPECT_EQ(rig.lines[1]->settingsChanges, 1);
  EXPECT_EQ(rig.lines[1]->settings.divisor, 48);
  EXPECT_EQ(rig.lines[1]->settings.dataBits, 7);
  EXPECT_EQ(rig.lines[1]->settings.parity, pc::Parity::kEven);
  EXPECT_EQ(rig.lines[1]->sent, "") << "the divisor bytes are not data";
}

TEST(MachineRandom, RandomUsesTheSourceAndRandomizeSeedsFromTheClock) {
  pc::ScriptedRandom random;
  pc::ScriptedClock clock;
  pc::MemoryConsole console;
  pc::MachineSetup setup;
  setup.random = &random;
  setup.clock = &clock;
  setup.console = &console;
  pc::Machine machine(setup);
  random.Queue({3, 0});
  EXPECT_EQ(machine.Random(10), 3u);
  EXPECT_EQ(machine.Random(0), 0u) << "Random(0) draws nothing";
  EXPECT_EQ(machine.Random(1), 0u);
  machine.Randomize();
  ASSERT_EQ(random.history.size(), 3u);
  EXPECT_EQ(random.history[0].range, 10u);
  EXPECT_TRUE(random.history[2].reseed);
  EXPECT_TRUE(random.faults.empty());
}

// A name plugged into a COM port before its UART is first used is what opens there, in place of
// what the port would otherwise hold; once the port is open, or for a port that does not exist,
// plugging changes nothing.
TEST(MachinePlug, AnEndpointNamePluggedInBeforeFirstUse) {
  pc::ScriptedClock clock;
  pc::MemoryConsole console;
  std::vector<std::string> opened;
  pc::MachineSetup setup;
  setup.clock = &clock;
  setup.console = &console;
  setup.serviceIntervalUs = 0;
  setup.openLine = [&](int com) -> std::unique_ptr<pc::Line> {
    opened.push_back("COM" + std::to_string(com) + " as configured");
    return std::make_unique<ScriptedLine>();
  };
  setup.openNamedLine = [&](int com, std::string_view name) -> std::unique_ptr<pc::Line> {
    opened.push_back("COM" + std::to_string(com) + " " + std::string(name));
    return std::make_unique<ScriptedLine>();
  };
  pc::Machine machine(setup);
  EXPECT_FALSE(machine.PlugIntoComPort(0, "telnet:5"));
  EXPECT_FALSE(machine.PlugIntoComPort(5, "telnet:5"));
  EXPECT_TRUE(machine.PlugIntoComPort(2, "telnet:9"));
  EXPECT_TRUE(machine.PlugIntoComPort(2, "telnet:5"));  // the last word counts
  machine.PortIn(kCom1 + 6);
  machine.PortIn(kCom2 + 6);
  EXPECT_FALSE(machine.PlugIntoComPort(1, "telnet:7")) << "COM1 is open already";
  machine.PortIn(kCom1 + 6);
  EXPECT_EQ(opened, (std::vector<std::string>{"COM1 as configured", "COM2 telnet:5"}));
}

TEST(MachinePlug, OnlyAnOpenSocketIsOne) {
  pc::MemoryConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  pc::Machine machine(setup);
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  EXPECT_TRUE(machine.IsOpenSocket(sockets[0]));
  EXPECT_FALSE(machine.IsOpenSocket(pipeEnds[0]));
  EXPECT_FALSE(machine.IsOpenSocket(-1));
  for (int fd : {sockets[0], sockets[1], pipeEnds[0], pipeEnds[1]}) close(fd);
  EXPECT_FALSE(machine.IsOpenSocket(sockets[0])) << "closed";
}

// The clock's monotonic reading, through the machine: a step of the time of day leaves it.
TEST(MachineClock, TheMonotonicReadingIgnoresStepsOfTheTimeOfDay) {
  Rig rig;
  const int64_t start = rig.machine->MonotonicMs();
  rig.clock.AdvanceMs(1500);
  rig.clock.StepTimeOfDayMs(-2000);
  rig.clock.SetTime(3, 0, 0);
  EXPECT_EQ(rig.machine->MonotonicMs(), start + 1500);
  EXPECT_EQ(rig.machine->GetTime().hours, 3);
}

// The risk events reseed from the time of day twice within a microsecond: a draw of the event and
// then of its company. A machine on a clock that stands still shows every such pair.
struct FrozenClockMachine {
  FrozenClockMachine() {
    pc::MachineSetup setup;
    setup.clock = &clock;
    setup.console = &console;
    machine = std::make_unique<pc::Machine>(setup);
  }
  pc::ScriptedClock clock;
  pc::MemoryConsole console;
  std::unique_ptr<pc::Machine> machine;
};

TEST(MachineRandom, ReseedInTheSameTickGivesAFreshSequence) {
  FrozenClockMachine rig;
  auto drawAfterReseed = [&] {
    rig.machine->Randomize();
    std::vector<uint32_t> draws;
    for (int i = 0; i < 8; ++i) draws.push_back(rig.machine->Random(1'000'000));
    return draws;
  };
  const std::vector<uint32_t> first = drawAfterReseed();
  const std::vector<uint32_t> second = drawAfterReseed();
  EXPECT_NE(first, second);
}

TEST(MachineRandom, DrawAfterASecondReseedInOneTickIsIndependentAndUniform) {
  FrozenClockMachine rig;
  constexpr int kTicks = 17 * 1000;
  constexpr uint32_t kCompanies = 17;
  int alike = 0;
  std::array<int, kCompanies> hits{};
  for (int tick = 0; tick < kTicks; ++tick) {
    rig.clock.SetTime(10, tick / 6000, tick / 100 % 60, tick % 100);
    rig.machine->Randomize();
    const uint32_t event = rig.machine->Random(1000);
    rig.machine->Randomize();
    const uint32_t again = rig.machine->Random(1000);
    if (again == event) ++alike;
    rig.machine->Randomize();
    ++hits[rig.machine->Random(kCompanies)];
  }
  EXPECT_LT(alike, kTicks / 100) << "the second draw of a tick repeats the first";
  double chiSquare = 0;
  const double expected = static_cast<double>(kTicks) / kCompanies;
  for (int count : hits) chiSquare += (count - expected) * (count - expected) / expected;
  EXPECT_LT(chiSquare, 39.25) << "16 degrees of freedom, p = 0.001";
}

// A caller's Ctrl-C or Ctrl-\ on a terminal that is still cooked (or cooked again at the exit)
// sends the program SIGINT or SIGQUIT: while the real programs' machine lives, neither ends it;
// afterwards they are as they were.
TEST(MachineSignals, InterruptAndQuitKeysDoNotEndTheProgram) {
  for (const int signalNumber : {SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signalNumber);
    testing_support::Child whileTheMachineLives({}, [signalNumber] {
      pc::MemoryConsole console;
      pc::MachineSetup setup;
      setup.console = &console;
      setup.handleSignals = true;
      pc::Machine machine(setup);
      raise(signalNumber);
      return 7;
    });
    EXPECT_EQ(whileTheMachineLives.Wait(5000), 7);
    testing_support::Child afterwards({}, [signalNumber] {
      {
        pc::MemoryConsole console;
        pc::MachineSetup setup;
        setup.console = &console;
        setup.handleSignals = true;
        pc::Machine machine(setup);
      }
      raise(signalNumber);
      return 7;
    });
    EXPECT_EQ(afterwards.Wait(5000), -signalNumber);
  }
}

TEST(MachineExit, ExitThrowsProgramExitWithTheCode) {
  pc::MemoryConsole console;
  pc::MachineSetup setup;
  setup.console = &console;
  pc::Machine machine(setup);
  try {
    machine.Exit(7);
    FAIL() << "Exit returned";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.code, 7);
  }
}

}  // namespace
