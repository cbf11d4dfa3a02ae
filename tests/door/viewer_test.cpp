// The text file viewer and the normal way back to the BBS.

#include "door/viewer.h"
#include "door/exits.h"

#include <gtest/gtest.h>

#include "door/output.h"
#include "tests/support/door/door_rig.h"
#include "tests/support/machine/scratch_directory.h"

namespace door_test {
namespace {

using namespace ::door;
using testing_support::DoorRig;
using testing_support::kEsc;
using testing_support::TempDirectory;

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Viewer, MissingFile) {
  TempDirectory dir;
  DoorRig rig;
  ShowTextFile(*rig.door, "BULV.DOC");
  EXPECT_EQ(rig.console.screen, "BULV.DOC Not Found...\r\n\r\n\r\n");
}

TEST(Viewer, PausesEvery24Lines) {
  struct Case {
    int lines;
    int pauses;
  };
  for (const Case c : {Case{23, 0}, Case{24, 1}, Case{48, 2}, Case{49, 2}}) {
    SCOPED_TRACE(c.lines);
    TempDirectory dir;
    std::string file;
    for (int i = 1; i <= c.lines; ++i) file += "-line " + std::to_string(i) + "\r\n";
    dir.Write("BULV.DOC", file);
    DoorRig rig;
    rig.door->AnsiEnabled = false;
    rig.Keys(std::string(static_cast<size_t>(c.pauses), ' '));
    rig.console.keyboardEnds = true;  // a pause too many would end the visit
    const auto code = rig.Run([&] { ShowTextFile(*rig.door, "BULV.DOC"); });
    EXPECT_EQ(code, std::nullopt);
    EXPECT_EQ(Count(rig.console.screen, "[PRESS SPACE]"), c.pauses);
    EXPECT_EQ(Count(rig.console.screen, "    line "), c.lines);
    EXPECT_TRUE(rig.console.keys.empty());
    if (c.lines == 24) {
      EXPECT_TRUE(rig.console.screen.ends_with("    line 24\r\n\r\n[PRESS SPACE]\r\n\r\n\r\n"));
    }
  }
}

TEST(Viewer, EachLineLosesItsFirstCharacterAndGetsFourSpaces) {
  TempDirectory dir;
  // Lower-case file name, LF and CR LF endings, a colour code in the file.
  dir.Write("bulv.doc",
            "abcdef\n\r\n \x96"
            "02yellow\r\nx");
  DoorRig rig({.com = 1});
  rig.OpenRemote();
  rig.door->AnsiEnabled = true;
  ShowTextFile(*rig.door, "BULV.DOC");
  const std::string white = std::string(1, kEsc) + "[0;1;40m";
  EXPECT_EQ(rig.console.screen, "    bcdef\r\n    \r\n    yellow\r\n    \r\n\r\n\r\n");
  EXPECT_EQ(rig.TakeSent(), "    bcdef\r\n" + white + "    \r\n" + white + "    " +
                                std::string(1, kEsc) + "[33;40myellow\r\n" + white + "    \r\n" +
                                white + "\r\n" + white + "\r\n" + white);
}

TEST(Viewer, ReturnToBbsWithoutAnsi) {
  DoorRig rig({.com = 1});
  bool oldHandlerRan = false;
  rig.machine->SetVector(0x0C, [&] { oldHandlerRan = true; });
  rig.OpenRemote();
  rig.door->AnsiEnabled = false;
  const auto code = rig.Run([&] { ReturnToBbs(*rig.door, "Test Board"); });
  EXPECT_EQ(code, 0);
  const std::string banner =
      std::string(23, '-') + " Thank You For Playing Bullvane " + std::string(23, '-');
  EXPECT_EQ(banner.size(), 78u);
  const std::string expected = "\r\n" + banner + "\r\n\r\nNow returning you to Test Board...\r\n";
  EXPECT_EQ(rig.console.screen, expected);
  EXPECT_EQ(rig.TakeSent(), expected);
  EXPECT_TRUE(rig.line->dtr);  // the BBS keeps the call
  rig.machine->GetVector(0x0C)();
  EXPECT_TRUE(oldHandlerRan);
}

TEST(Viewer, ReturnToBbsWithAnsi) {
  DoorRig rig({.com = 1});
  rig.OpenRemote();
  rig.door->AnsiEnabled = true;
  rig.door->brightState = true;
  const std::string longName(60, 'B');
  const auto code = rig.Run([&] { ReturnToBbs(*rig.door, longName); });
  EXPECT_EQ(code, 0);
  const std::string esc(1, kEsc);
  const std::string white = esc + "[0;1;40m";
  const std::string cyan = esc + "[36;40m";
  const std::string rule(23, '\xCD');
  EXPECT_EQ(rig.TakeSent(), "\r\n" + white + cyan + rule + " " + white +
                                "Thank You For Playing Bullvane " + cyan + rule + "\r\n" + white +
                                "\r\n" + white + white + "Now returning you to " +
                                std::string(50, 'B') + "...\r\n" + white);
}

}  // namespace
}  // namespace door_test
