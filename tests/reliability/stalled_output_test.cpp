// No caller holds the game by reading nothing. A caller on a socket who stays connected but stops
// reading fills the connection; once the door's output has not moved for as long as the
// inactivity limit, the visit ends as on a lost carrier (exit code 0, the files as the last
// checkpoint wrote them, the visit log naming the stall). The local screen is the sysop's view in a
// remote visit: a full pipe there never stops the caller's game nor the door's end on SIGTERM. In a
// local visit the screen is the player's own and keeps every byte, yet SIGTERM and SIGHUP still end
// the run while a write to it waits.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "pc/monotonic_clock.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/machine/faketime.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/pty.h"
#include "tests/support/machine/socket_caller.h"
#include "tests/support/programs/bbs_door.h"
#include "tests/support/programs/bulv_session.h"

namespace {

using testing_support::Caller;
using testing_support::Connection;
using testing_support::DoorThroughWrapper;
using testing_support::FakeDate;
using testing_support::FakeTimeEnvironment;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::kE2eTimeoutMs;
using testing_support::kHangUpBoundMs;
using testing_support::NativeChainTxt;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::Pty;
using testing_support::SocketCaller;

constexpr char kAlias[] = "ALICE SMITH";
constexpr int kSmallBufferBytes = 4096;
// The players' instructions: far more pages than the connection holds.
constexpr int kDocumentLines = 24 * 200;

// A game directory with a node directory holding the drop file, as a BBS sets it up.
struct Board {
  explicit Board(bool remote = true) {
    game.WriteFiles(GameFiles::Fresh());
    std::filesystem::create_directories(node);
    game.dir.WriteFile("bbs/node1/chain.txt", NativeChainTxt(kAlias, remote));
  }
  std::string Checkpoint() const {
    return game.Bytes("BULV.CMP") + game.Bytes("BULV.PLY") + game.Bytes("BULV.MSG");
  }
  GameDirectory game;
  const std::string node = game.dir.path() + "/bbs/node1";
};

// The door as the BBS starts it, on the wrapper; `clockSpeed` as faketime takes it.
ProcessSetup DoorSetup(const Board& board, const std::string& clockSpeed = "") {
  ProcessSetup setup = DoorThroughWrapper(board.game.dir.path(), "/W", board.node);
  if (!clockSpeed.empty()) {
    for (const std::string& entry : FakeTimeEnvironment(FakeDate{}, clockSpeed)) {
      setup.env.push_back(entry);
    }
  }
  return setup;
}

// A pipe that is full from the start and that nobody reads: a local screen whose reader stalled.
class FullPipe {
 public:
  FullPipe() {
    EXPECT_EQ(pipe2(ends_, O_CLOEXEC), 0);
    fcntl(ends_[1], F_SETPIPE_SZ, 4096);
    fcntl(ends_[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, '.');
    while (write(ends_[1], filler.data(), filler.size()) > 0) {
    }
    fcntl(ends_[1], F_SETFL, 0);  // the door gets it blocking, as a BBS would hand it over
  }
  ~FullPipe() {
    for (int fd : ends_) close(fd);
  }
  int writeEnd() const { return ends_[1]; }
  // Everything the pipe holds, once the door has ended (the filler first).
  std::string Drain() {
    fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = read(ends_[0], buffer, sizeof buffer)) > 0;) {
      all.append(buffer, static_cast<size_t>(n));
    }
    return all;
  }
  int readEnd() const { return ends_[0]; }

 private:
  int ends_[2] = {-1, -1};
};

void LogInAsNewCaller(Caller& caller) {
  caller.Expect("Do You Want Ansi Colors [Y/N]");
  caller.Type("n");
  caller.Expect("Do You Need Line Feeds [Y/N]");
  caller.Type("n");
  for (int pause = 0; pause < 2; ++pause) {
    caller.Expect("[PRESS SPACE]");
    caller.Type(" ");
  }
  caller.Expect("10 Turns Remain] --==> ");
}

void QuitAndLeave(Caller& caller) {
  caller.Type("q");
  caller.Expect("[ Exit Bullvane ] --==> [Y/N] <==--");
  caller.Type("y");
  caller.Expect("[ View Company Board ] --==> [Y/N] <==--");
  caller.Type("n");
  caller.Expect("[ View Player Rankings ] --==> [Y/N] <==--");
  caller.Type("n");
  caller.Expect("Now returning you to ");
}

// The clock runs fifty times as fast: the two minutes of the limit pass in under three seconds.
// A caller with less time left on the board than the limit is gone by the same rule: his time runs
// out while the door waits to send, where no time-up can reach him, and the stall ends the visit.
TEST(StalledCaller, SocketCallerWhoStopsReadingIsGoneAfterTheLimit) {
  for (const char* secondsLeft : {"3540", "60"}) {
    SCOPED_TRACE(secondsLeft);
    Board board;
    std::string chain = NativeChainTxt(kAlias, /*remote=*/true);
    chain.replace(chain.find("\n3540\n"), 6, "\n" + std::string(secondsLeft) + "\n");
    board.game.dir.WriteFile("bbs/node1/chain.txt", chain);
    SocketCaller line(kSmallBufferBytes);
    const int sendBuffer = kSmallBufferBytes;
    setsockopt(line.doorSide(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    ProcessSetup setup = DoorSetup(board, "x50");
    setup.env.push_back("BULV_COM1=fd:3");
    setup.extraFds = {{3, line.doorSide()}};
    Process door(setup);
    line.CloseDoorSide();
    std::string document;
    for (int i = 1; i <= kDocumentLines; ++i) {
      document += " Line " + std::to_string(i) + " of the instructions, as long as a line is.\r\n";
    }
    board.game.dir.WriteFile("BULV.DOC", document);
    Caller caller(line);
    LogInAsNewCaller(caller);
    const std::string checkpoint = board.Checkpoint();
    // The online documentation with a space typed ahead for every page, and no more reading.
    caller.Type("o" + std::string(kDocumentLines / 24, ' '));

    EXPECT_EQ(door.Wait(kE2eTimeoutMs), 0) << door.Errors();
    EXPECT_EQ(board.Checkpoint(), checkpoint);
    const std::string log = board.game.Bytes("BULV.LOG");
    EXPECT_NE(log.find("how=stalled"), std::string::npos) << log;
  }
}

// The resident memory of a running process, in kilobytes (0 once it is gone).
long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// A telnet client that asks the door to stop echoing and to echo again, over and over, and never
// reads a byte: every request changes the option, so each is answered, and the answers have
// nowhere to go. The door's memory stays where it was while the storm lasts (it takes no more of
// the client's bytes than its answers have room for), and the client is a caller who takes
// nothing: the door ends by itself under the sped-up clock, the caller still connected and still
// storming.
TEST(StalledCaller, TelnetOptionStormFromAClientWhoNeverReadsCostsNoMemory) {
  constexpr int kIac = 255, kDo = 253, kDont = 254, kEcho = 1;
  // A door built with AddressSanitizer keeps what it frees in quarantine for a while, so its
  // memory grows by some MB whatever it keeps; without the bound it grew by hundreds of MB.
#if defined(__SANITIZE_ADDRESS__)
  constexpr long kMostGrowthKb = 48 * 1024;
#else
  constexpr long kMostGrowthKb = 8 * 1024;
#endif
  constexpr int kStormBoundMs = 20000;
  std::string storm;
  for (int i = 0; i < 4096; ++i) {
    for (int b : {kIac, kDont, kEcho, kIac, kDo, kEcho}) storm.push_back(static_cast<char>(b));
  }
  Board board;
  SocketCaller line(kSmallBufferBytes);
  const int sendBuffer = kSmallBufferBytes;
  setsockopt(line.doorSide(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  ProcessSetup setup = DoorSetup(board, "x50");
  setup.env.push_back("BULV_COM1=telnet:3");
  setup.extraFds = {{3, line.doorSide()}};
  Process door(setup);
  line.CloseDoorSide();

  long startKb = 0;
  long mostKb = 0;
  long sentBytes = 0;
  std::optional<int> code;
  const int64_t startMs = pc::MonotonicMs();
  while (!(code = door.Wait(0)) && pc::MonotonicMs() - startMs < kStormBoundMs) {
    const long kb = ResidentKb(door.pid());
    if (startKb == 0) startKb = kb;
    mostKb = std::max(mostKb, kb);
    const long sent = line.WriteWhatFits(storm);
    if (sent < 0) break;
    sentBytes += sent;
    if (sent == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!code) code = door.Wait(kE2eTimeoutMs);
  EXPECT_EQ(code, 0) << door.Errors();
  EXPECT_GT(startKb, 0);
  EXPECT_LT(mostKb - startKb, kMostGrowthKb) << sentBytes << " bytes of requests sent";
  const std::string log = board.game.Bytes("BULV.LOG");
  // Stalled when the door's question was still waiting for room, else at the limit for a key.
  const bool stalled = log.find("how=stalled") != std::string::npos;
  EXPECT_TRUE(stalled || log.find("how=inactivity") != std::string::npos) << log;
}

// The caller on a pseudo-terminal plays a whole visit while the local screen is a pipe that
// nobody reads; a second caller's door ends on SIGTERM all the same.
TEST(StalledCaller, FullLocalScreenNeverStopsARemoteCaller) {
  {
    Board board;
    FullPipe screen;
    Pty terminal;
    ProcessSetup setup = DoorSetup(board);
    setup.env.push_back("BULV_COM1=" + terminal.slavePath());
    setup.stdoutFd = screen.writeEnd();
    Process door(setup);
    Caller caller(terminal);
    LogInAsNewCaller(caller);
    caller.Type("w");
    caller.Expect("9 Turns Remain] --==> ");
    QuitAndLeave(caller);
    EXPECT_EQ(door.Wait(kE2eTimeoutMs), 0) << door.Errors();
  }
  {
    Board board;
    FullPipe screen;
    Pty terminal;
    ProcessSetup setup = DoorSetup(board);
    setup.env.push_back("BULV_COM1=" + terminal.slavePath());
    setup.stdoutFd = screen.writeEnd();
    Process door(setup);
    Caller caller(terminal);
    caller.Expect("Do You Want Ansi Colors [Y/N]");
    door.Signal(SIGTERM);
    EXPECT_EQ(door.Wait(kHangUpBoundMs), 0) << door.Errors();
  }
}

// A local visit: the keyboard a pseudo-terminal, the screen a full pipe. SIGTERM or SIGHUP ends the
// run while the screen's write waits; a screen that is read again, late, gets every byte.
TEST(StalledCaller, LocalScreenKeepsEveryByteButNotPastAHangUpSignal) {
  for (const int signalNumber : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    Board board(/*remote=*/false);
    FullPipe screen;
    Pty keyboard;
    const int slave = keyboard.OpenSlave();
    ProcessSetup setup = DoorSetup(board);
    setup.stdinFd = slave;
    setup.stdoutFd = screen.writeEnd();
    Process door(setup);
    close(slave);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(door.Running()) << "the screen's write waits";
    door.Signal(signalNumber);
    EXPECT_EQ(door.Wait(kHangUpBoundMs), 0) << door.Errors();
  }
  {
    Board board(/*remote=*/false);
    FullPipe screen;
    Pty keyboard;
    const int slave = keyboard.OpenSlave();
    ProcessSetup setup = DoorSetup(board);
    setup.stdinFd = slave;
    setup.stdoutFd = screen.writeEnd();
    Process door(setup);
    close(slave);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The sysop's screen is read again: every byte comes, from the first on.
    std::string shown;
    const int64_t deadline = pc::MonotonicMs() + kE2eTimeoutMs;
    char buffer[4096];
    fcntl(screen.readEnd(), F_SETFL, O_NONBLOCK);
    while (shown.find("Do You Want Ansi Colors [Y/N]") == std::string::npos &&
           pc::MonotonicMs() < deadline) {
      const ssize_t n = read(screen.readEnd(), buffer, sizeof buffer);
      if (n > 0) shown.append(buffer, static_cast<size_t>(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(shown.substr(0, 4096), std::string(4096, '.'));
    EXPECT_NE(shown.find("Welcome, " + std::string(kAlias) + " To Bullvane"), std::string::npos)
        << shown;
    door.Signal(SIGTERM);
    EXPECT_EQ(door.Wait(kHangUpBoundMs), 0) << door.Errors();
  }
}

}  // namespace
