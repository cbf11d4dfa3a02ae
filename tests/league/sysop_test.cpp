// The sysop's side of bulvsys league: a member's outbound kept busy by its mailer, a secret key
// that others may read, a settings file with a fault, a command line that does not parse.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/programs/league_boards.h"

namespace {

using testing_support::League;
namespace fs = std::filesystem;

// Each test builds its own league, changes a file, a mode or the date on one board, runs bulvsys
// there and checks the exit status, the error text and what is left on disk. The boards' files
// last from one run to the next within a test, so the order of the runs counts: a later run often
// shows what an earlier one kept or left undone. ReadAll gives an empty string for a file that
// cannot be opened.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LeagueSysop, ABusyOutboundIsLeftAloneAndTheNextSendCarriesItsPacket) {
  League game(2);
  const std::string flag = game.Board(2).outbound + "/00010065.bsy";
  const std::string flow = game.Board(2).outbound + "/00010065.flo";
  std::ofstream(flag) << "the mailer's";
  // This send still makes packet 02010001.BLV; only handing it to the mailer is put off. That is
  // why the flow file of the second send lists two packets.
  const testing_support::ToolResult busy = game.Bulvsys(2, {"league", "send"});
  EXPECT_EQ(busy.code, 1);
  EXPECT_NE(busy.err.find("00010065.bsy is held"), std::string::npos) << busy.err;
  EXPECT_NE(busy.err.find("the next send carries it"), std::string::npos) << busy.err;
  EXPECT_FALSE(fs::exists(flow)) << "nothing half-written";
  EXPECT_EQ(ReadAll(flag), "the mailer's") << "the mailer's flag is its own";
  fs::remove(flag);
  game.MustRun(2, {"league", "send"});
  const std::string lines = ReadAll(flow);
  EXPECT_NE(lines.find("/BULVLEAG.OUT/02010001.BLV\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("/BULVLEAG.OUT/02010002.BLV\n"), std::string::npos) << lines;
  EXPECT_FALSE(fs::exists(flag));
  const std::vector<std::string> sends = game.LogLines(2, "league-send");
  ASSERT_EQ(sends.size(), 2u);
  // The send that met the flag is logged too, so there are two lines and the first is marked busy.
  EXPECT_NE(sends[0].find("busy=1"), std::string::npos) << sends[0];
}

TEST(LeagueSysop, SentPacketsAreKeptSixtyDaysByTheBoardsOwnClock) {
  League game(2);
  game.Board(2).date = {2026, 11, 1};
  game.MustRun(2, {"league", "send"});  // 1 November
  // From 1 to 30 November is 29 days, and 30 more lead to 30 December: 59, one short of the limit.
  game.Board(2).date = {2026, 12, 30};
  game.MustRun(2, {"league", "send"});  // 59 days later: both kept
  const std::string kept = game.Board(2).dir + "/BULVLEAG.OUT/";
  EXPECT_TRUE(fs::exists(kept + "02010001.BLV"));
  game.Board(2).date = {2026, 12, 31};
  game.MustRun(2, {"league", "send"});  // 60 days after the first
  // A packet goes on the day it reaches 60 days, not the day after; the second is one day old
  // here.
  EXPECT_FALSE(fs::exists(kept + "02010001.BLV"));
  EXPECT_TRUE(fs::exists(kept + "02010002.BLV"));
  EXPECT_TRUE(fs::exists(kept + "02010003.BLV"));
}

TEST(LeagueSysop, ASecretKeyOthersMayReadIsRefused) {
  League game(2);
  // Mode 0644 lets the group and others read the key.
  chmod((game.Board(2).dir + "/BULVLEAG.SEC").c_str(), 0644);
  const testing_support::ToolResult send = game.Bulvsys(2, {"league", "send"});
  EXPECT_EQ(send.code, 1);
  EXPECT_NE(send.err.find("BULVLEAG.SEC: others may read it"), std::string::npos) << send.err;
  // The key is refused before the folder for sent packets is made.
  EXPECT_FALSE(fs::exists(game.Board(2).dir + "/BULVLEAG.OUT"));
  struct stat info {};
  // Board 1's key was not touched by the chmod above, so it still has the mode it was made with.
  ASSERT_EQ(stat((game.Board(1).dir + "/BULVLEAG.SEC").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "bulvsys league keys makes it private";
}

TEST(LeagueSysop, ExitStatusesOfTheCommands) {
  League game(1);
  // Status 2 is for a command line that is wrong, 1 for a well-formed request that the league as
  // it stands forbids, and 3 for a list file that does not exist. Every row is refused, so the
  // rows can share one league.
  const struct {
    std::vector<std::string> args;
    int code;
    const char* says;
  } kRuns[] = {
      {{"league", "frobnicate"}, 2, "unknown league command frobnicate"},
      {{"league", "remove"}, 2, "usage: bulvsys league remove NUMBER"},
      {{"league", "add", "300", "X", "21:1/1", "00"}, 2, "usage: bulvsys league add"},
      {{"league", "remove", "1"}, 1, "the coordinator stays in its league"},
      {{"league", "create"}, 1, "BULVLEAG.LST is there already"},
      {{"league", "join", "/nonexistent/list"}, 3, "/nonexistent/list"},
  };
  for (const auto& run : kRuns) {
    const testing_support::ToolResult result = game.Bulvsys(1, run.args);
    EXPECT_EQ(result.code, run.code) << run.args.back() << result.err;
    EXPECT_NE(result.err.find(run.says), std::string::npos) << result.err;
  }
  std::ofstream(game.Board(1).dir + "/BULVLEAG.CFG", std::ios::app) << "board_number = 3\n";
  const testing_support::ToolResult faulty = game.Bulvsys(1, {"league", "status"});
  EXPECT_EQ(faulty.code, 1);
  EXPECT_NE(faulty.err.find("BULVLEAG.CFG line 10: board_number is given twice"), std::string::npos)
      << faulty.err;
  // Seven runs have failed by now, but just one line of this kind is in the log.
  EXPECT_EQ(game.LogLines(1, "league-refused").size(), 1u);
  // Without its settings file the board counts as having no league, though its member list is
  // still there.
  fs::remove(game.Board(1).dir + "/BULVLEAG.CFG");
  const testing_support::ToolResult none = game.Bulvsys(1, {"league", "send"});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("no league here"), std::string::npos) << none.err;
}

}  // namespace
