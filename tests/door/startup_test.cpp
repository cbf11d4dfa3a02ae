// Start-up from the BBS on a machine in memory: switches, the directory parameter and the six drop
// files as today's BBS packages write them.

#include "door/startup.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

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
using testing_support::Door32Lines;
using testing_support::DoorRig;
using testing_support::DoorSysLines;
using testing_support::DorInfoLines;
using testing_support::LastUser;
using testing_support::Lines;
using testing_support::ShortDoorSysLines;
using testing_support::TempDirectory;
using Args = std::vector<std::string>;

const std::string kUsage =
    "<CLS>No Switch Has Been Defined...\r\n"
    "\r\n"
    "/O /1 /D:\\MONDO\\B = OPUS    (D:\\MONDO\\B\\LASTUSER.BBS) COM PORT #1\r\n"
    "/W /2 /C:\\COOLDIR = WWIV    (C:\\COOLDIR\\CHAIN.TXT)    COM PORT #2\r\n"
    "/C /3 /B:\\WCDIR   = WILDCAT (B:\\WCDIR\\CALLINFO.BBS)   COM PORT #3\r\n"
    "/D /4 /C:\\GAP     = GAP     (C:\\GAP\\DOOR.SYS)         COM PORT #4\r\n"
    "/3 /1 /C:\\NODE1   = MYSTIC  (C:\\NODE1\\DOOR32.SYS)     COM PORT #1\r\n"
    "/I /2 /C:\\RBBS    = RBBS    (C:\\RBBS\\DORINFO1.DEF)    COM PORT #2\r\n"
    "\r\n"
    "Please Refer To SWITCH.DOC For Futher Information...\r\n";

const std::string kInvalidSwitch =
    "<CLS>Invalid Switch...\r\n"
    "\r\n"
    "/O /1 = OPUS    (LASTUSER.BBS) COM PORT #1\r\n"
    "/W /2 = WWIV    (CHAIN.TXT)    COM PORT #2\r\n"
    "/C /3 = WILDCAT (CALLINFO.BBS) COM PORT #3\r\n"
    "/D /4 = GAP     (DOOR.SYS)     COM PORT #4\r\n"
    "/3 /1 = MYSTIC  (DOOR32.SYS)   COM PORT #1\r\n"
    "/I /2 = RBBS    (DORINFO1.DEF) COM PORT #2\r\n"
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
  dir.Write("DOOR.SYS", Lines(DoorSysLines({{1, "COM0:"}, {36, "Door Sys"}})));
  dir.Write("DOOR32.SYS", Lines(Door32Lines({{1, "0"}, {7, "Door Thirty Two"}})));
  dir.Write("DORINFO1.DEF", Lines(DorInfoLines({{4, "COM0"}, {7, "Dor"}, {8, "Info"}})));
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
      {{"/d", "4"}, "Door Sys", 4},
      {{"-D", "/1"}, "Door Sys", 1},
      {{"3", "1"}, "Door Thirty Two", 1},
      {{"\\3", "-2"}, "Door Thirty Two", 2},
      {{"/i", "2"}, "Dor Info", 2},
      {{"+I", "12"}, "Dor Info", 2},
      {{"/DS", "1"}, ""},
      {{"/32", "1"}, ""},
      {{"/3", "/0"}, ""},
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
      {{"/D", "1"}, "DOOR.SYS Not Found."},
      {{"/3", "1"}, "DOOR32.SYS Not Found."},
      {{"/I", "1"}, "DORINFO1.DEF Not Found."},
      {{"/I", "1", "/EMPTY"}, "DORINFO1.DEF Not Found."},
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

// A Linux path to the node's directory is used whole, however long: cut to 80 characters,
// ".../node12" would be ".../node1", and node 12's caller would play node 1's account.
TEST(StartDoor, ALongLinuxPathNamesTheRightNode) {
  TempDirectory dir;
  const size_t padding = 80 - (dir.path().string().size() + std::string("/x/node1").size());
  ASSERT_LT(padding, 80u) << "the scratch directory's path is too long for this test";
  const std::string base = "x" + std::string(padding, 'p');
  const std::string node1 = base + "/node1";
  const std::string node12 = base + "/node12";
  dir.Write(node1 + "/chain.txt", Lines(ChainLines({{2, "NODE ONE"}, {15, "0"}})));
  dir.Write(node12 + "/chain.txt", Lines(ChainLines({{2, "NODE TWELVE"}, {15, "0"}})));
  const std::string absolute12 = (dir.path() / node12).string();
  ASSERT_EQ(absolute12.size(), 81u);
  ASSERT_EQ((dir.path() / node1).string(), absolute12.substr(0, 80));

  for (const std::string& directory : {absolute12, absolute12 + "/", node12}) {
    SCOPED_TRACE(directory);
    const Outcome o = Start({"/W", "1", directory});
    EXPECT_EQ(o.exitCode, std::nullopt) << o.screen;
    EXPECT_EQ(o.caller.CallerName, "NODE TWELVE");
  }
}

// The new drop files as today's packages write them: ENiGMA's DOOR.SYS of 52 lines in CR LF,
// DOOR32.SYS in lower case with LF (Mystic, Synchronet), DORINFO1.DEF, in a node directory named
// by its absolute path.
TEST(StartDoor, DoorSysDoor32SysAndDorInfoAsPackagesWriteThem) {
  TempDirectory dir;
  const std::string node = (dir.path() / "bbs" / "node3").string();
  const auto mixed = [](const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i % 3 ? "\n" : "\r\n");
    return text;
  };
  struct Case {
    const char* what;
    std::string switchText;
    std::string fileName;
    std::string contents;
    std::string name;
    bool remote;
    int timeLeftSeconds;
    int node;
  };
  const std::vector<Case> cases = {
      {"ENiGMA's DOOR.SYS", "/D", "DOOR.SYS", Lines(DoorSysLines()), "ALICE", true, 15360, 3},
      {"DOOR.SYS, LF, lower case", "/D", "door.sys", Lines(DoorSysLines(), "\n"), "ALICE", true,
       15360, 3},
      {"the short DOOR.SYS", "/D", "DOOR.SYS", Lines(ShortDoorSysLines({{1, "COM0:"}})),
       "Alice Smith", false, 15360, 3},
      {"DOOR32.SYS, LF, lower case", "/3", "door32.sys", Lines(Door32Lines(), "\n"), "ALICE", true,
       546 * 60, 2},
      {"DOOR32.SYS, mixed line ends", "/3", "Door32.Sys", mixed(Door32Lines({{1, "1"}})), "ALICE",
       true, 546 * 60, 2},
      {"DOOR32.SYS, local", "/3", "DOOR32.SYS", Lines(Door32Lines({{1, "0"}, {2, "0"}})), "ALICE",
       false, 546 * 60, 2},
      {"ENiGMA's DORINFO", "/I", "DORINFO3.DEF",
       Lines(DorInfoLines({{7, "ALICE"}, {8, "ALICE"}, {12, "546"}})), "ALICE", true, 546 * 60, 3},
      {"DORINFO, local, LF", "/I", "dorinfo1.def", Lines(DorInfoLines({{4, "0"}}), "\n"),
       "Alice Smith", false, 3600, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(node);
    dir.Write("bbs/node3/" + c.fileName, c.contents);
    const Outcome o = Start({c.switchText, "1", node});
    EXPECT_EQ(o.exitCode, std::nullopt) << o.screen;
    EXPECT_EQ(o.caller.CallerName, c.name);
    EXPECT_EQ(o.caller.Remote, c.remote);
    EXPECT_EQ(o.caller.timeLeftSeconds, c.timeLeftSeconds);
    EXPECT_EQ(o.caller.node, c.node);
    EXPECT_EQ(o.portOpened, c.remote);
  }
}

// The caller's time on the board counts from the door's start, on the monotonic clock.
TEST(StartDoor, TheTimeLeftBoundsTheVisit) {
  TempDirectory dir;
  for (const auto& [secondsLine, bound] : std::vector<std::pair<std::string, std::optional<int>>>{
           {"150", 150}, {"    3540.00", 3540}, {"0", std::nullopt}, {"99999", std::nullopt}}) {
    SCOPED_TRACE(secondsLine);
    dir.Write("CHAIN.TXT", Lines(ChainLines({{15, "0"}, {16, secondsLine}})));
    DoorRig rig;
    rig.clock.AdvanceMs(5000);
    StartDoor(*rig.door, {"/W", "1"});
    EXPECT_EQ(rig.door->clocks.lastKeyMs, rig.clock.MonotonicMs());
    if (bound) {
      EXPECT_EQ(rig.door->clocks.visitEndsMs, rig.door->clocks.lastKeyMs + *bound * 1000LL);
    } else {
      EXPECT_EQ(rig.door->clocks.visitEndsMs, std::nullopt);
    }
  }
}

// A DOOR32.SYS of comm type 2 whose handle is an open socket puts the caller on that socket, spoken
// to in telnet; a handle of -1, or one that is no open socket, leaves the port as configured.
TEST(StartDoor, Door32SysHandsTheCallersSocketToTheComPort) {
  TempDirectory dir;
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  const int closed = dup(pipeEnds[0]);
  close(closed);
  struct Case {
    std::string commType;
    std::string handle;
    bool plugged;
  };
  const std::vector<Case> cases = {
      {"2", std::to_string(sockets[0]), true},
      {"2", "-1", false},
      {"2", std::to_string(pipeEnds[0]), false},
      {"2", std::to_string(closed), false},
      {"2", "telnet", false},
      {"1", std::to_string(sockets[0]), false},  // a serial port's handle names no socket
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.commType << " " << c.handle);
    dir.Write("door32.sys", Lines(Door32Lines({{1, c.commType}, {2, c.handle}}), "\n"));
    DoorRig rig({.com = 3});
    StartDoor(*rig.door, {"/3", "3"});
    EXPECT_TRUE(rig.door->caller.Remote);
    EXPECT_TRUE(rig.LineWasOpened());
    std::vector<std::pair<int, std::string>> plugged;
    if (c.plugged) plugged.emplace_back(3, "telnet:" + c.handle);
    EXPECT_EQ(rig.pluggedEndpoints, plugged);
  }
  for (int fd : {sockets[0], sockets[1], pipeEnds[0], pipeEnds[1]}) close(fd);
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
      {"leading spaces", Lines(ChainLines({{1, "  7"}, {15, "  1"}, {9, "\t80"}})), "JOHN DOE",
       true},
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
      {31, "REMOTE", "\r\n", true}, {36, "REMOTE", "\n", true},   {33, "LOCAL", "\r\n", false},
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
  EXPECT_EQ(door.clocks.LastKeyTime, Real48(8 * 3600 + 30 * 60 + 15));
  EXPECT_TRUE(door.caller.Remote);
  EXPECT_EQ(door.caller.PortNumber, 2);
  EXPECT_TRUE(rig.LineWasOpened());
  EXPECT_TRUE(rig.line->dtr);
  EXPECT_EQ(door.port.base, 0x2F8);
}

}  // namespace
}  // namespace door_test
