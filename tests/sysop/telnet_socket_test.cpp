// The door on a TCP socket that speaks telnet, handed down as telnet:3 the way a DOOR32-style BBS
// hands its caller's socket to a door. The client negotiates as terminal programs do (window size,
// terminal type, line mode), reports its window size in the middle of the game with bytes that
// would be commands if they were keys, and types a 0xFF: no stray key reaches the game, every
// request the door does not want is refused once, and the 0xFF the door echoes comes doubled.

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
using testing_support::DoorThroughWrapper;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::kE2eTimeoutMs;
using testing_support::MessagesWith;
using testing_support::NativeChainTxt;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::SocketCaller;

constexpr char kAlias[] = "ALICE SMITH";
constexpr int kIac = 255, kSb = 250, kSe = 240, kWill = 251, kWont = 252, kDo = 253, kDont = 254;
constexpr int kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kTerminalType = 24, kWindowSize = 31,
              kLineMode = 34, kNewEnvironment = 39;

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// A window size report: `columns` by `rows`, each a 16-bit number (a 255 doubled).
std::string WindowSize(int columns, int rows) {
  return B(
      {kIac, kSb, kWindowSize, columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF, kIac, kSe});
}

TEST(TelnetSocket, AVisitWithATelnetClientsNegotiationAndATyped0xFF) {
  GameDirectory game;
  GameFiles files = GameFiles::Fresh();
  files.players.push_back(GameFiles::NewPlayer("BOB", Real48(5000)));  // someone to write to
  game.WriteFiles(files);
  const std::string node = game.dir.path() + "/bbs/node1";
  std::filesystem::create_directories(node);
  game.dir.WriteFile("bbs/node1/chain.txt", NativeChainTxt(kAlias, /*remote=*/true));

  SocketCaller line;
  ProcessSetup setup = DoorThroughWrapper(game.dir.path(), "/W", node);
  setup.env.push_back("BULV_COM1=telnet:3");
  setup.extraFds = {{3, line.doorSide()}};
  Process door(setup);
  line.CloseDoorSide();
  Caller caller(line);

  // The door asks first; the client answers and asks for what terminal programs ask for.
  const std::string greeting = B({kIac, kWill, kEcho, kIac, kWill, kSuppressGoAhead, kIac, kWill,
                                  kBinary, kIac, kDo, kBinary, kIac, kDo, kSuppressGoAhead});
  EXPECT_EQ(caller.Expect(greeting), greeting) << "before any other byte";
  caller.Type(
      B({kIac, kWill, kWindowSize, kIac, kWill, kTerminalType,    kIac, kWill, kNewEnvironment,
         kIac, kDo,   kEcho,       kIac, kDo,   kSuppressGoAhead, kIac, kWill, kSuppressGoAhead,
         kIac, kWill, kBinary,     kIac, kDont, kBinary,          kIac, kWill, kLineMode}));
  caller.Type(WindowSize(80, 24));
  // The door refuses each offer when it reads it, so the refusals may come before the first
  // question, after it or in the middle of it: a client finds commands anywhere in the stream.
  const std::string refusals = B({kIac, kDont, kWindowSize, kIac, kDont, kTerminalType, kIac, kDont,
                                  kNewEnvironment, kIac, kDont, kLineMode});
  const Caller::AmidCommands opening =
      caller.ExpectAmidCommands("Do You Want Ansi Colors [Y/N]", refusals.size());
  EXPECT_EQ(opening.commands, refusals) << "each refused once, in the order asked";
  caller.Type("n");
  caller.Expect("Do You Need Line Feeds [Y/N]");
  caller.Type("n");
  for (int pause = 0; pause < 2; ++pause) {
    caller.Expect("[PRESS SPACE]");
    caller.Type(" ");
  }
  caller.Expect("10 Turns Remain] --==> ");
  // The window is resized: a report whose columns are 'P' (Purchase) and rows 'W' (Wait).
  caller.Type(WindowSize('P', 'W'));
  caller.Type("w");
  EXPECT_EQ(caller.Expect("<==--"), "Wait <==--") << "the report is no command";
  caller.Expect("9 Turns Remain] --==> ");

  caller.Type("q");
  caller.Expect("[ Exit Bullvane ] --==> [Y/N] <==--");
  caller.Type("y");
  caller.Expect("[ Send Message ] ");
  caller.Type("y");
  caller.Expect("[ Player # ] ");
  caller.Type(B({'2', '\r', 0}));  // Enter as a telnet client sends it: CR NUL
  caller.Expect("On Next Line ");
  caller.Type("Hi " + B({kIac, kIac}) + " th" + WindowSize(100, 40) + "ere\r\n");
  EXPECT_NE(caller.Expect("[ Send Message ] ").find("Hi " + B({0xFF, 0xFF}) + " there"),
            std::string::npos)
      << "the echo of the 0xFF comes doubled";
  caller.Type("n");
  caller.Expect("[ View Company Board ] --==> [Y/N] <==--");
  caller.Type(WindowSize(80, 'Y') + "n");  // rows 'Y': were it a key, the board would show
  const std::string beforeRankings = caller.Expect("[ View Player Rankings ] --==> [Y/N] <==--");
  EXPECT_EQ(beforeRankings.find("Company 1"), std::string::npos) << beforeRankings;
  caller.Type("n");
  caller.Expect("Now returning you to Test Board...");
  EXPECT_EQ(door.Wait(kE2eTimeoutMs), 0) << door.Errors();

  // The message holds the one 0xFF typed; the door sent no telnet command but its own.
  const auto toBob = MessagesWith("BOB");
  ASSERT_EQ(toBob.size(), 1u);
  EXPECT_EQ(toBob[0].text.Text(), "Hi " + B({0xFF}) + " there");
  size_t commands = opening.commands.size() / 3;  // the refusals, kept out of the transcript
  for (size_t at = caller.transcript.find(B({kIac})); at != std::string::npos;
       at = caller.transcript.find(B({kIac}), at + 2)) {
    const int next = static_cast<uint8_t>(caller.transcript[at + 1]);
    if (next != kIac) ++commands;
  }
  EXPECT_EQ(commands, 5u + 4u) << "the opening requests and the four refusals";
}

}  // namespace
