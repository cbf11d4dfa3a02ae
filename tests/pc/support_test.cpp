// The test helpers that every end-to-end test stands on: child processes and pseudo-terminals.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "tests/support/machine/process.h"
#include "tests/support/machine/pty.h"

namespace {

using testing_support::Process;
using testing_support::ProcessSetup;
using testing_support::Pty;

ProcessSetup Shell(const std::string& script) {
  ProcessSetup setup;
  setup.program = "/bin/sh";
  setup.args = {"-c", script};
  return setup;
}

TEST(Process, RunsWithArgumentsEnvironmentAndDirectoryAndGivesItsExitCode) {
  ProcessSetup setup = Shell("echo \"$BULV_TEST:$(pwd)\"; echo oops >&2; exit 3");
  setup.env = {"BULV_TEST=seen"};
  setup.workingDirectory = "/tmp";
  setup.captureStdout = true;
  setup.captureStderr = true;
  Process child(setup);
  EXPECT_EQ(child.Wait(5000), 3);
  EXPECT_EQ(child.Output(), "seen:/tmp\n");
  EXPECT_EQ(child.Errors(), "oops\n");
}

TEST(Process, UnsetVariablesAreGoneAndSignalsShowAsNegativeCodes) {
  setenv("BULV_GONE", "here", 1);
  ProcessSetup setup = Shell("echo \"[${BULV_GONE-unset}]\"; kill -TERM $$");
  setup.unsetEnv = {"BULV_GONE"};
  setup.captureStdout = true;
  Process child(setup);
  EXPECT_EQ(child.Wait(5000), -SIGTERM);
  EXPECT_EQ(child.Output(), "[unset]\n");
  unsetenv("BULV_GONE");
}

TEST(Process, WaitTimesOutAndTheDestructorKillsByPid) {
  pid_t pid = -1;
  {
    Process child(Shell("exec sleep 60"));
    pid = child.pid();
    EXPECT_EQ(child.Wait(100), std::nullopt);
    EXPECT_TRUE(child.Running());
  }
  EXPECT_NE(kill(pid, 0), 0) << "the child is gone after the destructor";
}

TEST(Process, ChildGetsOnlyTheDescriptorsItIsGiven) {
  int pair[2];
  ASSERT_EQ(pipe(pair), 0);
  ProcessSetup setup = Shell("ls /proc/self/fd; echo through >&5");
  setup.extraFds = {{5, pair[1]}};
  setup.captureStdout = true;
  Process child(setup);
  close(pair[1]);
  EXPECT_EQ(child.Wait(5000), 0);
  char buffer[64];
  const ssize_t n = read(pair[0], buffer, sizeof buffer);
  close(pair[0]);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "through\n");
  // 0, 1, 2, 5 and the one ls opens to list them.
  EXPECT_EQ(child.Output(), "0\n1\n2\n3\n5\n");
}

TEST(Pty, ChildOnThePtyTalksAndGetsSighupWhenTheMasterCloses) {
  Pty pty;
  const int slave = pty.OpenSlave();
  ProcessSetup setup = Shell(
      "trap 'exit 7' HUP; stty raw -echo; echo ready; read line; echo \"got $line\"; sleep 30 & "
      "wait");
  setup.stdinFd = slave;
  setup.stdoutFd = slave;
  setup.stderrFd = slave;
  setup.controllingTerminal = true;
  Process child(setup);
  close(slave);
  ASSERT_TRUE(pty.ReadUntil("ready\n", 5000));
  pty.Write("abc\n");
  const auto reply = pty.ReadUntil("\n", 5000);
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, "got abc\n");
  EXPECT_EQ(pty.ReadFor(50), "");
  pty.CloseMaster();
  EXPECT_EQ(child.Wait(5000), 7);
}

TEST(Pty, ReadUntilKeepsWhatFollowsAndTimesOut) {
  Pty pty;
  const int slave = pty.OpenSlave();
  ASSERT_EQ(write(slave, "one|two", 7), 7);
  EXPECT_EQ(pty.ReadUntil("|", 2000), "one|");
  EXPECT_EQ(pty.ReadUntil("three", 100), std::nullopt);
  EXPECT_EQ(pty.Pending(), "two");
  EXPECT_EQ(pty.ReadSome(100), "two");
  close(slave);
  EXPECT_EQ(pty.ReadSome(50), "");
  EXPECT_TRUE(pty.SlaveClosed());
}

}  // namespace
