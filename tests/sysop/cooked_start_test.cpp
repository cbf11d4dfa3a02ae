// Keys before raw mode. A BBS hands the door its caller's terminal cooked, and a caller who types
// Ctrl-C or Ctrl-\ while the door is still starting would end it with SIGINT or SIGQUIT. The door
// is started through the sysop's wrapper; in the place of the game the wrapper execs a stand-in
// for a slow start (a busy machine, a game on a network disk) that waits until the test lets it
// go and then execs the game. The caller types both keys while it waits, and on and on until the
// game has set the terminal raw; then he plays a short visit, which ends as usual.

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "pc/monotonic_clock.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/game/game_files.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/pty.h"
#include "tests/support/programs/bbs_door.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::Caller;
using testing_support::DoorThroughWrapper;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::kE2eTimeoutMs;
using testing_support::MakeCooked;
using testing_support::NativeChainTxt;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::Pty;

constexpr char kAlias[] = "ALICE SMITH";
constexpr char kCtrlC[] = "\x03";
constexpr char kCtrlBackslash[] = "\x1c";

bool Cooked(const Pty& terminal) {
  termios now{};
  return tcgetattr(terminal.master(), &now) == 0 && (now.c_lflag & ISIG) != 0;
}

TEST(CookedStart, CtrlCAndCtrlBackslashBeforeTheTerminalIsRawLeaveTheDoorRunning) {
  GameDirectory game;
  game.WriteFiles(GameFiles::Fresh());
  const std::string node = game.dir.path() + "/bbs/node1";
  std::filesystem::create_directories(node);
  game.dir.WriteFile("bbs/node1/chain.txt", NativeChainTxt(kAlias, /*remote=*/true));
  const std::string gate = game.dir.path() + "/gate";
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
  const std::string standIn = game.dir.path() + "/slow-start";
  game.dir.WriteFile("slow-start", "#!/bin/sh\nread go < \"$GATE\"\nexec \"$REAL_BULV\" \"$@\"\n");
  ASSERT_EQ(chmod(standIn.c_str(), 0755), 0);

  Pty terminal;
  const int slave = terminal.OpenSlave();
  ASSERT_GE(slave, 0);
  MakeCooked(slave);
  ProcessSetup setup = DoorThroughWrapper(game.dir.path(), "/W", node);
  setup.env.push_back("BULV=" + standIn);
  setup.env.push_back("GATE=" + gate);
  setup.env.push_back("REAL_BULV=" + std::string(BULV_BINARY_DIR) + "/bulv");
  setup.stdinFd = slave;
  setup.stdoutFd = slave;
  setup.controllingTerminal = true;
  Process door(setup);
  close(slave);

  // The stand-in has opened the gate once a writer can open it without waiting.
  int gateWriter = -1;
  const int64_t deadline = pc::MonotonicMs() + kE2eTimeoutMs;
  while (gateWriter < 0 && pc::MonotonicMs() < deadline && door.Running()) {
    gateWriter = open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (gateWriter < 0) usleep(1000);
  }
  ASSERT_GE(gateWriter, 0) << "the stand-in never waited at the gate";

  // Both keys while the start waits: the terminal, cooked, takes them as signals and echoes them.
  ASSERT_TRUE(Cooked(terminal));
  terminal.Write(kCtrlC);
  ASSERT_TRUE(terminal.ReadUntil("^C", kE2eTimeoutMs));
  terminal.Write(kCtrlBackslash);
  ASSERT_TRUE(terminal.ReadUntil("^\\", kE2eTimeoutMs));
  usleep(100 * 1000);
  ASSERT_TRUE(door.Running()) << "ended by the signal: " << door.Wait(0).value_or(0);

  // The game starts; the caller keeps typing them until the terminal is raw.
  ASSERT_EQ(write(gateWriter, "go\n", 3), 3);
  close(gateWriter);
  int typedCooked = 0;
  while (Cooked(terminal) && door.Running() && pc::MonotonicMs() < deadline) {
    terminal.Write(typedCooked % 2 == 0 ? kCtrlC : kCtrlBackslash);
    ++typedCooked;
    usleep(200);
  }
  ASSERT_TRUE(door.Running()) << "ended by the signal: " << door.Wait(0).value_or(0);
  EXPECT_FALSE(Cooked(terminal)) << "the game has set the terminal raw";

  Caller caller(terminal);
  caller.Expect("Do You Want Ansi Colors [Y/N]");
  caller.Type("n");
  caller.Expect("Do You Need Line Feeds [Y/N]");
  caller.Type("n");
  for (int pause = 0; pause < 2; ++pause) {
    caller.Expect("[PRESS SPACE]");
    caller.Type(" ");
  }
  caller.Expect("10 Turns Remain] --==> ");
  caller.Type("q");
  caller.Expect("[ Exit Bullvane ] --==> [Y/N] <==--");
  caller.Type("y");
  caller.Expect("[ View Company Board ] --==> [Y/N] <==--");
  caller.Type("n");
  caller.Expect("[ View Player Rankings ] --==> [Y/N] <==--");
  caller.Type("n");
  caller.Expect("Now returning you to Test Board...");
  EXPECT_EQ(door.Wait(kE2eTimeoutMs), 0) << door.Errors();
}

}  // namespace
