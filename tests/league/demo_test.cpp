// The league demo a sysop runs before joining a league: three boards on this machine, each with its
// own binkd, a few visits, two exchanges. It ends with "ok", and every board prints the same
// standings, with the players of all three boards in them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/machine/faketime.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/scratch_directory.h"

namespace {

using testing_support::FakeDate;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::ScratchDirectory;

constexpr int kDemoTimeoutMs = 120000;

// The standings the demo prints for each board: what follows each board's heading, without its
// first line (the bulletin's title, with the time it was written).
std::vector<std::string> StandingsOfEachBoard(const std::string& output) {
  std::vector<std::string> tables;
  const std::string heading = "'s league standings (BULVLEAG.ASC):\n";
  for (size_t at = output.find(heading); at != std::string::npos;
       at = output.find(heading, at + 1)) {
    const size_t title = at + heading.size();
    const size_t body = output.find('\n', title) + 1;
    size_t end = output.find("\nBoard ", body);
    if (end == std::string::npos) end = output.rfind("\nok");
    tables.push_back(output.substr(body, end - body));
  }
  return tables;
}

TEST(LeagueDemo, ThreeBoardsShowOneTable) {
  ScratchDirectory scratch;
  ProcessSetup setup;
  setup.program = "/bin/sh";
  setup.args = {std::string(BULV_SOURCE_DIR) + "/scripts/league-demo.sh", BULV_BINARY_DIR,
                scratch.path() + "/demo"};
  setup.captureStdout = true;
  setup.captureStderr = true;
  setup.env = testing_support::FakeTimeEnvironment(FakeDate{2027, 3, 14});
  setup.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  Process demo(setup);
  ASSERT_EQ(demo.Wait(kDemoTimeoutMs), 0) << demo.Output() << demo.Errors();
  const std::string output = demo.Output();
  EXPECT_EQ(output.substr(output.rfind("\nok")), "\nok\n") << output;
  const std::vector<std::string> tables = StandingsOfEachBoard(output);
  ASSERT_EQ(tables.size(), 3u) << output;
  EXPECT_EQ(tables[1], tables[0]);
  EXPECT_EQ(tables[2], tables[0]);
  for (const char* board : {"North Point", "The Ledge", "Harbour Lights"}) {
    EXPECT_NE(tables[0].find(board), std::string::npos) << board << " missing from\n" << tables[0];
  }
}

}  // namespace
