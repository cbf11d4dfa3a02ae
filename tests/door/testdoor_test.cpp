// The test door as a BBS starts it: command lines and drop files of WWIV, WILDCAT and OPUS, the
// caller on a pseudo-terminal, the sysop at the local keyboard, hang-ups and the inactivity limit.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/exits.h"
#include "door/serial.h"
#include "tests/support/door/door_rig.h"
#include "tests/support/door/drop_files.h"
#include "tests/support/machine/faketime.h"
#include "tests/support/machine/process.h"
#include "tests/support/machine/pty.h"
#include "tests/support/machine/scratch_directory.h"

namespace door_test {
namespace {

using namespace ::door;
using testing_support::CallInfoLines;
using testing_support::ChainLines;
using testing_support::LastUser;
using testing_support::Lines;
using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::Pty;
using testing_support::TempDirectory;

// The longest that a single wait may take, not a delay: a wait ends as soon as its text or the
// exit arrives.
constexpr int kTimeoutMs = 10000;

#if defined(__SANITIZE_ADDRESS__)
// Address sanitizer builds cannot run with the faketime library preloaded, so the fast-clock test
// uses this to skip itself.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The build passes in the directory, so the tests run the door from their own build tree.
const std::string kTestDoor = std::string(BULV_BINARY_DIR) + "/tests/testdoor";

// The common setup: the door runs in the scratch directory, where it finds its drop files, and
// both output streams are kept for checking.
ProcessSetup DoorSetup(const TempDirectory& dir, std::vector<std::string> args) {
  ProcessSetup setup;
  setup.program = kTestDoor;
  setup.args = std::move(args);
  setup.workingDirectory = dir.path().string();
  setup.captureStdout = true;
  setup.captureStderr = true;
  // Clears line settings inherited from the environment of the test run, which could otherwise
  // connect the door to a real device.
  setup.unsetEnv = {"BULV_COM1", "BULV_COM2", "BULV_COM3", "BULV_COM4"};
  return setup;
}

// The caller on a pseudo-terminal behind COM `com`.
ProcessSetup CallerSetup(const TempDirectory& dir, std::vector<std::string> args, int com,
                         const Pty& caller) {
  ProcessSetup setup = DoorSetup(dir, std::move(args));
  // This variable is also on the list of those to unset, so the setup counts on the removal coming
  // before the additions. The Pty must outlive the door, since only its path is passed on.
  setup.env = {"BULV_COM" + std::to_string(com) + "=" + caller.slavePath()};
  return setup;
}

// Reads on from where the last call stopped, so a run of calls also checks the order of the texts.
// A failed ASSERT leaves only this helper, and the test itself goes on with its next step.
void Expect(Pty& caller, std::string_view text) {
  const auto got = caller.ReadUntil(text, kTimeoutMs);
  ASSERT_TRUE(got.has_value()) << "waiting for " << testing::PrintToString(std::string(text))
                               << ", got " << testing::PrintToString(caller.Pending());
}

// Makes control characters such as escape and carriage return readable in failure messages.
std::string Quoted(const std::string& s) { return testing::PrintToString(s); }

// What the local screen shows last: the text written after its last clearing.
std::string LastScreen(const std::string& output) {
  // ESC[2J clears the screen and ESC[H moves the cursor home. For "A", clear, "B", clear, "C" the
  // result is "C". Without any clearing it is empty, so a check for a message at the start of the
  // screen fails.
  const std::string clear = "\x1b[2J\x1b[H";
  const size_t at = output.rfind(clear);
  return at == std::string::npos ? "" : output.substr(at + clear.size());
}

// The same endings as in the start-up tests, here with the real program: its command line, its
// exit code and what it writes to standard output.
TEST(TestDoor, ScreensThatEndTheStart) {
  TempDirectory dir;
  std::filesystem::create_directory(dir.path() / "NODE1");
  const std::string referral = "Please Refer To SWITCH.DOC For Futher Information...";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;  // in this order on the local screen
  };
  const std::vector<Case> cases = {
      {{}, {"No Switch Has Been Defined...", "/W /2 /C:\\COOLDIR", referral}},
      {{"/X", "1"}, {"Invalid Switch...", "/W /2 = WWIV", referral}},
      {{"/OPUS", "1"}, {"Invalid Switch...", referral}},
      {{"/W", "/0"}, {"Invalid Switch...", referral}},
      {{"/W", "/A"}, {"Invalid Switch...", referral}},
      {{"/W"}, {"Invalid Switch...", referral}},
      {{"/O", "1"}, {"LASTUSER.BBS Not Found\r\n\r\nGame Aborted..."}},
      {{"/W", "2", "/NODE1\\"}, {"CHAIN.TXT Not Found.\r\n\r\nGame Aborted..."}},
      {{"/C", "3"}, {"CALLINFO.BBS Not Found.\r\n\r\nGame Aborted..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Process door(DoorSetup(dir, c.args));
    EXPECT_EQ(door.Wait(kTimeoutMs), 0);
    const std::string& screen = door.Output();
    size_t at = 0;
    for (const std::string& line : c.lines) {
      // Each search begins at the previous match, which is how the order of the lines is checked.
      at = screen.find(line, at);
      ASSERT_NE(at, std::string::npos) << line << " in " << Quoted(screen);
    }
    // No greeting may appear, since the visit must not begin after a refused start.
    EXPECT_EQ(screen.find("Hello"), std::string::npos);
  }
}

TEST(TestDoor, OpusSwitchSpellingsAtTheSysopsKeyboard) {
  TempDirectory dir;
  dir.Write("lastuser.bbs", LastUser("SYSOPNAM"));
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"o", "1"}, {"/o", "/1"}, {"-O", "-1"}, {"+o", "1"}, {"\\o", "1"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    // The keyboard is /dev/null: it ends at once, which ends a local visit as a hang-up does.
    Process door(DoorSetup(dir, args));
    // Wait also collects the output, and ending the visit this way counts as a normal exit.
    EXPECT_EQ(door.Wait(kTimeoutMs), 0);
    EXPECT_NE(door.Output().find("Hello SYSOPNAM"), std::string::npos) << Quoted(door.Output());
    EXPECT_NE(door.Output().find("Remote no port 1"), std::string::npos);
    EXPECT_NE(door.Output().find(door::kKeyWaitHangupMessage), std::string::npos);
  }
}

// A whole visit by a remote caller, with the commands in the order one person would type them. The
// port parameter "12" means COM 2, so the pseudo-terminal is attached there.
TEST(TestDoor, WwivCallerOnAPseudoTerminal) {
  TempDirectory dir;
  dir.Write("chain.txt", Lines(ChainLines(), "\n"));
  std::string doc;
  for (int i = 1; i <= 30; ++i) doc += "-Doc line " + std::to_string(i) + "\r\n";
  dir.Write("TEST.DOC", doc);
  Pty caller;
  Process door(CallerSetup(dir, {"/W", "12"}, 2, caller));

  Expect(caller, "Hello JOHN DOE");
  Expect(caller, "Remote yes port 2");
  Expect(caller, "Command? ");
  // K makes the door wait for one key and report its code; the code of "x" is 120.
  caller.Write("K");
  caller.Write("x");
  Expect(caller, "Key 120");

  caller.Write("N42\r");
  Expect(caller, "Number 42");

  // T reads a line of text. The escape character is dropped and the rest is kept, so the caller
  // cannot slip a clear-screen sequence into the text that is echoed back.
  caller.Write("Thi\x1b[2J there\r");
  Expect(caller, "Text [hi[2J there]");

  caller.Write("S");
  Expect(caller, "Doc line 24");
  Expect(caller, "PRESS SPACE");
  caller.Write(" ");
  Expect(caller, "Doc line 30");

  // A long listing fills the line; the caller's space stops it.
  caller.Write("L");
  // Gives the listing time to get under way, so that the space arrives while it is being sent.
  usleep(300 * 1000);
  caller.Write(" ");
  const auto listing = caller.ReadUntil("Listing done", kTimeoutMs);
  ASSERT_TRUE(listing.has_value()) << Quoted(caller.Pending());
  EXPECT_EQ(listing->find("Listing line 5000"), std::string::npos);

  Expect(caller, "Command? ");
  caller.Write("Q");
  Expect(caller, "Thank You For Playing Bullvane");
  Expect(caller, "Now returning you to Test Board...");
  EXPECT_EQ(door.Wait(kTimeoutMs), 0);
  // The sysop's screen showed the visit too.
  EXPECT_NE(door.Output().find("Hello JOHN DOE"), std::string::npos);
  // Remote output is shown on the local screen as well, including the reply to a key that the
  // caller typed.
  EXPECT_NE(door.Output().find("Key 120"), std::string::npos);
}

// The switch and the port with a dash in front, a lower-case file name and LF line ends, for a
// remote caller on COM 3.
TEST(TestDoor, WildcatCallerOnAPseudoTerminal) {
  TempDirectory dir;
  dir.Write("callinfo.bbs", Lines(CallInfoLines(33, "REMOTE"), "\n"));
  Pty caller;
  Process door(CallerSetup(dir, {"-c", "-3"}, 3, caller));
  Expect(caller, "Hello Jane Caller");
  Expect(caller, "Remote yes port 3");
  caller.Write("Q");
  Expect(caller, "Now returning you to Test Board...");
  EXPECT_EQ(door.Wait(kTimeoutMs), 0);
}

TEST(TestDoor, SysopAtTheLocalKeyboard) {
  TempDirectory dir;
  dir.Write("LASTUSER.BBS", LastUser("Sysop Person"));
  Pty terminal;
  const int slave = terminal.OpenSlave();
  ProcessSetup setup = DoorSetup(dir, {"/O", "/1"});
  // The terminal itself is the door's standard output here, so what the door writes is read from
  // the Pty and not from a capture.
  setup.captureStdout = false;
  setup.stdinFd = slave;
  setup.stdoutFd = slave;
  Process door(setup);
  // The door has its own copies by now. Closing this one leaves the door as the holder of the
  // terminal's slave side.
  close(slave);
  Expect(terminal, "Hello Sysop Person");
  Expect(terminal, "Command? ");
  terminal.Write("K\x1b[A");  // an arrow key: its scan code
  Expect(terminal, "Key 72");
  // The command letter is accepted in lower case too.
  terminal.Write("q");
  Expect(terminal, "Now returning you to Test Board...");
  EXPECT_EQ(door.Wait(kTimeoutMs), 0);
}

TEST(TestDoor, DirectoryParameter) {
  TempDirectory dir;
  dir.Write("CHAIN.TXT", Lines(ChainLines({{2, "Here"}, {15, "0"}})));
  dir.Write("DROP/CHAIN.TXT", Lines(ChainLines({{2, "Drop"}, {15, "0"}})));
  dir.Write("home/bbs/node2/chain.txt", Lines(ChainLines({{2, "Node Two"}, {15, "0"}})));
  const std::string absolute = (dir.path() / "home" / "bbs" / "node2").string();
  // The door reports its directory with symbolic links resolved, so the expected path has to be
  // resolved in the same way.
  const std::string workingDirectory = std::filesystem::canonical(dir.path()).string();
  struct Case {
    std::string directory;
    std::string caller;
  };
  for (const Case& c :
       {Case{"/DROP\\", "Drop"}, Case{"/MISSING", "Here"}, Case{absolute, "Node Two"}}) {
    SCOPED_TRACE(c.directory);
    Process door(DoorSetup(dir, {"/W", "2", c.directory}));
    EXPECT_EQ(door.Wait(kTimeoutMs), 0);
    // The line end after the name makes sure that the whole name matches and not just its
    // beginning.
    EXPECT_NE(door.Output().find("Hello " + c.caller + "\r\n"), std::string::npos)
        << Quoted(door.Output());
    EXPECT_NE(door.Output().find("Remote no port 2"), std::string::npos);  // line 15 is 0
    // The door stays in the directory it was started in, even when the drop file was read from
    // another one.
    EXPECT_NE(door.Output().find("Directory " + workingDirectory + "\r\n"), std::string::npos)
        << Quoted(door.Output());
  }
}

TEST(TestDoor, MalformedChainTxtNumberStopsWithTheRunTimeError) {
  TempDirectory dir;
  dir.Write("CHAIN.TXT", Lines(ChainLines({{10, "twenty-five"}})));
  Process door(DoorSetup(dir, {"/W", "1"}));
  const auto code = door.Wait(kTimeoutMs);
  ASSERT_TRUE(code.has_value());
  // The exit code must be positive, unlike the 0 of a refused switch or a missing file.
  EXPECT_GT(*code, 0);
  EXPECT_NE(door.Errors().find("CHAIN.TXT"), std::string::npos) << Quoted(door.Errors());
  EXPECT_EQ(door.Output().find("Hello"), std::string::npos);
}

TEST(TestDoor, CallerHangsUpWhileTheDoorWaitsForAKey) {
  TempDirectory dir;
  dir.Write("CHAIN.TXT", Lines(ChainLines()));
  Pty caller;
  Process door(CallerSetup(dir, {"/W", "1"}, 1, caller));
  Expect(caller, "Command? ");
  // Closing the master side is how a dropped line looks to the door, which is waiting for a key at
  // this moment.
  caller.CloseMaster();
  EXPECT_EQ(door.Wait(kTimeoutMs), 0);
  // The caller is gone, so the message can only be checked on the local screen, where it must come
  // first after the last clearing.
  EXPECT_TRUE(LastScreen(door.Output()).starts_with(door::kKeyWaitHangupMessage))
      << Quoted(door.Output());
}

TEST(TestDoor, BbsClosesTheStandardStreamsOfAStdioDoor) {
  TempDirectory dir;
  dir.Write("CHAIN.TXT", Lines(ChainLines()));
  Pty caller;
  const int slave = caller.OpenSlave();
  ProcessSetup setup = DoorSetup(dir, {"/W", "1"});
  // The caller is on the door's own standard input and output, with no separate device for the
  // line.
  setup.env = {"BULV_COM1=stdio"};
  setup.captureStdout = false;
  setup.stdinFd = slave;
  setup.stdoutFd = slave;
  setup.controllingTerminal = true;  // closing the master sends the door SIGHUP
  Process door(setup);
  close(slave);
  Expect(caller, "Hello JOHN DOE");
  Expect(caller, "Command? ");
  caller.Write("Kx");  // the BBS left the pty cooked: the door reads it raw, without echo
  // In cooked mode the two keys would be held back until a line end and echoed. The reply arriving
  // without a line end and without "Kx" in it shows that the door switched the terminal to raw
  // mode.
  const auto reply = caller.ReadUntil("Key 120\r\n", kTimeoutMs);
  ASSERT_TRUE(reply.has_value()) << Quoted(caller.Pending());
  EXPECT_EQ(reply->find("Kx"), std::string::npos);
  caller.CloseMaster();
  EXPECT_EQ(door.Wait(kTimeoutMs), 0);
}

TEST(TestDoor, TerminateSignalEndsTheVisitAsAHangUp) {
  TempDirectory dir;
  dir.Write("CHAIN.TXT", Lines(ChainLines()));
  Pty caller;
  Process door(CallerSetup(dir, {"/W", "1"}, 1, caller));
  Expect(caller, "Command? ");
  // The signal ends the visit by the same path as a lost line, with exit code 0, but the caller is
  // still there to read the message.
  door.Signal(SIGTERM);
  // The form feed in front is what clears the caller's screen, while the local screen gets the
  // escape sequences that LastScreen looks for.
  Expect(caller, "\x0c" + std::string(door::kKeyWaitHangupMessage));  // the line was still up
  EXPECT_EQ(door.Wait(kTimeoutMs), 0);
  EXPECT_TRUE(LastScreen(door.Output()).starts_with(door::kKeyWaitHangupMessage))
      << Quoted(door.Output());
}

// libfaketime goes into the door itself: the faketime wrapper keeps a named semaphore per process
// id, and one left by a killed wrapper makes a later wrapper of the same id fail to start.
TEST(TestDoor, InactivityLimitUnderAFastClock) {
  if (kSanitized) GTEST_SKIP() << "faketime cannot preload into a sanitized program";
  const std::string library = testing_support::FakeTimeLibrary();
  // An empty path means that the library was not found, and the test is skipped, not failed.
  if (library.empty()) GTEST_SKIP() << "faketime is not installed";
  TempDirectory dir;
  dir.Write("CHAIN.TXT", Lines(ChainLines()));
  // 121 s pass in under three real seconds; the second case starts a minute before midnight.
  for (const std::string clock : {"+0 x50", "@2026-03-01 23:59:00 x50"}) {
    SCOPED_TRACE(clock);
    Pty caller;
    ProcessSetup setup = CallerSetup(dir, {"/W", "1"}, 1, caller);
    // Added after CallerSetup, which assigns the whole list and would overwrite earlier entries.
    // The settings go to the door alone, so the timeouts in this test still run in real time.
    setup.env.push_back("LD_PRELOAD=" + library);
    setup.env.push_back("FAKETIME=" + clock);
    Process door(setup);
    Expect(caller, "Command? ");
    // No key is sent after the prompt, so only the inactivity limit can bring this message.
    Expect(caller, "\x0c" + std::string(door::kInactivityMessage));
    EXPECT_EQ(door.Wait(kTimeoutMs), 0) << door.Errors();
    EXPECT_TRUE(LastScreen(door.Output()).starts_with(door::kInactivityMessage))
        << Quoted(door.Output());
  }
}

}  // namespace
}  // namespace door_test
