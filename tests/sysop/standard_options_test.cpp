// Linux manners: every program answers --help and --version on standard output with status 0,
// touching no file and no terminal setting, while the switches a BBS passes keep their meaning.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/machine/process.h"
#include "tests/support/machine/scratch_directory.h"

namespace {

using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::ScratchDirectory;

// The door wrapper is the script as installed, with the game program of the build.
Process Start(const std::string& program, const std::string& option, const std::string& directory) {
  ProcessSetup setup;
  setup.program = std::string(BULV_BINARY_DIR) + "/" + program;
  setup.args = {option};
  setup.env = {"ASAN_OPTIONS=verify_asan_link_order=0"};
  if (program == "bulv-door") {
    setup.program = "/bin/sh";
    setup.args = {std::string(BULV_SOURCE_DIR) + "/scripts/bulv-door.sh", option};
    setup.env.push_back("BULV=" + std::string(BULV_BINARY_DIR) + "/bulv");
  }
  setup.workingDirectory = directory;
  setup.captureStdout = true;
  setup.captureStderr = true;
  return Process(setup);
}

TEST(StandardOptions, EveryProgramAnswersHelpAndVersion) {
  for (const char* program : {"bulv", "bulvrr", "ratepin", "bulvsys", "bulv-door"}) {
    SCOPED_TRACE(program);
    ScratchDirectory dir;
    {
      Process help = Start(program, "--help", dir.path());
      ASSERT_EQ(help.Wait(15000), 0);
      EXPECT_EQ(help.Output().rfind("Usage: " + std::string(program) + " ", 0), 0u)
          << help.Output();
      EXPECT_NE(help.Output().find("Exit status"), std::string::npos);
      EXPECT_NE(help.Output().find(std::string(program) + "("), std::string::npos);
      EXPECT_EQ(help.Errors(), "");
    }
    {
      Process version = Start(program, "--version", dir.path());
      ASSERT_EQ(version.Wait(15000), 0);
      EXPECT_EQ(version.Output(), std::string(program) + " (Bullvane for Linux) 3.30\n");
    }
    // Nothing written: no log, no lock, no bulletin.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

// The game's own reading of a switch that begins with a dash is unchanged: "-W" is /W, and any
// other word is an invalid switch, whatever it spells.
TEST(StandardOptions, TheGamesSwitchesKeepTheirMeaning) {
  ScratchDirectory dir;
  Process other = Start("bulv", "--helpme", dir.path());
  EXPECT_EQ(other.Wait(15000), 0);
  EXPECT_NE(other.Output().find("Invalid Switch..."), std::string::npos) << other.Output();
}

}  // namespace
