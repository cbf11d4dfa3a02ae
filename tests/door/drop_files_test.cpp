// The drop-file table and its readers called directly: each switch names its package's file, and
// each reader gives the caller's name, line, time left and node without touching the door kit's
// state.

#include "door/drop_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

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

TEST(DropFiles, EachSwitchNamesItsFileAndItsReader) {
  TempDirectory dir;
  struct Case {
    std::string_view switchText;
    std::string_view fileName;
    std::string contents;
    std::string name;
    bool remote;
    int timeLeftSeconds = 0;
    int node = 0;
    std::optional<int> socketHandle = std::nullopt;
  };
  const std::vector<Case> cases = {
      {"/O", "LASTUSER.BBS", LastUser("SYSOPNAM"), "SYSOPNAM", false},
      {"/W", "CHAIN.TXT", Lines(ChainLines()), "JOHN DOE", true, 3540},
      {"/W", "CHAIN.TXT", Lines(ChainLines({{15, "0"}})), "JOHN DOE", false, 3540},
      {"/C", "CALLINFO.BBS", Lines(CallInfoLines(31, "REMOTE")), "Jane Caller", true},
      {"/C", "CALLINFO.BBS", Lines(CallInfoLines(31, "LOCAL")), "Jane Caller", false},
      {"/D", "DOOR.SYS", Lines(DoorSysLines()), "ALICE", true, 15360, 3},
      {"/D", "DOOR.SYS", Lines(DoorSysLines({{1, "COM0:"}})), "ALICE", false, 15360, 3},
      {"/D", "DOOR.SYS", Lines(ShortDoorSysLines()), "Alice Smith", true, 15360, 3},
      {"/3", "DOOR32.SYS", Lines(Door32Lines()), "ALICE", true, 546 * 60, 2},
      {"/3", "DOOR32.SYS", Lines(Door32Lines({{1, "0"}, {2, "0"}})), "ALICE", false, 546 * 60, 2},
      {"/3", "DOOR32.SYS", Lines(Door32Lines({{1, "1"}, {2, "0"}})), "ALICE", true, 546 * 60, 2},
      {"/3", "DOOR32.SYS", Lines(Door32Lines({{2, "7"}})), "ALICE", true, 546 * 60, 2, 7},
      {"/I", "DORINFO1.DEF", Lines(DorInfoLines()), "Alice Smith", true, 3600, 1},
      {"/I", "DORINFO1.DEF", Lines(DorInfoLines({{4, "COM0"}})), "Alice Smith", false, 3600, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.switchText << " " << c.contents.substr(0, 40));
    const DropFileFormat* format = DropFileForSwitch(c.switchText);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->fileName, c.fileName);
    EXPECT_EQ(format->notFoundLine.substr(0, c.fileName.size()), c.fileName);
    dir.Write(std::string(c.fileName), c.contents);
    DoorRig rig;
    const DropFileCaller caller = format->read(*rig.machine, c.fileName);
    EXPECT_EQ(caller.name, c.name);
    EXPECT_EQ(caller.remote, c.remote);
    EXPECT_EQ(caller.timeLeftSeconds, c.timeLeftSeconds);
    EXPECT_EQ(caller.node, c.node);
    EXPECT_EQ(caller.socketHandle, c.socketHandle);
    EXPECT_EQ(rig.door->caller.CallerName, "") << "a reader leaves the door kit alone";
  }
}

// Each reader's line of the time left, in its unit; a time of 0 or less, beyond a day, or no
// number at all leaves the visit unbounded. DOOR.SYS falls back on its minutes when its seconds
// give nothing.
TEST(DropFiles, TheTimeLeftFromEveryFile) {
  TempDirectory dir;
  struct Case {
    std::string_view switchText;
    std::string contents;
    int timeLeftSeconds;
  };
  const std::vector<Case> cases = {
      {"/W", Lines(ChainLines({{16, "    3540.00"}})), 3540},
      {"/W", Lines(ChainLines({{16, "32767"}})), 32767},
      {"/W", Lines(ChainLines({{16, "86400"}})), 86400},
      {"/W", Lines(ChainLines({{16, "86401"}})), 0},
      {"/W", Lines(ChainLines({{16, "0.75"}})), 0},
      {"/W", Lines(ChainLines({{16, "-60"}})), 0},
      {"/C", Lines([] {
         auto l = CallInfoLines(31, "REMOTE");
         l[4] = "45";
         return l;
       }()),
       2700},
      {"/C", Lines([] {
         auto l = CallInfoLines(31, "REMOTE");
         l[4] = "1441";
         return l;
       }()),
       0},
      {"/D", Lines(DoorSysLines({{18, "150"}, {19, "2"}})), 150},
      {"/D", Lines(DoorSysLines({{18, "0"}, {19, "3"}})), 180},
      {"/D", Lines(DoorSysLines({{18, "x"}, {19, "1440"}})), 86400},
      {"/D", Lines(DoorSysLines({{18, "-1"}, {19, "-1"}})), 0},
      {"/3", Lines(Door32Lines({{9, "2"}})), 120},
      {"/3", Lines(Door32Lines({{9, "99999999999"}})), 0},
      {"/3", Lines(Door32Lines({{9, ""}})), 0},
      {"/I", Lines(DorInfoLines({{12, "1"}})), 60},
      {"/I", Lines(DorInfoLines({{12, "0"}})), 0},
      {"/O", LastUser("SYSOPNAM"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.switchText << " " << c.contents.substr(0, 60));
    const DropFileFormat* format = DropFileForSwitch(c.switchText);
    dir.Write(std::string(format->fileName), c.contents);
    DoorRig rig;
    EXPECT_EQ(format->read(*rig.machine, format->fileName).timeLeftSeconds, c.timeLeftSeconds);
  }
}

// The name as each package writes it: the alias where the file has one, DORINFO's two name lines
// joined (one of them alone when the other is empty or repeats it), and never a control byte,
// which would drive the terminals of every caller shown the name; CP437's letters stay.
TEST(DropFiles, TheCallersName) {
  TempDirectory dir;
  struct Case {
    const char* what;
    std::string_view switchText;
    std::string contents;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"DOOR.SYS without an alias", "/D", Lines(DoorSysLines({{36, ""}})), "Alice Smith"},
      {"DORINFO as ENiGMA writes it", "/I", Lines(DorInfoLines({{7, "ALICE"}, {8, "ALICE"}})),
       "ALICE"},
      {"DORINFO without a last name", "/I", Lines(DorInfoLines({{8, ""}})), "Alice"},
      {"DORINFO without a first name", "/I", Lines(DorInfoLines({{7, ""}})), "Smith"},
      {"DORINFO, long names", "/I",
       Lines(DorInfoLines({{7, "Bartholomew"}, {8, "Fitzgerald-Longname"}})),
       "Bartholomew Fitzgerald-Lo"},
      {"ESC sequence, CHAIN.TXT", "/W", Lines(ChainLines({{2, "\x1b[2JBOB\x07"}})), "[2JBOB"},
      {"control bytes, CALLINFO.BBS", "/C", Lines([] {
         auto l = CallInfoLines(31, "LOCAL");
         l[0] = "Ja\x08ne\x7f\x01";
         return l;
       }()),
       "Jane"},
      {"control bytes, LASTUSER.BBS", "/O", LastUser("B\x1b\x0dOB"), "BOB"},
      {"control bytes, DOOR.SYS", "/D", Lines(DoorSysLines({{36, "\tAL\x1b[5mICE"}})), "AL[5mICE"},
      {"control bytes, DOOR32.SYS", "/3", Lines(Door32Lines({{7, "AL\x0cICE\x1a"}})), "ALICE"},
      {"control bytes, DORINFO", "/I",
       Lines(DorInfoLines({{7,
                            "\x1b"
                            "A"},
                           {8,
                            "\x9b\x07"
                            "B"}})),
       "A \x9b"
       "B"},
      {"CP437 letters stay", "/3", Lines(Door32Lines({{7, "J\x81RGEN \xE1"}})), "J\x81RGEN \xE1"},
      {"25 characters kept after the control bytes", "/3",
       Lines(Door32Lines({{7, "\x01\x02" + std::string(30, 'Z')}})), std::string(25, 'Z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DropFileFormat* format = DropFileForSwitch(c.switchText);
    dir.Write(std::string(format->fileName), c.contents);
    DoorRig rig;
    EXPECT_EQ(format->read(*rig.machine, format->fileName).name, c.name);
  }
}

// A BBS of today writes a name in UTF-8. On a line that speaks UTF-8 (BULV_CHARSET utf-8 or auto)
// it is taken as the CP437 letters it stands for, and only then cut to 25; on a CP437 line (the
// setting unset or cp437) the bytes stay as today.
TEST(DropFiles, AUtf8NameOnAUtf8Line) {
  TempDirectory dir;
  const std::string umlauts = "J\xC3\xBCrgen M\xC3\xBCller";  // "Jürgen Müller"
  std::string twentySixAe;
  for (int i = 0; i < 26; ++i) twentySixAe += "\xC3\x84";  // "Ä" 26 times
  const struct {
    const char* setting;  // nullptr: unset
    std::string written;
    std::string name;
  } cases[] = {
      {nullptr, umlauts, umlauts},
      {"cp437", umlauts, umlauts},
      {"utf-8", umlauts, "J\x81rgen M\x81ller"},
      {"auto", umlauts, "J\x81rgen M\x81ller"},
      {"utf-8", twentySixAe, std::string(25, '\x8E')},
      {"cp437", twentySixAe, twentySixAe.substr(0, 25)},
      {"utf-8", "J\x81rgen", "J\x81rgen"},  // CP437 already: not UTF-8
      {"utf-8", "ALICE", "ALICE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "unset") + " " + c.written);
    if (c.setting) {
      setenv("BULV_CHARSET", c.setting, 1);
    } else {
      unsetenv("BULV_CHARSET");
    }
    dir.Write("DOOR32.SYS", Lines(Door32Lines({{7, c.written}})));
    DoorRig rig;
    EXPECT_EQ(DropFileForSwitch("/3")->read(*rig.machine, "DOOR32.SYS").name, c.name);
  }
  unsetenv("BULV_CHARSET");
}

// Which DORINFOn.DEF a directory's files mean: DORINFO1.DEF, or the lowest node's; n is the node
// (1 to 9, 0 for node 10, letters from node 11, or a number of more digits).
TEST(DropFiles, WhichDorInfoFile) {
  struct Case {
    std::vector<std::string> files;
    std::string chosen;
  };
  const std::vector<Case> cases = {
      {{}, "DORINFO1.DEF"},
      {{"DORINFO1.DEF"}, "DORINFO1.DEF"},
      {{"dorinfo3.def"}, "dorinfo3.def"},
      {{"DORINFO4.DEF", "DORINFO2.DEF", "DORINFO1.DEF"}, "DORINFO1.DEF"},
      {{"DORINFO4.DEF", "DORINFO2.DEF"}, "DORINFO2.DEF"},
      {{"DORINFOB.DEF", "DORINFO0.DEF", "dorinfoa.def"}, "DORINFO0.DEF"},
      {{"DORINFOB.DEF", "dorinfoa.def"}, "dorinfoa.def"},
      {{"DORINFO12.DEF", "DORINFO9.DEF"}, "DORINFO9.DEF"},
      {{"DORINFO.DEF", "DORINFO-1.DEF", "DORINFO1.TXT", "XDORINFO1.DEF"}, "DORINFO1.DEF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.files));
    TempDirectory dir;
    for (const std::string& file : c.files) dir.Write("NODE/" + file, Lines(DorInfoLines()));
    std::filesystem::create_directories(dir.path() / "NODE");
    DoorRig rig;
    EXPECT_EQ(DorInfoNameIn(*rig.machine, "NODE"), c.chosen);
    EXPECT_EQ(DorInfoNameIn(*rig.machine, ""), "DORINFO1.DEF") << "the current directory is empty";
  }
}

TEST(DropFiles, DorInfoNodeFromTheFileName) {
  TempDirectory dir;
  for (const auto& [file, node] : std::vector<std::pair<std::string, int>>{{"DORINFO1.DEF", 1},
                                                                           {"dorinfo7.def", 7},
                                                                           {"DORINFO0.DEF", 10},
                                                                           {"DORINFOA.DEF", 11},
                                                                           {"dorinfoc.def", 13},
                                                                           {"DORINFO42.DEF", 42}}) {
    SCOPED_TRACE(file);
    dir.Write("D/" + file, Lines(DorInfoLines()));
    DoorRig rig;
    EXPECT_EQ(ReadDorInfoDef(*rig.machine, "D\\" + file).node, node);
  }
}

// A file that ends before the caller's name, or whose comm type is no number, ends the run with
// the run-time error report naming the file: a clear line for the sysop and a non-zero exit, as a
// damaged CHAIN.TXT does. A short file that still holds the name is read.
TEST(DropFiles, ShortAndDamagedFiles) {
  TempDirectory dir;
  const auto firstLines = [](std::vector<std::string> lines, size_t count) {
    lines.resize(count);
    return lines;
  };
  struct Case {
    const char* what;
    std::string_view switchText;
    std::string contents;
    int exitCode;  // 0: read
  };
  const std::vector<Case> cases = {
      {"DOOR.SYS of 9 lines", "/D", Lines(firstLines(DoorSysLines(), 9)), pc::kDiskReadError},
      {"DOOR.SYS of 10 lines", "/D", Lines(firstLines(DoorSysLines(), 10), "\n"), 0},
      {"DOOR.SYS empty", "/D", "", pc::kDiskReadError},
      {"DOOR32.SYS of 6 lines", "/3", Lines(firstLines(Door32Lines(), 6)), pc::kDiskReadError},
      {"DOOR32.SYS of 7 lines", "/3", Lines(firstLines(Door32Lines(), 7)), 0},
      {"DOOR32.SYS, comm type not a number", "/3", Lines(Door32Lines({{1, "TELNET"}})),
       pc::kInvalidNumericFormat},
      {"DOOR32.SYS, comm type 3", "/3", Lines(Door32Lines({{1, "3"}})), 0},
      {"DORINFO of 6 lines", "/I", Lines(firstLines(DorInfoLines(), 6)), pc::kDiskReadError},
      {"DORINFO of 7 lines, no final line end", "/I", "a\nb\nc\nCOM1\ne\nf\nAlice", 0},
      {"binary bytes", "/3", std::string("\0\xff\x1a\n\n", 5), pc::kDiskReadError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DropFileFormat* format = DropFileForSwitch(c.switchText);
    dir.Write(std::string(format->fileName), c.contents);
    DoorRig rig;
    testing::internal::CaptureStderr();
    const std::optional<int> exit = rig.Run([&] { format->read(*rig.machine, format->fileName); });
    const std::string errors = testing::internal::GetCapturedStderr();
    if (c.exitCode == 0) {
      EXPECT_EQ(exit, std::nullopt) << errors;
    } else {
      EXPECT_EQ(exit, c.exitCode);
      EXPECT_NE(errors.find(format->fileName), std::string::npos) << errors;
      EXPECT_NE(rig.console.screen.find(format->fileName), std::string::npos);
    }
  }
}

TEST(DropFiles, UnknownSwitchesNameNoFormat) {
  for (std::string_view switchText : {"", "/X", "/o", "O", "/WW", "/d", "/33", "/4", "/DOOR"}) {
    EXPECT_EQ(DropFileForSwitch(switchText), nullptr) << switchText;
  }
}

}  // namespace
}  // namespace door_test
