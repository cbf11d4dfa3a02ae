// A DOOR32.SYS of comm type 2 whose line 2 is the caller's socket, as a socket-door BBS hands it
// down (Synchronet's socket I/O, WWIV's DOOR32 exec mode, Talisman): the door takes the caller on
// that socket and speaks telnet there, with no BULV_COMn naming it. The client negotiates and
// reports window sizes whose bytes would be commands, and the visit runs to its closing screen.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/door/drop_files.h"
#include "tests/support/game/game_files.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/socket_caller.h"
#include "tests/support/programs/bbs_door.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::Caller;
using testing_support::Door32Lines;
using testing_support::DoorThroughWrapper;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::kE2eTimeoutMs;
using testing_support::Lines;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::SocketCaller;

constexpr char kAlias[] = "ALICE SMITH";
constexpr int kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDo = 253, kDont = 254;
constexpr int kEcho = 1, kSuppressGoAhead = 3, kBinary = 0, kWindowSize = 31;
constexpr int kDoorsSocket = 3;  // the descriptor the BBS hands the socket down as

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string WindowSize(int columns, int rows) {
  return B({kIac, kSb, kWindowSize, 0, columns, 0, rows, kIac, kSe});
}

TEST(Door32Telnet, AVisitOnTheSocketTheDropFileNames) {
  GameDirectory game;
  game.WriteFiles(GameFiles::Fresh());
  const std::string node = game.dir.path() + "/bbs/node1";
  std::filesystem::create_directories(node);
  game.dir.WriteFile(
      "bbs/node1/door32.sys",
      Lines(Door32Lines({{1, "2"}, {2, std::to_string(kDoorsSocket)}, {7, kAlias}}), "\n"));

  SocketCaller line;
  ProcessSetup setup = DoorThroughWrapper(game.dir.path(), "/3", node);
  setup.extraFds = {{kDoorsSocket, line.doorSide()}};
  Process door(setup);
  line.CloseDoorSide();
  Caller caller(line);

  caller.Expect(B({kIac, kWill, kEcho, kIac, kWill, kSuppressGoAhead, kIac, kWill, kBinary, kIac,
                   kDo, kBinary, kIac, kDo, kSuppressGoAhead}));
  caller.Type(B({kIac, kDo, kEcho, kIac, kDo, kSuppressGoAhead, kIac, kWill, kWindowSize}) +
              WindowSize(80, 24));
  // The refusal may come before the first question, after it or inside it.
  const Caller::AmidCommands opening =
      caller.ExpectAmidCommands("Do You Want Ansi Colors [Y/N]", 3);
  EXPECT_EQ(opening.commands, B({kIac, kDont, kWindowSize}));
  caller.Type("n");
  caller.Expect("Do You Need Line Feeds [Y/N]");
  caller.Type("n");
  for (int pause = 0; pause < 2; ++pause) {
    caller.Expect("[PRESS SPACE]");
    caller.Type(" ");
  }
  caller.Expect("10 Turns Remain] --==> ");
  caller.Type(WindowSize('P', 'W') + "w");  // a resized window: no Purchase, no Wait but the one
  EXPECT_EQ(caller.Expect("<==--"), "Wait <==--");
  caller.Expect("9 Turns Remain] --==> ");
  caller.Type("q");
  caller.Expect("[ Exit Bullvane ] --==> [Y/N] <==--");
  caller.Type("y");
  caller.Expect("[ View Company Board ] --==> [Y/N] <==--");
  caller.Type("n");
  caller.Expect("[ View Player Rankings ] --==> [Y/N] <==--");
  caller.Type("n");
  caller.Expect("Now returning you to ");
  EXPECT_EQ(door.Wait(kE2eTimeoutMs), 0) << door.Errors();
  const GameFiles after = GameFiles::Read();
  ASSERT_EQ(after.players.size(), 2u);
  EXPECT_TRUE(after.players[1].name.Equals(kAlias));
  EXPECT_EQ(after.players[1].turnsLeft, 9);
}

}  // namespace
