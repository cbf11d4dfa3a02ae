// A refusal or a start-up failure of the real programs, told to the sysop as well: where standard
// error is not the caller's line (a BBS's log, the sysop's console beside a remote caller), one
// plain line there saying what was refused and the path that was tried; where it is the caller's
// line, nothing, so the caller sees only his own screen.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/door/drop_files.h"
#include "tests/support/game/game_files.h"
#include "tests/support/machine/lock_file.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/pty.h"
#include "tests/support/programs/bulv_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::GameDirectory;
using testing_support::GameFiles;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::Pty;

constexpr int kTimeoutMs = testing_support::kE2eTimeoutMs;

// A game of Alice's, her local drop file beside it.
struct AliceGame {
  AliceGame() {
    GameFiles files = GameFiles::Fresh();
    files.players.push_back(GameFiles::NewPlayer("Alice", Real48(5000)));
    game.WriteFiles(files);
    game.WriteDropFile("Alice", /*remote=*/false);
  }
  // A file of the game directory by its path from the root, as the notes name it.
  std::string Path(const std::string& name) const {
    return fs::canonical(game.dir.path()).string() + "/" + name;
  }
  GameDirectory game;
};

// Holds the game lock as another node's game would.
class HeldLock {
 public:
  HeldLock() : fd_(open("BULV.LCK", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    EXPECT_TRUE(testing_support::TakeLockFile(fd_));
  }
  ~HeldLock() { close(fd_); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
};

// `program` at the sysop's console with `args`: its screen and its standard error each a pipe of
// their own, its keyboard `keys`.
struct ConsoleRun {
  ConsoleRun(const AliceGame& alice, const std::string& program, std::vector<std::string> args,
             const std::string& keys = "") {
    int keyboard[2];
    EXPECT_EQ(pipe(keyboard), 0);
    EXPECT_EQ(write(keyboard[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(keyboard[1]);
    ProcessSetup setup;
    setup.program = std::string(BULV_BINARY_DIR) + "/" + program;
    setup.args = std::move(args);
    setup.workingDirectory = alice.game.dir.path();
    setup.stdinFd = keyboard[0];
    setup.captureStdout = true;
    setup.captureStderr = true;
    setup.env = {"ASAN_OPTIONS=verify_asan_link_order=0"};
    setup.unsetEnv = {"BULV_COM1"};
    process.emplace(setup);
    close(keyboard[0]);
    code = process->Wait(kTimeoutMs);
  }
  std::optional<Process> process;
  std::optional<int> code;
};

TEST(RefusalNotes, EveryRefusalOfTheGameIsOneLineOnStandardError) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::function<void(AliceGame&)> prepare;
    std::function<std::string(const AliceGame&)> note;
  } cases[] = {
      {"no switch",
       {},
       [](AliceGame&) {},
       [](const AliceGame&) { return "bulv: refused: no switch on the command line\n"; }},
      {"an invalid switch",
       {"/X", "1"},
       [](AliceGame&) {},
       [](const AliceGame&) { return "bulv: refused: invalid switch or port: /X 1\n"; }},
      {"no drop file",
       {"/W", "1"},
       [](AliceGame&) { fs::remove("CHAIN.TXT"); },
       [](const AliceGame& a) {
         return "bulv: refused: drop file not found: " + a.Path("CHAIN.TXT") + "\n";
       }},
      {"data files missing",
       {"/W", "1"},
       [](AliceGame&) {
         fs::remove("BULV.CFG");
         fs::remove("BULV.PLY");
       },
       [](const AliceGame& a) {
         return "bulv: refused: data files not found (bulvrr makes a new game): " +
                a.Path("BULV.CFG") + " " + a.Path("BULV.PLY") + "\n";
       }},
      {"a reserved name",
       {"/W", "1"},
       [](AliceGame& a) { a.game.WriteDropFile("NEWS", /*remote=*/false); },
       [](const AliceGame& a) {
         return "bulv: refused: a reserved name in the drop file " + a.Path("CHAIN.TXT") + "\n";
       }},
      // With no BULV_COM1 the first serial port is no place for a caller the BBS handed over.
      {"a DOOR32.SYS socket handle that is no socket",
       {"/3", "1"},
       [](AliceGame& a) {
         a.game.dir.WriteFile(
             "DOOR32.SYS",
             testing_support::Lines(testing_support::Door32Lines({{1, "2"}, {2, "9"}}), "\r\n"));
       },
       [](const AliceGame&) {
         return "bulv: refused: the drop file's socket handle 9 is no open socket, and BULV_COM1 "
                "names no other line\n";
       }},
      {"a port without a serial port",
       {"/W", "5"},
       [](AliceGame& a) { a.game.WriteDropFile("Alice", /*remote=*/true); },
       [](const AliceGame&) {
         return "bulv: refused: COM5 has no serial port (COM1 to COM4 are supported)\n";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AliceGame alice;
    c.prepare(alice);
    ConsoleRun run(alice, "bulv", c.args);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.process->Errors(), c.note(alice));
  }
}

TEST(RefusalNotes, AGameInUseOnAnotherNodeNamesTheLock) {
  AliceGame alice;
  const HeldLock otherNode;
  ConsoleRun run(alice, "bulv", {"/W", "1"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.process->Output().find("Bullvane Is In Use On Another Node Right Now."),
            std::string::npos);
  EXPECT_EQ(run.process->Errors(), "bulv: refused: the game is in use on another node: " +
                                       alice.Path("BULV.LCK") + " is locked\n");
}

TEST(RefusalNotes, TheRerollsRefusalsNameTheTextConfiguration) {
  AliceGame alice;
  ConsoleRun missing(alice, "bulvrr", {"/W", "1"});
  EXPECT_EQ(missing.code, 0);
  EXPECT_EQ(missing.process->Errors(),
            "bulvrr: refused: text configuration not found: " + alice.Path("BULVTXT.CFG") + "\n");

  alice.game.dir.WriteFile("BULVTXT.CFG", "too short\n");
  ConsoleRun damaged(alice, "bulvrr", {"/W", "1"}, "Y3");
  EXPECT_EQ(damaged.code, 0);
  EXPECT_EQ(damaged.process->Errors(),
            "bulvrr: refused: " + alice.Path("BULVTXT.CFG") + " has fewer than 36 lines\n");
}

// A door on standard I/O whose standard error is its standard output: the note would reach the
// caller, so there is none; with standard error elsewhere, the sysop has it.
TEST(RefusalNotes, NothingReachesTheCallersLine) {
  for (const bool stderrIsTheLine : {true, false}) {
    SCOPED_TRACE(stderrIsTheLine);
    AliceGame alice;
    alice.game.WriteDropFile("Alice", /*remote=*/true);
    const HeldLock otherNode;
    Pty terminal;
    const int slave = terminal.OpenSlave();
    ProcessSetup setup;
    setup.program = std::string(BULV_BINARY_DIR) + "/bulv";
    setup.args = {"/W", "1"};
    setup.workingDirectory = alice.game.dir.path();
    setup.stdinFd = slave;
    setup.stdoutFd = slave;
    if (stderrIsTheLine) {
      setup.stderrFd = slave;
    } else {
      setup.captureStderr = true;
    }
    setup.controllingTerminal = true;
    setup.env = {"BULV_COM1=stdio", "ASAN_OPTIONS=verify_asan_link_order=0"};
    Process bulv(setup);
    close(slave);
    const std::optional<std::string> shown = terminal.ReadUntil("Try Again Later...", kTimeoutMs);
    ASSERT_TRUE(shown) << terminal.Pending();
    EXPECT_EQ(bulv.Wait(kTimeoutMs), 0);
    const std::string transcript = *shown + terminal.ReadFor(100);
    EXPECT_EQ(transcript.find("refused"), std::string::npos) << transcript;
    if (!stderrIsTheLine) {
      EXPECT_EQ(bulv.Errors(), "bulv: refused: the game is in use on another node: " +
                                   alice.Path("BULV.LCK") + " is locked\n");
    }
  }
}

}  // namespace
