// Terminal output: what the caller receives and what the local screen shows.

#include "door/output.h"
#include "door/exits.h"
#include "door/held_output.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/door/door_rig.h"

namespace door_test {
namespace {

using namespace ::door;
using testing_support::DoorRig;
using testing_support::kEsc;

std::string Esc(std::string_view rest) { return std::string(1, kEsc) + std::string(rest); }

const std::string kWhite = Esc("[0;1;40m");

// A remote caller on COM1 with ANSI on.
struct RemoteRig : DoorRig {
  RemoteRig() : DoorRig({.com = 1}) {
    OpenRemote();
    door->AnsiEnabled = true;
  }
};

TEST(Output, ColourNumbersSendTheirSequenceForEitherBrightState) {
  struct Case {
    int colour;
    std::string brightOff, brightOn;
    bool brightAfter;
    int localForeground, localBackground;
  };
  const std::vector<Case> cases = {
      {0, kWhite, kWhite, true, 15, 0},
      {1, Esc("[1;36;40m"), Esc("[36;40m"), true, 11, 0},
      {2, Esc("[1;33;40m"), Esc("[33;40m"), true, 14, 0},
      {3, Esc("[1;35;40m"), Esc("[35;40m"), true, 13, 0},
      {4, kWhite + Esc("[44m"), kWhite + Esc("[44m"), true, 15, 1},
      {5, Esc("[32;40m"), Esc("[0;32;40m"), false, 2, 0},
      {6, Esc("[1;31;40m"), Esc("[31;40m"), true, 12, 0},
      {7, Esc("[1;31;40m"), Esc("[31;40m"), true, 12, 0},
      {8, kWhite, kWhite, true, 15, 0},
      {11, kWhite, kWhite, true, 15, 0},
      {12, kWhite, kWhite, true, 15, 0},
      {-1, kWhite, kWhite, true, 15, 0},
  };
  for (const Case& c : cases) {
    for (bool brightBefore : {false, true}) {
      SCOPED_TRACE(testing::Message() << "colour " << c.colour << " bright " << brightBefore);
      RemoteRig rig;
      rig.console.background = 6;
      rig.door->brightState = brightBefore;
      SetColour(*rig.door, c.colour);
      EXPECT_EQ(rig.TakeSent(), brightBefore ? c.brightOn : c.brightOff);
      EXPECT_EQ(rig.door->brightState, c.brightAfter);
      EXPECT_EQ(rig.console.foreground, c.localForeground);
      EXPECT_EQ(rig.console.background, c.localBackground);
    }
  }
}

TEST(Output, ColourSequencesInARow) {
  struct Case {
    std::vector<int> colours;
    std::string sent;
  };
  const std::vector<Case> cases = {
      {{4, 1}, kWhite + Esc("[44m") + Esc("[36;40m")},
      {{0, 5, 5}, kWhite + Esc("[0;32;40m") + Esc("[32;40m")},
      {{5, 2}, Esc("[32;40m") + Esc("[1;33;40m")},
  };
  for (const Case& c : cases) {
    RemoteRig rig;
    for (int colour : c.colours) SetColour(*rig.door, colour);
    EXPECT_EQ(rig.TakeSent(), c.sent);
  }
}

TEST(Output, AnsiOffChangesNoColour) {
  RemoteRig rig;
  rig.door->AnsiEnabled = false;
  rig.console.foreground = 3;
  SetColour(*rig.door, 2);
  NewLine(*rig.door);
  EXPECT_EQ(rig.TakeSent(), "\r\n");
  EXPECT_EQ(rig.console.foreground, 3);
}

TEST(Output, PrintTable) {
  const std::string kYellowOff = Esc("[1;33;40m");
  struct Case {
    const char* name;
    bool ansi;
    std::string text;
    bool line;  // PrintLine rather than Print
    std::string sent, screen;
  };
  const std::vector<Case> cases = {
      {"empty text", true, "", false, "", ""},
      {"empty line", true, "", true, "\r\n" + kWhite, "\r\n"},
      {"plain line", false, "Hi", true, "Hi\r\n", "Hi\r\n"},
      {"underscores with ANSI", true, "____", false, "\xC4\xC4\xC4\xC4", "\xC4\xC4\xC4\xC4"},
      {"underscores without ANSI", false, "____", false, "____\r\n", "____\r\n"},
      {"underscore then line", false, "a_b", true, "a_b\r\n\r\n", "a_b\r\n\r\n"},
      {"colour code", true,
       "\x96"
       "02AB",
       false, kYellowOff + "AB", "AB"},
      {"colour code mid-text", true,
       "x\x96"
       "05y",
       false, "x" + Esc("[32;40m") + "y", "xy"},
      {"colour code then code", true,
       "\x96"
       "02\x96"
       "01",
       false,
       kYellowOff + "\x96"
                    "01",
       "\x96"
       "01"},
      {"colour code at the end", true,
       "ab\x96"
       "03",
       false, "ab" + Esc("[1;35;40m"), "ab"},
      {"colour code cut short", true,
       "ab\x96"
       "0",
       false, "ab", "ab"},
      {"colour code without ANSI", false,
       "\x96"
       "02AB",
       false, "AB", "AB"},
      {"CP437 bytes unchanged", true, "\xCD\xBA\x0A", false, "\xCD\xBA\x0A", "\xCD\xBA\x0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteRig rig;
    rig.door->AnsiEnabled = c.ansi;
    if (c.line) {
      PrintLine(*rig.door, c.text);
    } else {
      Print(*rig.door, c.text);
    }
    EXPECT_EQ(rig.TakeSent(), c.sent);
    EXPECT_EQ(rig.TakeScreen(), c.screen);
  }
}

TEST(Output, ColourCodeColoursTheLocalScreen) {
  DoorRig rig;
  rig.door->AnsiEnabled = true;
  Print(*rig.door,
        "\x96"
        "02AB");
  EXPECT_EQ(rig.console.foreground, 14);
  EXPECT_EQ(rig.console.screen, "AB");
}

// With ANSI on, the form feed is followed by ANSI's erase and home, which terminals of the xterm
// kind need (they take a form feed as a line feed).
TEST(Output, ClearScreenAndExtraLineFeed) {
  const std::string clear = "\x0c\x1b[2J\x1b[H";
  struct Case {
    bool ansi, lineFeeds, stopped;
    std::string clearSent, extraSent;
    std::string extraScreen;
  };
  const std::vector<Case> cases = {
      {true, false, false, clear, "", ""},
      {false, false, false, "", "", ""},
      {true, true, false, clear, kWhite + "\r\n", "\r\n"},
      {false, true, false, "", "\r\n", "\r\n"},
      {true, true, true, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ansi << c.lineFeeds << c.stopped);
    RemoteRig rig;
    rig.door->AnsiEnabled = c.ansi;
    rig.door->LineFeedsEnabled = c.lineFeeds;
    rig.door->OutputStopped = c.stopped;
    rig.console.foreground = 2;
    ClearScreen(*rig.door);
    EXPECT_EQ(rig.TakeSent(), c.clearSent);
    EXPECT_EQ(rig.TakeScreen(), "<CLS>");  // the local screen is cleared in every case
    EXPECT_EQ(rig.console.foreground, 15);
    ExtraLineFeed(*rig.door);
    EXPECT_EQ(rig.TakeSent(), c.extraSent);
    EXPECT_EQ(rig.TakeScreen(), c.extraScreen);
  }
}

TEST(Output, StoppedOutputSilencesColourFormFeedAndListings) {
  RemoteRig rig;
  Door& door = *rig.door;
  door.OutputStopped = true;
  rig.console.foreground = 3;
  SetColour(door, 2);
  PrintStoppable(door, "listing");
  PrintLineStoppable(door, "more");
  NewLineStoppable(door);
  EXPECT_EQ(rig.TakeSent(), "");
  EXPECT_EQ(rig.TakeScreen(), "");
  EXPECT_EQ(rig.console.foreground, 3);
  Print(door, "x");  // ordinary output still goes out
  EXPECT_EQ(rig.TakeSent(), "x");
}

TEST(Output, StoppableListingWhenNotStopped) {
  RemoteRig rig;
  PrintLineStoppable(*rig.door, "ab");
  EXPECT_EQ(rig.TakeSent(), "ab\r\n" + kWhite);
  EXPECT_EQ(rig.TakeScreen(), "ab\r\n");
}

TEST(Output, CallersSpaceStopsAListing) {
  RemoteRig rig;
  Door& door = *rig.door;
  rig.CallerTypes("ab cd");
  rig.DeliverAll();
  PrintLineStoppable(door, "0123456789");
  EXPECT_TRUE(door.OutputStopped);
  // "a" and "b" are taken and dropped while 0 and 1 go out; the space stops the listing: CR LF to
  // the caller, then the byte that was waiting; a line end on the local screen.
  EXPECT_EQ(rig.TakeSent(), "01\r\n2");
  EXPECT_EQ(rig.TakeScreen(), "012\r\n");
  EXPECT_EQ(SerialReadByte(door), 'c');  // bytes not yet taken stay in the ring
}

// A line that takes a byte only on every 16th offer, so the UART's holding register stays full
// for a while after each byte.
class SlowLine final : public pc::Line {
 public:
  size_t Read(uint8_t* buffer, size_t capacity) override {
    if (incoming.empty() || capacity == 0) return 0;
    buffer[0] = static_cast<uint8_t>(incoming.front());
    incoming.erase(0, 1);
    return 1;
  }
  size_t Write(const uint8_t* bytes, size_t count) override {
    if (count == 0 || ++offers_ % 16 != 0) return 0;
    sent += static_cast<char>(bytes[0]);
    return 1;
  }
  pc::ModemLines Status() override { return {.cts = true, .dsr = true, .ri = false, .dcd = true}; }
  void SetModemControl(bool, bool) override {}
  void SetLineSettings(const pc::LineSettings&) override {}

  std::string incoming;
  std::string sent;

 private:
  int offers_ = 0;
};

TEST(Output, ByteAfterTheStopWaitsForTheLineEndToGoOut) {
  auto slowLine = std::make_unique<SlowLine>();
  SlowLine* line = slowLine.get();
  pc::MemoryConsole console;
  pc::ScriptedClock clock;
  pc::MachineSetup setup;
  setup.console = &console;
  setup.clock = &clock;
  setup.serviceIntervalUs = 0;
  setup.openLine = [&slowLine](int com) -> std::unique_ptr<pc::Line> {
    return com == 1 ? std::move(slowLine) : nullptr;
  };
  pc::Machine machine(setup);
  Door door(machine);
  door.caller.Remote = true;
  door.caller.PortNumber = 1;
  SerialOpen(door);
  line->incoming = " ";
  for (int i = 0; i < 8; ++i) machine.PortIn(0x80);
  ASSERT_EQ(door.port.ring.count, 1);

  PrintStoppable(door, "0123");
  for (int i = 0; i < 64; ++i) machine.PortIn(0x80);
  // The space stops the listing before "0" goes out: CR LF, then the "0", none of them lost.
  EXPECT_EQ(line->sent, "\r\n0");
}

TEST(Output, SysopsSpaceStopsAListing) {
  for (bool remote : {false, true}) {
    SCOPED_TRACE(remote);
    DoorRig rig({.com = 1});
    if (remote) rig.OpenRemote();
    rig.door->AnsiEnabled = false;
    rig.Keys("x y");
    PrintLineStoppable(*rig.door, "0123456789");
    EXPECT_TRUE(rig.door->OutputStopped);
    // The "x" is taken and lost with the 0; the space comes with the 1, which the caller no longer
    // gets; the "y" stays for the next prompt.
    EXPECT_EQ(rig.TakeScreen(), "01\r\n");
    EXPECT_EQ(rig.console.keys, std::deque<uint8_t>{'y'});
    if (remote) {
      EXPECT_EQ(rig.TakeSent(), "0\r\n");
    }
  }
}

TEST(Output, LostCarrierWhileSendingEndsTheDoorQuietly) {
  RemoteRig rig;
  rig.line->lines.dcd = false;
  rig.line->lines.cts = false;
  const auto code = rig.Run([&] { Print(*rig.door, "hello"); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(rig.console.screen, "h<CLS>" + std::string(door::kSendHangupMessage));
  EXPECT_EQ(rig.line->sent, "");
  EXPECT_FALSE(rig.line->dtr);
}

TEST(Output, LostCarrierDuringAListingEndsTheDoor) {
  RemoteRig rig;
  rig.line->lines.dcd = false;
  const auto code = rig.Run([&] { PrintStoppable(*rig.door, "hello"); });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(rig.console.screen.ends_with(door::kSendHangupMessage));
  EXPECT_FALSE(rig.line->dtr);
}

// The current screen line as the output keeps it, shown again after a line end: a table of what
// was printed since the last line end and what a second showing sends.
TEST(Output, TheCurrentLineIsShownAgainAsItWas) {
  struct Case {
    const char* name;
    std::function<void(Door&)> print;
    std::string again;  // what the caller receives when the line is shown again after a line end
  };
  const std::vector<Case> cases = {
      {"nothing since the line end", [](Door&) {}, ""},
      {"one colour", [](Door& d) { Print(d, "Name: "); }, "Name: "},
      {"two colours, the second in effect with no text after it",
       [](Door& d) {
         SetColour(d, kYellow);
         Print(d, "Amount ");
         SetColour(d, kGreen);
       },
       Esc("[33;40m") + "Amount " + Esc("[0;32;40m")},  // bright after the line end's white
      {"an entry erased with backspaces", [](Door& d) { Print(d, "ab\b \b\b \b"); }, ""},
      {"the cursor moved back over the text", [](Door& d) { Print(d, "abc\b\b"); }, "abc\b\b"},
      {"a carriage return and text over the old", [](Door& d) { Print(d, "hello\rHE"); },
       "HEllo\b\b\b"},
      {"a line end in the middle",
       [](Door& d) {
         PrintLine(d, "old");
         Print(d, "new");
       },
       "new"},
      {"the underscore as a line", [](Door& d) { Print(d, "__"); }, "\xC4\xC4"},
      {"a clear screen",
       [](Door& d) {
         Print(d, "x");
         ClearScreen(d);
         Print(d, "y");
       },
       "y"},
      {"a listing", [](Door& d) { PrintStoppable(d, "ab"); }, "ab"},
      {"white on blue",
       [](Door& d) {
         SetColour(d, kWhiteOnBlue);
         Print(d, "PRESS");
         SetColour(d, door::kWhite);
       },
       Esc("[0;1;40m") + Esc("[44m") + "PRESS" + kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteRig rig;
    Door& door = *rig.door;
    c.print(door);
    const ScreenLine line = door.screenLine;
    NewLine(door);
    rig.TakeSent();
    ShowLineAgain(door, line);
    EXPECT_EQ(rig.TakeSent(), c.again);
  }
}

TEST(Output, ALineLongerThanAnyPromptIsKeptInPart) {
  RemoteRig rig;
  Print(*rig.door, std::string(2000, 'x'));
  EXPECT_EQ(rig.door->screenLine.cells.size(), 512u);
}

TEST(Output, NumberText) {
  const std::vector<std::pair<double, std::string>> cases = {
      {7, " 7"}, {0, " 0"}, {1234.4, "1234"}, {-3, "-3"}, {99999999, "99999999"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(NumberText(Real48(value)), text) << value;
}

}  // namespace
}  // namespace door_test

namespace {

// Output held back: nothing reaches the local screen or the caller until it is sent, then all of it
// in the order it was made; output dropped never arrives.
TEST(HeldOutput, IsSentInOrderOnceLetGo) {
  testing_support::DoorRig rig({.com = 1});
  rig.OpenRemote();
  door::Door& door = *rig.door;
  door.AnsiEnabled = true;
  door::HoldOutput(door);
  door::SetColour(door, door::kYellow);
  door::Print(door, "Held");
  door::NewLine(door);
  door::ClearScreen(door);
  door::PrintStoppable(door, "A Listing");
  EXPECT_EQ(rig.TakeSent(), "");
  EXPECT_EQ(rig.TakeScreen(), "");
  door::SendHeldOutput(door);
  const std::string esc(1, testing_support::kEsc);
  EXPECT_EQ(rig.TakeSent(),
            esc + "[1;33;40mHeld\r\n" + esc + "[0;1;40m\x0c" + esc + "[2J" + esc + "[HA Listing");
  EXPECT_EQ(rig.TakeScreen(), "Held\r\n<CLS>A Listing");

  door::HoldOutput(door);
  door::Print(door, "Never");
  door::DropHeldOutput(door);
  door::Print(door, "Now");
  EXPECT_EQ(rig.TakeSent(), "Now");
  EXPECT_EQ(rig.TakeScreen(), "Now");
}

}  // namespace
