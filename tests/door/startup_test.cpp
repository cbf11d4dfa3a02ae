// Start-up from the BBS on a machine in memory: switches, the directory parameter and the three drop
// files as today's BBS packages write them.

#include "door/startup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "door/input.h"
#include "tests/support/door/door_rig.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/machine/scratch_directory.h"

namespace door_test {
namespace {

using namespace ::door;
using testing_support::CallInfoLines;
using testing_support::ChainLines;
using testing_support::DoorRig;
using testing_support::LastUser;
using testing_support::Lines;
using testing_support::TempDirectory;
using Args = std::vector<std::string>;

const std::string kUsage =
    "<CLS>No Switch Has Been Defined...\r\n"
    "\r\n"
    "/O /1 /D:\\MONDO\\B = OPUS    (D:\\MONDO\\B\\LASTUSER.BBS) COM PORT #1\r\n"
    "/W /2 /C:\\COOLDIR = WWIV    (C:\\COOLDIR\\CHAIN.TXT)    COM PORT #2\r\n"
    "/C /3 /B:\\WCDIR   = WILDCAT (B:\\WCDIR\\CALLINFO.BBS)   COM PORT #3\r\n"
    "\r\n"
    "Please Refer To SWITCH.DOC For Futher Information...\r\n";

const std::string kInvalidSwitch =
    "<CLS>Invalid Switch...\r\n"
    "\r\n"
    "/O /1 = OPUS    (LASTUSER.BBS) COM PORT #1\r\n"
    "/W /2 = WWIV    (CHAIN.TXT)    COM PORT #2\r\n"
    "/C /3 = WILDCAT (CALLINFO.BBS) COM PORT #3\r\n"
    "\r\n"
    "Please Refer To SWITCH.DOC For Futher Information...\r\n";

struct Outcome {
  std::optional<int> exitCode;
  std::string screen;
  door::CallerInfo caller;
  bool portOpened = false;
};

Outcome Start(const Args& args) {
  DoorRig rig({.com = 1});
  const auto before = std::filesystem::current_path();
  Outcome outcome;
  outcome.exitCode = rig.Run([&] { StartDoor(*rig.door, args); });
  EXPECT_EQ(std::filesystem::current_path(), before) << "the working directory changed";
  outcome.screen = rig.console.screen;
  outcome.caller = rig.door->caller;
  outcome.portOpened = rig.LineWasOpened();
  return outcome;
}

TEST(StartDoor, NoParametersShowsTheUsage) {
  TempDirectory dir;
  const Outcome o = Start({});
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.screen, kUsage);
}

TEST(StartDoor, SwitchSpellings) {
  TempDirectory dir;
  dir.Write("LASTUSER.BBS", LastUser("Opus Caller"));
  dir.Write("CHAIN.TXT", Lines(ChainLines({{15, "0"}})));
  dir.Write("CALLINFO.BBS", Lines(CallInfoLines(31, "LOCAL")));
  struct Case {
    Args args;
    std::string caller;  // empty: the "Invalid Switch..." screen
    int port = 0;
  };
  const std::vector<Case> cases = {
      {{"o", "1"}, "Opus Caller", 1},
      {{"/o", "/1"}, "Opus Caller", 1},
      {{"-O", "-1"}, "Opus Caller", 1},
      {{"+o", "1"}, "Opus Caller", 1},
      {{"\\o", "1"}, "Opus Caller", 1},
      {{".O", ".4"}, "Opus Caller", 4},
      {{"/W", "12"}, "JOHN DOE", 2},
      {{"w", "/9"}, "JOHN DOE", 9},
      {{"/w", "123"}, "JOHN DOE", 1},
      {{"/c", "3", "NODIR", "extra"}, "Jane Caller", 3},
      {{"/OPUS", "1"}, ""},
      {{"/X", "1"}, ""},
      {{"/W", "/0"}, ""},
      {{"/W", "/A"}, ""},
      {{"/W"}, ""},
      {{"/W", ""}, ""},
      {{"", "1"}, ""},
      {{"OO", "1"}, ""},
      {{"//W", "1"}, ""},
      {{"/W", "2x"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Outcome o = Start(c.args);
    if (c.caller.empty()) {
      EXPECT_EQ(o.exitCode, 0);
      EXPECT_EQ(o.screen, kInvalidSwitch);
    } else {
      EXPECT_EQ(o.exitCode, std::nullopt) << o.screen;
      EXPECT_EQ(o.screen, "");
      EXPECT_EQ(o.caller.CallerName, c.caller);
      EXPECT_EQ(o.caller.PortNumber, c.port);
      EXPECT_FALSE(o.caller.Remote);
      EXPECT_FALSE(o.portOpened);
    }
  }
}

TEST(StartDoor, DropFileNotFound) {
  TempDirectory dir;
  std::filesystem::create_directory(dir.path() / "EMPTY");
  struct Case {
    Args args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"/O", "1"}, "LASTUSER.BBS Not Found"},
      {{"/W", "2"}, "CHAIN.TXT Not Found."},
      {{"/C", "3"}, "CALLINFO.BBS Not Found."},
      {{"/W", "2", "/EMPTY\\"}, "CHAIN.TXT Not Found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Outcome o = Start(c.args);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.screen, c.line + "\r\n\r\nGame Aborted...\r\n");
  }
}

TEST(StartDoor, DirectoryParameter) {
  TempDirectory dir;
  dir.Write("CHAIN.TXT", Lines(ChainLines({{2, "Here"}, {15, "0"}})));
  dir.Write("DROP/CHAIN.TXT", Lines(ChainLines({{2, "Drop"}, {15, "0"}})));
  dir.Write("NODES/NODE2/chain.txt", Lines(ChainLines({{2, "Node Two"}, {15, "0"}})));
  dir.Write("abs/node3/CHAIN.TXT", Lines(ChainLines({{2, "Absolute"}, {15, "0"}})));
  const std::string absolute = (dir.path() / "abs" / "node3").string();
  struct Case {
    std::string directory;
    std::string caller;
  };
  const std::vector<Case> cases = {
      {"/DROP\\", "Drop"},
      {"/DROP", "Drop"},
      {"-DROP", "Drop"},
      {"+DROP", "Drop"},
      {".DROP", "Drop"},
      {"\\DROP\\", "Drop"},
      {"/D:DROP\\", "Drop"},
      {"DROP", "Drop"},
      {"/NODES\\NODE2\\", "Node Two"},
      {"/NOPE", "Here"},
      {"/NOPE\\", "Here"},
      {absolute, "Absolute"},
      {absolute + "\\", "Absolute"},
      {"/" + absolute, "Absolute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    const Outcome o = Start({"/W", "2", c.directory});
    EXPECT_EQ(o.exitCode, std::nullopt) << o.screen;
    EXPECT_EQ(o.caller.CallerName, c.caller);
  }
}

TEST(StartDoor, LastUserNames) {
  TempDirectory dir;
  struct Case {
    const char* name;
    std::string file;
    std::string caller;
  };
  const std::vector<Case> cases = {
      {"eight letters and NULs", LastUser("SYSOPNAM"), "SYSOPNAM"},
      {"longer than 25", LastUser("Bartholomew Fitzgerald Longname"), "Bartholomew Fitzgerald Lo"},
      {"field without NUL", LastUser(std::string(36, 'Q')), std::string(25, 'Q')},
      {"stale bytes after the NUL", LastUser(std::string("BOB\0OLDNAME", 11)), "BOB"},
      {"empty name", LastUser(""), ""},
      {"a text line", "Jane Doe\r\nmore\r\n", "Jane Doe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("lastuser.bbs", c.file);
    const Outcome o = Start({"/O", "/7"});
    EXPECT_EQ(o.exitCode, std::nullopt) << o.screen;
    EXPECT_EQ(o.caller.CallerName, c.caller);
    EXPECT_FALSE(o.caller.Remote);
    EXPECT_EQ(o.caller.PortNumber, 7);  // only validated: an OPUS session is local
  }
}

TEST(StartDoor, ChainTxtAsBbsPackagesWriteIt) {
  TempDirectory dir;
  struct Case {
    const char* name;
    std::string file;
    std::string caller;
    bool remote;
  };
  const auto mixed = [](const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i % 2 ? "\r\n" : "\n");
    return text;
  };
  const std::vector<Case> cases = {
      {"CR LF", Lines(ChainLines()), "JOHN DOE", true},
      {"LF alone", Lines(ChainLines(), "\n"), "JOHN DOE", true},
      {"mixed", mixed(ChainLines()), "JOHN DOE", true},
      {"19 lines, no final line end",
       [] {
         auto lines = ChainLines();
         lines.resize(19);
         std::string text = Lines(lines);
         return text.substr(0, text.size() - 2);
       }(),
       "JOHN DOE", true},
      {"local", Lines(ChainLines({{15, "0"}})), "JOHN DOE", false},
      {"line 15 = 2", Lines(ChainLines({{15, "2"}})), "JOHN DOE", false},
      {"leading spaces", Lines(ChainLines({{1, "  7"}, {15, "  1"}, {9, "\t80"}})), "JOHN DOE", true},
      {"integer credits, large", Lines(ChainLines({{7, "4294967296"}})), "JOHN DOE", true},
      {"fractions and signs", Lines(ChainLines({{7, "-1.5E3"}, {16, "+0.25"}})), "JOHN DOE", true},
      {"trailing text after a number", Lines(ChainLines({{15, "1 remote"}})), "JOHN DOE", true},
      {"long name", Lines(ChainLines({{2, std::string(30, 'N')}})), std::string(25, 'N'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write("chain.txt", c.file);
    const Outcome o = Start({"/W", "1"});
    EXPECT_EQ(o.exitCode, std::nullopt) << o.screen;
    EXPECT_EQ(o.caller.CallerName, c.caller);
    EXPECT_EQ(o.caller.Remote, c.remote);
    EXPECT_EQ(o.portOpened, c.remote);
  }
}

TEST(StartDoor, MalformedChainTxtNumberIsARunTimeError) {
  TempDirectory dir;
  for (const auto& [line, text] : std::vector<std::pair<int, std::string>>{
           {1, "one"}, {7, "12,50"}, {9, "8O"}, {15, "1.0"}, {16, "."}, {13, ""}}) {
    SCOPED_TRACE(line);
    dir.Write("CHAIN.TXT", Lines(ChainLines({{line, text}})));
    testing::internal::CaptureStderr();
    const Outcome o = Start({"/W", "1"});
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(o.exitCode.has_value());
    EXPECT_NE(*o.exitCode, 0);
    EXPECT_NE(o.screen.find("CHAIN.TXT"), std::string::npos) << o.screen;
    EXPECT_NE(errors.find("CHAIN.TXT"), std::string::npos) << errors;
    EXPECT_FALSE(o.portOpened);
  }
  // A file that ends before line 16 lacks a number.
  auto lines = ChainLines();
  lines.resize(15);
  dir.Write("CHAIN.TXT", Lines(lines));
  testing::internal::CaptureStderr();
  const Outcome o = Start({"/W", "1"});
  testing::internal::GetCapturedStderr();
  EXPECT_NE(o.exitCode.value_or(0), 0);
}

TEST(StartDoor, CallInfoBbs) {
  TempDirectory dir;
  struct Case {
    int lines;
    std::string line28;
    std::string ending;
    bool remote;
  };
  const std::vector<Case> cases = {
      {31, "REMOTE", "\r\n", true}, {36, "REMOTE", "\n", true}, {33, "LOCAL", "\r\n", false},
      {31, "remote", "\n", false},  {31, "REMOTE ", "\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.line28);
    dir.Write("callinfo.bbs", Lines(CallInfoLines(c.lines, c.line28), c.ending));
    const Outcome o = Start({"/C", "1"});
    EXPECT_EQ(o.exitCode, std::nullopt) << o.screen;
    EXPECT_EQ(o.caller.CallerName, "Jane Caller");
    EXPECT_EQ(o.caller.Remote, c.remote);
    EXPECT_EQ(o.portOpened, c.remote);
  }
}

TEST(StartDoor, SetsTheDoorKitsStateAndOpensTheCallersPort) {
  TempDirectory dir;
  dir.Write("CHAIN.TXT", Lines(ChainLines()));
  DoorRig rig({.com = 2});
  Door& door = *rig.door;
  door.LineFeedsEnabled = true;
  door.OutputStopped = true;
  rig.clock.SetTime(8, 30, 15, 0);
  StartDoor(door, {"/W", "2"});
  EXPECT_TRUE(door.AnsiEnabled);
  EXPECT_FALSE(door.LineFeedsEnabled);
  EXPECT_FALSE(door.OutputStopped);
  EXPECT_EQ(door.LastKeyTime, Real48(8 * 3600 + 30 * 60 + 15));
  EXPECT_TRUE(door.caller.Remote);
  EXPECT_EQ(door.caller.PortNumber, 2);
  EXPECT_TRUE(rig.LineWasOpened());
  EXPECT_TRUE(rig.line->dtr);
  EXPECT_EQ(door.base, 0x2F8);
}

}  // namespace
}  // namespace door_test
