// The wait before an orderly exit for the bytes written to reach the far side: the linger rule of a
// pseudo-terminal, the kinds of descriptor, and the waits on a pipe, a socket and a pty, each
// ended by its reader taking the bytes, by a reader that stalls, or at once by a hang-up.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "pc/delivery.h"
#include "pc/monotonic_clock.h"
#include "pc/signals.h"
#include "tests/support/machine/pty.h"
#include "tests/support/machine/scratch_directory.h"

namespace {

using testing_support::Pty;

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kSecond = 1'000'000'000;
// A deadline far enough away that a wait which reaches it shows plainly.
constexpr int64_t kFarDeadline = 20 * kSecond;

int64_t MsSince(int64_t startNs) { return (pc::MonotonicNs() - startNs) / kMs; }

// A line of "bytes 0" in a case is a key from the caller.
TEST(OutputPace, LingerEndsShortlyAfterTheLastByteOrWhenARelayWouldBeDone) {
  const int64_t t = 100 * kSecond;
  constexpr size_t kRelaySecond = pc::kRelayBytesPerSecond;  // what the relay copies in 1 s
  constexpr int64_t kLinger = pc::kLingerAfterLastByteMs * kMs;
  const struct {
    const char* what;
    std::vector<std::pair<int64_t, size_t>> writes;  // when, how many bytes
    int64_t lingerEnd;
  } cases[] = {
      {"one short line", {{t, 40}}, t + kLinger},
      {"a screen that takes a relay three seconds", {{t, 3 * kRelaySecond}}, t + 3 * kSecond},
      {"a screen in pieces",
       {{t, kRelaySecond}, {t + 100 * kMs, kRelaySecond}, {t + 200 * kMs, kRelaySecond}},
       t + 3 * kSecond},
      {"an old screen the relay has long copied, then a line",
       {{t, 2 * kRelaySecond}, {t + 10 * kSecond, 40}},
       t + 10 * kSecond + kLinger},
      {"a line after the relay caught up on a screen",
       {{t, kRelaySecond}, {t + 1500 * kMs, kRelaySecond / 2}},
       t + 2000 * kMs},
      {"screens the caller answered (bytes 0: his key), then a line",
       {{t, 8 * kRelaySecond},
        {t + 100 * kMs, 0},
        {t + 200 * kMs, 8 * kRelaySecond},
        {t + 300 * kMs, 0},
        {t + 400 * kMs, 40}},
       t + 400 * kMs + kLinger},
      {"a screen after the caller's key",
       {{t, 8 * kRelaySecond}, {t + 100 * kMs, 0}, {t + 200 * kMs, kRelaySecond}},
       t + 1200 * kMs},
      {"a closing screen of 600 bytes written at once after the last key",
       {{t, 8 * kRelaySecond}, {t + 100 * kMs, 0}, {t + 105 * kMs, 600}},
       t + 105 * kMs + kLinger},
      {"a closing screen of 4000 bytes after the last key",
       {{t, 8 * kRelaySecond}, {t + 100 * kMs, 0}, {t + 105 * kMs, 4000}},
       t + 105 * kMs + 4000 * kSecond / kRelaySecond},
  };
  for (const auto& c : cases) {
    pc::OutputPace pace;
    for (const auto& [when, bytes] : c.writes) {
      if (bytes == 0) {
        pace.Answered(when);
      } else {
        pace.Wrote(bytes, when);
      }
    }
    EXPECT_TRUE(pace.wrote());
    EXPECT_EQ(pace.LingerEndNs(), c.lingerEnd) << c.what;
  }
  pc::OutputPace none;
  none.Wrote(0, t);
  EXPECT_FALSE(none.wrote()) << "nothing written, nothing to wait for";
}

TEST(OutputKind, EachDescriptorIsAskedWhatItCanTell) {
  testing_support::ScratchDirectory dir;
  const int file = open("plain", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  Pty pty;
  const int slave = pty.OpenSlave();
  EXPECT_EQ(pc::KindOfOutput(file), pc::OutputKind::kNoWait);
  EXPECT_EQ(pc::KindOfOutput(null), pc::OutputKind::kNoWait);
  EXPECT_EQ(pc::KindOfOutput(-1), pc::OutputKind::kNoWait);
  EXPECT_EQ(pc::KindOfOutput(pipeEnds[1]), pc::OutputKind::kPipe);
  EXPECT_EQ(pc::KindOfOutput(pair[0]), pc::OutputKind::kSocket);
  EXPECT_EQ(pc::KindOfOutput(slave), pc::OutputKind::kTerminal) << "a pty has no modem lines";
  for (int fd : {file, null, pipeEnds[0], pipeEnds[1], pair[0], pair[1], slave}) close(fd);
}

// Writes `bytes` to `fd` and records them as the program's endpoints do.
pc::OutputPace WriteRecorded(int fd, const std::string& bytes) {
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  pc::OutputPace pace;
  pace.Wrote(bytes.size(), pc::MonotonicNs());
  return pace;
}

int Unread(int fd, unsigned long request) {
  int queued = -1;
  EXPECT_EQ(ioctl(fd, request, &queued), 0);
  return queued;
}

TEST(Delivery, WaitEndsWhenTheReaderOfAPipeOrSocketHasTakenEverything) {
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const struct {
    const char* what;
    int writeEnd;
    int readEnd;
  } cases[] = {{"a pipe", pipeEnds[1], pipeEnds[0]}, {"a socket", pair[0], pair[1]}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pc::OutputPace pace = WriteRecorded(c.writeEnd, std::string(3000, 'x'));
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      char buffer[4096];
      EXPECT_EQ(read(c.readEnd, buffer, sizeof buffer), 3000);
    });
    const int64_t start = pc::MonotonicNs();
    pc::AwaitDelivery(c.writeEnd, pace, start + kFarDeadline);
    EXPECT_EQ(Unread(c.writeEnd, c.writeEnd == pipeEnds[1] ? FIONREAD : TIOCOUTQ), 0)
        << "the wait ends once the reader has it all";
    EXPECT_LT(MsSince(start), 5000);
    reader.join();
  }
  for (int fd : {pipeEnds[0], pipeEnds[1], pair[0], pair[1]}) close(fd);
}

TEST(Delivery, ReaderThatTakesNothingEndsTheWaitWithoutTheBound) {
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  const pc::OutputPace pace = WriteRecorded(pipeEnds[1], std::string(100, 'x'));
  const int64_t start = pc::MonotonicNs();
  pc::AwaitDelivery(pipeEnds[1], pace, start + kFarDeadline);
  const int64_t waitedMs = MsSince(start);
  EXPECT_GE(waitedMs, pc::kNoProgressMs - 50);
  EXPECT_LT(waitedMs, 10'000) << "a stalled reader is not waited for up to the deadline";
  EXPECT_EQ(Unread(pipeEnds[1], FIONREAD), 100);

  close(pipeEnds[0]);  // the reader goes: a hang-up
  const int64_t again = pc::MonotonicNs();
  pc::AwaitDelivery(pipeEnds[1], pace, again + kFarDeadline);
  EXPECT_LT(MsSince(again), 500);
  close(pipeEnds[1]);
}

TEST(Delivery, PseudoTerminalLingersAfterTheLastByte) {
  Pty pty;
  const int slave = pty.OpenSlave();
  const pc::OutputPace pace = WriteRecorded(slave, "Now returning you to the board...");
  const int64_t start = pc::MonotonicNs();
  pc::AwaitDelivery(slave, pace, start + kFarDeadline);
  EXPECT_GE(MsSince(start), pc::kLingerAfterLastByteMs - 5);
  EXPECT_EQ(pty.ReadSome(0), "Now returning you to the board...");
  close(slave);
}

TEST(Delivery, HangUpOrHangUpSignalEndsTheLingerAtOnce) {
  // Bytes that a slow relay takes a long time over: without a hang-up the linger would run on to
  // the deadline.
  const std::string screens(40 * pc::kRelayBytesPerSecond, 'x');
  {
    Pty pty;
    const int slave = pty.OpenSlave();
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    std::thread relay([&] {
      size_t copied = 0;
      while (copied < screens.size()) copied += pty.ReadSome(1000).size();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      pty.CloseMaster();  // the BBS hangs up
    });
    const pc::OutputPace pace = WriteRecorded(slave, screens);
    const int64_t start = pc::MonotonicNs();
    ASSERT_GT(pace.LingerEndNs() - start, 15 * kSecond);
    pc::AwaitDelivery(slave, pace, start + kFarDeadline);
    EXPECT_LT(MsSince(start), 5000) << "the master's close ends the linger";
    relay.join();
    close(slave);
  }
  {
    Pty pty;
    const int slave = pty.OpenSlave();
    const pc::OutputPace pace = WriteRecorded(slave, "bye");
    pc::NoteSignal(pc::kSignalTerminate);
    const int64_t start = pc::MonotonicNs();
    pc::AwaitDelivery(slave, pace, start + kFarDeadline);
    EXPECT_LT(MsSince(start), 500) << "SIGTERM: no wait at all";
    pc::ClearSignals();
    close(slave);
  }
}

}  // namespace
