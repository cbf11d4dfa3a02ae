// The drop-file table and its readers called directly: each switch names its package's file, and
// each reader gives the caller's name and line without touching the door kit's state.

#include "door/drop_files.h"

#include <gtest/gtest.h>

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

TEST(DropFiles, EachSwitchNamesItsFileAndItsReader) {
  TempDirectory dir;
  struct Case {
    std::string_view switchText;
    std::string_view fileName;
    std::string contents;
    std::string name;
    bool remote;
  };
  const std::vector<Case> cases = {
      {"/O", "LASTUSER.BBS", LastUser("SYSOPNAM"), "SYSOPNAM", false},
      {"/W", "CHAIN.TXT", Lines(ChainLines()), "JOHN DOE", true},
      {"/W", "CHAIN.TXT", Lines(ChainLines({{15, "0"}})), "JOHN DOE", false},
      {"/C", "CALLINFO.BBS", Lines(CallInfoLines(31, "REMOTE")), "Jane Caller", true},
      {"/C", "CALLINFO.BBS", Lines(CallInfoLines(31, "LOCAL")), "Jane Caller", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.switchText << " " << c.contents.size() << " bytes");
    const DropFileFormat* format = DropFileForSwitch(c.switchText);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->fileName, c.fileName);
    EXPECT_EQ(format->notFoundLine.substr(0, c.fileName.size()), c.fileName);
    dir.Write(std::string(c.fileName), c.contents);
    DoorRig rig;
    const DropFileCaller caller = format->read(*rig.machine, c.fileName);
    EXPECT_EQ(caller.name, c.name);
    EXPECT_EQ(caller.remote, c.remote);
    EXPECT_EQ(rig.door->caller.CallerName, "") << "a reader leaves the door kit alone";
  }
}

TEST(DropFiles, UnknownSwitchesNameNoFormat) {
  for (std::string_view switchText : {"", "/X", "/o", "O", "/WW"}) {
    EXPECT_EQ(DropFileForSwitch(switchText), nullptr) << switchText;
  }
}

}  // namespace
}  // namespace door_test
