// The sysop beside a game of several callers: bulvsys nodes shows and sets BULVNODE.CFG; it, the
// other changes of bulvsys and the reroll refuse while callers hold seats; a BULVNODE.CFG that
// holds no such number counts as one caller and is told of on standard error and in the visit log.

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/game/game_files.h"
#include "tests/support/machine/process.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::BulvSession;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::Process;
using testing_support::ProcessSetup;
using Side = BulvSession::Side;

constexpr char kPrompt[] = "Turns Remain] --==> ";

struct Result {
  std::optional<int> code;
  std::string out;
  std::string err;
};

Result Bulvsys(const GameDirectory& game, const std::vector<std::string>& args) {
  ProcessSetup setup;
  setup.program = std::string(BULV_BINARY_DIR) + "/bulvsys";
  setup.args = {"-d", game.dir.path()};
  setup.args.insert(setup.args.end(), args.begin(), args.end());
  setup.workingDirectory = "/";
  setup.captureStdout = true;
  setup.captureStderr = true;
  setup.env = {"ASAN_OPTIONS=verify_asan_link_order=0"};
  Process run(setup);
  const std::optional<int> code = run.Wait(testing_support::kE2eTimeoutMs);
  return {code, run.Output(), run.Errors()};
}

void WriteGame(GameDirectory& game) {
  GameFiles files = GameFiles::Fresh();
  files.players.push_back(GameFiles::NewPlayer("Alice", Real48(5000)));
  game.WriteFiles(files);
}

std::unique_ptr<BulvSession> AliceAtHerPrompt(const GameDirectory& game) {
  const std::string dir = game.WriteNodeDropFile("node1", "Alice", true);
  auto alice =
      std::make_unique<BulvSession>(game, Side::kRemote, testing_support::FakeDate{}, "", dir);
  alice->Expect("PRESS SPACE");
  alice->Type(" ");
  alice->Expect("PRESS SPACE");
  alice->Type(" ");
  alice->Expect(kPrompt);
  return alice;
}

TEST(SysopNodes, ShowsAndSetsTheSetting) {
  GameDirectory game;
  WriteGame(game);
  Result shown = Bulvsys(game, {"nodes"});
  EXPECT_EQ(shown.code, 0);
  EXPECT_EQ(shown.out, "One caller at a time may play.\nNobody plays now.\n");

  Result set = Bulvsys(game, {"nodes", "8"});
  EXPECT_EQ(set.code, 0) << set.err;
  EXPECT_EQ(set.out, "BULVNODE.CFG written: 8 callers may play at once.\n");
  EXPECT_EQ(game.Bytes("BULVNODE.CFG"), "8\r\n");

  for (const char* wrong : {"0", "100", "two", "7x"}) {
    const Result refused = Bulvsys(game, {"nodes", wrong});
    EXPECT_EQ(refused.code, 2) << wrong;
    EXPECT_NE(refused.err.find("the number of callers at once is 1 to 99"), std::string::npos);
  }
  EXPECT_EQ(game.Bytes("BULVNODE.CFG"), "8\r\n");

  game.dir.WriteFile("BULVNODE.CFG", "eight\r\n");
  shown = Bulvsys(game, {"nodes"});
  EXPECT_EQ(shown.out, "One caller at a time may play.\nNobody plays now.\n");
  EXPECT_NE(shown.err.find("BULVNODE.CFG holds \"eight\", not a number of callers from 1 to 99; "
                           "it counts as 1"),
            std::string::npos)
      << shown.err;
}

TEST(SysopNodes, ChangesAndTheRerollRefuseWhileCallersHoldSeats) {
  GameDirectory game;
  WriteGame(game);
  game.dir.WriteFile("BULVNODE.CFG", "4\r\n");
  auto alice = AliceAtHerPrompt(game);

  const Result shown = Bulvsys(game, {"nodes"});
  EXPECT_EQ(shown.code, 0);
  // (bulv runs on faketime's clock, bulvsys on the machine's: the minutes are not looked at)
  EXPECT_EQ(shown.out.rfind("4 callers may play at once.\n  node 1: \"Alice\", ", 0), 0u)
      << shown.out;
  EXPECT_NE(shown.out.find(" min, At The Prompt (seat 1, process "), std::string::npos);
  for (const std::vector<std::string>& change :
       {std::vector<std::string>{"nodes", "2"}, {"turns", "Alice"}, {"purge"}}) {
    const Result refused = Bulvsys(game, change);
    EXPECT_EQ(refused.code, 1) << change[0];
    EXPECT_NE(refused.err.find("callers are playing: their seats are held"), std::string::npos)
        << refused.err;
  }
  EXPECT_EQ(game.Bytes("BULVNODE.CFG"), "4\r\n");
}

TEST(SysopNodes, TheRerollRefusesWhileCallersHoldSeats) {
  GameDirectory game;
  WriteGame(game);
  game.dir.WriteFile("BULVNODE.CFG", "4\r\n");
  auto alice = AliceAtHerPrompt(game);
  const std::string before = game.Bytes("BULV.PLY");

  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(write(keys[1], "Y3", 2), 2);
  close(keys[1]);
  game.WriteDropFile("Sysop", /*remote=*/false);
  ProcessSetup setup;
  setup.program = std::string(BULV_BINARY_DIR) + "/bulvrr";
  setup.args = {"/W", "1"};
  setup.workingDirectory = game.dir.path();
  setup.stdinFd = keys[0];
  setup.captureStdout = true;
  setup.captureStderr = true;
  setup.env = {"ASAN_OPTIONS=verify_asan_link_order=0"};
  Process reroll(setup);
  close(keys[0]);
  EXPECT_EQ(reroll.Wait(testing_support::kE2eTimeoutMs), 0);
  EXPECT_NE(reroll.Output().find("In Use"), std::string::npos) << reroll.Output();
  EXPECT_NE(reroll.Errors().find("callers are playing (their seats are held)"), std::string::npos)
      << reroll.Errors();
  EXPECT_EQ(game.Bytes("BULV.PLY"), before);
}

// BULVNODE.CFG that is no number of callers: one caller at a time, as if the file were not there,
// and the sysop told on standard error (not the caller's line here) and in the visit log.
TEST(SysopNodes, AFaultySettingCountsAsOneAndIsToldOf) {
  GameDirectory game;
  WriteGame(game);
  game.dir.WriteFile("BULVNODE.CFG", "lots\r\n");
  auto alice = AliceAtHerPrompt(game);
  const std::string dir = game.WriteNodeDropFile("node2", "Bob", true);
  BulvSession bob(game, Side::kRemote, testing_support::FakeDate{}, "", dir);
  EXPECT_NE(bob.Expect("Please Try Again Later...").find("Bullvane Is In Use On Another Node"),
            std::string::npos);
  EXPECT_EQ(bob.Finish(), 0);
  EXPECT_NE(bob.Errors().find("bulv: BULVNODE.CFG holds \"lots\", not a number of callers from 1 "
                              "to 99; one caller at a time"),
            std::string::npos)
      << bob.Errors();
  EXPECT_EQ(alice->Transcript().find("BULVNODE"), std::string::npos) << "not on the caller's line";
  const std::string log = game.Bytes("BULV.LOG");
  EXPECT_NE(log.find(" setting problem=\"BULVNODE.CFG holds \\\"lots\\\", not a number of callers "
                     "from 1 to 99\" callers=1"),
            std::string::npos)
      << log;
  EXPECT_EQ(game.Bytes("BULVSEAT.01"), "") << "no seat: one caller at a time";
}

}  // namespace
