// The serial driver on a machine in memory: exact register sequences, the receive ring, the carrier
// and the emergency exit.

#include "door/serial.h"
#include "door/exits.h"

#include <gtest/gtest.h>

#include "door/input.h"
#include "door/output.h"
#include "tests/support/door/door_rig.h"

namespace door_test {
namespace {

using namespace ::door;
using testing_support::Bytes;
using testing_support::DoorRig;
using Kind = pc::BusEvent::Kind;

pc::BusEvent In(uint16_t port) { return {Kind::kIn, port, 0}; }
pc::BusEvent Out(uint16_t port, uint8_t value) { return {Kind::kOut, port, value}; }
pc::BusEvent Event(Kind kind, uint16_t address = 0) { return {kind, address, 0}; }

// Reads carry the value the device gave; compare them by port only.
std::vector<pc::BusEvent> WithoutReadValues(std::vector<pc::BusEvent> events) {
  for (auto& e : events) {
    if (e.kind == Kind::kIn) e.value = 0;
  }
  return events;
}

TEST(SerialDriver, LocalSessionTouchesNoPortVectorOrMask) {
  DoorRig rig({.com = 1, .trace = true});
  Door& door = *rig.door;
  door.caller.PortNumber = 1;
  rig.Keys("x ");
  rig.console.keyboardEnds = true;
  const auto code = rig.Run([&] {
    SerialOpen(door);
    EXPECT_EQ(SerialReadByte(door), 0);
    EXPECT_FALSE(CarrierLost(door));
    EXPECT_TRUE(SerialSendByte(door, 'a'));
    EXPECT_TRUE(SerialSendStoppable(door, 'b'));
    SetDtr(door, false);
    SerialRestoreVector(door);
    door.AnsiEnabled = true;
    SetColour(door, 4);
    PrintLine(door, "hello_");
    ClearScreen(door);
    EXPECT_EQ(GetKey(door), 'x');
    PressSpace(door);
    PrintLineStoppable(door, "listing");
    FatalExit(door, "bye", true);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(rig.trace.empty());
  EXPECT_FALSE(rig.LineWasOpened());
  EXPECT_TRUE(rig.console.screen.ends_with("<CLS>bye"));
}

struct PortCase {
  int port;
  uint16_t base;
  int irq;
  uint8_t vector;
};

class SerialOpenSequence : public testing::TestWithParam<PortCase> {};

TEST_P(SerialOpenSequence, ProgramsTheUartAndPicInOrder) {
  const PortCase c = GetParam();
  DoorRig rig({.com = c.port, .trace = true});
  bool oldHandlerRan = false;
  rig.machine->SetVector(c.vector, [&] { oldHandlerRan = true; });
  const uint8_t maskBefore = rig.machine->PortIn(0x21);
  rig.trace.clear();

  rig.OpenRemote();

  const uint16_t b = c.base;
  const std::vector<pc::BusEvent> expected = {
      Event(Kind::kDisableInterrupts),
      Out(b + 1, 0x0D),
      In(b + 4),
      In(b + 5),
      In(b + 0),
      In(b + 2),
      Event(Kind::kGetVector, c.vector),
      Event(Kind::kSetVector, c.vector),
      In(0x21),
      Out(0x21, static_cast<uint8_t>(maskBefore & ~(1 << c.irq))),
      In(0x21),
      In(b + 3),
      Event(Kind::kEnableInterrupts),
      Out(b + 1, 0x01),
      Out(b + 4, 0x0B),
      Out(b + 6, 0x80),
  };
  EXPECT_EQ(WithoutReadValues(rig.trace), expected);
  EXPECT_EQ(rig.door->port.base, c.base);
  EXPECT_EQ(rig.door->port.irq, c.irq);
  EXPECT_TRUE(rig.line->dtr);
  EXPECT_TRUE(rig.line->rts);

  // The saved vector is the one that was there; the port's vector now feeds the ring.
  rig.door->port.savedVector();
  EXPECT_TRUE(oldHandlerRan);
  rig.CallerTypes("A");
  rig.DeliverAll();
  EXPECT_EQ(SerialReadByte(*rig.door), 'A');
}

INSTANTIATE_TEST_SUITE_P(Ports, SerialOpenSequence,
                         testing::Values(PortCase{1, 0x3F8, 4, 0x0C}, PortCase{2, 0x2F8, 3, 0x0B},
                                         PortCase{3, 0x3E8, 4, 0x0C}, PortCase{4, 0x2E8, 3, 0x0B}),
                         [](const testing::TestParamInfo<PortCase>& info) {
                           return "COM" + std::to_string(info.param.port);
                         });

TEST(SerialDriver, HandlerTakesOneByteAndEndsTheInterrupt) {
  DoorRig rig({.com = 2, .trace = true});
  rig.OpenRemote();
  rig.trace.clear();
  rig.CallerTypes("Z");
  rig.machine->PortIn(0x80);
  rig.machine->PortIn(0x80);

  // Whatever the machine does around it, the handler's own accesses come in this order.
  std::vector<pc::BusEvent> handler;
  for (const auto& e : WithoutReadValues(rig.trace)) {
    if (!(e.kind == Kind::kIn && e.address == 0x80)) handler.push_back(e);
  }
  const std::vector<pc::BusEvent> expected = {
      Event(Kind::kEnableInterrupts),
      In(0x2F8),
      Event(Kind::kDisableInterrupts),
      Out(0x20, 0x20),
  };
  EXPECT_EQ(handler, expected);
  EXPECT_EQ(rig.door->port.ring.count, 1);
  EXPECT_EQ(rig.door->port.ring.bytes[1], 'Z');
}

uint8_t NthByte(int n) { return static_cast<uint8_t>(n % 250 + 1); }  // never 0

TEST(SerialDriver, RingWrapsFromPosition1024BackTo1) {
  DoorRig rig({.com = 1});
  rig.OpenRemote();
  Door& door = *rig.door;
  std::string first;
  for (int n = 1; n <= door::kRingSize; ++n) first += static_cast<char>(NthByte(n));
  rig.CallerTypes(first);
  rig.DeliverAll();
  ASSERT_EQ(door.port.ring.count, door::kRingSize);
  EXPECT_EQ(door.port.ring.bytes[1024], NthByte(1024));
  EXPECT_EQ(door.port.ring.head, 1);

  for (int n = 1; n <= 10; ++n) EXPECT_EQ(SerialReadByte(door), NthByte(n));
  rig.CallerTypes(std::string(1, static_cast<char>(NthByte(1025))));
  rig.DeliverAll();
  EXPECT_EQ(door.port.ring.bytes[1], NthByte(1025));
  EXPECT_EQ(door.port.ring.head, 2);
  for (int n = 11; n <= 1025; ++n) ASSERT_EQ(SerialReadByte(door), NthByte(n)) << n;
  EXPECT_EQ(door.port.ring.tail, 2);
  EXPECT_EQ(door.port.ring.count, 0);
  EXPECT_EQ(SerialReadByte(door), 0);
}

TEST(SerialDriver, FullRingKeepsCountAndResumesOnceBytesAreRead) {
  DoorRig rig({.com = 3});
  rig.OpenRemote();
  Door& door = *rig.door;
  const int total = door::kRingSize + 300;
  std::string bytes;
  for (int n = 1; n <= total; ++n) bytes += static_cast<char>(NthByte(n));
  rig.CallerTypes(bytes);
  rig.DeliverAll();
  EXPECT_EQ(door.port.ring.count, door::kRingSize);
  EXPECT_FALSE(rig.line->incoming.empty());  // the rest waits beyond the UART

  // Every byte arrives, in order, none lost: reading makes room and reception goes on, also when a
  // byte arrives in the middle of a read.
  for (int n = 1; n <= total; ++n) {
    ASSERT_EQ(SerialReadByte(door), NthByte(n)) << n;
    rig.machine->PortIn(0x80);
  }
  EXPECT_EQ(door.port.ring.count, 0);
  EXPECT_TRUE(rig.line->incoming.empty());
}

TEST(SerialDriver, ReadingDecreasesTheCountWithInterruptsOff) {
  DoorRig rig({.com = 1, .trace = true});
  rig.OpenRemote();
  rig.CallerTypes("ab");
  rig.machine->PortIn(0x80);  // "a" reaches the ring; "b" waits in the UART
  rig.trace.clear();
  EXPECT_EQ(SerialReadByte(*rig.door), 'a');
  // Turning interrupts back on delivers "b" at once: its count survives the read.
  ASSERT_GE(rig.trace.size(), 2u);
  EXPECT_EQ(rig.trace[0], Event(Kind::kDisableInterrupts));
  EXPECT_EQ(rig.trace[1], Event(Kind::kEnableInterrupts));
  EXPECT_EQ(rig.door->port.ring.count, 1);
  EXPECT_EQ(SerialReadByte(*rig.door), 'b');
  EXPECT_EQ(rig.door->port.ring.count, 0);
}

TEST(SerialDriver, ReceivedNulReadsAsNothing) {
  DoorRig rig({.com = 1});
  rig.OpenRemote();
  rig.CallerTypes(Bytes({0, 'k'}));
  rig.DeliverAll();
  EXPECT_EQ(SerialReadByte(*rig.door), 0);
  EXPECT_EQ(SerialReadByte(*rig.door), 'k');
}

TEST(SerialDriver, FatalExitDropsDtrRestoresVectorAndTellsTheCaller) {
  for (bool tellCaller : {true, false}) {
    SCOPED_TRACE(tellCaller);
    DoorRig rig({.com = 2});
    bool oldHandlerRan = false;
    rig.machine->SetVector(0x0B, [&] { oldHandlerRan = true; });
    rig.OpenRemote();
    const auto code = rig.Run([&] { FatalExit(*rig.door, "Gone.", tellCaller); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(rig.machine->PortIn(0x2F8 + 4) & 0x01, 0);
    EXPECT_FALSE(rig.line->dtr);
    rig.machine->GetVector(0x0B)();
    EXPECT_TRUE(oldHandlerRan);
    EXPECT_EQ(rig.console.screen, "<CLS>Gone.");
    EXPECT_EQ(rig.line->sent, tellCaller ? "\r\x0cGone." : "");
  }
}

TEST(SerialDriver, CarrierAndClearToSend) {
  struct Case {
    bool dcd, cts;
    bool carrierLost, sent;
  };
  for (const Case c : {Case{true, true, false, true}, Case{false, true, true, false},
                       Case{false, false, true, false}}) {
    SCOPED_TRACE(testing::Message() << "dcd " << c.dcd << " cts " << c.cts);
    DoorRig rig({.com = 1});
    rig.OpenRemote();
    rig.line->lines.dcd = c.dcd;
    rig.line->lines.cts = c.cts;
    rig.machine->PortIn(0x3F8 + 6);
    EXPECT_EQ(CarrierLost(*rig.door), c.carrierLost);
    EXPECT_EQ(SerialSendByte(*rig.door, 'q'), c.sent);
    rig.DeliverAll();
    EXPECT_EQ(rig.line->sent, c.cts ? "q" : "");  // written when ready, even to a vanished caller
  }
}

TEST(SerialDriver, SetDtrChangesOnlyBitZero) {
  DoorRig rig({.com = 4});
  rig.OpenRemote();
  SetDtr(*rig.door, false);
  EXPECT_EQ(rig.machine->PortIn(0x2E8 + 4), 0x0A);
  EXPECT_FALSE(rig.line->dtr);
  SetDtr(*rig.door, true);
  EXPECT_EQ(rig.machine->PortIn(0x2E8 + 4), 0x0B);
  EXPECT_TRUE(rig.line->dtr);
}

TEST(SerialDriver, RestoreVectorKeepsDtrUp) {
  DoorRig rig({.com = 1});
  rig.OpenRemote();
  SerialRestoreVector(*rig.door);
  EXPECT_TRUE(rig.line->dtr);
  EXPECT_EQ(rig.machine->PortIn(0x3F8 + 4), 0x0B);
}

// The one way out: with the port open, its vector gets the old handler back and nothing else is
// touched (DTR stays up for the BBS); before the port is open, nothing at all. The code passes on.
TEST(SerialDriver, LeaveDoorRestoresTheVectorOnlyAndEndsWithTheCode) {
  for (int code : {0, 3}) {
    SCOPED_TRACE(code);
    DoorRig rig({.com = 2, .trace = true});
    bool oldHandlerRan = false;
    rig.machine->SetVector(0x0B, [&] { oldHandlerRan = true; });
    rig.OpenRemote();
    rig.trace.clear();
    EXPECT_EQ(rig.Run([&] { LeaveDoor(*rig.door, code); }), code);
    EXPECT_EQ(rig.trace, std::vector<pc::BusEvent>{Event(Kind::kSetVector, 0x0B)});
    EXPECT_TRUE(rig.line->dtr);
    rig.machine->GetVector(0x0B)();
    EXPECT_TRUE(oldHandlerRan);
  }
  for (bool remote : {false, true}) {
    SCOPED_TRACE(remote);
    DoorRig rig({.com = 1, .trace = true});
    rig.door->caller.Remote = remote;
    rig.door->caller.PortNumber = 1;
    EXPECT_EQ(rig.Run([&] { LeaveDoor(*rig.door, 5); }), 5);
    EXPECT_TRUE(rig.trace.empty());
    EXPECT_FALSE(rig.LineWasOpened());
  }
}

TEST(SerialDriver, PortWithoutUartEndsWithANoteAndTouchesNothing) {
  for (int port : {5, 9}) {
    DoorRig rig({.com = 1, .trace = true});
    testing::internal::CaptureStderr();
    const auto code = rig.Run([&] { rig.OpenRemote(port); });
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(rig.trace.empty());
    const std::string com = "COM" + std::to_string(port);
    EXPECT_NE(rig.console.screen.find(com), std::string::npos) << rig.console.screen;
    EXPECT_NE(errors.find(com), std::string::npos) << errors;
  }
}

// A caller who stays connected but reads nothing holds the door in its send wait: once the output
// has not moved for as long as the inactivity limit (on the monotonic clock, here a scripted one
// that moves a second per reading), the visit ends as on a lost carrier, named as a stall.
TEST(SerialDriver, OutputThatCannotMoveForTheInactivityLimitEndsTheVisit) {
  const struct {
    const char* what;
    bool clearToSend;
    bool stoppable;
  } cases[] = {
      {"the line takes nothing", true, false},
      {"the modem holds CTS off", false, false},
      {"a stoppable listing, the line takes nothing", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoorRig rig({.com = 1});
    rig.OpenRemote();
    rig.line->acceptLimit = 2;  // two bytes into the kernel, then it is full
    rig.line->lines.cts = c.clearToSend;
    rig.clock.advancePerReadMs = 1000;
    const int64_t startMs = rig.clock.MonotonicMs();
    const auto code = rig.Run([&] {
      if (c.stoppable) {
        PrintStoppable(*rig.door, "Listing line");
      } else {
        Print(*rig.door, "Listing line");
      }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(rig.door->visitLog.ending, Ending::kStalled);
    EXPECT_TRUE(rig.console.screen.ends_with(kSendHangupMessage)) << rig.console.screen;
    const int64_t waitedMs = rig.clock.MonotonicMs() - startMs;
    EXPECT_GE(waitedMs, kInactivityLimitMs);
    EXPECT_LT(waitedMs, kInactivityLimitMs + 10'000);
    EXPECT_FALSE(rig.line->dtr) << "the line is dropped as after a lost carrier";
  }
}

// A line that takes a byte whenever `everyMs` of the scripted clock have passed: slow, but moving.
class SlowLine final : public pc::Line {
 public:
  SlowLine(pc::ScriptedClock& clock, int64_t everyMs) : clock_(clock), everyMs_(everyMs) {}
  size_t Read(uint8_t*, size_t) override { return 0; }
  size_t Write(const uint8_t* bytes, size_t count) override {
    if (count == 0 || clock_.MonotonicMs() < nextMs_) return 0;
    nextMs_ = clock_.MonotonicMs() + everyMs_;
    sent.push_back(static_cast<char>(bytes[0]));
    return 1;
  }
  pc::ModemLines Status() override { return {.cts = true, .dsr = true, .ri = false, .dcd = true}; }
  void SetModemControl(bool, bool) override {}
  void SetLineSettings(const pc::LineSettings&) override {}
  std::string sent;

 private:
  pc::ScriptedClock& clock_;
  int64_t everyMs_;
  int64_t nextMs_ = 0;
};

TEST(SerialDriver, SlowOutputThatStillMovesIsNoStall) {
  pc::ScriptedClock clock;
  clock.advancePerReadMs = 1000;
  pc::MemoryConsole console;
  SlowLine* line = nullptr;
  pc::MachineSetup setup;
  setup.clock = &clock;
  setup.console = &console;
  setup.serviceIntervalUs = 0;
  setup.openLine = [&](int) {
    auto slow = std::make_unique<SlowLine>(clock, 100'000);  // a byte every 100 s
    line = slow.get();
    return slow;
  };
  pc::Machine machine(setup);
  Door door(machine);
  door.caller.Remote = true;
  door.caller.PortNumber = 1;
  SerialOpen(door);
  const auto code = testing_support::RunUntilExit([&] { Print(door, "Slow"); });
  EXPECT_EQ(code, std::nullopt) << "the visit goes on";
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->sent.substr(0, 3), "Slo");
  EXPECT_EQ(door.visitLog.ending, Ending::kNone);
}

}  // namespace
}  // namespace door_test
